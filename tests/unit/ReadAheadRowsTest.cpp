// Rows decoded on a thread of their own: handed over in chunks that are used again, a failure
// reaching the reader at its row, and a decoder that waits on a stalled pipe stopped when the
// picture is let go.
#include "picture/formats/ReadAheadRows.h"

#include "cli/PictureRows.h"
#include "platform/Error.h"
#include "tests/support/PictureEncoders.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quiltor {
namespace {

// Row y's pixel x is y * width + x; row failAt, if any, fails.
class CountedRows final : public DecodedRows {
public:
    CountedRows(int width, int height, int failAt)
        : DecodedRows("test", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                      std::uint64_t{1} << 28),
          failAt_(failAt) {}

    void NextRow(std::span<Colour> row) override {
        if (next_ == failAt_) {
            throw Error("broken at row " + std::to_string(next_));
        }
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = static_cast<Colour>(static_cast<std::size_t>(next_) * row.size() + x);
        }
        ++next_;
    }

private:
    int failAt_;
    int next_ = 0;
};

TEST(ReadAheadRows, RowsComeThroughManyChunksAndAFailureAtItsRow) {
    // 1000 pixels a row: 65 rows a chunk, so the rows pass through some 15 chunks, each used
    // again once read.
    for (const auto& [failAt, ahead] :
         {std::pair(-1, true), std::pair(500, true), std::pair(-1, false), std::pair(500, false)}) {
        SCOPED_TRACE(testing::Message() << failAt << (ahead ? " ahead" : " as asked"));
        ReadAheadRows rows(std::make_unique<CountedRows>(1000, 1000, failAt), ahead);
        const int good = failAt < 0 ? 1000 : failAt;
        int wrong = 0;
        for (int y = 0; y < good; ++y) {
            const std::span<const Colour> row = rows.NextRow();
            wrong += row[0] != static_cast<Colour>(y * 1000) ||
                     row[999] != static_cast<Colour>(y * 1000 + 999);
        }
        EXPECT_EQ(wrong, 0);
        if (failAt >= 0) {
            try {
                rows.NextRow();
                ADD_FAILURE() << "the failure did not come";
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), "broken at row 500");
            }
        }
    }
    // A reader that stops early lets the decoder go.
    ReadAheadRows unread(std::make_unique<CountedRows>(1000, 1000, -1), true);
    EXPECT_EQ(unread.NextRow()[1], 1u);
}

TEST(ReadAheadRows, ADecoderWaitingOnAStalledPipeStops) {
    // Noise, which keeps its size compressed; 16 rows a chunk of 64: three eighths of the file
    // hold the first chunk and end within the second, where the decoder is left waiting.
    test::PngPicture png{.width = 4096, .height = 64};
    std::minstd_rand noise(7);
    for (int i = 0; i < 4096 * 64 * 3; ++i) {
        png.samples.push_back(static_cast<std::uint16_t>(noise() % 256));
    }
    const std::string bytes = png.Encode();
    int data[2];
    int written[2]; // ends when all the data the test gives is in the pipe
    ASSERT_EQ(::pipe(data), 0);
    ASSERT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20); // a decoder that is never stopped fails the test instead of hanging it
        ::dup2(data[0], STDIN_FILENO);
        ::close(written[1]);
        // On a busy machine the converter decodes without a second thread; this is about it.
        ::setenv("QUILTOR_DECODE_AHEAD", "always", 1);
        {
            cli::PictureRows picture("-", 0xFFFFFF);
            // Held until the decoder has taken every byte given: it then waits for more,
            // within the second chunk, which never comes.
            char end = 0;
            while (::read(written[0], &end, 1) > 0) {
            }
            int unread = 1;
            while (::ioctl(STDIN_FILENO, FIONREAD, &unread) == 0 && unread > 0) {
                std::this_thread::yield();
            }
        }
        ::_exit(0);
    }
    ::close(data[0]);
    ::close(written[0]);
    // Three eighths of the picture, then nothing more while the pipe stays open.
    ASSERT_EQ(::write(data[1], bytes.data(), bytes.size() * 3 / 8),
              static_cast<ssize_t>(bytes.size() * 3 / 8));
    ::close(written[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(data[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
}

} // namespace
} // namespace quiltor
