// The progress bar's single-precision step and the frame it fills.
#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "screen_util.hpp"
#include "shell/progress.hpp"

namespace korvel {
namespace {

using test::row;

TEST(ProgressStep, SinglePrecisionFigures) {
    struct Case {
        std::uint64_t size;
        std::int64_t counter;
        long step;
    } cases[] = {
        {78000, 139, 0},  {78000, 140, 1},  {78000, 700, 28}, {78000, 900, 38}, {78000, 901, 39},
        {78000, 940, 40}, {78000, 941, 41}, {8000, 14, 0},    {8000, 15, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_step_number(c.size, c.counter), c.step)
            << c.size << " bytes, counter " << c.counter;
}

struct ProgressFixture : ::testing::Test {
    ScriptedBackend backend;
    Console con{backend};
};

TEST_F(ProgressFixture, FrameCharacterForCharacter) {
    draw_progress_frame(con, 8000, "in", "out");
    const Screen& s = con.screen();
    EXPECT_EQ(row(s, 9), std::string(9, ' ') + "Converting in.dat to out.adi");
    const std::string edge(42, '\xC4');
    EXPECT_EQ(row(s, 10), std::string(9, ' ') + "\xDA" + edge + "\xBF");
    EXPECT_EQ(row(s, 11), std::string(9, ' ') + "\xB3 " + std::string(40, '\xB0') + " \xB3");
    EXPECT_EQ(row(s, 12), std::string(9, ' ') + "\xC0" + edge + "\xD9");
    EXPECT_EQ(row(s, 13), std::string(9, ' ') + "0\t" + std::string(14, ' ') + "50" +
                              std::string(19, ' ') + "100%");
    EXPECT_EQ(s.at(13, 26).ch, '5');
    EXPECT_EQ(s.at(13, 47).ch, '1');
    EXPECT_EQ(s.row(), 13);
    EXPECT_EQ(s.col(), 1);
}

TEST_F(ProgressFixture, NothingBelowThreshold) {
    draw_progress_frame(con, 7999, "in", "out");
    progress_step(con, 7999, 1000);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(con.screen(), r), "");
}

TEST_F(ProgressFixture, StepsFillTwoCellsAndTheLastTwoStepsShareTheEnd) {
    draw_progress_frame(con, 78000, "a", "b");
    progress_step(con, 78000, 140);
    EXPECT_EQ(con.screen().at(11, 12).ch, 219);
    EXPECT_EQ(con.screen().at(11, 13).ch, 219);
    EXPECT_EQ(con.screen().at(11, 14).ch, 176);
    EXPECT_EQ(con.screen().row(), 12);
    progress_step(con, 78000, 940);
    EXPECT_EQ(con.screen().at(11, 50).ch, 219);
    EXPECT_EQ(con.screen().at(11, 51).ch, 219);
    EXPECT_EQ(con.screen().at(11, 52).ch, ' ');
}

TEST_F(ProgressFixture, LongNamesWrapByTheWriteRules) {
    draw_progress_frame(con, 9000, std::string(60, 'n'), "o");
    // "Converting " fits row 9; the 68-character name part does not fit the
    // rest of it but fits a whole row, so it starts on row 10.
    EXPECT_EQ(row(con.screen(), 9), std::string(9, ' ') + "Converting");
}

// The bar of a run draws on the counters where the step changes only; the
// screen after every counter must be the one that a step per line gives.
TEST(ProgressBar, SameScreenAsAStepForEveryCounter) {
    for (std::uint64_t size : {7999u, 8000u, 8001u, 78000u, 123457u, 1000003u}) {
        ScriptedBackend b1, b2;
        Console each(b1), bar_con(b2);
        draw_progress_frame(each, size, "a", "b");
        draw_progress_frame(bar_con, size, "a", "b");
        ProgressBar bar(bar_con, size);
        const std::int64_t last = static_cast<std::int64_t>(size / 78) + 200;
        for (std::int64_t c = 1; c <= last; ++c) {
            // Rejected lines repeat a counter.
            for (int again = 0; again < 1 + static_cast<int>(c % 3 == 0); ++again) {
                progress_step(each, size, c);
                bar.step(c);
            }
            ASSERT_EQ(row(each.screen(), 11), row(bar_con.screen(), 11)) << size << " at " << c;
            ASSERT_EQ(each.screen().row(), bar_con.screen().row()) << size << " at " << c;
            ASSERT_EQ(each.screen().col(), bar_con.screen().col()) << size << " at " << c;
        }
    }
}

// A whole range of counters at once, as a conversion in pieces reports them.
TEST(ProgressBar, RangesOfCountersFillWhatTheirCountersFill) {
    const std::uint64_t size = 78000;
    struct Case {
        std::int64_t first, last;
    } cases[] = {{1, 139}, {1, 140}, {139, 141}, {300, 700}, {880, 1000}, {941, 5000}, {1, 5000}};
    for (const auto& c : cases) {
        ScriptedBackend b1, b2;
        Console each(b1), ranged(b2);
        draw_progress_frame(each, size, "a", "b");
        draw_progress_frame(ranged, size, "a", "b");
        for (std::int64_t k = c.first; k <= c.last; ++k) progress_step(each, size, k);
        ProgressBar bar(ranged, size);
        bar.steps(c.first, c.last);
        EXPECT_EQ(row(each.screen(), 11), row(ranged.screen(), 11)) << c.first << ".." << c.last;
        EXPECT_EQ(each.screen().row(), ranged.screen().row()) << c.first << ".." << c.last;
    }
}

}  // namespace
}  // namespace korvel
