#pragma once

#include "conversion/TableTarget.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiltor::test {

// A picture held as rows of colours, and the document held as a list of lines or as the saved
// text, whichever way the writers are handed the target; the failures a real window can
// produce switched on at will.
class FakeTarget final : public conversion::TableTarget, public conversion::SavedTextTarget {
public:
    FakeTarget(int width, int height, Colour fill = 0)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    // Builds a picture from its rows, top row first.
    static FakeTarget FromRows(const std::vector<std::vector<Colour>>& rows) {
        FakeTarget target(rows.empty() ? 0 : static_cast<int>(rows.front().size()),
                          static_cast<int>(rows.size()));
        for (std::size_t y = 0; y < rows.size(); ++y) {
            std::copy(rows[y].begin(), rows[y].end(),
                      target.pixels_.begin() + static_cast<std::ptrdiff_t>(y * rows[y].size()));
        }
        return target;
    }

    int PictureWidth() const override { return width_; }
    int PictureHeight() const override { return height_; }

    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        if (hasNoPixels) {
            throw Error(std::string(messages::kNotABitmap));
        }
        rowsRead += firstColumn == 0;
        const auto first = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + firstColumn;
        std::copy(first, first + static_cast<std::ptrdiff_t>(out.size()), out.begin());
    }

    void AddLine(std::string_view line) override {
        if (refuseLine && lines.size() == *refuseLine) {
            throw Error(std::string(messages::kLineInsertion));
        }
        lines.emplace_back(line);
    }

    std::span<char> TextSpace(std::size_t atLeast) override {
        room_.assign(atLeast + 7, '\0'); // more than asked, as a real target may give
        return room_;
    }
    void TextDone(std::size_t bytes) override { saved.append(room_.data(), bytes); }

    void ColumnProgress(int value) override {
        column = value;
        columnHistory.push_back(value);
    }
    void RowProgress(int value) override { row = value; }
    // Each step once, in order, with how far it came last.
    void StageProgress(std::string_view stage, int done, int total) override {
        if (stages.empty() || stages.back().name != stage) {
            stages.push_back({std::string(stage), done, total});
        }
        stages.back().done = done;
    }

    std::string TopRowText() override {
        ++topRowReads;
        return topRow;
    }

    void Finished() override { saveEnabled = true; }

    struct Stage {
        std::string name;
        int done = 0;
        int total = 0;
    };
    std::vector<Stage> stages;

    // Failures to switch on.
    bool hasNoPixels = false;              // every row read raises, like an icon
    std::optional<std::size_t> refuseLine; // the line with this index is refused

    std::string topRow = "__";
    std::vector<std::string> lines; // taken a line at a time
    std::string saved;              // taken in bulk as saved
    std::vector<int> columnHistory;
    int column = 0;
    int row = 0;
    int topRowReads = 0;
    int rowsRead = 0;
    bool saveEnabled = false;

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
    std::string room_;
};

} // namespace quiltor::test

namespace quiltor::test {

// The lines of a document as the converter saves them.
inline std::string Saved(const std::vector<std::string>& lines) {
    std::string saved;
    for (const auto& line : lines) {
        AppendDocumentText(line, saved);
        saved += "\r\n";
    }
    return saved;
}

} // namespace quiltor::test
