#include "cli/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quiltor::cli {

namespace {
bool closed[3] = {};
} // namespace

void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number, which is this one, as the lower ones are open.
            const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            closed[fd] = held == fd;
            if (held != fd && held >= 0) {
                ::close(held);
            }
        }
    }
}

bool StandardStreamClosed(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && closed[fd];
}

} // namespace quiltor::cli
