#pragma once

#include "picture/formats/FormatReaders.h"
#include "platform/SourceInput.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace quiltor::formats {

// Whether file holds the input's first bytes bytes, read as they are needed, in steps that at
// most double it, so that a size a file only claims costs no more memory than the file.
bool HoldFirstBytes(SourceInput& input, std::string& file, std::size_t bytes);

// The bytes a file may need for its picture of width x height pixels, bytesPerPixel a pixel at
// most besides the slack: past them, the input refuses with refused and the picture's size.
void BoundInputByPicture(SourceInput& input, std::string_view refused, std::uint64_t width,
                         std::uint64_t height, unsigned bytesPerPixel);

// Before a reader knows its picture's size: at most what the largest picture allowed can need,
// past which the input refuses with refused.
void BoundInputByLimit(SourceInput& input, std::string_view refused, std::uint64_t maxPixels,
                       unsigned bytesPerPixel);

// The input as the C readers take it. A failure of the input is kept here, for the caller to
// raise once the reader has returned, since nothing may be thrown through the library's frames.
class CInput {
public:
    explicit CInput(SourceInput& input) : input_(input) {}
    quiltor_input Callbacks() { return {this, &CInput::Read}; }
    // Raises the input's own failure, if there was one.
    void RaiseFailure() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    static std::size_t Read(void* context, unsigned char* buffer, std::size_t size);

    SourceInput& input_;
    std::exception_ptr failure_;
};

} // namespace quiltor::formats
