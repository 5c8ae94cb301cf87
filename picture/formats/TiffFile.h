#pragma once

#include "picture/formats/TiffLibrary.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <exception>
#include <string_view>

namespace quiltor::formats {

// A TIFF file open in libtiff, read where it lies through its client interface, its first
// directory read. libtiff's first error is kept, in a buffer of its own (nothing may be thrown
// through libtiff's frames), for Refuse to tell in the program's words; its warnings are dropped.
class TiffFile {
public:
    // No single allocation of libtiff's larger than this: a strip or tile a header claims can
    // take no more, and a picture whose strips are larger is refused.
    static constexpr std::uint64_t kLargestStrip = std::uint64_t{256} << 20;

    // Raises "TIFF image is not valid" with the reason where libtiff cannot read the header.
    explicit TiffFile(ByteSource& file);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* Get() const { return tiff_; }
    // A field of the directory, or otherwise where it has none.
    template <typename T> T Field(ttag_t tag, T otherwise) const {
        T value = otherwise;
        return LoadedTiff().TIFFGetField(tiff_, tag, &value) != 0 ? value : otherwise;
    }
    // Raises the input's own failure, if there was one, else "TIFF image is not valid" with what
    // libtiff's first error says, in the program's words, or else otherwise.
    [[noreturn]] void Refuse(std::string_view otherwise) const;

private:
    static tmsize_t Read(thandle_t self, void* out, tmsize_t size);
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t Seek(thandle_t self, toff_t offset, int whence);
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t self);
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
    static int KeepFirstError(TIFF*, void* self, const char* module, const char* format,
                              va_list arguments);
    static int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    ByteSource& file_;
    toff_t at_ = 0;
    std::exception_ptr failure_;
    bool failed_ = false;
    char module_[64] = {};
    char message_[256] = {};
    TIFFOpenOptions* options_ = nullptr;
    TIFF* tiff_ = nullptr;
};

} // namespace quiltor::formats
