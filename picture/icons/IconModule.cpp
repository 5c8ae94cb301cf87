// The converter's way into the icon reader: a module it loads at run time, with one plain C entry
// point, so that the converter itself needs no toolkit.
#include "picture/icons/IconReader.h"
#include "picture/icons/IconReaderAbi.h"

#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// What Qt says while an icon is read, kept instead of written to standard error, where it would
// stand without the picture's name.
std::string* heard = nullptr;

void Hear(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (heard != nullptr) {
        heard->append(heard->empty() ? "" : "; ").append(message.toStdString());
    }
}

// Standard error taken aside while it lives: the image libraries under Qt's reader (libpng for an
// icon that holds a PNG) write there themselves. What they wrote is then told as a reason.
class StandardErrorAside {
public:
    StandardErrorAside() {
        std::fflush(stderr);
        aside_ = ::memfd_create("quiltor-icon-messages", MFD_CLOEXEC);
        saved_ = aside_ >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (saved_ < 0 || ::dup2(aside_, STDERR_FILENO) < 0) {
            Close();
        }
    }
    ~StandardErrorAside() { Close(); }
    StandardErrorAside(const StandardErrorAside&) = delete;
    StandardErrorAside& operator=(const StandardErrorAside&) = delete;

    // Puts standard error back; returns what was written meanwhile, line breaks as "; ".
    std::string Restore() {
        std::string written;
        if (saved_ < 0) {
            return written;
        }
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        char chunk[256];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(aside_, chunk, sizeof chunk, at);
            if (got <= 0 || written.size() > kMost) {
                break;
            }
            written.append(chunk, static_cast<std::size_t>(got));
            at += got;
        }
        Close();
        while (!written.empty() && written.back() == '\n') {
            written.pop_back();
        }
        for (std::size_t at = 0; (at = written.find('\n', at)) != std::string::npos;) {
            written.replace(at, 1, "; ");
        }
        return written;
    }

private:
    static constexpr std::size_t kMost = 4096;
    void Close() {
        for (int* fd : {&aside_, &saved_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
    int aside_ = -1;
    int saved_ = -1;
};

void Tell(const std::string& text, char* reason, std::size_t reasonSize) {
    if (reasonSize == 0) {
        return;
    }
    const std::size_t length = std::min(text.size(), reasonSize - 1);
    std::memcpy(reason, text.data(), length);
    reason[length] = '\0';
}

} // namespace

extern "C" int quiltor_icon_size(const char* bytes, std::size_t size, int* width, int* height,
                                 char* reason, std::size_t reasonSize) {
    std::string said;
    heard = &said;
    const QtMessageHandler previous = qInstallMessageHandler(Hear);
    StandardErrorAside standardError;
    int result = 0;
    try {
        if (!QImageReader::supportedImageFormats().contains("ico")) {
            said = "Qt's image reader for icons could not be loaded";
            result = -1;
        } else {
            const QImage icon = quiltor::ReadIcon(std::string_view(bytes, size));
            *width = icon.width();
            *height = icon.height();
            result = 1;
        }
    } catch (...) {
        result = 0;
    }
    qInstallMessageHandler(previous);
    heard = nullptr;
    if (const std::string written = standardError.Restore(); !written.empty()) {
        said.append(said.empty() ? "" : "; ").append(written);
    }
    Tell(said, reason, reasonSize);
    return result;
}
