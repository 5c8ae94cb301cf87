#include "cli/Converter.h"

#include "cli/PictureRows.h"
#include "cli/RunFiles.h"
#include "cli/StreamTarget.h"
#include "conversion/Quantizer.h"
#include "conversion/Resampler.h"
#include "conversion/TableWriters.h"
#include "conversion/TodayPage.h"
#include "picture/BitmapDecoder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace quiltor::cli {

namespace {

constexpr std::string_view kStandardStreams = "-";

// Browsers take seconds to show a table of more cells than this.
constexpr std::uint64_t kCellsToNote = 100'000;

// The size the options resample a picture to, if they do: a side given alone keeps the aspect;
// no side is less than one pixel. Raises when the result passes the pixel limit.
std::optional<std::pair<int, int>> ResampledSize(int width, int height, const Options& options) {
    if ((!options.scale && !options.width && !options.height) || width == 0 || height == 0) {
        return std::nullopt;
    }
    const auto side = [](double pixels) {
        return static_cast<std::int64_t>(std::max(1.0, std::round(pixels)));
    };
    std::int64_t newWidth = width;
    std::int64_t newHeight = height;
    if (options.scale) {
        newWidth = side(width * *options.scale);
        newHeight = side(height * *options.scale);
    } else {
        newWidth = options.width ? *options.width
                                 : side(static_cast<double>(width) * *options.height / height);
        newHeight = options.height ? *options.height
                                   : side(static_cast<double>(height) * *options.width / width);
    }
    if (newWidth > INT_MAX || newHeight > INT_MAX ||
        static_cast<std::uint64_t>(newWidth) * static_cast<std::uint64_t>(newHeight) >
            kMaxBitmapPixels) {
        throw Error("the picture resampled would be larger than " +
                    std::to_string(kMaxBitmapPixels) + " pixels");
    }
    if (newWidth == width && newHeight == height) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(newWidth), static_cast<int>(newHeight)};
}

// Returns the number of cells of a page for today, 0 for the window's page.
std::uint64_t WritePage(PictureRows& picture, int fd, const Options& options,
                        const conversion::ConversionSettings& settings, Progress& progress) {
    StreamTarget target(picture, fd, options.topRow, progress);
    if (!options.classic) {
        const conversion::TodaySettings today{.name = settings.SourceFile,
                                              .plain = options.plain,
                                              .merge = options.merge,
                                              .fragment = options.fragment,
                                              .cell = options.cell};
        std::optional<conversion::ResampledTarget> resampled;
        if (const auto size = ResampledSize(picture.Width(), picture.Height(), options)) {
            resampled.emplace(target, size->first, size->second);
        }
        conversion::SavedTextTarget& shaped =
            resampled ? static_cast<conversion::SavedTextTarget&>(*resampled) : target;
        if (options.colours) {
            conversion::QuantizedTarget quantized(shaped, *options.colours, options.dither);
            return conversion::MakeTodayPage(quantized, today);
        }
        return conversion::MakeTodayPage(shaped, today);
    }
    if (options.plain) {
        conversion::MakePlainTable(target, settings);
    } else {
        conversion::MakeCompressedTable(target, settings);
    }
    return 0;
}

// On a terminal, a page that a browser takes seconds to show says so.
void NoteManyCells(std::FILE* err, bool terminal, const std::string& picture, std::uint64_t cells) {
    if (terminal && cells > kCellsToNote) {
        std::fprintf(err, "%s: note: %llu cells, which a browser takes seconds to show\n",
                     picture.c_str(), static_cast<unsigned long long>(cells));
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
    if (output != kStandardStreams) {
        runFiles.CheckPage(output);
    }
    PictureRows picture(picturePath, options.background);
    const bool fromInput = picturePath == kStandardStreams;
    const conversion::ConversionSettings settings{.SourceFile = options.name ? *options.name
                                                                : fromInput  ? "stdin"
                                                                             : picturePath,
                                                  .FillChars = options.fill,
                                                  .BrowserIndex = options.browser};
    std::uint64_t cells = 0;
    {
        Progress progress(err, fromInput ? "stdin" : picturePath, picture.Height(), progressWanted);
        if (output == kStandardStreams) {
            cells = WritePage(picture, STDOUT_FILENO, options, settings, progress);
        } else {
            AtomicFile file(output);
            cells = WritePage(picture, file.Descriptor(), options, settings, progress);
            file.Commit();
            runFiles.PageWritten(picturePath, output);
        }
    }
    NoteManyCells(err, progressWanted, picturePath, cells);
}

} // namespace

std::string DefaultOutputPath(const std::string& picture) {
    return std::filesystem::path(picture).replace_extension(".html").string();
}

int Convert(const Options& options, std::FILE* err, bool progress) {
    SetUpSignalsForSaving();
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
