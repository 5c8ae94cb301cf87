/*
 * Reads small RTF texts into a RichDocument to check their text and formats, then writes a sample
 * document and reads it back, once with ReadRtf and once with unrtf. The first shows that writer
 * and reader agree, the second that they do not merely share a mistake. Text comes out as UTF-8,
 * with U+2028 for a line break inside a paragraph.
 */
#include "rtf/RichText.h"

#include "tests/support/TempDirTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quiltor {
namespace {

// The text of a document, paragraphs joined by "|".
std::string Text(const RichDocument& document) {
    // The bar goes before every paragraph but the first, so an empty one in the middle shows as
    // two bars side by side.
    std::string text;
    for (std::size_t i = 0; i < document.Paragraphs().size(); ++i) {
        if (i > 0) {
            text += "|";
        }
        for (const auto& run : document.Runs(i)) {
            text += run.text;
        }
    }
    return text;
}

TEST(RtfReader, TextOfSmallDocuments) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({\rtf1 Hello\par World})", "Hello|World"},
        {R"({\rtf1 Hello\par World\par})", "Hello|World"},
        {R"({\rtf1 a\tab b\line c})", "a\tb\xE2\x80\xA8"
                                      "c"},
        {R"({\rtf1 \{\}\\ x\~y})", "{}\\ x\xC2\xA0y"},
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0})", "\xD0\x9F\xD1\x80"},
        {R"({\rtf1{\fonttbl{\f0\fcharset204 Arial Cyr;}}\f0 \'cf})", "\xD0\x9F"},
        // In EBCDIC, "%" is a line feed: it breaks the line as \line does.
        {"{\\rtf1\\ansi\\ansicpg1153 \xC1%\xC2}", "A\xE2\x80\xA8"
                                                  "B"},
        // Vietnamese holds a letter back for a mark that may follow; none does.
        {R"({\rtf1\ansi\ansicpg1258 Quiltor d\'e9})", "Quiltor d\xC3\xA9"},
        {R"({\rtf1\uc1 \u20013?x})", "\xE4\xB8\xAD"
                                     "x"},
        {R"({\rtf1\uc2 \u20013\'3f\'3fy})", "\xE4\xB8\xAD"
                                            "y"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {R"({\rtf1 \lquote a\rquote  \emdash})", "\xE2\x80\x98"
                                                 "a\xE2\x80\x99 \xE2\x80\x94"},
        // Skipped destinations: generator, information, style sheet, picture, object.
        {R"({\rtf1{\*\generator W;}{\info{\title T}}{\stylesheet{\s1 H;}}a{\pict\pngblip 8950}b)"
         R"({\object{\*\objdata 01}{\result c}}{\*\unknown z}})",
         "ab"},
        // A field shows its result and never its instruction.
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "file:///etc/passwd"}{\fldrslt link}}})", "link"},
        {R"({\rtf1 a{\v hidden}b})", "ab"},
        {R"({\rtf1 a{\pict\bin4 {{}}}b})", "ab"},
        {R"({\rtf1 a}}}}b)", "ab"},
        {R"({\rtf1 trailing\)", "trailing"},
    };
    for (const auto& [rtf, text] : cases) {
        SCOPED_TRACE(rtf);
        EXPECT_EQ(Text(ReadRtf(rtf)), text);
    }
}

TEST(RtfReader, FormatsOfSmallDocuments) {
    const RichDocument document = ReadRtf(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\pard\qc\li720\ri360\fi-360 a{\b b}\i c\i0\ul d\ulnone\strike e\strike0\fs40 f\par)"
        R"(\pard\qr\f1\cf1 r\highlight2 h\plain p\par})");
    // The closing \par ends the second paragraph and opens no third. The check is fatal because
    // the lines below index both.
    ASSERT_EQ(document.Paragraphs().size(), 2u);
    const RichParagraph& first = document.Paragraphs()[0];
    EXPECT_EQ(first.alignment, Alignment::Center);
    EXPECT_EQ(first.leftIndent, 720);
    EXPECT_EQ(first.rightIndent, 360);
    EXPECT_EQ(first.firstIndent, -360);
    // Starts from Arial, which \deff0 makes the font of text that names none, so each expected run
    // states only its difference.
    const auto format = [](auto change) {
        RichFormat f;
        f.font = "Arial";
        f.family = FontFamily::Swiss;
        change(f);
        return f;
    };
    // Bold ends with its group, italic, underline and strike by their own words. Whole formats are
    // compared, so one that leaked into the next run would show.
    EXPECT_EQ(document.Runs(0), (std::vector<RichRun>{
                                    {"a", format([](RichFormat&) {})},
                                    {"b", format([](RichFormat& f) { f.bold = true; })},
                                    {"c", format([](RichFormat& f) { f.italic = true; })},
                                    {"d", format([](RichFormat& f) { f.underline = true; })},
                                    {"e", format([](RichFormat& f) { f.strike = true; })},
                                    {"f", format([](RichFormat& f) { f.halfPoints = 40; })},
                                }));
    const RichParagraph& second = document.Paragraphs()[1];
    EXPECT_EQ(second.alignment, Alignment::Right);
    EXPECT_EQ(second.leftIndent, 0);
    const std::vector<RichRun> secondRuns = document.Runs(1);
    ASSERT_EQ(secondRuns.size(), 3u);
    EXPECT_EQ(secondRuns[0].format.font, "Times New Roman");
    EXPECT_EQ(secondRuns[0].format.family, FontFamily::Roman);
    EXPECT_EQ(secondRuns[0].format.colour, 0xFF0000u);
    // \pard resets the paragraph's alignment and indents but not the character format, so the 40
    // set in the first paragraph still holds.
    EXPECT_EQ(secondRuns[0].format.halfPoints, 40);
    EXPECT_EQ(secondRuns[1].format.highlight, 0x0000FFu);
    EXPECT_EQ(secondRuns[2].format, format([](RichFormat&) {}));
}

TEST(RtfReader, DeepNestingEndsWithBoundedWork) {
    const std::size_t depth = 200000;
    // The text at the bottom is dropped, yet the closing braces must still be matched, or b would
    // be lost too.
    const std::string rtf =
        "{\\rtf1 a" + std::string(depth, '{') + "lost" + std::string(depth, '}') + "b}";
    EXPECT_EQ(Text(ReadRtf(rtf)), "ab");
}

// A paragraph laid out as layout says with the runs given.
void AddParagraph(RichDocument& document, const ParagraphLayout& layout,
                  const std::vector<RichRun>& runs) {
    // AppendText names no paragraph, so the paragraph must be added before its runs; without runs
    // it stays empty.
    document.AddParagraph(layout);
    for (const RichRun& run : runs) {
        document.AppendText(run.text, run.format);
    }
}

RichDocument Sample() {
    RichDocument document;
    RichFormat plain;
    RichFormat fancy;
    fancy.bold = fancy.italic = fancy.underline = fancy.strike = true;
    fancy.halfPoints = 36;
    fancy.font = "Courier New";
    fancy.family = FontFamily::Modern;
    fancy.colour = 0x12AB34;
    fancy.highlight = 0xFFFF00;
    RichFormat heading = plain;
    heading.bold = true;
    heading.halfPoints = 32;
    heading.font = "Ariál {x}";
    AddParagraph(document, {Alignment::Center, 0, 0, 0}, {{"Heading \\ {1}", heading}});
    AddParagraph(document, {Alignment::Justify, 720, 360, -180},
                 {{"plain caf\xC3\xA9 \xE2\x82\xAC\t", plain},
                  {"fancy \xE4\xB8\xAD \xF0\x9F\x98\x80\xE2\x80\xA8next", fancy}});
    AddParagraph(document, {Alignment::Left, 0, 0, 0}, {});
    AddParagraph(document, {Alignment::Right, 0, 0, 0}, {{"end", plain}});
    return document;
}

TEST(RtfWriter, ReadsBackAsWritten) {
    const RichDocument document = Sample();
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document);
    // A document without paragraphs must not come back with an empty one.
    EXPECT_EQ(ReadRtf(WriteRtf(RichDocument{})), RichDocument{});
}

TEST(RtfWriter, AnotherReaderSeesTextAndFormats) {
    // GNU UnRTF, an RTF reader of its own, turns our RTF into HTML.
    const auto folder = test::UniqueTempDir("quiltor-unrtf");
    const auto path = folder / "sample.rtf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // unrtf opens it.
    std::ofstream(path, std::ios::binary) << WriteRtf(Sample());
    const std::string command = "unrtf --html '" + path.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string html;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) {
        html.append(chunk, n);
    }
    // popen can succeed even without unrtf, as it only starts a shell; the missing program shows
    // in the exit status.
    ASSERT_EQ(::pclose(pipe), 0) << "unrtf is needed (scripts/setup installs it)";
    std::filesystem::remove_all(folder);
    for (const char* expected : {"Heading \\ {1}", "<b>", "<i>", "<u>", "<s>", "#12ab34",
                                 "plain caf&eacute; &euro;", "fancy &#20013;", "end",
                                 // sizes: 16 points for the heading, 18 (HTML 5) for "fancy"
                                 "font-size:16pt", "size=\"5\""}) {
        EXPECT_NE(html.find(expected), std::string::npos) << expected << " in\n" << html;
    }
}

} // namespace
} // namespace quiltor
