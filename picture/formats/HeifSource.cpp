/*
 * Lets libheif pull a file's bytes through four callbacks that share one position: Seek sets it,
 * Position reports it, and Read reads there and moves it on. Read and WaitForSize store an
 * exception and answer with a failure code, and ReadInto rethrows it.
 */
#include "picture/formats/HeifSource.h"

#include <span>

namespace quiltor::formats {

heif_error HeifSource::ReadInto(heif_context* context) {
    const heif_error error =
        LoadedHeif().heif_context_read_from_reader(context, &reader_, this, nullptr);
    // Checked before returning, since the input's own exception says more than the error libheif
    // makes of a failed read.
    RaiseFailure();
    return error;
}

std::int64_t HeifSource::Position(void* self) {
    return static_cast<std::int64_t>(static_cast<HeifSource*>(self)->at_);
}

int HeifSource::Read(void* data, std::size_t size, void* self) {
    auto& source = *static_cast<HeifSource*>(self);
    try {
        const std::size_t got =
            source.file_.ReadAt(source.at_, std::span(static_cast<std::byte*>(data), size));
        source.at_ += got;
        return got == size ? 0 : 1;
    } catch (...) {
        source.failure_ = std::current_exception();
        return 1;
    }
}

int HeifSource::Seek(std::int64_t position, void* self) {
    if (position < 0) {
        return 1;
    }
    static_cast<HeifSource*>(self)->at_ = static_cast<std::uint64_t>(position);
    return 0;
}

heif_reader_grow_status HeifSource::WaitForSize(std::int64_t size, void* self) {
    auto& source = *static_cast<HeifSource*>(self);
    if (size <= 0) {
        return heif_reader_grow_status_size_reached;
    }
    // The last byte asked for is there, or the file ends before it.
    try {
        std::byte last[1];
        // One byte is enough to tell: for a size of 100, the byte at 99 can be read only if the
        // file holds at least 100.
        return source.file_.ReadAt(static_cast<std::uint64_t>(size - 1), last) == 1
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    } catch (...) {
        source.failure_ = std::current_exception();
        return heif_reader_grow_status_size_beyond_eof;
    }
}

} // namespace quiltor::formats
