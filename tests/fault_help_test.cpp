// Help files of every hostile kind in the viewer: binary, control codes,
// escape sequences, NUL, 8-bit, 100,000-character lines, 100,000 lines,
// Ctrl-Z in the middle, no line end. Each is shown byte for byte as glyphs
// in the screen model, survives every key of the viewer (paging, scrolling
// far to the right, word wrap twice, colours, help for help), and Esc goes
// back to the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "help/help_loader.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

using test::row;

// A scripted run that keeps the screen as it stood whenever the program
// asked for a key: shown[i] is what the operator saw before pressing key i.
struct ViewerRun {
    ScriptedBackend keys;
    std::vector<Screen> shown{Screen{}};
    AppResult result;
    bool script_ran_out = false;
};

void run_viewer(ViewerRun& run) {
    struct Keeping : Backend {
        ViewerRun& r;
        Screen last;
        explicit Keeping(ViewerRun& run) : r(run) {}
        void present(const Screen& s) override { last = s; }
        std::optional<Key> read_key(int t) override {
            if (r.keys.keys_left() > 0) r.shown.push_back(last);
            return r.keys.read_key(t);
        }
        void beep() override {}
        std::int64_t now_ms() override { return r.keys.now_ms(); }
        void sleep_ms(int ms) override { r.keys.sleep_ms(ms); }
        std::tm local_time() override { return r.keys.local_time(); }
        void finish(const Screen&) override {}
    } backend(run);
    try {
        run.result = run_app(backend, "");
    } catch (const ScriptExhausted&) {
        run.script_ran_out = true;
    }
}

// Cells from column 1 of a row hold exactly these bytes.
::testing::AssertionResult row_holds(const Screen& s, int r, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto want = static_cast<std::uint8_t>(bytes[i]);
        const std::uint8_t got = s.at(r, static_cast<int>(i) + 1).ch;
        if (got != want)
            return ::testing::AssertionFailure() << "row " << r << " column " << i + 1 << ": "
                                                 << int(got) << " instead of " << int(want);
    }
    return ::testing::AssertionSuccess();
}

std::string lines_of(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\r\n";
    return s;
}

// The keys after F10, each followed by what it shows (by its index + 2).
enum Step {
    kEntered = 2,  // the viewer as it opens
    kAfterEnd,
    kAfterPgDn,
    kAfterRight,
    kAfterCtrlRight,
    kAfterFarRight,
    kAfterWrap,
    kAfterWrapEnd,
    kAfterHome,
    kAfterUnwrap,
    kAfterColours,
    kAfterHelpForHelp,
    kAfterAnyKey,
    kAfterEsc,  // the menu again
};

void press_viewer_keys(ScriptedBackend& b) {
    b.press_f(10);
    b.press_scan(scan::kEnd);
    b.press_scan(scan::kPgDn);
    b.press_scan(scan::kRight);
    b.press_scan(scan::kCtrlRight);
    for (int i = 0; i < 400; ++i) b.press_scan(scan::kCtrlRight);  // past 3255 and round
    b.press_f(3);
    b.press_scan(scan::kEnd);
    b.press_scan(scan::kHome);
    b.press_f(3);
    b.press_f(2);
    b.press_f(1);
    b.type("x");
    b.press(key::kEsc);
    b.press_f(6);
}

// Index of a step in `shown`, given the 400 Ctrl+Right presses.
std::size_t at(Step s) {
    if (s <= kAfterCtrlRight) return static_cast<std::size_t>(s);
    return static_cast<std::size_t>(s) + 399;
}

TEST(FaultHelp, EveryKindOfHostileHelpFileIsShownAndLeftWithEsc) {
    std::mt19937 rng(11);
    std::string binary(1 << 16, '\0');
    for (char& c : binary) c = static_cast<char>(rng());
    std::string controls;
    for (int c = 1; c < 32; ++c)
        if (c != '\r' && c != 0x1A) controls += static_cast<char>(c);
    controls += '\x7f';
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
    const std::string escapes =
        "\x1b[2J\x1b]0;PWNED\x07\x1b[31mINJ\x9b"
        "32m\x9d"
        "0;T\x07";
    const std::string nul("\0\0\0after NUL", 12);
    std::string long_line;
    for (int i = 0; i < 100000; ++i) long_line += static_cast<char>('a' + i % 26);

    struct Case {
        const char* what;
        std::string file;
        std::function<void(const std::vector<Screen>&)> check;
    } cases[] = {
        {"random binary", binary, [](const std::vector<Screen>&) {}},
        {"control codes", lines_of(controls, 3),
         [&](const std::vector<Screen>& s) {
             EXPECT_TRUE(row_holds(s[at(kEntered)], 2, controls));
         }},
        {"escape sequences", lines_of(escapes, 2),
         [&](const std::vector<Screen>& s) {
             EXPECT_TRUE(row_holds(s[at(kEntered)], 3, escapes));
         }},
        {"NUL bytes", lines_of(nul, 2),
         [&](const std::vector<Screen>& s) { EXPECT_TRUE(row_holds(s[at(kEntered)], 2, nul)); }},
        {"8-bit bytes", lines_of(high, 2),
         [&](const std::vector<Screen>& s) {
             EXPECT_TRUE(row_holds(s[at(kEntered)], 2, high.substr(0, 79)));
             EXPECT_EQ(s[at(kEntered)].at(2, 80).ch, ' ');  // 79 characters a row
         }},
        {"100,000-character lines", lines_of(long_line, 30),
         [&](const std::vector<Screen>& s) {
             EXPECT_TRUE(row_holds(s[at(kEntered)], 2, long_line.substr(0, 79)));
             EXPECT_TRUE(row_holds(s[at(kAfterRight)], 2, long_line.substr(1, 79)));
             EXPECT_TRUE(row_holds(s[at(kAfterCtrlRight)], 2, long_line.substr(11, 79)));
             // 400 more from offset 12: 324 of them reach 3252, the 325th
             // gives 3262, which is 3255 or more, so 1; the last 75 give 751.
             EXPECT_TRUE(row_holds(s[at(kAfterFarRight)], 2, long_line.substr(751 - 1, 79)));
             // Word wrap: pieces of 74.
             EXPECT_TRUE(row_holds(s[at(kAfterHome)], 3, long_line.substr(74, 74)));
         }},
        {"100,000 lines", lines_of("line", 100000),
         [&](const std::vector<Screen>& s) {
             // The table ends at entry 32000, which then holds the marker.
             EXPECT_EQ(row(s[at(kAfterEnd)], 24), kTruncationMarker);
             EXPECT_EQ(row(s[at(kAfterEnd)], 23), "line");
         }},
        {"Ctrl-Z in the middle", "before\r\nmiddle\x1a after\r\nnever shown\r\n",
         [&](const std::vector<Screen>& s) {
             EXPECT_EQ(row(s[at(kEntered)], 2), "before");
             EXPECT_EQ(row(s[at(kEntered)], 3), "middle");
             EXPECT_EQ(row(s[at(kEntered)], 4), "");
         }},
        {"no line end", "first\r\nlast without end",
         [&](const std::vector<Screen>& s) {
             EXPECT_EQ(row(s[at(kEntered)], 3), "last without end");
         }},
        {"empty", "",
         [&](const std::vector<Screen>& s) { EXPECT_EQ(row(s[at(kEntered)], 2), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_file("korvel.hlp", c.file);
        ViewerRun run;
        press_viewer_keys(run.keys);
        run_viewer(run);
        ASSERT_FALSE(run.script_ran_out);
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.keys.keys_left(), 0u);
        ASSERT_EQ(run.shown.size(), at(kAfterEsc) + 1);
        // The viewer's title bar while it runs; the menu after Esc.
        EXPECT_NE(row(run.shown[at(kEntered)], 1).find("KORVEL v. 1.6. Help"), std::string::npos);
        EXPECT_NE(row(run.shown[at(kAfterUnwrap)], 1).find("KORVEL v. 1.6. Help"),
                  std::string::npos);
        EXPECT_EQ(row(run.shown[at(kAfterEsc)], 14), "       [F10] - help");
        c.check(run.shown);
    }
}

TEST(FaultHelp, HelpFilesThatCannotBeReadEndInTheViewersReport) {
    // Neither waits: a FIFO is refused at the opening, and a file that no
    // read succeeds on fails at the first read.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* report;
    } cases[] = {
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("korvel.hlp", 0644), 0); },
         "    Error number  75  occured.."},
        {"an unreadable file",
         [] { std::filesystem::create_symlink("/proc/self/mem", "korvel.hlp"); },
         "    Error number  57  occured.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.make();
        test::AppRun run;
        run.backend.press_f(10);
        test::run_app_scripted(run, "");
        EXPECT_FALSE(run.script_ran_out);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(row(run.screen, 18), c.report);
    }
}

}  // namespace
}  // namespace korvel
