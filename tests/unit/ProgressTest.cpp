// What the converter shows while it works on a large picture: the step before the rows and how
// far it has come, then the rows.
#include "cli/StreamTarget.h"
#include "conversion/PageShaping.h"
#include "tests/support/FakeTarget.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace quiltor {
namespace {

// Every long step is told to the job: resampling by the rows it has read, the choice of colours
// by its name, and a budget's search by the picture's reading and each size it tries.
TEST(StageProgress, EveryLongStepIsTold) {
    using Stage = test::FakeTarget::Stage;
    struct Case {
        conversion::PageShaping shaping;
        std::vector<Stage> stages;
    };
    const Case cases[] = {
        {{}, {}},
        {{.scale = 2.0}, {{"resampling", 30, 30}}},
        {{.colours = 4}, {{"choosing colours", 0, 0}}},
        {{.width = 10, .colours = 4}, {{"resampling", 30, 30}, {"choosing colours", 0, 0}}},
        {{.budget = 8000},
         {{"reading", 30, 30},
          {"fitting to 8000 bytes, trying 20 x 30", 0, 0},
          {"fitting to 8000 bytes, trying 11 x 17", 0, 0}}},
    };
    // A chequerboard, so that a large picture's page does not fit the budget.
    std::vector<std::vector<Colour>> rows(30, std::vector<Colour>(20));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) {
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                (x + y) % 2 == 0 ? 0xFFFFFFu : 0u;
        }
    }
    for (const Case& c : cases) {
        test::FakeTarget target = test::FakeTarget::FromRows(rows);
        conversion::WriteShapedTodayPage(target, {}, c.shaping);
        // A search goes on with sizes between the last two.
        ASSERT_GE(target.stages.size(), c.stages.size());
        for (std::size_t i = c.stages.size(); i < target.stages.size(); ++i) {
            EXPECT_TRUE(c.shaping.budget &&
                        target.stages[i].name.starts_with("fitting to 8000 bytes, trying "))
                << target.stages[i].name;
        }
        for (std::size_t i = 0; i < c.stages.size(); ++i) {
            EXPECT_EQ(target.stages[i].name, c.stages[i].name);
            EXPECT_EQ(target.stages[i].done, c.stages[i].done) << c.stages[i].name;
            EXPECT_EQ(target.stages[i].total, c.stages[i].total) << c.stages[i].name;
        }
    }
}

// Drawn at once (no quiet start here): a step with its bar, a step without one, then the rows;
// each drawing clears what a longer one left, and the last is cleared at the end.
TEST(StageProgress, TheBarNamesTheStep) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    ASSERT_NE(out, nullptr);
    {
        cli::Progress progress(out.get(), "photo.png", 4, true, {});
        progress.Stage("resampling", 1, 2);
        progress.Stage("choosing colours", 0, 0);
        progress.Row(3);
    }
    std::rewind(out.get());
    std::string shown(4096, '\0');
    shown.resize(std::fread(shown.data(), 1, shown.size(), out.get()));
    EXPECT_EQ(shown, "\r\033[Kphoto.png: resampling [###############               ]  50%"
                     "\r\033[Kphoto.png: choosing colours"
                     "\r\033[Kphoto.png [######################        ]  75%"
                     "\r\033[K");
}

} // namespace
} // namespace quiltor
