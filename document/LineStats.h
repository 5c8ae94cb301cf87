#pragma once

#include <cstdint>
#include <string_view>

namespace quiltor::document {

// What the lines of a text amount to: how many there are (an empty last line after the final
// break not counted) and how long the text is with CR LF after each line, counting at most the
// first 4096 characters of a line. Lines end at CR LF, CR or LF.
struct LineStats {
    std::uint64_t count = 0;
    std::uint64_t textLength = 0;

    // One line more, given without its line break.
    void Add(std::string_view line);
};

// Counts a text given in pieces, in order, as one text; a CR LF may be split between two. Pages
// of hundreds of megabytes are counted many bytes at a time: every line inside a block of the
// text is shorter than the characters read of a line, so lines and characters there follow
// from counts of bytes; only the lines that cross a block's edge are measured one by one.
class LineCounter {
public:
    void Add(std::string_view piece);
    LineStats Stats() const;

private:
    void AddBlock(std::string_view block);
    void EndLine(std::uint64_t characters);

    LineStats stats_;          // of the lines ended so far
    std::uint64_t open_ = 0;   // characters of the line not yet ended
    bool lineOpen_ = false;    // whether the bytes since the last break began a line
    bool afterReturn_ = false; // the last byte was a CR: a LF next ends no line
};

LineStats CountLines(std::string_view utf8);

} // namespace quiltor::document
