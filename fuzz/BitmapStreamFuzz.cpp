// Any bytes as a bitmap on standard input, through a pipe: the stream reader reads no further
// than the headers say, and the rows it gives, or the refusal, are those of the same bytes read
// as a file.
#include "fuzz/AllRows.h"
#include "picture/BitmapStream.h"
#include "picture/BmpRowReader.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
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
    std::thread writer([&] {
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::write(pipe[1], data + done, size - done);
            if (wrote <= 0) {
                break;
            }
            done += static_cast<std::size_t>(wrote);
        }
        ::close(pipe[1]);
    });
    std::unique_ptr<quiltor::ByteSource> stream;
    std::string streamRefusal;
    const auto fromStream = quiltor::fuzz::AllRows(
        [&] {
            stream = quiltor::OpenBitmapStream(pipe[0], kMaxPixels);
            return quiltor::BitmapRows(*stream, kMaxPixels);
        },
        streamRefusal);
    ::close(pipe[0]);
    writer.join();
    if (fromStream != fromFile || streamRefusal != fileRefusal) {
        __builtin_trap();
    }
    return 0;
}
