#pragma once

#include "picture/formats/DecodedRows.h"
#include "picture/formats/FormatReaders.h"

#include <exception>

// The readers of each format, for OpenDecodedRows.
namespace quiltor::formats {

std::unique_ptr<DecodedRows> OpenPngRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenJpegRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenGifRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenWebpRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenAvifRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenHeicRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenTiffRows(SourceInput& input, Colour background,
                                          std::uint64_t maxPixels);
std::unique_ptr<DecodedRows> OpenJxlRows(SourceInput& input, Colour background,
                                         std::uint64_t maxPixels);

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
