#pragma once

#include "cli/PictureRows.h"
#include "conversion/TableTarget.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace quiltor::cli {

// A bar on a terminal, drawn only once the work has taken longer than a moment and then at most
// ten times a second: the rows written, or the step before them and how far it has come.
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    Progress(std::FILE* out, std::string name, int rows, bool enabled,
             Clock::duration quietStart = std::chrono::milliseconds(500));
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Row(int row);
    // total 0: the step's name alone.
    void Stage(std::string_view stage, int done, int total);

private:
    bool Due();
    void Draw(std::string_view stage, int done, int total);

    std::FILE* out_;
    std::string name_;
    int rows_;
    bool enabled_;
    Clock::duration quietStart_;
    Clock::time_point start_;
    std::string lastStage_;
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

// The writers' target in the converter: a picture's rows, and the document written to a file
// descriptor as the window saves it (windows-1252, CR LF after every line), in bulk through a
// buffer of about a megabyte.
class StreamTarget final : public conversion::SavedTextTarget {
public:
    StreamTarget(PictureRows& picture, int fd, std::string topRow, Progress& progress);

    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    std::string TopRowText() override { return topRow_; }
    void ColumnProgress(int) override {}
    void RowProgress(int row) override { progress_.Row(row); }
    void StageProgress(std::string_view stage, int done, int total) override {
        progress_.Stage(stage, done, total);
    }
    void Finished() override { Flush(); }

    std::span<char> TextSpace(std::size_t atLeast) override;
    void TextDone(std::size_t bytes) override;

    // Writes what the buffer holds.
    void Flush();

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

    PictureRows& picture_;
    int fd_;
    std::string topRow_;
    Progress& progress_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

} // namespace quiltor::cli
