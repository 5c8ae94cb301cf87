#pragma once

// What the readers in C share on the C++ side: a reader driven row by row, each row composited
// as it comes. PngRows.cpp and JpegRows.cpp each give it their reader's functions.
#include "picture/formats/ExifOrientation.h"
#include "picture/formats/FormatRows.h"
#include "picture/formats/OrientedRows.h"
#include "picture/formats/SrgbTransform.h"
#include "platform/Error.h"

#include <vector>

namespace quiltor::formats {

// One C reader's functions, the format's name and the message its refusals carry, and the most
// bytes of data a pixel can take in the format's file.
template <typename Reader> struct CReader {
    std::string_view name;
    std::string_view refused;
    unsigned bytesPerPixel;
    Reader* (*open)(quiltor_input, std::uint32_t*, std::uint32_t*, char*);
    int (*start)(Reader*, char*);
    int (*row)(Reader*, unsigned char*, char*);
    void (*close)(Reader*);
    // The EXIF block the file carries, for its orientation; null for a format that has none.
    std::size_t (*exif)(const Reader*, const unsigned char**) = nullptr;
    // What brings the file's colours to sRGB, from what it carries; null where nothing need.
    // It may ask the reader for rows of another kind before they start.
    std::unique_ptr<SrgbTransform> (*toSrgb)(Reader*) = nullptr;
};

template <typename Reader> using Owned = std::unique_ptr<Reader, void (*)(Reader*)>;

template <typename Reader> class LibraryRows final : public DecodedRows {
public:
    // The header told the size; the pixels are started only once the size is allowed.
    LibraryRows(const CReader<Reader>& functions, std::unique_ptr<CInput> cInput,
                Owned<Reader> reader, std::uint32_t width, std::uint32_t height, Colour background,
                std::uint64_t maxPixels)
        : DecodedRows(functions.name, width, height, maxPixels), functions_(functions),
          cInput_(std::move(cInput)), reader_(std::move(reader)), background_(background),
          toSrgb_(functions.toSrgb != nullptr ? functions.toSrgb(reader_.get()) : nullptr) {
        rgba_.resize(static_cast<std::size_t>(Width()) * 4);
        char reason[QUILTOR_REASON_SIZE] = {};
        if (functions_.start(reader_.get(), reason) == 0) {
            Refuse(reason);
        }
    }

    void NextRow(std::span<Colour> row) override {
        char reason[QUILTOR_REASON_SIZE] = {};
        if (functions_.row(reader_.get(), rgba_.data(), reason) == 0) {
            Refuse(reason);
        }
        // Colours first, then the background, as browsers composite.
        if (toSrgb_) {
            toSrgb_->Apply(rgba_.data(), row.size());
        }
        RgbaToColours(rgba_.data(), row, background_);
    }

private:
    [[noreturn]] void Refuse(const char* reason) const {
        cInput_->RaiseFailure();
        throw Error::Because(std::string(functions_.refused), reason);
    }

    const CReader<Reader>& functions_;
    std::unique_ptr<CInput> cInput_;
    Owned<Reader> reader_;
    Colour background_;
    std::unique_ptr<SrgbTransform> toSrgb_; // null where the colours are sRGB already
    std::vector<unsigned char> rgba_;
};

// Reads the header and starts the pixels once the picture's size is allowed.
template <typename Reader>
std::unique_ptr<DecodedRows> OpenLibraryRows(const CReader<Reader>& functions, SourceInput& input,
                                             Colour background, std::uint64_t maxPixels) {
    auto cInput = std::make_unique<CInput>(input);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    char reason[QUILTOR_REASON_SIZE] = {};
    Owned<Reader> reader(functions.open(cInput->Callbacks(), &width, &height, reason),
                         functions.close);
    if (reader == nullptr) {
        cInput->RaiseFailure();
        throw Error::Because(std::string(functions.refused), reason);
    }
    BoundInputByPicture(input, functions.refused, width, height, functions.bytesPerPixel);
    int orientation = 1;
    if (functions.exif != nullptr) {
        const unsigned char* exif = nullptr;
        const std::size_t size = functions.exif(reader.get(), &exif);
        if (size > 0) {
            orientation = ExifOrientation(std::as_bytes(std::span(exif, size)));
        }
    }
    auto rows = std::make_unique<LibraryRows<Reader>>(
        functions, std::move(cInput), std::move(reader), width, height, background, maxPixels);
    if (orientation == 1) {
        return rows;
    }
    return std::make_unique<OrientedRows>(std::move(rows), orientation, maxPixels);
}

} // namespace quiltor::formats
