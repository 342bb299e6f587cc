// The selection screen as the first start prompt finds it, and a log too
// short for its preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "columns_test_support.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using columns_test::kWorkedLine;

// One character per cell for the attributes of the golden file.
char colour_code(std::uint8_t attr) {
    switch (attr) {
        case 0x07:
            return '.';
        case 0x71:
            return 'B';
        case 0x1E:
            return 'Y';
        case 0x17:
            return 'm';
        case 0x7C:
            return 'R';
        default:
            return '?';
    }
}

struct Golden {
    std::vector<std::string> text, colours;
};

Golden read_golden(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA_DIR) + "/columns/" + name);
    Golden g;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Rows stand between bars so their trailing blanks survive editors.
        const std::string cells = line.substr(1, line.size() - 2);
        (g.text.size() < kRows ? g.text : g.colours).push_back(cells);
    }
    return g;
}

TEST(SelectionScreen, MatchesTheGoldenScreenForShortExactAndLongLines) {
    test::TempDir dir;
    const std::string before_exchange = kWorkedLine.substr(0, 53);
    columns_test::write_log({
        kWorkedLine, kWorkedLine, kWorkedLine, kWorkedLine,
        kWorkedLine.substr(0, 34),                                  // ends before position 54
        before_exchange + "X",                                      // 54 characters
        kWorkedLine,                                                // 67
        before_exchange + "ABCDEFGHIJKLMNOPQRSTUVW",                // exactly 76
        before_exchange + "0123456789012345678901234567890123456",  // 90
        "",
        before_exchange + "abcdefghijklmnopqrstuvwx",  // 77: position 77 not shown
        kWorkedLine, kWorkedLine, kWorkedLine,         // 14 lines in all
    });
    test::AppRun run;
    columns_test::reach_f4_screen(run.backend);
    test::run_app_scripted(run, "");
    ASSERT_TRUE(run.script_ran_out);

    const Golden g = read_golden("selection_screen.txt");
    ASSERT_EQ(g.text.size(), 25u);
    ASSERT_EQ(g.colours.size(), 25u);
    for (int r = 1; r <= kRows; ++r) {
        std::string colours;
        for (int c = 1; c <= kCols; ++c) colours += colour_code(run.screen.at(r, c).attr);
        EXPECT_EQ(run.screen.row_text(r), g.text[r - 1]) << "row " << r;
        EXPECT_EQ(colours, g.colours[r - 1]) << "row " << r;
    }
    // The dialogue starts in light grey on black, its answer after the prompt.
    EXPECT_EQ(run.screen.row(), 12);
    EXPECT_EQ(run.screen.col(), 32);
    EXPECT_EQ(run.screen.attr(), 0x07);
}

TEST(SelectionScreen, ALogOfThirteenLinesEndsInTheFileNotFoundReport) {
    test::TempDir dir;
    columns_test::write_worked_log(13);
    test::AppRun run;
    columns_test::reach_f4_screen(run.backend);
    test::run_app_scripted(run, "");
    EXPECT_FALSE(run.script_ran_out);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(test::row(run.screen, 1), "File not found!");
    EXPECT_EQ(test::row(run.screen, 2), "Input file must be in same directory with KORVEL.");
    EXPECT_EQ(test::row(run.screen, 3), "Check file name and start KORVEL again!");
    EXPECT_EQ(test::read_file("out.ADI"), "");
}

}  // namespace
}  // namespace korvel
