#pragma once

// The bytes of a fuzz input written into a pipe on a thread of their own, as another program
// would write them to standard input; the pipe's write end closes when all are written or the
// reader has gone (SIGPIPE ignored in the target's LLVMFuzzerInitialize).
#include <cstddef>
#include <cstdint>
#include <thread>
#include <unistd.h>

namespace quiltor::fuzz {

class PipeWriter {
public:
    // fd is the pipe's write end, which the writer owns.
    PipeWriter(int fd, const std::uint8_t* data, std::size_t size)
        : thread_([fd, data, size] {
              for (std::size_t done = 0; done < size;) {
                  const ssize_t wrote = ::write(fd, data + done, size - done);
                  if (wrote <= 0) {
                      break;
                  }
                  done += static_cast<std::size_t>(wrote);
              }
              ::close(fd);
          }) {}
    ~PipeWriter() { thread_.join(); }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    std::thread thread_;
};

} // namespace quiltor::fuzz
