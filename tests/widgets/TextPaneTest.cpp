/*
 * Drives a real TextPane through both of its modes, about and table, and checks what it shows,
 * counts, refuses and saves. Text goes in through Lines() or as keystrokes sent to the editor; it
 * comes back through Text(), through the counts, through a file read from disk, or as a
 * RichDocument taken from the view. Added lines may wait outside the editor until Flush() or
 * Text() is called, so checks on the editor itself depend on that order. Two tests fork, because
 * the memory and file size limits they set must not touch the test program.
 */
#include "document/TextPane.h"

#include "document/AboutView.h"
#include "document/RichTextQt.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "rtf/RichText.h"
#include "tests/support/Refusal.h"
#include "tests/support/TempDirTest.h"

#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiltor::document {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so limits set, text left behind or a mode entered
// in one test never reach the next. The base class supplies the folder and the Write and Read
// helpers.
class Pane : public test::TempDirTest {
protected:
    TextPane pane_;
};

// Two paragraphs with one bold and one italic word. A single space after an RTF control word only
// ends that word, so the two spaces after \i0 give one space of text. The last \par closes the
// second paragraph and must not count as a third.
constexpr const char* kAbout = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\b Quiltor\b0\par )"
                               R"(Turns \i bitmaps\i0  into tables.\par})";

// Walks one pane from its initial state to table mode, to about mode, through Clear() and back to
// the document. At each stop the mode flags, the read-only state and the current view must agree.
TEST_F(Pane, StartsInAboutModeAndSwitchesStepByStep) {
    EXPECT_FALSE(pane_.PlainText());
    EXPECT_TRUE(pane_.ReadOnly());
    EXPECT_TRUE(pane_.IsEmpty());

    pane_.EnterTableMode();
    EXPECT_TRUE(pane_.PlainText());
    EXPECT_FALSE(pane_.ReadOnly());
    EXPECT_EQ(pane_.DefAttributes().Name(), "Courier New");
    EXPECT_EQ(pane_.DefAttributes().Size(), 8);
    EXPECT_EQ(pane_.CurrentView(), pane_.Editor());
    EXPECT_FALSE(pane_.Editor()->isReadOnly());

    const std::string about = Write("quiltor.rtf", kAbout);
    // Leaves a table line in the pane, so the checks below also show that entering about mode
    // replaces the text instead of adding to it.
    pane_.Lines().Add("<HTML>");
    pane_.EnterAboutMode(about);
    EXPECT_FALSE(pane_.PlainText());
    EXPECT_TRUE(pane_.ReadOnly());
    EXPECT_EQ(pane_.CurrentView(), pane_.RichView());
    EXPECT_EQ(pane_.Text(), "Quiltor\nTurns bitmaps into tables.");
    EXPECT_EQ(pane_.Lines().Count(), 2u);
    // The length counts two characters of line end for every line, the last included, although
    // Text() has no final line end here: 7 for "Quiltor", 26 for the sentence and 2 times 2.
    EXPECT_EQ(pane_.Lines().TextLength(), 7u + 26u + 4u);

    // Emptied in about mode, the pane stays in about mode; About loads the document again.
    pane_.Clear();
    EXPECT_TRUE(pane_.IsEmpty());
    EXPECT_FALSE(pane_.PlainText());
    EXPECT_TRUE(pane_.ReadOnly());
    pane_.EnterAboutMode(about);
    EXPECT_EQ(pane_.Lines().Count(), 2u);
}

TEST_F(Pane, AddedLinesNeverMergeWithTypedText) {
    pane_.EnterTableMode();
    pane_.Editor()->setFocus();
    QTest::keyClicks(pane_.Editor(), "typed");
    pane_.Lines().Add("first");
    pane_.Lines().Add("second");
    // Typed text without a line end gets one before the first added line, and the text then goes
    // on ending without one. Below, Enter has already ended the typed line, so the added line
    // brings its own end behind it, and that final end does not count as a further line.
    EXPECT_EQ(pane_.Text(), "typed\nfirst\nsecond");
    EXPECT_EQ(pane_.Lines().Count(), 3u);

    pane_.Clear();
    QTest::keyClicks(pane_.Editor(), "typed");
    QTest::keyClick(pane_.Editor(), Qt::Key_Return);
    pane_.Lines().Add("first");
    EXPECT_EQ(pane_.Text(), "typed\nfirst\n");
    EXPECT_EQ(pane_.Lines().Count(), 2u);
}

TEST_F(Pane, CountLengthAndSavedBytesAfterManyLines) {
    pane_.EnterTableMode();
    // Lines enough to pass through the editor in several pieces and past the colouring limit,
    // one longer than a line is read, and characters windows-1252 holds and does not hold.
    pane_.SetLimits({.colouredUpTo = 64 << 10, .piece = 16 << 10});
    std::vector<std::string> lines;
    pane_.Lines().Add("<HTML>");
    EXPECT_NE(pane_.Editor()->lexer(), nullptr); // a small document is coloured
    pane_.Clear();
    // Each line is 29 characters and a line end, so 5000 of them make 150,000 bytes, more than
    // twice the 64 KiB colouring limit and about nine pieces of 16 KiB.
    for (int i = 0; i < 5000; ++i) {
        lines.push_back("  <TD BGCOLOR=\"#" + std::to_string(100000 + i) + "\"></TD>");
    }
    lines.push_back(std::string(5000, 'x'));
    lines.push_back("caf\xC3\xA9 \xE4\xB8\xAD");
    lines.push_back("");
    std::uint64_t length = 0;
    std::string expected;
    for (const auto& line : lines) {
        pane_.Lines().Add(line);
        // The length is in characters, not bytes: the line with the Chinese character is 9 bytes
        // of UTF-8 but counts as 6. A line counts for at most 4096, so the one of 5000 adds 4098
        // with its line end, while an empty line adds 2.
        length +=
            std::min<std::uint64_t>(line == lines[lines.size() - 2] ? 6 : line.size(), 4096) + 2;
        // The saved file holds the long line in full; the cap of 4096 applies to the reported
        // length alone. Line ends are CR LF in the file, though Text() gives a bare LF.
        expected += line;
        expected += "\r\n";
    }
    EXPECT_EQ(pane_.Lines().Count(), lines.size());
    EXPECT_EQ(pane_.Lines().TextLength(), length);
    EXPECT_EQ(pane_.Editor()->lexer(), nullptr); // a large one is not

    const std::string path = (dir_ / "out.html").string();
    pane_.Lines().SaveToFile(path);
    // In the file, é becomes the single windows-1252 byte E9. The Chinese character has no byte
    // there and is written as a numeric character reference: U+4E2D is 20013 in decimal.
    const std::string eightBit = "caf\xE9 &#20013;";
    expected.replace(expected.find(lines[lines.size() - 2]), lines[lines.size() - 2].size(),
                     eightBit);
    EXPECT_EQ(Read(path), expected);

    // Emptied, the pane is coloured again and still takes typing.
    pane_.Clear();
    EXPECT_NE(pane_.Editor()->lexer(), nullptr);
    QTest::keyClicks(pane_.Editor(), "typed");
    EXPECT_EQ(pane_.Text(), "typed");
}

TEST_F(Pane, RunningOutOfMemoryLosesNothingSilently) {
    // A child process may grow by a few dozen megabytes; lines are added until the pane fails.
    // Then it either holds every line it took, or it is empty and has said so; either way it
    // takes text again once memory is there.
    pane_.EnterTableMode();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first number in statm is the size of the address space in pages, the same quantity
        // RLIMIT_AS bounds. Taken at 4 KiB a page, with 64 MiB on top, it leaves the child a known
        // amount of room however large the program already is.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const rlimit tight{static_cast<rlim_t>(pages) * 4096 + (std::uint64_t{64} << 20),
                           limit.rlim_max};
        ::setrlimit(RLIMIT_AS, &tight);
        const std::string line(99, 'x');
        std::uint64_t added = 0;
        std::string refusal;
        try {
            // Ten million lines of 100 bytes come to about 1 GB, far beyond the room left, so the
            // loop is meant to end by an exception. A line whose Add throws is not counted in
            // added.
            for (; added < 10'000'000; ++added) {
                pane_.Lines().Add(line);
            }
            pane_.Flush();
        } catch (const Error& error) {
            refusal = std::string(error.message());
        } catch (const std::bad_alloc&) {
            refusal = "bad_alloc";
        }
        ::setrlimit(RLIMIT_AS, &limit);
        // Counted only after the old limit is back, so that the checks themselves do not run out
        // of memory. If the pane was not emptied, it must hold exactly the lines whose Add
        // returned: a refused line may not linger, and an accepted one may not vanish.
        const std::uint64_t held = pane_.Lines().Count();
        const bool kept =
            refusal.empty() || held == added || (held == 0 && refusal == messages::kPaneEmptied);
        pane_.Lines().Add("after");
        pane_.Flush(); // as the window does when a writer ends
        // Moves the caret behind the last line, since keystrokes go in at the caret. The text must
        // then end in the 11 characters "after", a line end and "typed".
        pane_.Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(pane_.Editor(), "typed");
        const std::string text = pane_.Text();
        const bool goesOn = text.size() >= 11 && text.substr(text.size() - 11) == "after\ntyped";
        // A run without any refusal fails too, as it would have tested nothing. The verdict
        // travels in the exit code, and _exit ends the child without unwinding into the test
        // framework it shares with its parent.
        const bool passed = !refusal.empty() && kept && goesOn;
        if (!passed) {
            std::fprintf(stderr, "added %llu, held %llu, refusal '%s'\n",
                         static_cast<unsigned long long>(added),
                         static_cast<unsigned long long>(held), refusal.c_str());
        }
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Pane, RefusesTheLineThatWouldPassItsCapacity) {
    pane_.EnterTableMode();
    pane_.SetLimits({.capacity = 100});
    int added = 0;
    const std::string refusal = test::Refusal([&] {
        // Only the exception from Add ends this loop. Each line takes 11 bytes with its line end:
        // nine make 99, and a tenth would pass the capacity of 100.
        while (true) {
            pane_.Lines().Add("0123456789");
            ++added;
        }
    });
    EXPECT_EQ(refusal, messages::kLineInsertion);
    EXPECT_EQ(added, 9);
    EXPECT_EQ(pane_.Lines().Count(), 9u);
}

// The limits the README gives, with the pane's own settings: coloured as HTML up to 8 MiB, lines
// refused past 512 MiB, and a document file of more than 256 MiB not read at all.
TEST_F(Pane, ItsOwnLimitsAreTheOnesPromised) {
    pane_.EnterTableMode();
    // With its line end the line is 1 KiB, so 8192 of them are exactly 8 MiB, which is still
    // coloured. The empty line added next is one byte of line end and tips the text over the
    // limit.
    const std::string line(1023, 'x');
    for (int i = 0; i < 8192; ++i) {
        pane_.Lines().Add(line);
    }
    ASSERT_EQ(pane_.Text().size(), std::size_t{8} << 20);
    EXPECT_NE(pane_.Editor()->lexer(), nullptr);
    pane_.Lines().Add("");
    // Called for its effect alone: the waiting line has to reach the editor before the lexer is
    // checked.
    pane_.Text();
    EXPECT_EQ(pane_.Editor()->lexer(), nullptr);

    // A line that would take the text one byte past 512 MiB, in untouched pages of nothing.
    const std::size_t room = (std::size_t{512} << 20) - pane_.Text().size();
    void* nothing =
        ::mmap(nullptr, room, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(nothing, MAP_FAILED);
    EXPECT_EQ(test::Refusal([&] {
                  pane_.Lines().Add(std::string_view(static_cast<const char*>(nothing), room));
              }),
              messages::kLineInsertion);
    // One byte less leaves room for the line end, so the text comes to exactly 512 MiB and is
    // accepted. The mapping is released before Text() is called again, so the pane must have its
    // own copy by then.
    EXPECT_EQ(test::Refusal([&] {
                  pane_.Lines().Add(std::string_view(static_cast<const char*>(nothing), room - 1));
              }),
              "");
    ::munmap(nothing, room);
    EXPECT_EQ(pane_.Text().size(), std::size_t{512} << 20);
    pane_.Clear();

    // A document file past 256 MiB is refused before it is read: a sparse file costs nothing.
    const std::string large = Write("large.rtf", "");
    ASSERT_EQ(::truncate(large.c_str(), (off_t{256} << 20) + 1), 0);
    EXPECT_EQ(test::Refusal([&] { pane_.Lines().LoadFromFile(large); }), messages::kLoadStream);
}

TEST_F(Pane, LoadingFailuresKeepTheContent) {
    const std::string about = Write("quiltor.rtf", kAbout);
    pane_.EnterAboutMode(about);
    EXPECT_EQ(test::Refusal([&] { pane_.Lines().LoadFromFile("no-such-quiltor.rtf"); }),
              "Cannot open file no-such-quiltor.rtf");
    // A folder of that name is no file to open.
    EXPECT_EQ(test::Refusal([&] { pane_.Lines().LoadFromFile(dir_.string()); }),
              "Cannot open file " + dir_.string());
    EXPECT_EQ(pane_.Lines().Count(), 2u);

    // Loaded text is held to the pane's capacity as added lines are: 60 bytes of windows-1252
    // euro signs are 180 bytes of text.
    pane_.EnterTableMode();
    pane_.Lines().Add("kept");
    pane_.SetLimits({.capacity = 100});
    // The file's 60 bytes would fit into 100 as they are; the refusal shows that the size is
    // checked after conversion to UTF-8.
    EXPECT_EQ(test::Refusal(
                  [&] { pane_.Lines().LoadFromFile(Write("euros.txt", std::string(60, '\x80'))); }),
              messages::kLoadStream);
    EXPECT_EQ(pane_.Text(), "kept\n");
}

TEST_F(Pane, PlainTextKeepsEveryByteThroughLoadAndSave) {
    std::string bytes;
    // Zero is left out, and CR and LF appear only as the pair at the end. The byte 80 straight
    // after 7F is not valid UTF-8, so the file is read as windows-1252, and even bytes that code
    // page leaves undefined must come back unchanged.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    bytes += "\r\n";
    pane_.EnterTableMode();
    pane_.Lines().LoadFromFile(Write("all.txt", bytes));
    const std::string saved = (dir_ / "saved.txt").string();
    pane_.Lines().SaveToFile(saved);
    EXPECT_EQ(Read(saved), bytes);
}

TEST_F(Pane, DocumentsWithVeryLongWordsAreBrokenAnywhere) {
    // Breaking at word boundaries searches for each word's end on every line; for a word of a
    // megabyte that takes minutes.
    const std::string word(5000, 'a');
    // The second case splits the word into a bold and a plain run of 2500 characters each, and the
    // third reaches the view as plain text. As one pane loads all four in turn, the last also
    // shows that the wrap mode is set back for short words.
    const std::pair<std::string, QTextOption::WrapMode> cases[] = {
        {"{\\rtf1 short words\\par}", QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"{\\rtf1 \\b " + word.substr(0, 2500) + "\\b0 " + word.substr(2500) + "\\par}",
         QTextOption::WrapAnywhere},
        {"plain " + word, QTextOption::WrapAnywhere},
        {"plain short words", QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto& [document, wrap] : cases) {
        SCOPED_TRACE(document.substr(0, 20));
        pane_.EnterAboutMode(Write("quiltor.rtf", document));
        EXPECT_EQ(pane_.RichView()->wordWrapMode(), wrap);
    }
}

TEST_F(Pane, TextThatIsNotRtfIsReadAsPlainText) {
    // The second case has bytes that are not valid UTF-8 and falls back to windows-1252, where 80
    // is the euro sign. The third opens like RTF but lacks the full \rtf, so it is shown
    // literally, brace included.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xC3\xA9\nline two", "caf\xC3\xA9\nline two"}, // UTF-8
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},       // windows-1252
        {"{\\rt not rtf", "{\\rt not rtf"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        pane_.Lines().LoadFromFile(Write("about.txt", bytes));
        EXPECT_EQ(pane_.Text(), text);
    }
}

TEST_F(Pane, ShipsAFormattedAboutDocument) {
    pane_.EnterAboutMode(QUILTOR_SOURCE_DIR "/ui/quiltor.rtf");
    // Reads the formatting back from the document on show, so it is checked after the whole way
    // from RTF into Qt's text document.
    const RichDocument about = FromTextDocument(*pane_.RichView()->document());
    ASSERT_GE(about.Paragraphs().size(), 5u);
    EXPECT_EQ(about.Paragraphs()[0].alignment, Alignment::Center);
    EXPECT_TRUE(about.Runs(0).at(0).format.bold);
    bool italic = false;
    for (std::size_t paragraph = 0; paragraph < about.Paragraphs().size(); ++paragraph) {
        for (const auto& run : about.Runs(paragraph)) {
            italic = italic || run.format.italic;
        }
    }
    EXPECT_TRUE(italic);
    EXPECT_NE(pane_.Text().find("<div style=\"width:1px;height:1px\"></div>"), std::string::npos);
}

TEST_F(Pane, DocumentFontsShowInFacesOfTheirMetricsOrFamily) {
    pane_.EnterAboutMode(Write("fonts.rtf",
                               R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;})"
                               R"({\f1\froman Times New Roman;}{\f2\fmodern Courier New;})"
                               R"({\f3\fswiss Tahoma;}{\f4\froman Garamond;}})"
                               R"(\f0 a\f1 b\f2 c\f3 d\f4 e\par})"));
    const QTextBlock block = pane_.RichView()->document()->firstBlock();
    std::vector<std::string> faces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        // QFontInfo names the face actually used, not the one asked for. The Liberation faces
        // share the metrics of Arial, Times New Roman and Courier New; Tahoma and Garamond are
        // placed by their \fswiss and \froman families. The machine needs the Liberation fonts
        // installed.
        faces.push_back(QFontInfo(it.fragment().charFormat().font()).family().toStdString());
    }
    EXPECT_EQ(faces,
              (std::vector<std::string>{"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                        "Liberation Sans", "Liberation Serif"}));
    // The family is kept when the document is saved.
    const RichDocument shown = FromTextDocument(*pane_.RichView()->document());
    EXPECT_EQ(shown.Runs(0).at(3).format.font, "Tahoma");
    EXPECT_EQ(shown.Runs(0).at(3).format.family, FontFamily::Swiss);
}

TEST_F(Pane, SavesTheAboutDocumentAsRtf) {
    pane_.EnterAboutMode(Write("quiltor.rtf", kAbout));
    const std::string path = (dir_ / "saved.rtf").string();
    pane_.Lines().SaveToFile(path);
    const RichDocument saved = ReadRtf(Read(path));
    ASSERT_EQ(saved.Paragraphs().size(), 2u);
    EXPECT_EQ(saved.Runs(0).at(0).text, "Quiltor");
    EXPECT_TRUE(saved.Runs(0).at(0).format.bold);
    EXPECT_EQ(saved.Runs(0).at(0).format.font, "Arial");
    // Run 0 of this paragraph is "Turns " in plain type, so the italic word is run 1.
    EXPECT_EQ(saved.Runs(1).at(1).text, "bitmaps");
    EXPECT_TRUE(saved.Runs(1).at(1).format.italic);
}

TEST_F(Pane, FailedSaveLeavesTheEarlierFileWhole) {
    pane_.EnterTableMode();
    for (int i = 0; i < 10000; ++i) {
        pane_.Lines().Add("  <TD BGCOLOR=\"#FF0000\"></TD>");
    }
    const std::string path = Write("page.html", "the earlier page");
    pane_.Flush();

    // A child process may write files of at most 4 KiB; the document is larger.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // child, so SaveToFile gets the chance to report it. The page is 310,000 bytes, far more
        // than 4096.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string refusal = test::Refusal([&] { pane_.Lines().SaveToFile(path); });
        ::_exit(refusal == messages::kSaveStream ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(path), "the earlier page");
    // No partly written or temporary file may stay beside the earlier page after the failure.
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"page.html"});

    EXPECT_EQ(test::Refusal([&] { pane_.Lines().SaveToFile((dir_ / "no" / "x.html").string()); }),
              "Cannot create file " + (dir_ / "no" / "x.html").string());
    pane_.Lines().SaveToFile(path);
    // The parent never had the limit, so the same save now replaces the earlier page: 29
    // characters and CR LF for each of the 10,000 lines.
    EXPECT_EQ(Read(path).size(), 10000u * 31);
}

} // namespace
} // namespace quiltor::document
