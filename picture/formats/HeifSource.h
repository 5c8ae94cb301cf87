#pragma once

#include "picture/formats/HeifLibrary.h"
#include "platform/ByteSource.h"

#include <exception>

namespace quiltor::formats {

// A file's bytes as libheif reads them, where they lie, through its reader interface, for as long
// as its context reads: a failure of the input is kept here, for the caller to raise once libheif
// has returned, since nothing may be thrown through its frames.
class HeifSource {
public:
    explicit HeifSource(ByteSource& file) : file_(file) {}
    HeifSource(const HeifSource&) = delete;
    HeifSource& operator=(const HeifSource&) = delete;

    ByteSource& File() { return file_; }
    // Has the context read the file's boxes; raises the input's own failure, if there was one.
    heif_error ReadInto(heif_context* context);
    // Raises the input's own failure, if there was one.
    void RaiseFailure() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    static std::int64_t Position(void* self);
    static int Read(void* data, std::size_t size, void* self);
    static int Seek(std::int64_t position, void* self);
    static heif_reader_grow_status WaitForSize(std::int64_t size, void* self);

    ByteSource& file_;
    std::uint64_t at_ = 0;
    std::exception_ptr failure_;
    heif_reader reader_{.reader_api_version = 1,
                        .get_position = Position,
                        .read = Read,
                        .seek = Seek,
                        .wait_for_file_size = WaitForSize};
};

} // namespace quiltor::formats
