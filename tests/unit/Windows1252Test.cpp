#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace quiltor {
namespace {

std::string ToWindows1252(std::string_view utf8) {
    std::string out;
    AppendWindows1252(utf8, out);
    return out;
}

TEST(Windows1252, KeepsWhatItHoldsAndReferencesTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>"},
        {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},                 // Latin-1 range
        {"\xE2\x82\xAC \xE2\x84\xA2 \xC5\xB8", "\x80 \x99 \x9F"}, // euro, trade mark, Y diaeresis
        {"\xE4\xB8\xAD.bmp", "&#20013;.bmp"},                     // CJK
        {"\xF0\x9F\x98\x80", "&#128512;"},                        // beyond the BMP
        {"\xEF\xBF\xBD", "&#65533;"},                             // the replacement character
        // The control characters of the five codes windows-1252 leaves undefined are those codes.
        {"\xC2\x81 \xC2\x8D \xC2\x8F \xC2\x90 \xC2\x9D", "\x81 \x8D \x8F \x90 \x9D"},
        {"\xC2\x80", "&#128;"}, // a control character windows-1252 gives another code
        // Bytes that are not UTF-8 are windows-1252 text already.
        {"lat\xE9.bmp", "lat\xE9.bmp"},
        {"a\xFFz \x80", "a\xFFz \x80"},
        {"\xC0\xAF", "\xC0\xAF"},         // overlong
        {"\xED\xA0\x80", "\xED\xA0\x80"}, // a surrogate
        {"\xE4\xB8", "\xE4\xB8"},         // cut short
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& [utf8, expected] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(ToWindows1252(utf8), expected);
    }
}

TEST(Windows1252, EveryByteReadAsWindows1252IsWrittenBackAsItWas) {
    std::string utf8;
    for (int byte = 0; byte < 256; ++byte) {
        AppendUtf8(FromWindows1252(static_cast<unsigned char>(byte)), utf8);
    }
    const std::string written = ToWindows1252(utf8);
    ASSERT_EQ(written.size(), 256u);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(static_cast<unsigned char>(written[static_cast<std::size_t>(byte)]), byte);
    }
    EXPECT_EQ(FromWindows1252(0x81), U'\u0081');
    EXPECT_EQ(FromWindows1252(0x80), U'\u20AC');
}

TEST(Windows1252, DocumentTextWritesEveryLineBreakAsCrLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"\n\n", "\r\n\r\n"},
        {"\r", "\r\n"},
        {"long line of plain text\r\ncaf\xC3\xA9\r\xE4\xB8\xAD\n", // breaks beside others
         "long line of plain text\r\ncaf\xE9\r\n&#20013;\r\n"},
    };
    std::string out;
    for (const auto& [utf8, expected] : cases) {
        SCOPED_TRACE(utf8);
        out.clear();
        AppendDocumentText(utf8, out);
        EXPECT_EQ(out, expected);
    }
}

} // namespace
} // namespace quiltor
