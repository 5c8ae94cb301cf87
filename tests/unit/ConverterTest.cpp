#include "cli/Converter.h"

#include "platform/LittleEndian.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConverterTest.h"
#include "tests/support/Icons.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/WindowPage.h"

#include <QBuffer>
#include <QImage>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiltor::cli {
namespace {

namespace fs = std::filesystem;

using Converter = test::ConverterTest;

// A 3 x 1 bitmap: red, red, blue.
std::string RedRedBlue() {
    return test::BmpBuilder{.width = 3, .pixels = std::string("\0\0\xFF\0\0\xFF\xFF\0\0\0\0\0", 12)}
        .Build();
}

std::string Document(const std::string& name, const std::vector<std::string>& rows,
                     const std::string& width) {
    return test::WindowPageText(name, rows, width);
}

TEST_F(Converter, WritesTheDocumentBesideThePictureByteForByte) {
    const std::string picture = Write("Logo.BMP", RedRedBlue());
    EXPECT_EQ(Run({"--classic", picture}), 0);
    EXPECT_EQ(Read((dir_ / "Logo.html").string()),
              Document("Logo.BMP",
                       {" <TR>", "  <TD WIDTH=\"2\" COLSPAN=\"2\" BGCOLOR=\"#FF0000\"></TD>",
                        "  <TD BGCOLOR=\"#0000FF\"></TD>", " </TR>"},
                       "3"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(Converter, SettingsAndEightBitText) {
    // A name and a fill text that windows-1252 holds only in part.
    const std::string picture = Write("caf\xC3\xA9 \xE4\xB8\xAD.bmp", RedRedBlue());
    const std::string out = (dir_ / "out.htm").string();
    EXPECT_EQ(Run({"--plain", "--fill", "\xC2\xB7&nbsp;", "--browser=1", "--top-row", "x", "-o",
                   out, picture}),
              0);
    EXPECT_EQ(Read(out), Document("caf\xE9 &#20013;.bmp",
                                  {" <TR>", "  <TD>x</TD>", "  <TD>x</TD>", "  <TD>x</TD>",
                                   " </TR>", " <TR>", "  <TD BGCOLOR=\"#FF0000\">\xB7&nbsp;</TD>",
                                   "  <TD BGCOLOR=\"#FF0000\">\xB7&nbsp;</TD>",
                                   "  <TD BGCOLOR=\"#0000FF\">\xB7&nbsp;</TD>", " </TR>"},
                                  "3"));
}

TEST_F(Converter, FailuresAreReportedAndLeaveNoPartialFile) {
    const std::string good = Write("good.bmp", RedRedBlue());
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    const std::string iconPath = (dir_ / "icon.ico").string();
    ASSERT_TRUE(icon.save(QString::fromStdString(iconPath), "ICO"));
    const std::string missing = (dir_ / "missing.bmp").string();

    EXPECT_EQ(Run({missing, iconPath, good}), 1);
    // What the system said follows the message.
    EXPECT_EQ(Errors(), missing + ": Cannot open file " + missing +
                            " (No such file or directory)\n" + iconPath +
                            ": Can only modify an image if it contains a bitmap.\n");
    // The icon's document stopped at its first pixel: nothing of it is left, not even a
    // temporary file; the good picture was still converted.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"good.bmp", "good.html", "icon.ico"}));

    // An existing document survives a failed conversion into it.
    const std::string kept = Write("kept.html", "earlier document");
    EXPECT_EQ(Run({"-o", kept, iconPath}), 1);
    EXPECT_EQ(Read(kept), "earlier document");
    EXPECT_EQ(Run({"-o", (dir_ / "no-such-dir" / "x.html").string(), good}), 1);
    EXPECT_NE(Errors().find("Cannot create file " + (dir_ / "no-such-dir" / "x.html").string() +
                            " (No such file or directory)\n"),
              std::string::npos);
}

TEST_F(Converter, BytesThatAreNotUtf8AreWindows1252) {
    // A Latin-1 file name and a fill text given in windows-1252 are written as they are.
    const std::string picture = Write("lat\xE9.bmp", RedRedBlue());
    EXPECT_EQ(Run({"--plain", "--fill", "\xB7", picture}), 0);
    const std::string page = Read((dir_ / "lat\xE9.html").string());
    EXPECT_NE(page.find("<TITLE> Conversion of lat\xE9.bmp to HTML table</TITLE>"),
              std::string::npos);
    EXPECT_NE(page.find("\">\xB7</TD>"), std::string::npos);
}

TEST_F(Converter, ALongPictureNameStillFitsItsTemporaryFile) {
    const std::string name(246, 'a');
    EXPECT_EQ(Run({Write(name + ".bmp", RedRedBlue())}), 0) << Errors();
    EXPECT_TRUE(fs::exists(dir_ / (name + ".html")));
    EXPECT_EQ(FilesInDir().size(), 2u);
}

TEST_F(Converter, OutOfMemoryFailsOnePictureAlone) {
    // 2^28 pixels in 62 bytes: a palette picture of 256 MiB, more than the memory allowed.
    const std::string huge =
        Write("huge.bmp",
              test::BmpBuilder{.width = 1 << 28, .bitCount = 1, .palette = {0, 0xFFFFFF}}.Build());
    const std::string good = Write("good.bmp", RedRedBlue());
    const int status = test::InChild([&] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * 4096 + (std::uint64_t{128} << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        return Run({huge, good});
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Errors(), huge + ": Win32 Error.  Code: 12. Cannot allocate memory.\n");
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"good.bmp", "good.html", "huge.bmp"}));
}

TEST_F(Converter, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
    const std::string picture = Write(
        "wide.bmp", test::BmpBuilder{.width = 400, .pixels = std::string(1200, '\x7F')}.Build());
    const int status = test::InChild([&] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return Run({"--plain", picture});
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Errors(), picture + ": Failed to Save Stream (File too large)\n");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"wide.bmp"});
}

TEST_F(Converter, APathThatOpensAnOpenDescriptorIsWrittenThrough) {
    // As in quiltor-convert -o /dev/stdout photo.bmp >> page.html: the page is appended, however
    // the path is spelt, and through a link to it too.
    const std::string picture = Write("p.bmp", RedRedBlue());
    const std::string alone = (dir_ / "alone.html").string();
    ASSERT_EQ(Run({"-o", alone, picture}), 0);
    const std::string toStdout = (dir_ / "to-stdout").string();
    const std::string toDescriptor = (dir_ / "to-descriptor").string();
    fs::create_symlink("/dev/stdout", toStdout);
    fs::create_symlink("/proc/self/fd/1", toDescriptor);
    for (const std::string& output : std::vector<std::string>{
             "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev//stdout", "/dev/./stdout",
             "/proc/thread-self/fd/1", "/dev/fd/./1", "/dev/fd//1", toStdout, toDescriptor}) {
        SCOPED_TRACE(output);
        const std::string page = Write("page.html", "earlier\n");
        const int status = test::InChild([&] {
            const int fd = ::open(page.c_str(), O_WRONLY | O_APPEND);
            ::dup2(fd, STDOUT_FILENO);
            return Run({"-o", output, picture});
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Read(page), "earlier\n" + Read(alone));
        EXPECT_TRUE(fs::is_regular_file(page));
    }
    EXPECT_TRUE(fs::is_symlink(toStdout));
    EXPECT_TRUE(fs::is_symlink(toDescriptor));
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"alone.html", "p.bmp", "page.html",
                                                      "to-descriptor", "to-stdout"}));
}

TEST_F(Converter, ALinkIsNeverReplacedByTheFile) {
    const std::string picture = Write("p.bmp", RedRedBlue());
    const std::string alone = (dir_ / "alone.html").string();
    ASSERT_EQ(Run({"-o", alone, picture}), 0);

    // Standard output's file deleted: the page still goes to it, and the link stays.
    const std::string link = (dir_ / "out").string();
    fs::create_symlink("/proc/self/fd/1", link);
    const std::string deleted = Write("deleted.html", "");
    EXPECT_EQ(test::InChild([&] {
                  const int fd = ::open(deleted.c_str(), O_RDWR);
                  ::dup2(fd, STDOUT_FILENO);
                  ::unlink(deleted.c_str());
                  const int status = Run({"-o", link, picture});
                  std::string written(Read(alone).size(), '\0');
                  const bool whole = ::pread(STDOUT_FILENO, written.data(), written.size(), 0) ==
                                         static_cast<ssize_t>(written.size()) &&
                                     written == Read(alone);
                  return status == 0 && whole ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(fs::is_symlink(link));

    // A link to a file not made yet: the file is made where it points.
    const std::string ahead = (dir_ / "ahead").string();
    fs::create_symlink("made.html", ahead);
    EXPECT_EQ(Run({"-o", ahead, picture}), 0) << Errors();
    EXPECT_TRUE(fs::is_symlink(ahead));
    EXPECT_EQ(Read((dir_ / "made.html").string()), Read(alone));
}

TEST_F(Converter, AFifoWithoutReaderIsRefusedAndTheBatchGoesOn) {
    const std::string picture = Write("p.bmp", RedRedBlue());
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int status = test::InChild([&] {
        ::alarm(20); // rather than hang for ever
        return Run({"-o", fifo, picture});
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Errors(),
              picture + ": Cannot create file " + fifo + " (No such device or address)\n");
}

TEST_F(Converter, APipeNobodyReadsFailsThatPictureAlone) {
    // As in quiltor-convert - a.bmp b.bmp < a.bmp | head -c 100, and with the reader of
    // standard error gone too.
    const std::string a = Write("a.bmp", RedRedBlue());
    const std::string b = Write("b.bmp", RedRedBlue());
    for (const bool errorsGone : {false, true}) {
        SCOPED_TRACE(errorsGone);
        fs::remove(dir_ / "a.html");
        fs::remove(dir_ / "b.html");
        const int status = test::InChild([&] {
            int closed[2];
            ::pipe(closed);
            ::close(closed[0]);
            ::dup2(::open(a.c_str(), O_RDONLY), STDIN_FILENO);
            ::dup2(closed[1], STDOUT_FILENO);
            if (errorsGone) {
                err_ = ::fdopen(::dup(closed[1]), "w");
                std::setvbuf(err_, nullptr, _IONBF, 0);
            }
            return Run({"-", a, b});
        });
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(fs::exists(dir_ / "a.html"));
        EXPECT_TRUE(fs::exists(dir_ / "b.html"));
    }
    EXPECT_EQ(Errors(), "-: Failed to Save Stream (Broken pipe)\n");
}

TEST_F(Converter, APictureFromAPipeGoesToStandardOutput) {
    // As in: convert photo.png bmp:- | quiltor-convert - > photo.html
    const std::string picture = Write("p.bmp", RedRedBlue());
    const std::string named = (dir_ / "named.html").string();
    ASSERT_EQ(Run({"--classic", "--plain", "--name", "stdin", "-o", named, picture}), 0);
    const std::string page = (dir_ / "page.html").string();
    const auto fromPipe = [&](std::vector<std::string> arguments) {
        return test::InChild([&] {
            ::dup2(::open(picture.c_str(), O_RDONLY), STDIN_FILENO);
            ::dup2(::open(page.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            return Run(std::move(arguments));
        });
    };
    EXPECT_EQ(fromPipe({"--classic", "--plain", "-"}), 0);
    EXPECT_EQ(Read(page), Read(named));

    // --name gives the title another name, for a pipe as for a file.
    EXPECT_EQ(fromPipe({"--classic", "--name", "C:\\pics\\logo.bmp", "-"}), 0);
    EXPECT_NE(Read(page).find("<TITLE> Conversion of logo.bmp to HTML table</TITLE>"),
              std::string::npos);
    ASSERT_EQ(Run({"--classic", "--name", "other.bmp", "-o", named, picture}), 0);
    EXPECT_NE(Read(named).find("<TITLE> Conversion of other.bmp to HTML table</TITLE>"),
              std::string::npos);

    // What is not a bitmap is refused as a file would be.
    const std::string notABitmap =
        Write("not.txt", "plain text, longer than the headers of a bitmap");
    EXPECT_EQ(test::InChild([&] {
                  ::dup2(::open(notABitmap.c_str(), O_RDONLY), STDIN_FILENO);
                  return Run({"-", "-o", page});
              }),
              1);
    // Empty input is no picture, where an empty bitmap file is one without pixels.
    EXPECT_EQ(test::InChild([&] {
                  ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
                  return Run({"-", "-o", page});
              }),
              1);
    EXPECT_EQ(Errors(), "-: Bitmap image is not valid (it does not start with BM)\n"
                        "-: no picture on standard input.\n");
}

TEST_F(Converter, OutputDirTakesThePagesOfPicturesElsewhere) {
    fs::create_directory(dir_ / "shared");
    const std::string a = Write("shared/a.bmp", RedRedBlue());
    const std::string b = Write("shared/b.BMP", RedRedBlue());
    // A file without an extension whose bytes show no format: its kind is not known.
    const std::string scan = Write("shared/scan", "a scan, once");
    fs::create_directory(dir_ / "pages");
    EXPECT_EQ(Run({"--output-dir", (dir_ / "pages").string(), a, b, scan}), 1);
    EXPECT_EQ(Errors(), scan + ": Unknown picture file extension (.)\n");
    EXPECT_TRUE(fs::exists(dir_ / "pages" / "a.html"));
    EXPECT_TRUE(fs::exists(dir_ / "pages" / "b.html"));
    EXPECT_FALSE(fs::exists(dir_ / "shared" / "a.html"));
    EXPECT_FALSE(fs::exists(dir_ / "pages" / "scan.html"));
}

TEST_F(Converter, OutputDirIsMadeWhenItIsNotThere) {
    const std::string picture = Write("a.bmp", RedRedBlue());
    const fs::path nested = dir_ / "site" / "pages";
    EXPECT_EQ(Run({"--output-dir", nested.string(), picture}), 0) << Errors();
    EXPECT_TRUE(fs::exists(nested / "a.html"));
    // A file where the folder should be ends the run before any picture is read.
    const std::string file = Write("taken", "");
    EXPECT_EQ(Run({"--output-dir", file + "/pages", picture, "missing.bmp"}), 1);
    EXPECT_EQ(Errors(), file + "/pages: cannot make the folder for the pages (Not a directory)\n");
}

TEST_F(Converter, ARunNeverReplacesItsOwnPagesOrPictures) {
    const std::string blue =
        test::BmpBuilder{.width = 1, .pixels = std::string("\xFF\0\0\0", 4)}.Build();
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    fs::create_directories(dir_ / "out");
    const std::string first = Write("a/x.bmp", RedRedBlue());
    const std::string second = Write("b/x.bmp", blue);
    const std::string upper = Write("a/x.BMP", blue);
    const std::string other = Write("b/y.bmp", blue);
    const std::string out = (dir_ / "out").string();
    // Two pictures whose pages have one name: the second fails alone, the others are written.
    EXPECT_EQ(Run({"--output-dir", out, first, second, other}), 1);
    EXPECT_EQ(Errors(),
              second + ": its page " + out + "/x.html would replace the page of " + first + ".\n");
    EXPECT_NE(Read(out + "/x.html").find("#ff0000"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "out" / "y.html"));
    ResetErrors();
    // Beside the pictures: x.bmp and x.BMP both make x.html.
    EXPECT_EQ(Run({first, upper}), 1);
    EXPECT_EQ(Errors(), upper + ": its page " + (dir_ / "a" / "x.html").string() +
                            " would replace the page of " + first + ".\n");
    ResetErrors();
    // A page that would replace a picture of the run, by its name or through a link.
    fs::create_symlink(first, dir_ / "link.html");
    const std::string link = (dir_ / "link.html").string();
    for (const std::string& page : {first, link}) {
        EXPECT_EQ(Run({"-o", page, first}), 1);
        EXPECT_EQ(Errors(),
                  first + ": its page " + page + " would replace the picture " + first + ".\n");
        ResetErrors();
    }
    EXPECT_EQ(Read(first), RedRedBlue());
}

// The status of run() in a child whose standard input is a pipe that gives start and then zeros
// for ever.
int WithEndlessInput(const std::string& start, const std::function<int()>& run) {
    return test::InChild([&] {
        ::alarm(20);
        int pipe[2];
        ::pipe(pipe);
        if (::fork() == 0) {
            ::close(pipe[0]);
            const std::string zeros(1 << 16, '\0');
            ::write(pipe[1], start.data(), start.size());
            while (::write(pipe[1], zeros.data(), zeros.size()) > 0) {
            }
            ::_exit(0);
        }
        ::close(pipe[1]);
        ::dup2(pipe[0], STDIN_FILENO);
        return run();
    });
}

TEST_F(Converter, StandardInputIsReadNoFurtherThanThePictureReaches) {
    // Endless input that is no bitmap is refused after its first bytes; an endless stream after
    // a bitmap's headers is read only as far as the picture they declare.
    EXPECT_EQ(test::InChild([&] {
                  ::alarm(20);
                  ::dup2(::open("/dev/zero", O_RDONLY), STDIN_FILENO);
                  return Run({"-", "-o", (dir_ / "zero.html").string()});
              }),
              1);
    EXPECT_EQ(Errors(), "-: Bitmap image is not valid (it does not start with BM)\n");

    const std::string header =
        test::BmpBuilder{.width = 1000, .height = 1000}.Build().substr(0, 54);
    const std::string page = (dir_ / "page.html").string();
    const int status = WithEndlessInput(header, [&] {
        return Run({"--classic", "-", "-o", page});
    });
    EXPECT_EQ(status, 0) << Errors();
    // One black run a row.
    const std::string text = Read(page);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10 + 1000 * 3 + 4);

    // Headers that claim 4 GiB of RLE data for one pixel are read no further than a pixel can
    // need, past the slack every picture may take.
    ResetErrors();
    const std::string claim = test::BmpBuilder{
        .bitCount = 8,
        .compression = 1,
        .imageSize = 0xFFFFFFF0,
        .palette = {0}}.Build();
    const int claimed = WithEndlessInput(claim, [&] { return Run({"-", "-o", page}); });
    EXPECT_EQ(claimed, 1);
    EXPECT_EQ(Errors(), "-: Bitmap image is not valid (more data than a picture of 1 x 1 pixels "
                        "can need)\n");
}

// In a child: becomes the converter with arguments; 99 when it cannot.
int ExecConverter(std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(QUILTOR_CONVERT)};
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(QUILTOR_CONVERT, argv.data());
    return 99;
}

// The converter's exit status for arguments, run with limit descriptors in all, its standard
// error written to errors.
int ConvertWithDescriptors(rlim_t limit, std::vector<std::string> arguments,
                           const std::string& errors) {
    return test::InChild([&] {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close_range(3, ~0U, 0);
        const rlimit descriptors{limit, limit};
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
        return ExecConverter(arguments);
    });
}

// How a standard stream of the converter is set up, as a shell sets it up.
struct Stream {
    enum class Kind { Inherited, Closed, Read, ReadWrite, Append, Truncate } kind;
    std::string path{};
};

// The converter's exit status for arguments with its standard streams as given; standard error,
// unless given otherwise, goes to errors. Killed after a minute, should it wait on itself.
int ConvertWithStreams(std::vector<std::string> arguments, const Stream (&streams)[3],
                       const std::string& errors) {
    return test::InChild([&] {
        for (int fd = 0; fd < 3; ++fd) {
            const Stream& stream = streams[fd];
            int flags = 0;
            switch (stream.kind) {
            case Stream::Kind::Inherited:
                if (fd == STDERR_FILENO) {
                    const int opened = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    ::dup2(opened, fd);
                    ::close(opened);
                }
                continue;
            case Stream::Kind::Closed:
                ::close(fd);
                continue;
            case Stream::Kind::Read:
                flags = O_RDONLY;
                break;
            case Stream::Kind::ReadWrite:
                flags = O_RDWR;
                break;
            case Stream::Kind::Append:
                flags = O_WRONLY | O_APPEND;
                break;
            case Stream::Kind::Truncate:
                flags = O_WRONLY | O_CREAT | O_TRUNC;
                break;
            }
            const int opened = ::open(stream.path.c_str(), flags, 0644);
            ::dup2(opened, fd);
            ::close(opened);
        }
        ::close_range(3, ~0U, 0);
        ::alarm(60);
        return ExecConverter(arguments);
    });
}

// Standard input past 16 MiB waits in an unnamed file in TMPDIR; a TMPDIR that cannot take it
// is named, and the failure told as the write it is.
TEST_F(Converter, LargeStandardInputWaitsInTmpdir) {
    constexpr int kSide = 2400; // 17 MB of pixels
    std::string pixels(static_cast<std::size_t>(kSide) * kSide * 3, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<char>(i / 3 % 251);
    }
    const std::string picture = Write(
        "big.bmp", test::BmpBuilder{.width = kSide, .height = kSide, .pixels = pixels}.Build());
    const fs::path folder = dir_ / "spool";
    fs::create_directory(folder);
    const std::string converter = "'" + std::string(QUILTOR_CONVERT) + "' --fragment --alt x ";
    // The same page through the pipe as from the file, which needs no copy.
    const auto piped = test::Shell("cat '" + picture + "' | TMPDIR='" + folder.string() + "' " +
                                   converter + "- | md5sum");
    const auto read = test::Shell(converter + "-o - '" + picture + "' | md5sum");
    EXPECT_EQ(piped, read);
    const auto [told, failed] =
        test::Shell("cat '" + picture + "' | TMPDIR='" + (dir_ / "missing").string() + "' " +
                    converter + "- 2>&1 >/dev/null");
    EXPECT_EQ(told, "-: Cannot make standard input's copy in TMPDIR, " +
                        (dir_ / "missing").string() + " (No such file or directory)\n");
    EXPECT_NE(failed, 0);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Converter, StandardStreamsOntoThePictureOrClosedFailAtOnce) {
    using Kind = Stream::Kind;
    const std::string picture = Write("n.bmp", test::BmpBuilder::Rows24({{0xFF0000, 0x00FF00}}));
    const std::string original = Read(picture);
    const std::string errors = (dir_ / "errors.txt").string();
    const std::string page = (dir_ / "page.html").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Stream streams[3];
        int status;
        std::string message; // standard error; "*" for any
    };
    const Case cases[] = {
        // What the descriptor opens decides, as for -o /dev/stdout.
        {"1<> picture",
         {"-o", "-", picture},
         {{Kind::Inherited}, {Kind::ReadWrite, picture}, {Kind::Inherited}},
         1,
         picture + ": its page (standard output) would replace the picture " + picture + ".\n"},
        {">> picture",
         {"-o", "-", picture},
         {{Kind::Inherited}, {Kind::Append, picture}, {Kind::Inherited}},
         1,
         picture + ": its page (standard output) would replace the picture " + picture + ".\n"},
        {"< picture >> picture",
         {"-"},
         {{Kind::Read, picture}, {Kind::Append, picture}, {Kind::Inherited}},
         1,
         "-: its page (standard output) would replace the picture (standard input)\n"},
        {"< picture > page",
         {"-"},
         {{Kind::Read, picture}, {Kind::Truncate, page}, {Kind::Inherited}},
         0,
         ""},
        // Closed streams: no later descriptor takes their number.
        {"0<&-",
         {"-"},
         {{Kind::Closed}, {Kind::Truncate, page}, {Kind::Inherited}},
         1,
         "-: Bad file descriptor.\n"},
        {">&-",
         {"-o", "-", picture},
         {{Kind::Inherited}, {Kind::Closed}, {Kind::Inherited}},
         1,
         picture + ": Bad file descriptor.\n"},
        {"0<&- >&- with a file",
         {"-o", page, picture},
         {{Kind::Closed}, {Kind::Closed}, {Kind::Inherited}},
         0,
         ""},
        {"2>&-",
         {"-o", page, picture},
         {{Kind::Inherited}, {Kind::Inherited}, {Kind::Closed}},
         0,
         "*"},
        {"2>&- failing",
         {"-o", page, "missing.bmp"},
         {{Kind::Inherited}, {Kind::Inherited}, {Kind::Closed}},
         1,
         "*"},
    };
    for (const auto& [name, arguments, streams, status, message] : cases) {
        SCOPED_TRACE(name);
        fs::remove(errors);
        EXPECT_EQ(ConvertWithStreams(arguments, streams, errors), status);
        if (message != "*") {
            EXPECT_EQ(Read(errors), message);
        }
        EXPECT_EQ(Read(picture), original);
    }
}

// An icon holding a PNG cut short, which Qt's reader refuses with libpng's own complaint.
std::string IconWithCutPng() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    png.truncate(60);
    return test::IconFileWithPng(png);
}

// A name holding a line break or another control character still takes one line of messages.
TEST_F(Converter, AFailureTakesOneLineWhateverThePicturesName) {
    const std::string folder = dir_.string() + "/";
    EXPECT_EQ(Run({"--output-dir", dir_.string(), folder + "two\nlines.png",
                   folder + "tab\tand\x01.png"}),
              1);
    EXPECT_EQ(Errors(), folder + "two\\nlines.png: Cannot open file " + folder +
                            "two lines.png (No such file or directory)\n" + folder +
                            "tab\\tand\\x01.png: Cannot open file " + folder +
                            "tab\\tand\\x01.png (No such file or directory)\n");
}

TEST_F(Converter, TheReaderSaysWhatItDoesNotReadOneLineEach) {
    const std::string suite = QUILTOR_SUITE_DIR;
    const std::pair<std::string, std::string> cases[] = {
        {"/q/pal2.bmp", "Bitmap image is not valid (2 bits per pixel are not read)"},
        {"/q/rgb24png.bmp",
         "Bitmap image is not valid (a JPEG or PNG inside a bitmap is not read)"},
        {"/q/rgb24rle24.bmp", "Bitmap image is not valid (compression RLE24 is not read)"},
        {"/b/rletopdown.bmp", "Bitmap image is not valid (RLE8 with rows top-down is not read)"},
        // The window tells these in the loader's words alone (BmpSuite's pinned outcomes).
        {"/b/badplanes.bmp", "Bitmap image is not valid (its colour planes are 30000, not 1)"},
        {"/b/reallybig.bmp",
         "Bitmap image is too large (3000000 x 2000000 pixels; at most 268435456)"},
    };
    for (const auto& [picture, message] : cases) {
        EXPECT_EQ(Run({"-o", "/dev/null", suite + picture}), 1);
        EXPECT_EQ(Errors(), suite + picture + ": " + message + "\n");
        ResetErrors();
    }
}

TEST_F(Converter, MessagesSayWhyAPictureCannotBeRead) {
    const std::string fifo = (dir_ / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cut = Write("cut.ico", IconWithCutPng());
    EXPECT_EQ(Run({fifo, cut}), 1);
    EXPECT_EQ(Errors(), fifo + ": Cannot open file " + fifo + " (not a regular file)\n" + cut +
                            ": Icon image is not valid (libpng error: Read Error)\n");

    // The icon reader missing, broken, or not to be loaded for want of descriptors; it is looked
    // for where the install puts it, relative to the converter.
    const auto readerOf = [](const fs::path& converter) {
        return (converter.parent_path() / QUILTOR_ICONS_FROM_BIN / "libquiltor_icons.so")
            .lexically_normal();
    };
    const fs::path alone = dir_ / "alone" / "bin";
    fs::create_directories(alone);
    fs::copy_file(QUILTOR_CONVERT, alone / "quiltor-convert");
    const std::string run = (alone / "quiltor-convert").string() + " -o /dev/null " + cut + " 2>&1";
    const fs::path reader = readerOf(alone / "quiltor-convert");
    EXPECT_EQ(test::Shell(run),
              std::pair(cut + ": Cannot load the icon reader (" + reader.string() +
                            ": cannot open shared object file: "
                            "No such file or directory)\n",
                        1));
    fs::create_directories(reader.parent_path());
    std::ofstream(reader) << "not a library";
    EXPECT_EQ(test::Shell(run).first,
              cut + ": Cannot load the icon reader (" + reader.string() + ": file too short)\n");
    // Four descriptors: the standard streams and the picture.
    const std::string output = (dir_ / "output").string();
    EXPECT_EQ(ConvertWithDescriptors(4, {"-o", "/dev/null", cut}, output), 1);
    EXPECT_EQ(Read(output), cut + ": Cannot load the icon reader (" +
                                readerOf(QUILTOR_CONVERT).string() +
                                ": cannot open shared object file: Too many open files)\n");
}

TEST_F(Converter, TheResamplerAndQuantizerAreLoadedOnlyWhenAPictureNeedsThem) {
    const std::string picture = Write("a.bmp", RedRedBlue());
    // Five descriptors: the standard streams, the picture and the page; none left to load a
    // library with, which only a picture resampled or brought down to fewer colours needs.
    const auto withFiveDescriptors = [&](std::vector<std::string> options) {
        const std::string output = (dir_ / "errors").string();
        options.insert(options.end(), {"-o", "/dev/null", picture});
        const int status = ConvertWithDescriptors(5, options, output);
        return std::pair(Read(output), status);
    };
    EXPECT_EQ(withFiveDescriptors({}), std::pair(std::string(), 0));
    EXPECT_EQ(withFiveDescriptors({"--width", "2"}),
              std::pair(picture + ": Cannot load the resampler (" QUILTOR_SWSCALE_SONAME
                                  ": cannot open shared object file: Too many open files)\n",
                        1));
    EXPECT_EQ(withFiveDescriptors({"--colors", "2"}),
              std::pair(picture + ": Cannot load the colour quantizer (" QUILTOR_IMAGEQUANT_SONAME
                                  ": cannot open shared object file: Too many open files)\n",
                        1));
}

TEST(ConverterArguments, UsageErrorsAndDefaults) {
    const auto parse = [](std::vector<const char*> argv) {
        argv.insert(argv.begin(), "quiltor-convert");
        return ParseArguments(argv);
    };
    const Command defaults = parse({"a.bmp"});
    EXPECT_EQ(defaults.action, Command::Action::Convert);
    EXPECT_FALSE(defaults.options.plain);
    EXPECT_EQ(defaults.options.fill, "");
    EXPECT_EQ(defaults.options.browser, 0);
    EXPECT_EQ(defaults.options.topRow, "__");
    EXPECT_EQ(defaults.options.output, std::nullopt);

    EXPECT_EQ(parse({"--help", "a.bmp"}).action, Command::Action::Help);
    EXPECT_EQ(parse({"--version"}).action, Command::Action::Version);
    EXPECT_EQ(parse({"--", "--plain"}).options.pictures, std::vector<std::string>{"--plain"});
    const std::pair<std::vector<const char*>, std::string> wrong[] = {
        {{}, "no picture given"},
        {{"--plain"}, "no picture given"},
        {{"--browser", "3", "a.bmp"}, "--browser takes 0, 1 or 2, not '3'"},
        {{"--browser"}, "--browser needs a value"},
        {{"-o", "x", "a.bmp", "b.bmp"}, "-o takes one picture only"},
        {{"--colour", "a.bmp"}, "unknown or ambiguous option '--colour'"},
        {{"a.bmp", "--fill"}, "--fill needs a value"},
        {{"--name", "x", "a.bmp", "b.bmp"}, "--name takes one picture only"},
        {{"-", "-"}, "standard input can be read once"},
        {{"--plain=no", "a.bmp"}, "--plain takes no value"},
        {{"--version=1"}, "--version takes no value"},
        // --output or --output-dir
        {{"--out=x", "a.bmp"}, "unknown or ambiguous option '--out=x'"},
        {{"-x", "a.bmp"}, "unknown option '-x'"},
        {{"-o", "x", "--output-dir", "d", "a.bmp"}, "-o and --output-dir cannot go together"},
        {{"--pixel-exact", "--fill", "x", "a.bmp"},
         "--pixel-exact sets --fill, --browser and --top-row itself"},
        {{"--pixel-exact", "--browser=1", "a.bmp"},
         "--pixel-exact sets --fill, --browser and --top-row itself"},
        {{"--background=fff", "a.png"}, "--background takes a colour as RRGGBB, not 'fff'"},
        {{"--background", "#FFFFFF", "a.png"},
         "--background takes a colour as RRGGBB, not '#FFFFFF'"},
        {{"--background=12345G", "a.png"}, "--background takes a colour as RRGGBB, not '12345G'"},
    };
    for (const auto& [argv, message] : wrong) {
        const Command command = parse(argv);
        EXPECT_EQ(command.action, Command::Action::Usage) << message;
        EXPECT_EQ(command.error, message);
    }
    // Colours hold red in their low byte.
    EXPECT_EQ(defaults.options.background, 0xFFFFFFu);
    EXPECT_EQ(parse({"--back", "336699", "a.png"}).options.background, 0x996633u);
    EXPECT_EQ(parse({"--background=aBcDeF", "a.png"}).options.background, 0xEFCDABu);

    // The GNU forms of an option with a value, prefixes, and pictures anywhere.
    const std::vector<std::vector<const char*>> sameOutput = {
        {"-o", "x.html", "a.bmp"},    {"-ox.html", "a.bmp"},        {"--output", "x.html", "a.bmp"},
        {"--output=x.html", "a.bmp"}, {"a.bmp", "--output=x.html"},
    };
    for (const auto& argv : sameOutput) {
        const Command command = parse(argv);
        EXPECT_EQ(command.action, Command::Action::Convert) << argv[0];
        EXPECT_EQ(command.options.output, "x.html") << argv[0];
        EXPECT_EQ(command.options.pictures, std::vector<std::string>{"a.bmp"}) << argv[0];
    }
    const Command shortened = parse({"--pl", "--fi=x", "--br", "2", "a.bmp", "--top=t"});
    EXPECT_TRUE(shortened.options.plain);
    EXPECT_EQ(shortened.options.fill, "x");
    EXPECT_EQ(shortened.options.browser, 2);
    EXPECT_EQ(shortened.options.topRow, "t");
    EXPECT_EQ(parse({"--output-dir=d", "a.bmp", "b.bmp"}).options.outputDir, "d");

    // --pixel-exact: the one-pixel fill, and for a run-length page the top row that sets the
    // columns' width.
    const std::string onePixel = R"(<div style="width:1px;height:1px"></div>)";
    const Options runs = parse({"--pixel-exact", "a.bmp"}).options;
    EXPECT_EQ(runs.fill, onePixel);
    EXPECT_EQ(runs.browser, 1);
    EXPECT_EQ(runs.topRow, onePixel);
    const Options plain = parse({"--pixel-exact", "--plain", "a.bmp"}).options;
    EXPECT_EQ(plain.fill, onePixel);
    EXPECT_EQ(plain.browser, 0);
}

TEST(ConverterArguments, DefaultOutputReplacesTheLastExtension) {
    // By the rules of this file system: "/" alone delimits, and no other picture's page is hit.
    const std::pair<std::string, std::string> cases[] = {
        {"/pics/photo.BMP", "/pics/photo.html"},
        {"photo.bmp", "photo.html"},
        {"my.pics/scan", "my.pics/scan.html"},
        {"a\\b.bmp", "a\\b.html"},
        {"x:.bmp", "x:.html"},
        {"e.bmp.f.bmp", "e.bmp.f.html"},
        {".bmp", ".bmp.html"},
        {"dir/.hidden.bmp", "dir/.hidden.html"},
    };
    for (const auto& [picture, page] : cases) {
        EXPECT_EQ(DefaultOutputPath(picture), page) << picture;
    }
}

} // namespace
} // namespace quiltor::cli
