#pragma once

#include "document/TextPane.h"
#include "tests/support/TempDirTest.h"
#include "tests/widgets/ScriptedDialogs.h"
#include "ui/Program.h"
#include "widgets/ImageControl.h"
#include "widgets/StatusPanels.h"

#include <QAction>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

namespace quiltor::test {

inline constexpr const char* kAboutRtf = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\b Quiltor\b0\par )"
                                         R"(Turns \i bitmaps\i0  into tables.\par})";
inline constexpr const char* kAboutText = "Quiltor\nTurns bitmaps into tables.";

// The program started in a folder of its own, which is the current folder while the test runs,
// with the user's answers to its dialogs scripted by the test.
class ProgramTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        program_.reset();
        std::filesystem::current_path(previousFolder_);
        if (dialogs_) {
            EXPECT_TRUE(dialogs_->AllAnswered()) << "answers left over";
            for (const auto& error : dialogs_->errors) {
                ADD_FAILURE() << "an error box nobody expected: " << error.text.toStdString();
            }
        }
        TempDirTest::TearDown();
    }

    // Starts the program; with the about document in the current folder unless told otherwise,
    // as a program that lies in programFolder (none: the current folder alone).
    void Start(bool withAboutDocument = true, const std::string& programFolder = {}) {
        if (withAboutDocument) {
            Write("quiltor.rtf", kAboutRtf);
        }
        program_.emplace(programFolder);
        Main().show();
    }

    // Ends the program, as closing its window at the end of a run does.
    void EndProgram() { program_.reset(); }

    ui::TMainForm& Main() { return program_->MainForm; }
    ui::TFormVeld& Options() { return program_->FormVeld; }
    ScriptedDialogs& Dialogs() { return *dialogs_; }

    std::string PaneText() { return Main().MHTML->Text(); }
    std::vector<std::string> PaneLines() {
        std::vector<std::string> lines;
        std::istringstream text(PaneText());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string Panel(int panel) { return Main().StatusBar->PanelText(panel).toStdString(); }

    // "&Open BMP ..." with path chosen in the dialog.
    void Open(const std::string& path) {
        Dialogs().Choose(path);
        Main().Open1->trigger();
    }
    // "&Create Table", answering the clearing question if it comes.
    void CreateTable(std::optional<QMessageBox::StandardButton> answer = std::nullopt) {
        if (answer) {
            Dialogs().Press(*answer);
        }
        Main().CreateTable1->trigger();
    }

    // A picture of the public suite, by the path a file dialog gives for it.
    static std::string Suite(const std::string& name) {
        return std::filesystem::canonical(QUILTOR_SUITE_DIR "/g/" + name).string();
    }

    // The text of the error box that command brings up; the box has the application's caption,
    // the error icon and OK alone.
    std::string Refused(const std::function<void()>& command) {
        command();
        const auto error = Dialogs().TakeError();
        EXPECT_EQ(error.caption, "Quiltor");
        EXPECT_EQ(error.icon, QMessageBox::Critical);
        EXPECT_EQ(error.buttons, QMessageBox::Ok);
        return error.text.toStdString();
    }

    std::optional<ScriptedDialogs> dialogs_{std::in_place};

private:
    std::filesystem::path previousFolder_;
    std::optional<ui::Program> program_;
};

} // namespace quiltor::test
