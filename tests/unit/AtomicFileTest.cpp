#include "platform/AtomicFile.h"

#include "platform/Error.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TerminalSignal.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quiltor {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public test::TempDirTest {
protected:
    static void Save(const std::string& path, const std::string& text) {
        AtomicFile file(path);
        file.Write(text);
        file.Commit();
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode;
    }
};

TEST_F(AtomicFileTest, ReplacesAFileKeepingItsModeAndLinks) {
    const std::string path = Write("page.html", "old");
    ::chmod(path.c_str(), 0640);
    Save(path, "new");
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Mode(path) & 07777, 0640u);

    const std::string link = (dir_ / "link.html").string();
    fs::create_symlink(path, link);
    Save(link, "through the link");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(path), "through the link");
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"link.html", "page.html"}));
}

// In a sticky folder anyone may write to, another user plants the page's name as a link to a
// file of ours. The kernel refuses to follow it (fs.protected_symlinks, Debian's default): that
// refusal must fail the page, not be taken for "nothing there" and have the link's target
// replaced and made readable by all.
TEST_F(AtomicFileTest, ALinkTheKernelRefusesToFollowFailsThePage) {
    // Switched on for the test where it is off and can be, as root can; back as it was after.
    constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    std::string before;
    std::getline(std::ifstream(kSetting), before);
    if (before != "1") {
        std::ofstream(kSetting) << "1\n";
    }
    struct Restore {
        std::string value;
        ~Restore() {
            if (value != "1") {
                std::ofstream(kSetting) << value << "\n";
            }
        }
    } restore{before};
    std::string now;
    std::getline(std::ifstream(kSetting), now);
    if (::geteuid() != 0 || now != "1") {
        GTEST_SKIP() << "needs root, to plant a link of another user's and to switch on "
                        "fs.protected_symlinks";
    }
    const std::string victim = Write("victim.txt", "ours alone");
    ::chmod(victim.c_str(), 0600);
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string planted = (shared / "photo.html").string();
    fs::create_symlink(victim, planted);
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    struct stat info {};
    ASSERT_NE(::stat(planted.c_str(), &info), 0);
    ASSERT_EQ(errno, EACCES);

    try {
        AtomicFile file(planted);
        file.Write("the page");
        file.Commit();
        ADD_FAILURE() << "the page was written through the link";
    } catch (const Error& error) {
        EXPECT_EQ(error.SystemCode(), EACCES);
    }
    EXPECT_EQ(Read(victim), "ours alone");
    EXPECT_EQ(Mode(victim) & 07777, 0600u);
    EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(AtomicFileTest, WithoutCommitNothingIsLeft) {
    {
        AtomicFile file((dir_ / "never.html").string());
        file.Write("half");
    }
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{});
    EXPECT_THROW(AtomicFile(dir_.string()), Error);
}

TEST_F(AtomicFileTest, SpecialFilesAreWrittenInPlace) {
    // A FIFO named as the destination must stay a FIFO: renaming over it would put a plain file
    // in its place (as it would over /dev/null).
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Read(fifo); });
    Save(fifo, "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
}

TEST_F(AtomicFileTest, ANewFileGetsTheModeTheUmaskGives) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::umask(027);
        Save((dir_ / "page.html").string(), "new");
        ::_exit(::umask(027) == 027 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Mode((dir_ / "page.html").string()) & 07777, 0640u);
}

TEST_F(AtomicFileTest, AnInterruptOrAKillLeavesNoFile) {
    // The signal comes to the thread that writes, or to another, such as a decoder's. SIGKILL
    // (or the OOM killer) gives the program no chance to remove anything.
    for (const auto& [signal, elsewhere] : {std::pair{SIGINT, false},
                                            {SIGTERM, false},
                                            {SIGHUP, false},
                                            {SIGQUIT, false},
                                            {SIGTERM, true},
                                            {SIGKILL, false}}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0}; // SIGQUIT would leave one
            ::setrlimit(RLIMIT_CORE, &noCore);
            test::SignalAsFromATerminal(signal);
            SetUpSignalsForSaving();
            AtomicFile file((dir_ / "page.html").string());
            file.Write("half a page");
            if (elsewhere) {
                std::thread([signal] { std::raise(signal); }).join();
            } else {
                std::raise(signal);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(FilesInDir(), std::vector<std::string>{});
        // A case that failed leaves its file to itself, not to the cases after it.
        for (const auto& left : fs::directory_iterator(dir_)) {
            fs::remove(left.path());
        }
    }
}

TEST_F(AtomicFileTest, ASignalIgnoredAtStartStaysIgnored) {
    // As under nohup, or for SIGINT in a script's background job.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signal, SIG_IGN);
            SetUpSignalsForSaving();
            AtomicFile file((dir_ / "page.html").string());
            file.Write("a whole page");
            std::raise(signal);
            file.Commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Read((dir_ / "page.html").string()), "a whole page");
    }
}

TEST_F(AtomicFileTest, SyncedFilesReplaceLikeAnyOther) {
    const std::string path = Write("page.html", "old");
    AtomicFile file(path, Durability::Synced);
    file.Write("new");
    file.Commit();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"page.html"});
}

} // namespace
} // namespace quiltor
