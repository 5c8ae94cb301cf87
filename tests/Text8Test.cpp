/*
 * Checks the conversion of UTF-8 text to windows-1252 through tables of input and expected output.
 * ToWindows1252 is tried on characters and malformed bytes, AppendDocumentText on line breaks.
 * SCOPED_TRACE adds the input to a failure's report.
 */
#include "platform/Text8.h"

#include <gtest/gtest.h>

namespace quiltor {
namespace {

TEST(Windows1252, KeepsWhatItHoldsAndReferencesTheRest) {
    // Malformed input gives one U+FFFD, written &#65533;, for each byte refused, so the three
    // bytes of a surrogate give three. The last case states its length of 8, or the string would
    // end at the zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>"},
        {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},                 // Latin-1 range
        {"\xE2\x82\xAC \xE2\x84\xA2 \xC5\xB8", "\x80 \x99 \x9F"}, // euro, trade mark, Y diaeresis
        {"\xE4\xB8\xAD.bmp", "&#20013;.bmp"},                     // CJK
        {"\xF0\x9F\x98\x80", "&#128512;"},                        // beyond the BMP
        {"\xC2\x81", "&#129;"},                                   // a code 1252 leaves undefined
        {"a\xFFz", "a&#65533;z"},                                 // not UTF-8
        {"\xC0\xAF", "&#65533;&#65533;"},                         // overlong
        {"\xED\xA0\x80", "&#65533;&#65533;&#65533;"},             // a surrogate
        {"\xE4\xB8", "&#65533;&#65533;"},                         // cut short
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& [utf8, expected] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(ToWindows1252(utf8), expected);
    }
}

TEST(Windows1252, DocumentTextWritesEveryLineBreakAsCrLf) {
    // A CR LF pair counts as one break and is not doubled.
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
        // AppendDocumentText adds to out, so the previous case must be cleared away.
        out.clear();
        AppendDocumentText(utf8, out);
        EXPECT_EQ(out, expected);
    }
}

} // namespace
} // namespace quiltor
