// Any bytes as a bitmap on standard input, through a pipe: the stream reader reads no further
// than the headers say, and the rows it gives, or the refusal, are those of the same bytes read
// as a file.
#include "picture/BitmapStream.h"
#include "picture/BmpRowReader.h"
#include "platform/Error.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;

// Every row of the picture, or the message it is refused with.
template <typename Open> std::vector<quiltor::Colour> AllRows(Open open, std::string& refusal) {
    std::vector<quiltor::Colour> all;
    try {
        auto source = open();
        quiltor::BitmapRows picture(*source, kMaxPixels);
        std::vector<quiltor::Colour> row(static_cast<std::size_t>(picture.Width()));
        for (int y = 0; y < picture.Height(); ++y) {
            picture.ReadRow(y, row);
            all.insert(all.end(), row.begin(), row.end());
        }
    } catch (const quiltor::Error& error) {
        refusal = std::string(error.message());
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The writer learns from a failed write that the reader has read all it wanted.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    std::string fileRefusal;
    const auto fromFile =
        AllRows([&] { return std::make_unique<quiltor::MemorySource>(bytes); }, fileRefusal);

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
    std::string streamRefusal;
    const auto fromStream =
        AllRows([&] { return quiltor::OpenBitmapStream(pipe[0], kMaxPixels); }, streamRefusal);
    ::close(pipe[0]);
    writer.join();
    if (fromStream != fromFile || streamRefusal != fileRefusal) {
        __builtin_trap();
    }
    return 0;
}
