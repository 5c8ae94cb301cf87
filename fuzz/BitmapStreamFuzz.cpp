// Any bytes as a bitmap on standard input, through a pipe: the stream reader reads no further
// than the headers say, and the rows it gives, or the refusal, are those of the same bytes read
// as a file.
#include "fuzz/AllRows.h"
#include "fuzz/PipeWriter.h"
#include "picture/BitmapStream.h"
#include "picture/BmpRowReader.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The writer learns from a failed write that the reader has read all it wanted.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    quiltor::MemorySource file(bytes);
    std::string fileRefusal;
    const auto fromFile =
        quiltor::fuzz::AllRows([&] { return quiltor::BitmapRows(file, kMaxPixels); }, fileRefusal);

    int pipe[2];
    if (::pipe(pipe) != 0) {
        return 0;
    }
    std::unique_ptr<quiltor::ByteSource> stream;
    std::string streamRefusal;
    std::vector<quiltor::Colour> fromStream;
    {
        const quiltor::fuzz::PipeWriter writer(pipe[1], data, size);
        fromStream = quiltor::fuzz::AllRows(
            [&] {
                stream = quiltor::OpenBitmapStream(pipe[0], kMaxPixels);
                return quiltor::BitmapRows(*stream, kMaxPixels);
            },
            streamRefusal);
        ::close(pipe[0]); // the writer stops at what is not read
    }
    if (fromStream != fromFile || streamRefusal != fileRefusal) {
        __builtin_trap();
    }
    return 0;
}
