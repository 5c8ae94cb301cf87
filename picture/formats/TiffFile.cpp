/*
 * Lets libtiff read a picture through callbacks onto a ByteSource, and turns what goes wrong into
 * the program's errors. The constructor sets the options and opens the file; libtiff then calls
 * Seek and Read, which share the position at_, and Size. A failure of the source is stored in
 * failure_, and libtiff's first error in module_ and message_. Refuse raises one of them once
 * control is back outside libtiff.
 */
#include "picture/formats/TiffFile.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace quiltor::formats {

namespace {

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// What libtiff's error means, in the program's words.
std::string Reason(std::string_view module, std::string_view message) {
    // The first match wins, so the order counts: "Premature end" from a module named with "Decode"
    // is told as a picture past the end of the file, not as data that cannot be decoded.
    if (Has(message, "byte limit")) {
        return "a strip or tile of it would take more than " +
               std::to_string(TiffFile::kLargestStrip >> 20) + " MiB";
    }
    if (Has(message, "Sorry, can not handle") || Has(message, "not configured") ||
        Has(message, "not supported") || Has(message, "Unsupported")) {
        return "its kind of picture is not read";
    }
    if (Has(message, "Read error") || Has(message, "Seek error") || Has(message, "EOF") ||
        Has(message, "past end") || Has(message, "beyond end") || Has(message, "Premature end")) {
        return "its picture lies past the end of the file";
    }
    if (Has(module, "Decode") || Has(module, "JPEG") || Has(module, "PreDecode") ||
        Has(module, "Setup") || Has(message, "Corrupt") || Has(message, "corrupt")) {
        return "its picture's data cannot be decoded";
    }
    if (Has(message, "Not a TIFF") || Has(message, "Cannot read TIFF header") ||
        Has(module, "TIFFClientOpen")) {
        return "not a TIFF file";
    }
    return "its header is damaged";
}

} // namespace

TiffFile::TiffFile(ByteSource& file) : file_(file) {
    const Libtiff& libtiff = LoadedTiff();
    options_ = libtiff.TIFFOpenOptionsAlloc();
    if (options_ == nullptr) {
        throw Error::Because(std::string(messages::kTiffNotValid), "out of memory");
    }
    libtiff.TIFFOpenOptionsSetMaxSingleMemAlloc(options_, static_cast<tmsize_t>(kLargestStrip));
    // libtiff holds on to this pointer, here and in the open below, so the object must keep its
    // address while the file is open.
    libtiff.TIFFOpenOptionsSetErrorHandlerExtR(options_, KeepFirstError, this);
    libtiff.TIFFOpenOptionsSetWarningHandlerExtR(options_, DropWarning, nullptr);
    // "m": read, never mapped.
    tiff_ = libtiff.TIFFClientOpenExt("picture", "rm", this, Read, Write, Seek, Close, Size, Map,
                                      Unmap, options_);
    if (tiff_ == nullptr) {
        // The destructor does not run for a constructor that throws, so the options are freed
        // here, before Refuse raises.
        libtiff.TIFFOpenOptionsFree(options_);
        Refuse("not a TIFF file");
    }
}

TiffFile::~TiffFile() {
    LoadedTiff().TIFFClose(tiff_);
    LoadedTiff().TIFFOpenOptionsFree(options_);
}

void TiffFile::Refuse(std::string_view otherwise) const {
    // Comes before libtiff's message, which after a failed read would tell of the consequence and
    // not the cause.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    throw Error::Because(std::string(messages::kTiffNotValid),
                         failed_ ? Reason(module_, message_) : std::string(otherwise));
}

tmsize_t TiffFile::Read(thandle_t self, void* out, tmsize_t size) {
    auto& file = *static_cast<TiffFile*>(self);
    if (size <= 0) {
        return 0;
    }
    try {
        const std::size_t got = file.file_.ReadAt(
            file.at_, std::span(static_cast<std::byte*>(out), static_cast<std::size_t>(size)));
        // Moves by what was read, not by what was asked, so that after a short read the next one
        // carries on at the right byte.
        file.at_ += got;
        return static_cast<tmsize_t>(got);
    } catch (...) {
        file.failure_ = std::current_exception();
        return -1;
    }
}

toff_t TiffFile::Seek(thandle_t self, toff_t offset, int whence) {
    auto& file = *static_cast<TiffFile*>(self);
    const toff_t from = whence == SEEK_CUR ? file.at_ : whence == SEEK_END ? Size(self) : 0;
    // Compared by subtraction, because from + offset could wrap round to a small position. On
    // refusal at_ stays where it was.
    if (offset > std::numeric_limits<toff_t>::max() - from) {
        return static_cast<toff_t>(-1);
    }
    file.at_ = from + offset;
    return file.at_;
}

toff_t TiffFile::Size(thandle_t self) {
    return static_cast<TiffFile*>(self)->file_.Size();
}

int TiffFile::KeepFirstError(TIFF*, void* self, const char* module, const char* format,
                             va_list arguments) {
    auto& file = *static_cast<TiffFile*>(self);
    // Later errors are dropped, as they often just follow from the first. The text is formatted
    // now because the arguments last no longer than this call, and is cut to fit the buffers.
    if (!file.failed_) {
        file.failed_ = true;
        std::snprintf(file.module_, sizeof file.module_, "%s", module != nullptr ? module : "");
        std::vsnprintf(file.message_, sizeof file.message_, format, arguments);
    }
    return 1; // handled: nothing is printed
}

} // namespace quiltor::formats
