// The help viewer driven through the program: F10 at the menu, then keys.
// Golden screens, the window's clamps and offsets, colour schemes, word
// wrap, the watch, Esc back to the menu and the error report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "help/help_loader.hpp"
#include "help/help_screens.hpp"
#include "help_test_support.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using help_test::entry_on_row;
using help_test::numbered_text;
using help_test::run_viewer;
using Keys = std::function<void(ScriptedBackend&)>;

// Runs the whole program on a scripted keyboard and judges the help viewer by the screen left when
// the keys run out. A normal case writes its text to korvel.hlp through run_viewer, which presses
// F10 and then the case's keys; the tests of failing help files press F10 themselves.
// script_ran_out tells the endings apart: true while the program still waited for a key, false
// once it ended by itself. Rows 2 to 24 hold the text window, rows 1 and 25 the bars.
std::string fixture(const std::string& name) {
    return test::read_file(std::string(KORVEL_TEST_DATA_DIR) + "/help/" + name);
}

// Cursor position and current colour must agree as well as the saved contents, so a viewer that
// gives the cells back but leaves the cursor elsewhere still fails.
bool same_screen(const Screen& a, const Screen& b) {
    return a.save() == b.save() && a.row() == b.row() && a.col() == b.col() && a.attr() == b.attr();
}

// The menu as the program shows it at start, before any key.
Screen start_menu() {
    // With no keys in the script the run ends when the menu first waits for one, which leaves the
    // menu as the final screen.
    test::AppRun run;
    test::run_app_scripted(run, "");
    return run.screen;
}

TEST(HelpViewer, GoldenScreensOfTheViewerAndTheHelpForHelp) {
    test::TempDir dir;
    struct Case {
        const char* golden;
        Keys keys;
    };
    const Case cases[] = {
        {"viewer_start.txt", [](ScriptedBackend&) {}},
        {"help_for_help_scheme1.txt", [](ScriptedBackend& k) { k.press_f(1); }},
        {"help_for_help_scheme0.txt",
         [](ScriptedBackend& k) {
             // The viewer starts in scheme 1 and the four schemes form a circle, so three presses
             // pass 2 and 3 and land on 0.
             for (int i = 0; i < 3; ++i) k.press_f(2);
             k.press_f(1);
         }},
        // Any key closes the help-for-help screen, Esc too, and the viewer
        // comes back unchanged.
        {"viewer_start.txt",
         [](ScriptedBackend& k) {
             k.press_f(1);
             k.type("\x1b");
         }},
        {"viewer_start.txt",
         [](ScriptedBackend& k) {
             k.press_f(1);
             k.press_scan(scan::kPgDn);
         }},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        run_viewer(run, fixture("viewer.hlp"), c.keys);
        EXPECT_TRUE(run.script_ran_out) << c.golden;
        help_test::expect_golden(run.screen, c.golden);
    }
}

TEST(HelpViewer, WindowStopsAtBothEnds) {
    test::TempDir dir;
    // n is captured by value because the callable is stored in the table and runs after pgdn has
    // returned; a reference would dangle.
    auto pgdn = [](int n) {
        return [n](ScriptedBackend& k) {
            for (int i = 0; i < n; ++i) k.press_scan(scan::kPgDn);
        };
    };
    auto keys = [](std::vector<std::uint8_t> codes) {
        return [codes](ScriptedBackend& k) {
            for (auto c : codes) k.press_scan(c);
        };
    };
    struct Case {
        const char* what;
        int lines;  // the last line number is one more
        Keys keys;
        // Entry expected on row 2. Line n of the text is entry n + 1, so an unmoved window has top
        // 2.
        int top;
    };
    // The window holds 23 entries and a page step is 22. The last top puts the last entry on row
    // 24: for n lines that is n + 1 - 22, but at least 2, so 24 lines give 3 and 100 lines give
    // 79. PgDn from 2 reaches 24, 46 and 68; a fourth would reach 90 and is held at 79. PgUp from
    // there gives 57.
    const Case cases[] = {
        // A text that fits: nothing moves.
        {"short: PgDn", 10, pgdn(1), 2},
        {"short: Down", 10, keys({scan::kDown}), 2},
        {"short: End", 10, keys({scan::kEnd}), 2},
        {"short: PgUp, Up", 10, keys({scan::kPgUp, scan::kUp}), 2},
        {"23 lines, the screen's size: End", 23, keys({scan::kEnd}), 2},
        {"23 lines: PgDn", 23, pgdn(1), 2},
        {"24 lines, one more: End", 24, keys({scan::kEnd}), 3},
        // 100 lines: entries 2 to 101.
        {"long: PgDn", 100, pgdn(1), 24},
        {"long: PgDn three times", 100, pgdn(3), 68},
        {"long: PgDn near the end stops at the last line", 100, pgdn(4), 79},
        {"long: End", 100, keys({scan::kEnd}), 79},
        {"long: End, Down", 100, keys({scan::kEnd, scan::kDown}), 79},
        {"long: End, PgUp", 100, keys({scan::kEnd, scan::kPgUp}), 57},
        {"long: End, Home", 100, keys({scan::kEnd, scan::kHome}), 2},
        {"long: PgDn, PgDn, PgUp", 100, keys({scan::kPgDn, scan::kPgDn, scan::kPgUp}), 24},
        {"long: PgDn, Up, Up", 100, keys({scan::kPgDn, scan::kUp, scan::kUp}), 22},
        {"long: Down, PgUp stops at the start", 100, keys({scan::kDown, scan::kPgUp}), 2},
        {"long: Up at the start", 100, keys({scan::kUp}), 2},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        run_viewer(run, numbered_text(c.lines), c.keys);
        ASSERT_TRUE(run.script_ran_out) << c.what;
        EXPECT_EQ(entry_on_row(run.screen, 2), c.top) << c.what;
        // The window always shows 23 consecutive entries, blank past the last.
        for (int r = 2; r <= 24; ++r) {
            // With 10 lines and top 2, row 11 holds entry 11, the last; row 12 would be entry 12,
            // so 0 is expected from there on.
            const int entry = c.top + r - 2;
            EXPECT_EQ(entry_on_row(run.screen, r), entry <= c.lines + 1 ? entry : 0)
                << c.what << " row " << r;
        }
    }
}

TEST(HelpViewer, HorizontalOffsetWrapsAndClamps) {
    test::TempDir dir;
    // A long line whose every stretch of 79 characters is different.
    std::string line;
    // The fixed seed gives the same letters in each run. Unsigned overflow wraps by definition,
    // and the letters come from the higher bits because the low bits of such a generator repeat
    // after a short cycle.
    unsigned seed = 12345;
    // Long enough for a full row at the largest offset, whose last character is number 3254 + 78 =
    // 3332.
    for (int i = 0; i < 3400; ++i) {
        seed = seed * 1103515245u + 12345u;
        line += static_cast<char>('a' + (seed >> 16) % 26);
    }
    // Compares row 2 with each stretch of the line to find the offset, counted from 1. 0 means no
    // match, and since no case expects 0, that fails the check.
    auto shown_offset = [&](const Screen& s) {
        const std::string r = test::row(s, 2);
        for (std::size_t off = 1; off <= line.size(); ++off)
            if (r == line.substr(off - 1, 79)) return static_cast<int>(off);
        return 0;
    };
    // From offset 1, Ctrl+Right adds 10 and Right adds 1, so moves(325, 3, ...) first reaches 1 +
    // 3250 + 3 = 3254. The keys in "then" follow from that position.
    auto moves = [](int ctrl_right, int right, std::vector<std::uint8_t> then) {
        return [=](ScriptedBackend& k) {
            for (int i = 0; i < ctrl_right; ++i) k.press_scan(scan::kCtrlRight);
            for (int i = 0; i < right; ++i) k.press_scan(scan::kRight);
            for (auto c : then) k.press_scan(c);
        };
    };
    struct Case {
        const char* what;
        Keys keys;
        int offset;
    };
    // 3254 is the largest offset. A step beyond it wraps to 1, as 3245 + 10 = 3255 does, while
    // 3244 + 10 is still taken. To the left there is no wrapping: 5 - 10 stops at 1.
    const Case cases[] = {
        {"start", moves(0, 0, {}), 1},
        {"Right", moves(0, 1, {}), 2},
        {"Left at 1", moves(0, 0, {scan::kLeft}), 1},
        {"Ctrl+Left at 5", moves(0, 4, {scan::kCtrlLeft}), 1},
        {"Ctrl+Left at 21", moves(2, 0, {scan::kCtrlLeft}), 11},
        {"3254", moves(325, 3, {}), 3254},
        {"Right at 3254", moves(325, 3, {scan::kRight}), 1},
        {"Ctrl+Right at 3245", moves(324, 4, {scan::kCtrlRight}), 1},
        {"Ctrl+Right at 3244", moves(324, 3, {scan::kCtrlRight}), 3254},
        {"vertical keys keep it", moves(1, 0, {scan::kPgDn, scan::kDown, scan::kUp}), 11},
        {"Home", moves(1, 0, {scan::kHome}), 1},
        {"End", moves(1, 0, {scan::kEnd}), 1},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        run_viewer(run, line + "\r\n", c.keys);
        ASSERT_TRUE(run.script_ran_out) << c.what;
        EXPECT_EQ(shown_offset(run.screen), c.offset) << c.what;
        EXPECT_EQ(run.screen.at(2, 80).ch, ' ') << c.what;
    }
}

TEST(HelpViewer, F2WalksTheColourSchemesBackToTheFirst) {
    test::TempDir dir;
    struct Case {
        int presses;
        std::uint8_t bars, text;
    };
    // The high digit is the background, the low one the text colour: 0x1F is white on blue. Four
    // presses give the same pair as none, which closes the circle.
    const Case cases[] = {
        {0, 0x71, 0x1F}, {1, 0x31, 0x13}, {2, 0x61, 0x1E}, {3, 0x70, 0x07}, {4, 0x71, 0x1F},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        run_viewer(run, numbered_text(5), [&](ScriptedBackend& k) {
            for (int i = 0; i < c.presses; ++i) k.press_f(2);
        });
        ASSERT_TRUE(run.script_ran_out) << c.presses;
        EXPECT_TRUE(test::row_attr_is(run.screen, 1, c.bars)) << c.presses;
        EXPECT_TRUE(test::row_attr_is(run.screen, 25, c.bars)) << c.presses;
        for (int r = 2; r <= 24; ++r)
            EXPECT_TRUE(test::row_attr_is(run.screen, r, c.text)) << c.presses << " row " << r;
    }
}

TEST(HelpViewer, F3SwitchesWordWrapKeepingTheWindow) {
    test::TempDir dir;
    // Each line of 100 characters becomes two pieces with word wrap.
    std::string text;
    for (int i = 1; i <= 60; ++i) {
        char label[8];
        std::snprintf(label, sizeof label, "L%03d", i);
        text += std::string(label) + std::string(96, '.') + "\r\n";
    }
    auto after = [&](Keys keys) {
        test::AppRun run;
        run_viewer(run, text, keys);
        EXPECT_TRUE(run.script_ran_out);
        return run.screen;
    };
    const Screen plain = after([](ScriptedBackend& k) { k.press_scan(scan::kPgDn); });
    const Screen wrapped = after([](ScriptedBackend& k) {
        k.press_scan(scan::kPgDn);
        // Moves the offset to 2 first, so the check of row 2 also shows that switching word wrap
        // sets it back to 1.
        k.press_scan(scan::kRight);
        k.press_f(3);
    });
    // Entry 24 is still on row 2: now the first piece of line 12, from its
    // first character.
    EXPECT_EQ(test::row(plain, 2), "L023" + std::string(75, '.'));
    EXPECT_EQ(test::row(wrapped, 2), "L012" + std::string(70, '.'));
    EXPECT_EQ(test::row(wrapped, 3), std::string(26, '.'));
    EXPECT_EQ(test::row(wrapped, 25).substr(24, 4), "WRAP");
    EXPECT_EQ(test::row(wrapped, 25).substr(0, 18), "  F1 Help for help");
    EXPECT_EQ(test::row(wrapped, 25).substr(59, 20), "ESC=Return to KORVEL");
    EXPECT_EQ(test::row(plain, 25).find("WRAP"), std::string::npos);

    const Screen twice = after([](ScriptedBackend& k) {
        k.press_scan(scan::kPgDn);
        k.press_scan(scan::kRight);
        k.press_f(3);
        k.press_f(3);
    });
    EXPECT_TRUE(same_screen(twice, plain));

    // Past the end of the shorter plain text the rows stay blank until the
    // window moves.
    const Screen past = after([](ScriptedBackend& k) {
        // Wrapped, the 60 lines make entries 2 to 121, and End puts entry 99 on row 2. The plain
        // text ends at entry 61, so after the second F3 the whole window lies past it.
        k.press_f(3);
        k.press_scan(scan::kEnd);
        k.press_f(3);
    });
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(test::row(past, r), "") << r;
}

TEST(HelpViewer, TruncationMarkerBlinksOnlyInTheWindow) {
    test::TempDir dir;
    std::string text;
    for (int i = 0; i < 32100; ++i) text += "x\r\n";
    test::AppRun at_end;
    run_viewer(at_end, text, [](ScriptedBackend& k) { k.press_scan(scan::kEnd); });
    ASSERT_TRUE(at_end.script_ran_out);
    EXPECT_EQ(test::row(at_end.screen, 24), kTruncationMarker);
    // 0x9F is the window's 0x1F with the blink bit 0x80 set. Row 23 is checked too, so the
    // blinking must not spread to its neighbour.
    EXPECT_TRUE(test::row_attr_is(at_end.screen, 24, 0x9F));
    EXPECT_TRUE(test::row_attr_is(at_end.screen, 23, 0x1F));

    test::AppRun moved;
    run_viewer(moved, text, [](ScriptedBackend& k) {
        k.press_scan(scan::kEnd);
        k.press_scan(scan::kUp);
    });
    // One step up pushes the marker below row 24. Blinking that stayed with the row instead of
    // moving with the marker would show here.
    for (int r = 2; r <= 24; ++r) EXPECT_TRUE(test::row_attr_is(moved.screen, r, 0x1F)) << r;
}

TEST(HelpViewer, OtherKeysOnlyRedraw) {
    test::TempDir dir;
    test::AppRun plain, other;
    run_viewer(plain, numbered_text(60), [](ScriptedBackend& k) { k.press_scan(scan::kPgDn); });
    run_viewer(other, numbered_text(60), [](ScriptedBackend& k) {
        // The second page is the starting point because a key that wrongly jumped to the start
        // would go unnoticed on the first.
        k.press_scan(scan::kPgDn);
        for (int n = 5; n <= 10; ++n) k.press_f(n);
        k.type("a|@\r");
        k.press_scan(scan::kIns);
    });
    EXPECT_TRUE(other.script_ran_out);
    EXPECT_TRUE(same_screen(plain.screen, other.screen));
}

// The time is rewritten when the second changes, and the viewer sleeps in
// between: each second costs two polls of the keyboard.
TEST(HelpViewer, WatchShowsTheTimeAndSleepsUntilTheNextSecond) {
    test::TempDir dir;
    test::AppRun run;
    run.backend.clock_ms = 400;  // 12:00:00.4
    // Six polls allow three sleeps, which take the clock from 400 to 1000, 2000 and 3000. The run
    // ends before the time is drawn again, so 12:00:02 stays on the screen. Sleeping a fixed 1000
    // ms would end at 3400 instead.
    run.backend.idle_polls_allowed = 6;
    run_viewer(run, numbered_text(5), [](ScriptedBackend& k) { k.press_f(4); });
    ASSERT_TRUE(run.script_ran_out);
    EXPECT_EQ(run.backend.clock_ms, 3000);
    EXPECT_EQ(test::row(run.screen, 25).substr(44, 8), "12:00:02");
    EXPECT_TRUE(test::row_attr_is(run.screen, 25, 0x71));

    test::AppRun off;
    run_viewer(off, numbered_text(5), [](ScriptedBackend& k) {
        k.press_f(4);
        k.press_f(4);
    });
    // The 41 blanks cover columns 19 to 59, so a time left behind in columns 45 to 52 after the
    // watch goes off is caught.
    EXPECT_EQ(test::row(off.screen, 25),
              "  F1 Help for help" + std::string(41, ' ') + "ESC=Return to KORVEL");
}

TEST(HelpViewer, EscBringsBackTheMenuAsAtStartAndARunStillWorks) {
    test::TempDir dir;
    const Screen menu = start_menu();
    test::AppRun back;
    run_viewer(back, numbered_text(60), [](ScriptedBackend& k) {
        k.press_scan(scan::kPgDn);
        k.press_f(2);
        k.press_f(3);
        k.type("\x1b");
    });
    ASSERT_TRUE(back.script_ran_out);
    EXPECT_TRUE(same_screen(back.screen, menu));

    const std::string line = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
    test::write_file("log.DAT", line + "\r\n");
    test::AppRun run;
    // Goes through the viewer twice, then F1 and the two typed names convert log.DAT to out.ADI,
    // and the program ends without waiting for more keys.
    run_viewer(run, numbered_text(5), [](ScriptedBackend& k) {
        k.type("\x1b");
        k.press_f(10);
        k.type("\x1b");
        k.press_f(1);
        k.type("log\rout\r");
    });
    EXPECT_FALSE(run.script_ran_out);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(test::row(run.screen, 9), "Number of converted QSOs  1");
    EXPECT_NE(test::read_file("out.ADI").find("<call:5>Q1ABC<name:4>ANNA"), std::string::npos);
}

TEST(HelpViewer, MissingHelpFileReportsBelowTheMenu) {
    test::TempDir dir;
    if (help_file_path("korvel.hlp") != (fs::current_path() / "korvel.hlp").string())
        GTEST_SKIP() << "a help file next to the program or in KORVEL_HELP would be shown";
    const Screen menu = start_menu();
    test::AppRun run;
    run.backend.press_f(10);
    test::run_app_scripted(run, "");
    EXPECT_FALSE(run.script_ran_out);
    EXPECT_EQ(run.result.status, 1);
    for (int r = 1; r <= 17; ++r) EXPECT_EQ(test::row(run.screen, r), test::row(menu, r)) << r;
    EXPECT_EQ(test::row(run.screen, 18), "    File not found " + std::string(20, '\xf9'));
    EXPECT_TRUE(test::row_attr_is(run.screen, 18, 0x07));
    EXPECT_EQ(run.screen.row(), 18);
    // The message has 19 characters and 20 dots, 39 in all, so the cursor rests right behind it,
    // with no new line started.
    EXPECT_EQ(run.screen.col(), 40);
    EXPECT_EQ(test::row(run.screen, 25), "");
    // The line after the screen names every place looked in.
    ASSERT_TRUE(run.result.failure);
    // On Linux this link leads to the running binary, here the test program, so its directory is
    // the one the search takes as the program's.
    const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(run.result.failure->file, (fs::current_path() / "korvel.hlp").string());
    const std::string& reason = run.result.failure->reason;
    EXPECT_NE(reason.find("nor found at " + program + "/korvel.hlp or " + program +
                          "/../share/korvel/korvel.hlp"),
              std::string::npos)
        << reason;
    if (!std::getenv("KORVEL_HELP")) {
        EXPECT_NE(reason.find("(KORVEL_HELP can name the file)"), std::string::npos) << reason;
    }
}

TEST(HelpViewer, RemovedDirectoryIsPathNotFound) {
    test::TempDir dir;
    const fs::path gone = fs::current_path() / "gone";
    fs::create_directory(gone);
    // Until the directory is changed back below, the process stands in a directory that no longer
    // exists, which makes this a path error and not a missing file.
    fs::current_path(gone);
    fs::remove(gone);
    const Screen menu = start_menu();
    test::AppRun run;
    run.backend.press_f(10);
    test::run_app_scripted(run, "");
    // Restored before the checks, because fs::current_path(), which other tests here call, throws
    // while the current directory is gone.
    fs::current_path(dir.path());
    EXPECT_EQ(run.result.status, 1);
    for (int r = 1; r <= 17; ++r) EXPECT_EQ(test::row(run.screen, r), test::row(menu, r)) << r;
    EXPECT_EQ(test::row(run.screen, 18), "    Path not found " + std::string(20, '\xf9'));
}

TEST(HelpViewer, OtherFailuresShowTheirErrorNumber) {
    test::TempDir dir;
    // A directory where the help file should be: access error 75, shown by
    // the viewer's report, not the shell's.
    fs::create_directory("korvel.hlp");
    test::AppRun run;
    run.backend.press_f(10);
    test::run_app_scripted(run, "");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(test::row(run.screen, 18), "    Error number  75  occured..");

    struct Case {
        int code;
        std::string text;
    };
    const Case cases[] = {
        {53, "    File not found " + std::string(20, '\xf9')},
        {76, "    Path not found " + std::string(20, '\xf9')},
        {7, "    Error number  7  occured.."},
    };
    for (const Case& c : cases) {
        ScriptedBackend backend;
        Console con(backend);
        // Yellow on blue, 0x1E, is set first, so finding 0x07 afterwards shows that the report
        // chooses its own colour.
        con.set_colour(14, 1);
        con.move_cursor(18, 1);
        write_help_error_report(con, c.code);
        EXPECT_EQ(test::row(con.screen(), 18), c.text) << c.code;
        // 30 is the length of the shortest text, the one for code 7, so the range fits all three
        // cases.
        EXPECT_TRUE(test::row_attr_is(con.screen(), 18, 0x07, 1, 30)) << c.code;
    }
}

}  // namespace
}  // namespace korvel
