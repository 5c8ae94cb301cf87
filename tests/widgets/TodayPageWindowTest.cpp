// The page for today in the window: the dialog that sets it, Create Table writing it through the
// converter's shaping and writer (the same bytes as the converter for the same options), the
// size the dialog shows, its labels bound to their controls, and Show in Browser.
#include "cli/Converter.h"
#include "tests/support/PictureEncoders.h"
#include "tests/widgets/ProgramTest.h"
#include "ui/TodayPageDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace quiltor {
namespace {

namespace fs = std::filesystem;

// A smooth 90 x 60 picture with a flat band, as a PNG: resampling, colours and rectangles all
// change its page.
std::string WavesPng() {
    test::PngPicture png{.width = 90, .height = 60};
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double wave = 127.5 + 127.5 * std::sin(x * 0.2 + y * 0.1 + c * 2);
                png.samples.push_back(y < 20 ? 200 : static_cast<std::uint16_t>(wave));
            }
        }
    }
    return png.Encode();
}

class TodayPageWindow : public test::ProgramTest {
protected:
    // The page size the dialog shows once its count on a thread of its own has answered.
    static QString CountedSize(ui::TodayPageDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dialog.PageSize->text() != QStringLiteral("Counting ..."); }, 60000))
            << "the count did not answer in a minute";
        return dialog.PageSize->text();
    }
    void OpenGreyPicture(int width, int height) {
        test::PngPicture grey{.width = width, .height = height, .colourType = PNG_COLOR_TYPE_GRAY};
        grey.samples.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 90);
        Open(Write("grey.png", grey.Encode()));
    }
    // The page the converter makes of picture with the options given.
    std::string ConvertersPage(const std::string& picture, std::vector<std::string> options) {
        const std::string page = (dir_ / "converter.html").string();
        options.insert(options.begin(), "quiltor-convert");
        options.insert(options.end(), {"-o", page, picture});
        std::vector<const char*> argv;
        for (const auto& option : options) {
            argv.push_back(option.c_str());
        }
        const cli::Command command = cli::ParseArguments(argv);
        EXPECT_EQ(command.action, cli::Command::Action::Convert) << command.error;
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(cli::Convert(command.options, err, false), 0);
        std::fclose(err);
        return Read(page);
    }
    // The page for today set in its dialog by set, whose shown size is returned; OK keeps it.
    std::string SetPageForToday(const std::function<void(ui::TodayPageDialog&)>& set) {
        std::string shownSize;
        Dialogs().Then([&](QDialog& dialog) {
            auto& today = dynamic_cast<ui::TodayPageDialog&>(dialog);
            set(today);
            shownSize = CountedSize(today).toStdString();
            return static_cast<int>(QDialog::Accepted);
        });
        Main().PageForToday1->trigger();
        return shownSize;
    }
    std::string SavedPage() {
        const std::string page = (dir_ / "window.html").string();
        Main().MHTML->Lines().SaveToFile(page);
        return Read(page);
    }
};

TEST_F(TodayPageWindow, ThePageEqualsTheConvertersAndItsShownSize) {
    Start();
    const std::string picture = Write("waves.png", WavesPng());
    Open(picture);
    struct Case {
        const char* name;
        std::function<void(ui::TodayPageDialog&)> set;
        std::vector<std::string> options;
        std::string size; // as the dialog shows it
    };
    const Case cases[] = {
        {"on", [](ui::TodayPageDialog&) {}, {}, "73,698 bytes"},
        {"fragment-runs",
         [](ui::TodayPageDialog& d) {
             d.Fragment->setChecked(true);
             d.Merge->setChecked(false);
         },
         {"--fragment", "--no-merge"},
         "73,568 bytes"},
        {"width-colours-cells",
         [](ui::TodayPageDialog& d) {
             d.SizeKind->setCurrentIndex(1);
             d.Width->setValue(31);
             d.Colours->setValue(8);
             d.Dither->setChecked(true);
             d.Cell->setValue(3);
         },
         {"--width", "31", "--colors", "8", "--dither", "--cell", "3"},
         "7,449 bytes"},
        {"scale",
         [](ui::TodayPageDialog& d) { d.SizeKind->setCurrentIndex(2), d.Scale->setValue(0.5); },
         {"--scale", "0.5"},
         "20,985 bytes"},
        {"email",
         [](ui::TodayPageDialog& d) {
             d.Fragment->setChecked(true);
             d.BudgetKind->setCurrentIndex(1);
         },
         {"--email"},
         "73,568 bytes"},
        {"budget",
         [](ui::TodayPageDialog& d) {
             d.BudgetKind->setCurrentIndex(2);
             d.Budget->setValue(9000);
         },
         {"--max-bytes", "9000"},
         "8,473 bytes"},
        {"alternative-text",
         [](ui::TodayPageDialog& d) { d.AltText->setText(QStringLiteral("Waves in a café")); },
         {"--alt", "Waves in a café"},
         "73,705 bytes"},
        {"decoration",
         [](ui::TodayPageDialog& d) {
             d.AltText->setText(QStringLiteral("ignored"));
             d.Decoration->setChecked(true);
         },
         {"--alt", ""},
         "73,684 bytes"},
    };
    for (const auto& [name, set, options, size] : cases) {
        SCOPED_TRACE(name);
        const std::string shown = SetPageForToday([&](ui::TodayPageDialog& d) {
            d.On->setChecked(true);
            // Each case from the first settings.
            d.Fragment->setChecked(false);
            d.Merge->setChecked(true);
            d.SizeKind->setCurrentIndex(0);
            d.Colours->setValue(1);
            d.Cell->setValue(1);
            d.BudgetKind->setCurrentIndex(0);
            d.AltText->clear();
            d.Decoration->setChecked(false);
            set(d);
        });
        Main().MHTML->Clear();
        CreateTable();
        const std::string saved = SavedPage();
        EXPECT_EQ(saved, ConvertersPage(picture, options));
        // The label as the user reads it, and the bytes it counts are the page's.
        EXPECT_EQ(shown, size);
        std::string digits = shown.substr(0, shown.find(' '));
        std::erase(digits, ',');
        EXPECT_EQ(digits, std::to_string(saved.size()));
    }
}

// The lines of a draft message but its date, which says when it was made.
std::string WithoutDate(const std::string& message) {
    std::string kept;
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Date: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Save as E-mail, offered while the pane holds a page for today, writes the draft the converter's
// --eml writes for the same picture and options, but for the time in its Date.
TEST_F(TodayPageWindow, SaveAsEmailWritesTheConvertersDraft) {
    Start();
    const std::string picture = Write("waves.png", WavesPng());
    Open(picture);
    CreateTable();
    Main().File1Click();
    EXPECT_FALSE(Main().SaveAsEmail1->isEnabled()); // the window's page
    SetPageForToday([](ui::TodayPageDialog& d) {
        d.On->setChecked(true);
        d.Fragment->setChecked(true);
        d.BudgetKind->setCurrentIndex(1);
        d.AltText->setText(QStringLiteral("Waves in blue \u2014 and green"));
    });
    CreateTable(QMessageBox::Yes);
    Main().File1Click();
    ASSERT_TRUE(Main().SaveAsEmail1->isEnabled());
    const std::string draft = (dir_ / "chosen.eml").string();
    Dialogs().Then([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(fs::path(files.selectedFiles().value(0).toStdString()).filename(), "waves.eml");
        files.selectFile(QString::fromStdString(draft));
        return static_cast<int>(QDialog::Accepted);
    });
    Main().SaveAsEmail1->trigger();
    const std::string converted =
        ConvertersPage(picture, {"--email", "--eml", "--alt", "Waves in blue \u2014 and green"});
    EXPECT_EQ(WithoutDate(Read(draft)), WithoutDate(converted));
    EXPECT_NE(Read(draft).find("\r\nDate: "), std::string::npos);
    // A cleared pane holds no page to send.
    Main().MHTML->Clear();
    Main().File1Click();
    EXPECT_FALSE(Main().SaveAsEmail1->isEnabled());
}

TEST_F(TodayPageWindow, OffAgainTheWindowWritesItsOwnPage) {
    Start();
    Open(Suite("rgb24.bmp"));
    SetPageForToday([](ui::TodayPageDialog& d) { d.On->setChecked(true); });
    Main().MHTML->Clear();
    CreateTable();
    EXPECT_EQ(SavedPage().rfind("<!DOCTYPE html>\n", 0), 0u);
    // Cancel keeps what was chosen before.
    Dialogs().Then([](QDialog& dialog) {
        dynamic_cast<ui::TodayPageDialog&>(dialog).On->setChecked(false);
        return static_cast<int>(QDialog::Rejected);
    });
    Main().PageForToday1->trigger();
    Main().MHTML->Clear();
    CreateTable();
    EXPECT_EQ(SavedPage().rfind("<!DOCTYPE html>\n", 0), 0u);

    SetPageForToday([](ui::TodayPageDialog& d) { d.On->setChecked(false); });
    Main().MHTML->Clear();
    CreateTable();
    const std::string classic = SavedPage();
    EXPECT_EQ(classic.rfind("<HTML>\r\n", 0), 0u) << classic.substr(0, 40);
}

TEST_F(TodayPageWindow, TheDialogsLabelsNameTheirControls) {
    Start();
    ui::TodayPageDialog& dialog = *Main().TodayPageDialog1;
    std::map<std::string, QWidget*> named;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            named[label->text().toStdString()] = label->buddy();
        }
    }
    EXPECT_EQ(named, (std::map<std::string, QWidget*>{{"Picture si&ze:", dialog.SizeKind},
                                                      {"&Each pixel as:", dialog.Cell},
                                                      {"Co&lours:", dialog.Colours},
                                                      {"&Bytes at most:", dialog.BudgetKind},
                                                      {"&Alternative text:", dialog.AltText},
                                                      {"Page size:", dialog.PageSize}}));
    for (QWidget* unlabelled :
         {static_cast<QWidget*>(dialog.Width), static_cast<QWidget*>(dialog.Scale),
          static_cast<QWidget*>(dialog.Budget)}) {
        EXPECT_FALSE(unlabelled->accessibleName().isEmpty());
    }
}

TEST_F(TodayPageWindow, ALargePictureIsCountedOnDemand) {
    Start();
    OpenGreyPicture(2000, 1100);
    SetPageForToday([](ui::TodayPageDialog& d) {
        EXPECT_EQ(d.PageSize->text(), "Not counted yet");
        EXPECT_TRUE(d.Count->isEnabled());
        d.Count->click();
        EXPECT_TRUE(CountedSize(d).endsWith(" bytes")) << d.PageSize->text().toStdString();
    });
}

// Count returns at once and the window goes on; a change cancels the count, whose answer never
// shows even when it was made already, and the next count answers for the choice as it is then.
TEST_F(TodayPageWindow, ACountRunsBesideTheWindowAndAChangeCancelsIt) {
    Start();
    OpenGreyPicture(2000, 1100);
    const std::string picture = Main().Settings().SourceFile;
    SetPageForToday([&](ui::TodayPageDialog& d) {
        d.Count->click();
        EXPECT_EQ(d.PageSize->text(), "Counting ...");
        // Its answer made and on its way, but not read, as the window takes no event meanwhile:
        // the change must keep it from showing.
        while (d.CountRunning()) {
            std::this_thread::yield();
        }
        d.AltText->setText(QStringLiteral("A grey field"));
        EXPECT_EQ(d.PageSize->text(), "Not counted yet");
        d.Count->click();
        const QString answer = CountedSize(d);
        EXPECT_EQ(
            answer.toStdString(),
            ui::BytesText(ConvertersPage(picture, {"--alt", "A grey field"}).size()).toStdString());
        d.AltText->clear();
    });
}

TEST_F(TodayPageWindow, ASmallPictureEnlargedIsCountedOnDemand) {
    Start();
    OpenGreyPicture(1000, 1000);
    SetPageForToday([](ui::TodayPageDialog& d) {
        d.SizeKind->setCurrentIndex(0);
        EXPECT_TRUE(CountedSize(d).endsWith(" bytes")) << d.PageSize->text().toStdString();
        // Four times the pixels: its page is not counted at every change.
        d.SizeKind->setCurrentIndex(2);
        d.Scale->setValue(2);
        EXPECT_EQ(d.PageSize->text(), "Not counted yet");
        EXPECT_TRUE(d.Count->isEnabled());
        d.Scale->setValue(0.5);
        EXPECT_TRUE(CountedSize(d).endsWith(" bytes")) << d.PageSize->text().toStdString();
    });
}

TEST_F(TodayPageWindow, ShowInBrowserHandsTheBrowserThePageUntilTheProgramEnds) {
    Start();
    EXPECT_FALSE(Main().ShowInBrowser1->isEnabled());
    const std::string picture = Write("waves.png", WavesPng());
    Open(picture);
    SetPageForToday([](ui::TodayPageDialog& d) { d.On->setChecked(true); });
    Main().MHTML->Clear();
    CreateTable();
    ASSERT_TRUE(Main().ShowInBrowser1->isEnabled());
    EXPECT_EQ(Main().ShowInBrowser1->shortcut(), QKeySequence(Qt::Key_F9));
    QUrl shown;
    Main().SetBrowserOpener([&](const QUrl& url) {
        shown = url;
        return true;
    });
    Main().ShowInBrowser1->trigger();
    ASSERT_TRUE(shown.isLocalFile());
    const std::string file = shown.toLocalFile().toStdString();
    EXPECT_EQ(fs::path(file).filename(), "waves.html");
    EXPECT_EQ(Read(file), ConvertersPage(picture, {}));
    EndProgram();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path()));
}

// How the pane's text is saved belongs to the page it holds: a page of the other kind is not
// written below it, and text that is no page any more is saved as the window's page is.
TEST_F(TodayPageWindow, ThePagesOfTheTwoKindsNeverShareThePane) {
    Start();
    Open(Suite("rgb24.bmp"));
    const auto setToday = [&](bool on) {
        SetPageForToday([on](ui::TodayPageDialog& d) { d.On->setChecked(on); });
    };
    // Letters beyond ASCII as a keyboard sends them: keys of no code, with their text.
    const auto type = [&](const QString& text) {
        for (const QChar letter : text) {
            QTest::sendKeyEvent(QTest::Click, Main().MHTML->Editor(), Qt::Key_unknown,
                                QString(letter), Qt::NoModifier);
        }
    };
    setToday(true);
    Main().MHTML->Clear();
    CreateTable();
    const std::string today = SavedPage();
    setToday(false);
    EXPECT_EQ(Refused([&] { CreateTable(QMessageBox::No); }),
              "A page in windows-1252 cannot go below a page for today, which is UTF-8. Clear the "
              "table first.");
    EXPECT_EQ(SavedPage(), today);
    CreateTable(QMessageBox::Yes);
    const std::string window = SavedPage();
    EXPECT_EQ(window.rfind("<HTML>\r\n", 0), 0u);
    setToday(true);
    EXPECT_EQ(Refused([&] { CreateTable(QMessageBox::No); }),
              "A page for today, which is UTF-8, cannot go below a page in windows-1252. Clear "
              "the table first.");
    EXPECT_EQ(SavedPage(), window);
    // Pages of one kind go on below each other, as they always have.
    CreateTable(QMessageBox::Yes);
    CreateTable(QMessageBox::No);
    EXPECT_EQ(SavedPage(), today + today);

    // Cleared, the pane holds what the user types next, saved as the window saves.
    Main().ClearHTMLcode1->trigger();
    type(QStringLiteral("caf\u00e9"));
    Main().MHTML->Editor()->SendScintilla(QsciScintilla::SCI_NEWLINE);
    EXPECT_EQ(SavedPage(), "caf\xE9\r\n");
}

TEST_F(TodayPageWindow, EachPictureShownInTheBrowserHasAPageOfItsOwn) {
    const std::string tmpdir = (dir_ / "tmp").string();
    fs::create_directory(tmpdir);
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(tmpdir));
    Start();
    std::vector<std::string> shown;
    bool opens = true;
    Main().SetBrowserOpener([&](const QUrl& url) {
        shown.push_back(fs::path(url.toLocalFile().toStdString()).filename().string());
        return opens;
    });
    fs::create_directory(dir_ / "other");
    const std::string bitmap = Read(Suite("rgb24.bmp"));
    for (const std::string name : {"a.v1.bmp", "a.v2.bmp", "other/a.v1.bmp", ".bmp", "a.v1.bmp"}) {
        Open(Write(name, bitmap));
        Main().MHTML->Clear();
        CreateTable();
        Main().ShowInBrowser1->trigger();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a.v1.html", "a.v2.html", "a.v1-2.html", "page.html",
                                               "a.v1.html"}));
    // Where no browser starts, the user is told, and the page is there to open by hand.
    opens = false;
    const std::string refusal = Refused([&] { Main().ShowInBrowser1->trigger(); });
    const fs::path folder = fs::path(refusal.substr(refusal.find(tmpdir))).parent_path();
    EXPECT_EQ(refusal, "Cannot start a browser to show " + (folder / "a.v1.html").string() + ".");
    EXPECT_EQ(folder.parent_path(), fs::path(tmpdir));
    EXPECT_EQ(Read((folder / "a.v1.html").string()), SavedPage());
    EndProgram();
    EXPECT_TRUE(fs::is_empty(tmpdir));
    before.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", before);
}

} // namespace
} // namespace quiltor
