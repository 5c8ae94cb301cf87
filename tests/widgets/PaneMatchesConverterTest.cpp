// The headless converter writes exactly the bytes that the window saves after Create Table into
// an empty pane with the same settings.
#include "cli/Converter.h"
#include "conversion/TableWriters.h"
#include "document/TextPane.h"
#include "tests/support/TempDirTest.h"
#include "widgets/Picture.h"

namespace quiltor {
namespace {

// What the main window will give the writers: its picture and its text pane.
class PaneTarget final : public conversion::TableTarget {
public:
    PaneTarget(const Picture& picture, document::TextPane& pane) : picture_(picture), pane_(pane) {}
    int PictureWidth() const override { return picture_.Width(); }
    int PictureHeight() const override { return picture_.Height(); }
    void ReadRow(int y, int firstColumn, std::span<Colour> out) override {
        picture_.ReadRow(y, firstColumn, out);
    }
    void AddLine(std::string_view line) override { pane_.Lines().Add(line); }
    void SetColumnPanel(int) override {}
    void SetRowPanel(int) override {}
    std::string TopRowText() override { return "t\xC3\xA9te"; }
    void EnableSave() override {}

private:
    const Picture& picture_;
    document::TextPane& pane_;
};

class PaneMatchesConverter : public test::TempDirTest {};

TEST_F(PaneMatchesConverter, SameBytesForTheSameSettings) {
    const std::string suite = QUILTOR_SUITE_DIR "/g/";
    struct Case {
        std::string picture;
        bool plain;
        std::string fill;
        int browser;
    };
    const std::string named = (dir_ / "caf\xC3\xA9 \xE4\xB8\xAD.bmp").string();
    std::filesystem::copy_file(suite + "rgb24.bmp", named);
    const Case cases[] = {
        {suite + "pal8.bmp", false, "", 0},
        {suite + "pal4rle.bmp", true, "&nbsp;", 1},
        {named, false, "\xC2\xB7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        document::TextPane pane;
        pane.EnterTableMode();
        const Picture picture = LoadPicture(c.picture);
        PaneTarget target(picture, pane);
        const conversion::ConversionSettings settings{
            .SourceFile = c.picture, .FillChars = c.fill, .BrowserIndex = c.browser};
        if (c.plain) {
            conversion::MakePlainTable(target, settings);
        } else {
            conversion::MakeCompressedTable(target, settings);
        }
        const std::string saved = (dir_ / "saved.html").string();
        pane.Lines().SaveToFile(saved);

        cli::Options options;
        options.plain = c.plain;
        options.fill = c.fill;
        options.browser = c.browser;
        options.topRow = "t\xC3\xA9te";
        options.output = (dir_ / "converted.html").string();
        options.pictures = {c.picture};
        ASSERT_EQ(cli::Convert(options, stderr, false), 0);
        EXPECT_EQ(Read(*options.output), Read(saved));
        EXPECT_GT(Read(saved).size(), 1000u);
    }
}

} // namespace
} // namespace quiltor
