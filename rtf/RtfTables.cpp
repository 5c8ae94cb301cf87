/*
 * Collects fonts and colours while the tables are read and looks them up by number. One font is
 * open at a time, and lookups find it only once FinishFont has stored it. A colour gathers in
 * three channels until EndColour appends it. Both steps raise version_.
 */
#include "rtf/RtfTables.h"

#include <algorithm>

namespace quiltor {

namespace {

constexpr std::size_t kMostFonts = 4096;
constexpr std::size_t kLongestFontName = 256;

} // namespace

void RtfTables::StartFont(int number) {
    // A font still open when the next one starts is stored first, not lost.
    if (fontOpen_) {
        FinishFont();
    }
    fontOpen_ = true;
    fontNumber_ = number;
    font_ = Font{};
}

void RtfTables::FinishFont() {
    if (fontOpen_ && fonts_.size() < kMostFonts) {
        // A number defined twice keeps the later font.
        fonts_[fontNumber_] = font_;
        ++version_;
    }
    fontOpen_ = false;
}

void RtfTables::AppendToFontName(std::string_view text) {
    // A piece is taken or refused whole: one control byte is enough, as is being exactly U+2028 or
    // U+FFFD.
    const bool printable =
        std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
        text != "\xE2\x80\xA8" && text != "\xEF\xBF\xBD";
    if (fontOpen_ && font_.name.size() < kLongestFontName && printable) {
        font_.name += text;
    }
}

void RtfTables::SetFontCodePage(int codePage) {
    if (fontOpen_) {
        font_.codePage = codePage;
    }
}

void RtfTables::SetFontFamily(FontFamily family) {
    if (fontOpen_) {
        font_.family = family;
    }
}

void RtfTables::StartColourTable() {
    red_ = green_ = blue_ = -1;
}

int RtfTables::Channel(int value) {
    return std::clamp(value, 0, 255);
}

void RtfTables::EndColour() {
    // With no channel set the entry is empty but still takes its place, so later indexes stay
    // right. \red255 alone gives 0xFF0000.
    colours_.push_back(
        red_ < 0 && green_ < 0 && blue_ < 0
            ? std::nullopt
            : std::optional<std::uint32_t>(static_cast<std::uint32_t>(std::max(red_, 0)) << 16 |
                                           static_cast<std::uint32_t>(std::max(green_, 0)) << 8 |
                                           static_cast<std::uint32_t>(std::max(blue_, 0))));
    red_ = green_ = blue_ = -1;
    ++version_;
}

const std::string* RtfTables::FontName(int number) const {
    const auto font = fonts_.find(number);
    return font == fonts_.end() ? nullptr : &font->second.name;
}

int RtfTables::FontCodePage(int number) const {
    const auto font = fonts_.find(number);
    return font == fonts_.end() ? 0 : font->second.codePage;
}

FontFamily RtfTables::FamilyOfFont(int number) const {
    const auto font = fonts_.find(number);
    return font == fonts_.end() ? FontFamily::Unknown : font->second.family;
}

std::optional<std::uint32_t> RtfTables::Colour(int index) const {
    // Index 0 gives nothing, even if the first entry holds a colour.
    if (index <= 0 || static_cast<std::size_t>(index) >= colours_.size()) {
        return std::nullopt;
    }
    return colours_[static_cast<std::size_t>(index)];
}

} // namespace quiltor
