#pragma once

#include "platform/Colour.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quiltor::conversion {

// What a table writer reads and tells while it works, whatever it writes to: the picture, the top
// row's text, how far it has come, and that it has finished. Any operation may raise
// quiltor::Error; the writer then stops at once and leaves what it had written.
class TableJob {
public:
    virtual ~TableJob() = default;

    virtual int PictureWidth() const = 0;
    virtual int PictureHeight() const = 0;

    // Colours of row y (0 is the top row as displayed) from column firstColumn on, as many as out
    // holds, which never reach past PictureWidth() - 1. Many pixels at a time, because the
    // writers touch every pixel and one call per pixel would cost more than the HTML itself;
    // a piece of a row at a time, so that a row of millions of pixels costs no more memory than
    // a short one. Raises when the picture has no pixels to read; then nothing of the row is
    // written.
    virtual void ReadRow(int y, int firstColumn, std::span<Colour> out) = 0;

    // The text of the top row's cells, asked once, just before the top row is written.
    virtual std::string TopRowText() = 0;

    // How far the writer has come: the column in its row and the row, each counted from 1.
    // Told at every change when lines go one at a time, once a row with the row's last values
    // when text goes in bulk; the job decides how often it shows them.
    virtual void ColumnProgress(int column) = 0;
    virtual void RowProgress(int row) = 0;
    // A step before the rows, long on a large picture ("resampling", "choosing colours", a size
    // tried to fit a budget), and how far it has come: done of total, or total 0 where it cannot
    // say. Nothing is shown unless the job shows it.
    virtual void StageProgress(std::string_view /*stage*/, int /*done*/, int /*total*/) {}

    // The writer's last act, after the document is complete.
    virtual void Finished() = 0;
};

// A document taken a line at a time, as the window's pane takes it.
class TableTarget : public virtual TableJob {
public:
    // Appends one line (without line break) to the document.
    virtual void AddLine(std::string_view line) = 0;
};

// A document taken as it is saved (windows-1252, CR LF after every line), formatted by the
// writers straight into the room the target gives, whole rows at a time, as the converter's
// output takes it.
class SavedTextTarget : public virtual TableJob {
public:
    // Room for at least atLeast bytes of document.
    virtual std::span<char> TextSpace(std::size_t atLeast) = 0;
    // The first bytes of the room last given are now document.
    virtual void TextDone(std::size_t bytes) = 0;
};

} // namespace quiltor::conversion
