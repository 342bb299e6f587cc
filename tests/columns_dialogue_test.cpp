// The position dialogue on the selection screen: warnings and what they
// blank, the example cut, the restart by 0, answers that must not break it.
#include <gtest/gtest.h>

#include <filesystem>

#include "columns_test_support.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::row;

constexpr const char* kRangeWarning =
    "      WARNING! Check position - the start position must be >= 54 and =<77 !!  ";
constexpr const char* kOrderWarning =
    "      WARNING! Check position - the end position must be higher than start!!  ";
constexpr const char* kStartPrompt = " Select start position [>=54]: ";
constexpr const char* kEndPrompt = " Select end position [>start]: ";
constexpr const char* kExampleLabel = " Here is an example of your selected exchange: ";

// Columns 1-54 of a row: left of the ruler and the preview.
std::string left_part(const Screen& s, int r) {
    return s.row_text(r).substr(0, 54);
}

std::string padded(std::string s) {
    s.resize(54, ' ');
    return s;
}

TEST(ColumnDialogue, WarningsBlinkBeepWaitAndBlankTheFailedField) {
    struct Case {
        const char* keys;  // after the file names
        const char* message;
        int prompt_row;  // the prompt asked again after the warning
        const char* prompt;
        std::string answer_left;  // what stays of the refused answer from column 32
        int kept_row;             // a field the warning must leave alone
        const char* kept;
    } cases[] = {
        {"530\r", kRangeWarning, 12, kStartPrompt, "  0", 0, ""},
        {"78\r", kRangeWarning, 12, kStartPrompt, "", 0, ""},
        {"60\r800\r", kRangeWarning, 13, kEndPrompt, "  0", 12, "60"},
        {"60\r59\r", kOrderWarning, 13, kEndPrompt, "", 12, "60"},
        {"60\r1e999\r", kRangeWarning, 13, kEndPrompt, "  999", 12, "60"},
        {"60\r60\r", kOrderWarning, 13, kEndPrompt, "", 12, "60"},
        {"77\r78\r", kRangeWarning, 13, kEndPrompt, "", 12, "77"},
        {"77\r77\r", kOrderWarning, 13, kEndPrompt, "", 12, "77"},
        {"54\r57\rl\ry530\r", kRangeWarning, 17, kStartPrompt, "  0", 12, "54"},
        {"54\r57\rl\ry60\r6000\r", kRangeWarning, 18, kEndPrompt, "  00", 17, "60"},
        {"54\r57\rl\ry60\r-5\r", kOrderWarning, 18, kEndPrompt, "", 17, "60"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        columns_test::write_worked_log();
        columns_test::BeepRun run;
        columns_test::reach_f4_screen(run.backend);
        run.backend.type(c.keys);
        columns_test::run_keeping_beep_screens(run);
        ASSERT_TRUE(run.script_ran_out) << c.keys;

        // While it beeps: the message blinks light red on grey; the last two
        // cells of the standing line stay.
        ASSERT_EQ(run.at_beeps.size(), 2u) << c.keys;
        const Screen& warned = run.at_beeps[0];
        EXPECT_EQ(warned.row_text(23), std::string(c.message) + "  ") << c.keys;
        EXPECT_TRUE(test::row_attr_is(warned, 23, 0xFC, 1, 78)) << c.keys;
        EXPECT_TRUE(test::row_attr_is(warned, 23, 0x71, 79, 80)) << c.keys;
        EXPECT_GE(run.backend.clock_ms, 5000) << c.keys;
        EXPECT_LT(run.backend.clock_ms, 7000) << c.keys;

        // Afterwards: the standing line is back, the field is blank and the
        // prompt waits for a new answer.
        const Screen& s = run.screen;
        EXPECT_EQ(s.row_text(23), columns_test::kStandingWarning) << c.keys;
        EXPECT_TRUE(test::row_attr_is(s, 23, 0x71)) << c.keys;
        EXPECT_EQ(left_part(s, c.prompt_row), padded(c.prompt + c.answer_left)) << c.keys;
        EXPECT_TRUE(test::row_attr_is(s, c.prompt_row, 0x07, 1, 33)) << c.keys;
        if (c.kept_row) {
            EXPECT_EQ(s.row_text(c.kept_row).substr(31, 2), c.kept) << c.keys;
        }
        EXPECT_EQ(s.row(), c.prompt_row) << c.keys;
        EXPECT_EQ(s.col(), 32) << c.keys;
    }
}

TEST(ColumnDialogue, TheExampleShowsTheCutOfTheSeventhLine) {
    struct Case {
        bool f5;
        const char* column;  // the comment column of F5
        const char* keys;    // after the file names, up to a letter prompt
        std::vector<std::pair<int, std::string>> rows;
    } cases[] = {
        {false, "", "54\r57\r", {{14, "ANNA"}}},
        {false, "", "54\r77\r", {{14, "ANNA        TX"}}},  // 24 positions, trimmed
        {false, "", "54.6\r60\r", {{14, "NNA"}}},           // positions 55 to 60
        {false, "", "58\r65\r", {{14, ""}}},                // only spaces there
        {true, "1", "54\r57\r", {{14, "TNX ANNA"}}},
        {true, "1", "58\r65\r", {{14, "TNX "}}},
        {true, "2", "54\r57\rl\ry66\r67\r", {{14, "ANNA"}, {19, "TNX TX"}}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        std::vector<std::string> lines(14, columns_test::kWorkedLine.substr(0, 40));
        lines[6] = columns_test::kWorkedLine;  // only the 7th line has an exchange
        columns_test::write_log(lines);
        test::AppRun run;
        if (c.f5)
            columns_test::reach_f5_screen(run.backend, "TNX", c.column);
        else
            columns_test::reach_f4_screen(run.backend);
        run.backend.type(c.keys);
        test::run_app_scripted(run, "");
        ASSERT_TRUE(run.script_ran_out) << c.keys;
        for (const auto& [r, value] : c.rows) {
            EXPECT_EQ(left_part(run.screen, r), padded(kExampleLabel + value)) << c.keys;
            EXPECT_TRUE(test::row_attr_is(run.screen, r, 0x07, 1, 54)) << c.keys;
        }
        const int letter_row = c.rows.back().first + 1;
        EXPECT_EQ(row(run.screen, letter_row), " Select ADIF column (see ADIF Selection menu): ?")
            << c.keys;
    }
}

// The menu as a fresh program shows it.
Screen fresh_menu() {
    test::AppRun run;
    test::run_app_scripted(run, "");
    return run.screen;
}

TEST(ColumnDialogue, ZeroOrNoNumberAtAFirstColumnPromptRestarts) {
    const Screen menu = fresh_menu();
    for (const char* keys :
         {"0\r", "abc\r", "\r", "60\r0\r", "60\rxyz\r", "77\r78\r0\r", "  -0e5\r"}) {
        test::TempDir dir;
        columns_test::write_worked_log();
        test::AppRun run;
        columns_test::reach_f4_screen(run.backend);
        run.backend.type(keys);
        test::run_app_scripted(run, "");
        ASSERT_TRUE(run.script_ran_out) << keys;
        for (int r = 1; r <= kRows; ++r) {
            EXPECT_EQ(run.screen.row_text(r), menu.row_text(r)) << keys << " row " << r;
            EXPECT_EQ(test::attr_hex(run.screen, r), test::attr_hex(menu, r))
                << keys << " row " << r;
        }
        EXPECT_EQ(run.screen.row(), menu.row()) << keys;
        EXPECT_EQ(run.screen.attr(), menu.attr()) << keys;
        ASSERT_TRUE(fs::exists("out.ADI")) << keys;
        EXPECT_EQ(fs::file_size("out.ADI"), 0u) << keys;
    }
}

TEST(ColumnDialogue, RestartThenAWholeRunInTheSameProcess) {
    test::TempDir dir;
    columns_test::write_worked_log();
    test::AppRun run;
    columns_test::reach_f4_screen(run.backend);
    run.backend.type("0\r");
    columns_test::reach_f4_screen(run.backend);
    run.backend.type("54\r57\rl\rn");
    test::run_app_scripted(run, "");
    ASSERT_FALSE(run.script_ran_out);
    EXPECT_EQ(run.result.status, 0);
    std::string expected = columns_test::kHeader;
    for (int i = 0; i < 14; ++i)
        expected +=
            columns_test::kFixedFields + "<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>\r\n";
    EXPECT_EQ(test::read_file("out.ADI"), expected);
    EXPECT_EQ(row(run.screen, 9), "Number of converted QSOs  14");
}

TEST(ColumnDialogue, LongestAnswersStayOnTheScreen) {
    // An answer is cut at 255 characters; from the lowest letter prompt it
    // wraps down to row 23 but never scrolls the screen.
    test::TempDir dir;
    columns_test::write_worked_log();
    test::AppRun run;
    columns_test::reach_f4_screen(run.backend);
    const std::string junk(300, 'q');
    run.backend.type("54\r57\r" + junk + "\rl\ry60\r61\r" + junk + "\r");
    test::run_app_scripted(run, "");
    ASSERT_TRUE(run.script_ran_out);
    const Screen& s = run.screen;
    EXPECT_EQ(row(s, 1), "                            ADIF Selection menu");
    EXPECT_EQ(row(s, 11).substr(0, 43), " Select position: (0 means no other column)");
    // Column 1's long answer reached row 16; the question covers its first 54 cells.
    EXPECT_EQ(row(s, 16),
              " Do you want to convert more columns? [Y/N]           " + std::string(26, 'q'));
    EXPECT_EQ(row(s, 20),
              " Select ADIF column (see ADIF Selection menu): ? " + std::string(31, 'q'));
    EXPECT_EQ(row(s, 21), std::string(80, 'q'));
    EXPECT_EQ(row(s, 22), std::string(80, 'q'));
    EXPECT_EQ(s.row_text(23).substr(0, 65), std::string(64, 'q') + 'R');  // 31 + 80 + 80 + 64
    // No entry for the long answer: the letter prompt waits again.
    EXPECT_EQ(s.row(), 20);
    EXPECT_EQ(s.col(), 50);
}

}  // namespace
}  // namespace korvel
