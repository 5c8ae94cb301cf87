#pragma once

#include "platform/Colour.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quiltor::conversion {

// Everything a table writer reaches outside itself: the picture, the document, the status panels
// and the menu. The main window implements it over its controls, the headless converter over an
// output stream, the tests over plain containers. Any operation may raise quiltor::Error; the
// writer then stops at once and leaves what it had written.
class TableTarget {
public:
    virtual ~TableTarget() = default;

    virtual int PictureWidth() const = 0;
    virtual int PictureHeight() const = 0;

    // Colours of row y (0 is the top row as displayed) from column firstColumn on, as many as out
    // holds, which never reach past PictureWidth() - 1. Many pixels at a time, because the
    // writers touch every pixel and one call per pixel would cost more than the HTML itself;
    // a piece of a row at a time, so that a row of millions of pixels costs no more memory than
    // a short one. Raises when the picture has no pixels to read; then nothing of the row is
    // written.
    virtual void ReadRow(int y, int firstColumn, std::span<Colour> out) = 0;

    // Appends one line (without line break) to the document.
    virtual void AddLine(std::string_view line) = 0;

    // The column counter (panel 0) or the row counter (panel 1) changed to value. Called for
    // every change when lines come one at a time, once a row with the row's last values when the
    // target takes saved text; the target decides when the status bar is repainted.
    virtual void SetColumnPanel(int value) = 0;
    virtual void SetRowPanel(int value) = 0;

    // A target that stores the document as it is saved (windows-1252, CR LF after every line)
    // may take the rows' lines in bulk: the writers then format whole rows straight into the
    // room TextSpace gives, at least atLeast bytes, and say with TextDone how many bytes of it
    // are now document. Other targets take every line through AddLine.
    virtual bool TakesSavedText() const { return false; }
    virtual std::span<char> TextSpace(std::size_t atLeast) {
        static_cast<void>(atLeast);
        return {};
    }
    virtual void TextDone(std::size_t bytes) { static_cast<void>(bytes); }

    // The text of the top row's cells, asked once, just before the top row is written.
    virtual std::string TopRowText() = 0;

    // The writer's last act, after the document is complete.
    virtual void EnableSave() = 0;
};

} // namespace quiltor::conversion
