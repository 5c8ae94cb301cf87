/*
 * Checks that a folder for temporary pages, made under TMPDIR and named with the id of its
 * process, does not outlive its use. It goes when its object is destroyed or when a signal ends
 * the program, and a folder left by a crash goes when the next one is made. The tests compare the
 * names left in the directory, so a wrongly kept or wrongly removed entry shows up either way.
 */
#include "platform/ThrowawayFolder.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TerminalSignal.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace quiltor {
namespace {

namespace fs = std::filesystem;

// Each case with TMPDIR a folder of its own.
class ThrowawayFolderTest : public test::TempDirAsTmpdirTest {
protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no set order, so the names are sorted to compare as a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The id of a process that has ended.
    static pid_t EndedProcess() {
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        // The wait matters: until it is collected, an ended child still holds its process id and
        // can look alive.
        return child;
    }
};

TEST_F(ThrowawayFolderTest, GoesWithItsFilesWhenItGoes) {
    std::string path;
    {
        ThrowawayFolder folder;
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), dir_);
        EXPECT_EQ(fs::path(path).filename().string().rfind(
                      "quiltor-pages-" + std::to_string(::getpid()) + "-", 0),
                  0u);
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the folder goes.
        std::ofstream(path + "/page.html") << "a page";
        std::ofstream(path + "/other.html") << "another";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(ThrowawayFolderTest, ASignalTakesItWithTheProgram) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            test::SignalAsFromATerminal(signal);
            SetUpSignalsForSaving();
            ThrowawayFolder folder;
            std::ofstream(folder.Path() + "/page.html") << "a page";
            // A signal that ends the process runs no destructors, so the folder has to go through
            // the signal handling. Should raise return, the exit below makes the WIFSIGNALED check
            // fail.
            std::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(Names(), std::vector<std::string>{});
        // Starts the next signal with an empty directory, so one failure does not cause another.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
}

TEST_F(ThrowawayFolderTest, TheNextRemovesWhatACrashedProgramLeft) {
    const auto make = [&](const std::string& name) {
        fs::create_directory(dir_ / name);
        std::ofstream(dir_ / name / "page.html") << "left";
        return name;
    };
    const std::string ended = make("quiltor-pages-" + std::to_string(EndedProcess()) + "-aB3dE9");
    // Still running: this test's own process and its parent.
    const std::string running = make("quiltor-pages-" + std::to_string(::getppid()) + "-zz1234");
    // Ends in the id of an ended process, but has an x where the id belongs, so it must stay.
    const std::string other = make("quiltor-pages-x-" + std::to_string(EndedProcess()));
    // Named as a crashed program's, but a link: neither it nor what it points to is touched.
    const std::string target = make("kept");
    const std::string link = "quiltor-pages-" + std::to_string(EndedProcess()) + "-link00";
    fs::create_directory_symlink(dir_ / target, dir_ / link);

    ThrowawayFolder folder;
    const std::string own = fs::path(folder.Path()).filename().string();
    // Everything made above except the ended process's folder, plus the new one.
    std::vector<std::string> expected{running, other, target, link, own};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_FALSE(fs::exists(dir_ / ended));
    EXPECT_TRUE(fs::exists(dir_ / target / "page.html"));
}

TEST_F(ThrowawayFolderTest, AFolderThatCannotBeMadeIsToldWithItsReason) {
    ::setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
    try {
        ThrowawayFolder folder;
        ADD_FAILURE() << "made " << folder.Path();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Cannot make a folder in " + (dir_ / "missing").string() +
                                       " (No such file or directory)");
    }
}

} // namespace
} // namespace quiltor
