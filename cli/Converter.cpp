#include "cli/Converter.h"

#include "cli/PictureRows.h"
#include "cli/RunFiles.h"
#include "cli/StandardStreams.h"
#include "cli/StreamTarget.h"
#include "conversion/EmailDraft.h"
#include "conversion/PageShaping.h"
#include "conversion/TableWriters.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace quiltor::cli {

namespace {

constexpr std::string_view kStandardStreams = "-";

// Browsers take seconds to show a table of more cells than this.
constexpr std::uint64_t kCellsToNote = 100'000;

// Returns what was written of a page for today, nothing for the window's page.
std::optional<conversion::ShapedPage> WritePage(PictureRows& picture, int fd,
                                                const Options& options,
                                                const conversion::ConversionSettings& settings,
                                                Progress& progress) {
    StreamTarget target(picture, fd, options.topRow, progress);
    if (!options.classic) {
        const conversion::TodaySettings today{.name = settings.SourceFile,
                                              .plain = options.plain,
                                              .merge = options.merge,
                                              .fragment = options.fragment,
                                              .cell = options.cell,
                                              .alt = options.alt};
        return conversion::WriteShapedTodayPage(target, today, options.shaping);
    }
    if (options.plain) {
        conversion::MakePlainTable(target, settings);
    } else {
        conversion::MakeCompressedTable(target, settings);
    }
    return std::nullopt;
}

// A descriptor closed when it goes.
class HeldDescriptor {
public:
    explicit HeldDescriptor(int fd) : fd_(fd) {}
    ~HeldDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The page for today as a draft message: the page is written first to memory of its own, then
// read back into the message a piece at a time, so that a budget counts the page's own bytes.
std::optional<conversion::ShapedPage> WriteDraft(PictureRows& picture, int fd,
                                                 const Options& options,
                                                 const conversion::ConversionSettings& settings,
                                                 Progress& progress) {
    const HeldDescriptor held(::memfd_create("quiltor-draft-page", MFD_CLOEXEC));
    if (!held) {
        throw Error::Because("Cannot make the draft's page", std::strerror(errno));
    }
    auto page = WritePage(picture, held.Get(), options, settings, progress);
    const std::string name(ExtractFileName(settings.SourceFile));
    conversion::EmailDraft draft({.subject = options.subject.value_or(name),
                                  .plainText = options.alt.value_or(name),
                                  .date = std::time(nullptr)});
    WriteAll(fd, draft.Head());
    std::vector<char> piece(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(held.Get(), piece.data(), piece.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Error::Because("Cannot read the draft's page", std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        at += got;
        WriteAll(fd, draft.Encode(std::string_view(piece.data(), static_cast<std::size_t>(got))));
    }
    WriteAll(fd, draft.Finish());
    return page;
}

// What a page fitted to a budget came to; and on a terminal, that a page a browser takes seconds
// to show does.
void TellPage(std::FILE* err, bool terminal, const std::string& picture, const Options& options,
              const conversion::ShapedPage& page) {
    if (options.shaping.budget) {
        std::fprintf(err, "%s: %d x %d pixels, %d colour%s, %llu byte%s\n",
                     PrintablePath(picture).c_str(), page.width, page.height, page.colours,
                     page.colours == 1 ? "" : "s", static_cast<unsigned long long>(page.bytes),
                     page.bytes == 1 ? "" : "s");
    }
    if (terminal && page.cells > kCellsToNote) {
        std::fprintf(err, "%s: note: %llu cells, which a browser takes seconds to show\n",
                     PrintablePath(picture).c_str(), static_cast<unsigned long long>(page.cells));
    }
}

// Where the page of a picture goes: -o, standard output for standard input, a file in
// --output-dir, or beside the picture.
std::string PagePath(const std::string& picturePath, const Options& options) {
    if (options.output) {
        return *options.output;
    }
    if (picturePath == kStandardStreams) {
        return std::string(kStandardStreams);
    }
    if (options.outputDir) {
        return (std::filesystem::path(*options.outputDir) /
                std::filesystem::path(DefaultOutputPath(picturePath, options.eml)).filename())
            .string();
    }
    return DefaultOutputPath(picturePath, options.eml);
}

void ConvertOne(const std::string& picturePath, const Options& options, RunFiles& runFiles,
                std::FILE* err, bool progressWanted) {
    const std::string output = PagePath(picturePath, options);
    if ((picturePath == kStandardStreams && StandardStreamClosed(STDIN_FILENO)) ||
        (output == kStandardStreams && StandardStreamClosed(STDOUT_FILENO))) {
        throw Error(std::strerror(EBADF));
    }
    if (output != kStandardStreams) {
        runFiles.CheckPage(output);
    } else {
        runFiles.CheckStandardOutput();
    }
    PictureRows picture(picturePath, options.background);
    const bool fromInput = picturePath == kStandardStreams;
    const conversion::ConversionSettings settings{.SourceFile = options.name ? *options.name
                                                                : fromInput  ? "stdin"
                                                                             : picturePath,
                                                  .FillChars = options.fill,
                                                  .BrowserIndex = options.browser};
    std::optional<conversion::ShapedPage> page;
    {
        Progress progress(err, fromInput ? "stdin" : PrintablePath(picturePath), picture.Height(),
                          progressWanted);
        const auto write = [&](int fd) {
            return options.eml ? WriteDraft(picture, fd, options, settings, progress)
                               : WritePage(picture, fd, options, settings, progress);
        };
        if (output == kStandardStreams) {
            page = write(STDOUT_FILENO);
        } else {
            AtomicFile file(output);
            page = write(file.Descriptor());
            file.Commit();
            runFiles.PageWritten(picturePath, output);
        }
    }
    if (page) {
        TellPage(err, progressWanted, picturePath, options, *page);
    }
}

} // namespace

std::string DefaultOutputPath(const std::string& picture, bool eml) {
    return std::filesystem::path(picture).replace_extension(eml ? ".eml" : ".html").string();
}

int Convert(const Options& options, std::FILE* err, bool progress) {
    SetUpSignalsForSaving();
    // A folder for the pages that is not there yet is made, as mkdir -p makes it, before any
    // picture is read; one that cannot be made ends the run there.
    if (options.outputDir) {
        std::error_code error;
        std::filesystem::create_directories(*options.outputDir, error);
        if (error) {
            std::fprintf(err, "%s: cannot make the folder for the pages (%s)\n",
                         PrintablePath(*options.outputDir).c_str(), error.message().c_str());
            return 1;
        }
    }
    RunFiles runFiles(options.pictures);
    int status = 0;
    for (const auto& picture : options.pictures) {
        // Whatever fails, out of memory included, fails this picture alone; its temporary file
        // is gone by the time the message is written.
        try {
            ConvertOne(picture, options, runFiles, err, progress);
        } catch (...) {
            std::string message =
                ErrorBoxText(FailureMessage(std::current_exception(), SystemReason::Added));
            // One line a failure, for scripts that read them line by line.
            std::replace(message.begin(), message.end(), '\n', ' ');
            std::fprintf(err, "%s: %s\n", PrintablePath(picture).c_str(),
                         PrintablePath(message).c_str());
            status = 1;
        }
    }
    return status;
}

} // namespace quiltor::cli
