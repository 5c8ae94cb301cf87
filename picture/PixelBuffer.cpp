/*
 * Owns a picture's pixels in one zeroed block, row after row without padding. The constructor
 * takes small blocks from calloc and large ones from mmap, and the deleter carries the mapped
 * length, which tells the two apart on release. A picture without pixels has no block at all.
 */
#include "picture/PixelBuffer.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace quiltor {

namespace {

// Pictures from this size on get their own mapping, in huge pages where the system offers them
// and the picture will be filled: a 12-megapixel picture then costs a few dozen page faults
// instead of thousands.
constexpr std::size_t kMapFrom = std::size_t{2} << 20;

[[noreturn]] void CannotCreate(int code) {
    throw Error(messages::SystemError(code, std::strerror(code)));
}

} // namespace

void detail::ReleasePixels::operator()(std::byte* p) const {
    if (mappedBytes != 0) {
        ::munmap(p, mappedBytes);
    } else {
        std::free(p);
    }
}

PixelBuffer::PixelBuffer(int width, int height, bool indexed)
    : width_(width), height_(height), indexed_(indexed) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              (indexed ? 1 : sizeof(Colour));
    if (bytes >= kMapFrom) {
        // Rounds up to whole 2 MiB steps, so 3 MiB of pixels map 4 MiB. The deleter keeps the
        // rounded length, which munmap needs.
        const std::size_t mapped = (bytes + kMapFrom - 1) / kMapFrom * kMapFrom;
        void* memory =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            CannotCreate(errno);
        }
        data_ = std::unique_ptr<std::byte, detail::ReleasePixels>(static_cast<std::byte*>(memory),
                                                                  detail::ReleasePixels{mapped});
    } else if (bytes > 0) {
        data_.reset(static_cast<std::byte*>(std::calloc(bytes, 1)));
        if (!data_) {
            CannotCreate(ENOMEM);
        }
    }
}

void PixelBuffer::WillBeFilled() {
    // A calloc block or an empty picture has length 0 here and is left alone. The advice is only a
    // hint: its result is ignored, since the pixels work the same without huge pages.
    const std::size_t mapped = data_.get_deleter().mappedBytes;
    if (mapped != 0) {
        ::madvise(data_.get(), mapped, MADV_HUGEPAGE);
    }
}

void PixelBuffer::ReadRow(int y, int firstColumn, std::span<Colour> out) const {
    // Returns before any pointer is formed, as data_ is null for a picture without pixels.
    if (out.empty()) {
        return;
    }
    if (indexed_) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(RowStart(y)) + firstColumn;
        for (std::size_t x = 0; x < out.size(); ++x) {
            out[x] = palette_[in[x]];
        }
    } else {
        std::memcpy(out.data(), reinterpret_cast<const Colour*>(RowStart(y)) + firstColumn,
                    out.size() * sizeof(Colour));
    }
}

} // namespace quiltor
