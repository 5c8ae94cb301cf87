// Counting a page's lines and finding a text in it: the quick ways against the plain definition.
#include "document/LineStats.h"
#include "document/TextSearch.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace quiltor::document {
namespace {

// Lines end at CR LF, CR or LF; an empty last line after the final break is none; each line
// counts its characters, at most 4096, and two for its break.
LineStats Reference(const std::string& text) {
    LineStats stats;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            stats.Add(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        stats.Add(line);
    }
    return stats;
}

TEST(CountLines, AgreesWithTheDefinition) {
    const std::string x4096(4096, 'x');
    const std::vector<std::string> texts = {
        "",
        "\n",
        "a",
        "a\r\nb",
        "a\rb\n\n",
        "\r\n\r\n\r",
        "caf\xC3\xA9\n\xE4\xB8\xAD",
        x4096 + "\n" + x4096,
        x4096 + "x\n",
        std::string(4095, 'x') + "\xC3\xA9\xC3\xA9\n", // bytes past 4096, characters not
        std::string(2047, 'a') + "\r\n" + std::string(3000, 'b') + "\n",
        std::string(3000, 'a') + "\n" + std::string(3000, 'b'),
        std::string(9000, 'a'),
        std::string(4095, 'a') + "\r\n" + std::string(4095, 'b') + "\r",
    };
    for (const auto& text : texts) {
        const LineStats expected = Reference(text);
        const LineStats counted = CountLines(text);
        EXPECT_EQ(counted.count, expected.count) << text.size() << " bytes";
        EXPECT_EQ(counted.textLength, expected.textLength) << text.size() << " bytes";
    }
    // A CR LF split between two pieces is one break.
    LineCounter pieces;
    pieces.Add("a\r");
    pieces.Add("\nb");
    EXPECT_EQ(pieces.Stats().count, 2u);
    EXPECT_EQ(pieces.Stats().textLength, 6u);
}

TEST(CountLines, AgreesOnMixedTexts) {
    // Short and long lines, every kind of break, several blocks long.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\r", "\n", "\r\n", "<TD>"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int lineLength = round % 3 == 0 ? 5000 : 40;
        while (text.size() < 20000) {
            const auto& piece = pieces[random() % pieces.size()];
            const bool isBreak = piece[0] == '\r' || piece[0] == '\n';
            if (!isBreak || random() % static_cast<unsigned>(lineLength) == 0) {
                text += piece;
            }
        }
        const LineStats expected = Reference(text);
        const LineStats counted = CountLines(text);
        ASSERT_EQ(counted.count, expected.count) << "round " << round;
        ASSERT_EQ(counted.textLength, expected.textLength) << "round " << round;
        // The same text in two pieces, as the editor holds it either side of its gap.
        const std::size_t split = random() % (text.size() + 1);
        LineCounter pieces;
        pieces.Add(std::string_view(text).substr(0, split));
        pieces.Add(std::string_view(text).substr(split));
        ASSERT_EQ(pieces.Stats().count, expected.count) << "round " << round << " at " << split;
        ASSERT_EQ(pieces.Stats().textLength, expected.textLength) << "round " << round;
    }
}

TEST(FindText, FindsGoesRoundAndIgnoresCase) {
    struct Case {
        const char* text;
        const char* needle;
        std::size_t from;
        bool forward;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"<td></TD><td>", "<td>", 0, true, 0},
        {"<td></TD><td>", "<td>", 1, true, 9},
        {"<td></TD><td>", "</td>", 0, true, 4},
        {"<td></TD><td>", "<td>", 10, true, 0},  // round the end
        {"<td></TD><td>", "<td>", 13, false, 9}, // the match ending at the start point
        {"<td></TD><td>", "<td>", 12, false, 0},
        {"<td></TD><td>", "<td>", 3, false, 9}, // round the start
        {"<td></TD><td>", "<td>", 99, true, 0}, // a start past the end
        {"caf\xC3\xA9", "\xC3\xA9", 0, true, 3},
        {"caf\xC3\xA9", "\xC3\x89", 0, true, std::nullopt}, // letters past ASCII keep their case
        {"<td>", "<table>", 0, true, std::nullopt},
        {"<td>", "", 0, true, std::nullopt},
        {"", "x", 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.text, c.needle, c.from, c.forward), c.found)
            << c.text << " / " << c.needle << " from " << c.from;
    }
}

} // namespace
} // namespace quiltor::document
