#include "cli/Converter.h"

#include "cli/PictureRows.h"
#include "cli/RunFiles.h"
#include "cli/StandardStreams.h"
#include "cli/StreamTarget.h"
#include "conversion/PageShaping.h"
#include "conversion/TableWriters.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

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

// What a page fitted to a budget came to; and on a terminal, that a page a browser takes seconds
// to show does.
void TellPage(std::FILE* err, bool terminal, const std::string& picture, const Options& options,
              const conversion::ShapedPage& page) {
    if (options.shaping.budget) {
        std::fprintf(err, "%s: %d x %d pixels, %d colour%s, %llu byte%s\n", picture.c_str(),
                     page.width, page.height, page.colours, page.colours == 1 ? "" : "s",
                     static_cast<unsigned long long>(page.bytes), page.bytes == 1 ? "" : "s");
    }
    if (terminal && page.cells > kCellsToNote) {
        std::fprintf(err, "%s: note: %llu cells, which a browser takes seconds to show\n",
                     picture.c_str(), static_cast<unsigned long long>(page.cells));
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
                std::filesystem::path(DefaultOutputPath(picturePath)).filename())
            .string();
    }
    return DefaultOutputPath(picturePath);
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
        Progress progress(err, fromInput ? "stdin" : picturePath, picture.Height(), progressWanted);
        if (output == kStandardStreams) {
            page = WritePage(picture, STDOUT_FILENO, options, settings, progress);
        } else {
            AtomicFile file(output);
            page = WritePage(picture, file.Descriptor(), options, settings, progress);
            file.Commit();
            runFiles.PageWritten(picturePath, output);
        }
    }
    if (page) {
        TellPage(err, progressWanted, picturePath, options, *page);
    }
}

} // namespace

std::string DefaultOutputPath(const std::string& picture) {
    return std::filesystem::path(picture).replace_extension(".html").string();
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
                         options.outputDir->c_str(), error.message().c_str());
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
            std::fprintf(err, "%s: %s\n", picture.c_str(), message.c_str());
            status = 1;
        }
    }
    return status;
}

} // namespace quiltor::cli
