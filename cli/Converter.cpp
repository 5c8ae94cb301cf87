#include "cli/Converter.h"

#include "conversion/TableWriters.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Picture.h"
#include "platform/Text8.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#ifndef QUILTOR_VERSION
#define QUILTOR_VERSION "unknown"
#endif

namespace quiltor::cli {

namespace {

using Clock = std::chrono::steady_clock;

// ASCII without line breaks: written exactly as it is.
bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n';
    });
}

// A bar on a terminal, drawn only once the work has taken longer than a moment and then at most
// ten times a second.
class Progress {
public:
    Progress(std::FILE* out, std::string name, int rows, bool enabled)
        : out_(out), name_(std::move(name)), rows_(rows), enabled_(enabled), start_(Clock::now()) {}
    ~Progress() {
        if (drawn_) {
            std::fprintf(out_, "\r\033[K");
            std::fflush(out_);
        }
    }

    void Row(int row) {
        if (!enabled_ || rows_ <= 0) {
            return;
        }
        const auto now = Clock::now();
        if (now - start_ < std::chrono::milliseconds(500) ||
            (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100))) {
            return;
        }
        lastDraw_ = now;
        drawn_ = true;
        constexpr int kWidth = 30;
        const int percent = static_cast<int>(std::int64_t{row} * 100 / rows_);
        const int filled = percent * kWidth / 100;
        std::fprintf(out_, "\r%s [%.*s%*s] %3d%%", name_.c_str(), filled,
                     "##############################", kWidth - filled, "", percent);
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    std::string name_;
    int rows_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

// The writers' target: a loaded picture, a document streamed to a file descriptor as the window
// would save it (windows-1252, CR LF after every line), and a progress bar for the row counter.
class StreamTarget final : public conversion::TableTarget {
public:
    StreamTarget(const Picture& picture, int fd, const Options& options,
                 const std::string& sourceFile, Progress& progress)
        : picture_(picture), fd_(fd), options_(options), progress_(progress),
          // The lines are ASCII but for the texts the user gave; when those are plain ASCII
          // too, no line needs converting.
          ascii_(IsPlainAscii(options.fill) && IsPlainAscii(options.topRow) &&
                 IsPlainAscii(sourceFile)) {
        buffer_.resize(kFlushAt + kRoom + 2);
    }

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, std::span<Colour> out) override { picture_.ReadRow(y, out); }
    void AddLine(std::string_view line) override {
        if (ascii_ && line.size() <= kRoom) {
            // The common case, copied without std::string's bookkeeping: the buffer always has
            // room for a line of up to kRoom bytes more.
            Append(line);
        } else {
            converted_.clear();
            AppendDocumentText(line, converted_);
            if (converted_.size() <= kRoom) {
                Append(converted_);
            } else {
                Flush();
                WriteAll(fd_, converted_);
                WriteAll(fd_, "\r\n");
            }
        }
        if (used_ >= kFlushAt) {
            Flush();
        }
    }
    void SetColumnPanel(int) override {}
    void SetRowPanel(int value) override { progress_.Row(value); }
    std::string TopRowText() override { return options_.topRow; }
    void EnableSave() override { Flush(); }

    void Flush() {
        WriteAll(fd_, std::string_view(buffer_.data(), used_));
        used_ = 0;
    }

private:
    void Append(std::string_view line) {
        char* out = buffer_.data() + used_;
        std::memcpy(out, line.data(), line.size());
        out[line.size()] = '\r';
        out[line.size() + 1] = '\n';
        used_ += line.size() + 2;
    }

    static constexpr std::size_t kFlushAt = 1 << 20;
    static constexpr std::size_t kRoom = 1 << 16;
    const Picture& picture_;
    int fd_;
    const Options& options_;
    Progress& progress_;
    bool ascii_;
    std::string buffer_;
    std::size_t used_ = 0;
    std::string converted_;
};

void ConvertOne(const std::string& picturePath, const Options& options, std::FILE* err,
                bool progressWanted) {
    const Picture picture = LoadPicture(picturePath);
    const conversion::ConversionSettings settings{
        .SourceFile = picturePath, .FillChars = options.fill, .BrowserIndex = options.browser};
    const auto write = [&](int fd) {
        Progress progress(err, picturePath, picture.Height(), progressWanted);
        StreamTarget target(picture, fd, options, picturePath, progress);
        if (options.plain) {
            conversion::MakePlainTable(target, settings);
        } else {
            conversion::MakeCompressedTable(target, settings);
        }
    };
    if (options.output && *options.output == "-") {
        write(STDOUT_FILENO);
        return;
    }
    AtomicFile file(options.output ? *options.output : DefaultOutputPath(picturePath));
    write(file.Descriptor());
    file.Commit();
}

} // namespace

std::string DefaultOutputPath(const std::string& picture) {
    return std::filesystem::path(picture).replace_extension(".html").string();
}

Command ParseArguments(std::span<const char* const> arguments) {
    Command command;
    Options& options = command.options;
    const auto usage = [&](std::string error) {
        command.action = Command::Action::Usage;
        command.error = std::move(error);
        return command;
    };
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            options.pictures.emplace_back(argument);
            continue;
        }
        // Options that take a value accept it as the next argument or after "=".
        std::string_view name = argument;
        std::optional<std::string> value;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = std::string(argument.substr(equals + 1));
        }
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return std::string(arguments[++i]);
            }
            return std::nullopt;
        };
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "--help" || name == "-h") {
            command.action = Command::Action::Help;
            return command;
        } else if (name == "--version") {
            command.action = Command::Action::Version;
            return command;
        } else if (name == "--plain") {
            options.plain = true;
        } else if (name == "--fill" || name == "--top-row" || name == "-o" || name == "--browser") {
            const auto text = takeValue();
            if (!text) {
                return usage(std::string(name) + " needs a value");
            }
            if (name == "--fill") {
                options.fill = *text;
            } else if (name == "--top-row") {
                options.topRow = *text;
            } else if (name == "-o") {
                options.output = *text;
            } else if (*text == "0" || *text == "1" || *text == "2") {
                options.browser = *text->c_str() - '0';
            } else {
                return usage("--browser takes 0, 1 or 2, not '" + *text + "'");
            }
        } else {
            return usage("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.pictures.empty()) {
        return usage("no picture given");
    }
    if (options.output && options.pictures.size() > 1) {
        return usage("-o takes one picture only");
    }
    return command;
}

std::string HelpText() {
    return R"(Usage: quiltor-convert [OPTION]... PICTURE...
Turns each picture (.bmp; .ico, .wmf and .emf are read but have no pixels to convert) into an
HTML page whose body is a borderless table of coloured cells.

  --plain          one cell per pixel (default: one cell per run of equal pixels)
  --fill TEXT      text put inside every coloured cell, as it is (default: none)
  --browser 0|1|2  0 Not Specified, 1 Netscape & IE 3 (adds a top row), 2 IE 4.0 (default 0)
  --top-row TEXT   text of the top row's cells (default: __)
  -o FILE          write to FILE ("-" for standard output); one picture only. Without it each
                   page goes beside its picture: photo.bmp gives photo.html
  --help           show this text
  --version        show the version

The page is windows-1252 text with CR LF line ends. With --fill
'<div style="width:1px;height:1px"></div>' every cell is one screen pixel in today's browsers.

Exit status: 0 when every picture was converted, 1 when any failed, 2 for a usage error.
)";
}

std::string VersionText() {
    return std::string("quiltor-convert ") + QUILTOR_VERSION + "\n";
}

int Convert(const Options& options, std::FILE* err, bool progress) {
    SetUpSignalsForCommandLine();
    int status = 0;
    for (const auto& picture : options.pictures) {
        // Whatever fails, out of memory included, fails this picture alone; its temporary file
        // is gone by the time the message is written.
        try {
            ConvertOne(picture, options, err, progress);
        } catch (...) {
            const std::string message =
                ErrorBoxText(FailureMessage(std::current_exception(), SystemReason::Added));
            std::fprintf(err, "%s: %s\n", picture.c_str(), message.c_str());
            status = 1;
        }
    }
    return status;
}

} // namespace quiltor::cli
