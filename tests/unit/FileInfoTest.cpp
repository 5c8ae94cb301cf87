/*
 * Pins the exact text of the file information message and the name suggested when a picture is
 * saved as HTML. The name tests pass plain strings and touch no disk. The message tests write
 * files of known length in the fixture's directory, then compare the text built from the facts
 * with literals, so a changed space or break fails them.
 */
#include "document/FileInfo.h"

#include "tests/support/TempDirTest.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quiltor::document {
namespace {

namespace fs = std::filesystem;

TEST(SuggestedSaveName, ReplacesTheTextAfterTheExtensionsFirstDot) {
    // The cut falls where the extension's text first appears, not at the name's first dot:
    // a.bmp.bmp gives a.html, yet v1.2.bmp keeps v1.2. Without an extension the name is dropped
    // too, leaving html, and dots in directories don't count.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\pics\\logo.bmp", "logo.html"},
        {"C:\\pics\\logo.BMP", "logo.html"},
        {"C:\\pics\\a.bmp.bmp", "a.html"},
        {"C:\\pics\\scan", "html"},
        {"C:\\my.pics\\scan", "html"},
        {"C:logo.bmp", "logo.html"},
        {"/home/ann/logo.bmp", "logo.html"},
        {"/home/ann/logo.BMP", "logo.html"},
        {"/home/ann/a.bmp.bmp", "a.html"},
        {"/home/ann/scan", "html"},
        {"/home/my.pics/scan", "html"},
        {"/home/ann/v1.2.bmp", "v1.2.html"},
        {"", "html"},
    };
    for (const auto& [source, suggestion] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(SuggestedSaveName(source), suggestion);
    }
}

class FileInfo : public test::TempDirTest {
protected:
    // Hides the base class's Write, so the call inside must be qualified.
    std::string Write(const std::string& name, std::size_t size) const {
        return TempDirTest::Write(name, std::string(size, 'x'));
    }
};

TEST_F(FileInfo, MessageIsExactWithItsBreaks) {
    const std::string path = Write("photo.bmp", 921654);
    const FileInfoFacts facts{
        .SourceFile = path, .Width = 640, .Height = 480, .LineCount = 17, .TextLength = 512};
    // Breaks are \n\r, not \r\n, and none follows the last line.
    EXPECT_EQ(FileInfoMessage(facts), "File info \n\r>>Source<<\n\r  Filename : photo.bmp\n\r"
                                      "  Dimensions : 640 x 480\n\r  Filesize : 921654 bytes\n\r"
                                      "\n\r>>HTML file<<\n\r  Lines : 17\n\r"
                                      "  Filesize : 512 bytes");
}

TEST_F(FileInfo, SizeThatCannotBeMeasuredIsError) {
    const std::string readOnly = Write("readonly.bmp", 10);
    // A file that may be read but not written also counts as unmeasurable. Root bypasses these
    // mode bits, so run this as an ordinary user.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const std::string cases[] = {"", (dir_ / "missing.bmp").string(), readOnly, dir_.string()};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MeasureFileSize(path), std::nullopt);
        const FileInfoFacts facts{.SourceFile = path, .Width = 105, .Height = 105};
        // The trailing break ties the match to the source's size, since the HTML size ends the
        // message.
        EXPECT_NE(FileInfoMessage(facts).find("  Filesize : Error bytes\n\r"), std::string::npos);
    }
    // An empty file measures 0, which is distinct from no size.
    EXPECT_EQ(MeasureFileSize(Write("empty.bmp", 0)), 0u);
}

TEST_F(FileInfo, BeforeAnyPictureTheNameIsEmpty) {
    const FileInfoFacts facts{
        .SourceFile = "", .Width = 105, .Height = 105, .LineCount = 3, .TextLength = 40};
    EXPECT_EQ(FileInfoMessage(facts), "File info \n\r>>Source<<\n\r  Filename : \n\r"
                                      "  Dimensions : 105 x 105\n\r  Filesize : Error bytes\n\r"
                                      "\n\r>>HTML file<<\n\r  Lines : 3\n\r"
                                      "  Filesize : 40 bytes");
}

} // namespace
} // namespace quiltor::document
