#pragma once

#include "rtf/RichText.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiltor {

// An RTF document's font table and colour table, as they are read: fonts by number with their
// names and code pages, colours by their place in the table.
class RtfTables {
public:
    // The font table: \fN starts a font, its name follows, ";" or the group's end finishes it.
    void StartFont(int number);
    void FinishFont();
    bool FontOpen() const { return fontOpen_; }
    // Printable characters only, and not without end.
    void AppendToFontName(std::string_view text);
    void SetFontCodePage(int codePage);
    void SetFontFamily(FontFamily family);
    // The code page of the font being read, or read last.
    int CurrentFontCodePage() const { return font_.codePage; }

    // The colour table: \redN\greenN\blueN; each ";" ends an entry, an empty one "automatic".
    void StartColourTable();
    void SetRed(int value) { red_ = Channel(value); }
    void SetGreen(int value) { green_ = Channel(value); }
    void SetBlue(int value) { blue_ = Channel(value); }
    void EndColour();

    // What the text refers to; nothing for a font or colour the tables do not have.
    const std::string* FontName(int number) const;
    int FontCodePage(int number) const;
    FontFamily FamilyOfFont(int number) const;
    std::optional<std::uint32_t> Colour(int index) const;

    // Counts every change of the tables, so that formats made from them can be kept until then.
    unsigned Version() const { return version_; }

private:
    struct Font {
        std::string name;
        int codePage = 0;
        FontFamily family = FontFamily::Unknown;
    };
    static int Channel(int value);

    std::map<int, Font> fonts_;
    bool fontOpen_ = false;
    int fontNumber_ = 0;
    Font font_;
    std::vector<std::optional<std::uint32_t>> colours_;
    int red_ = -1, green_ = -1, blue_ = -1;
    unsigned version_ = 0;
};

} // namespace quiltor
