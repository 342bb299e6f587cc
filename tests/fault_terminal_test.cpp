// The real binary on a pseudo-terminal, every byte it sends kept: control
// sequences in file names, in a log's exchange columns and in the help file
// reach the screen only as CP437 glyphs, never as sequences the terminal
// would obey; a terminal too small at the start gets a notice and the menu
// once it is large enough, and is given back as it was.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "fault_support.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Sequences a terminal would act on: set the window title, colour, the same
// with the 8-bit C1 introducers (CSI 0x9B, OSC 0x9D), ring the bell.
const std::string kTitle = "\x1b]0;PWNED\x07";
const std::string kColour = "\x1b[31mINJ";
const std::string kC1Csi =
    "\x9b"
    "32mC1X";
const std::string kC1Osc =
    "\x9d"
    "0;C1T\x07";
const std::string kPayloads[] = {kTitle, kColour, kC1Csi, kC1Osc};

constexpr const char* kF4 = "\x1bOS";
constexpr const char* kF6 = "\x1b[17~";
constexpr const char* kF10 = "\x1b[21~";
// The glyph of ESC (27) in code page 437, an arrow, in UTF-8.
constexpr const char* kEscGlyph = "\xe2\x86\x90";

void expect_no_payload(const std::string& out, const std::string& what) {
    for (const std::string& p : kPayloads) {
        EXPECT_EQ(out.find(p), std::string::npos)
            << what << ": the terminal received the data's sequence " << testing::PrintToString(p);
    }
}

void expect_terminal_given_back(const test::PtyRun& run, const std::string& what) {
    const termios now = run.settings();
    const termios& before = run.initial_settings();
    const tcflag_t modes = ICANON | ECHO | ISIG | IEXTEN;
    EXPECT_EQ(now.c_lflag & modes, before.c_lflag & modes) << what;
}

std::string log_with_exchange(const std::string& exchange, int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i) {
        std::string line(test::kExampleLine.substr(0, 53));
        log += line + exchange + "\r\n";
    }
    return log;
}

TEST(FaultTerminal, FileNamesWithControlSequencesShowAsGlyphs) {
    test::TempDir dir;
    const std::string base = kTitle + kColour + kC1Csi;
    // Large enough for the progress frame, whose title holds the base name.
    test::write_file(base + ".DAT", log_with_exchange("ANNA", 200));
    for (const char* lang : {"LANG=C.UTF-8", "LANG=C"}) {
        {
            test::PtyRun run({base}, dir.path().string(), 25, 80, {"TERM=xterm-256color", lang});
            ASSERT_TRUE(run.wait_end()) << lang;
            EXPECT_EQ(run.shell_status(), 0) << lang;
            expect_no_payload(run.output(), std::string("progress title, ") + lang);
            // The name was shown, as glyphs: the arrow of ESC (its ASCII
            // stand-in without UTF-8), then the rest.
            const std::string esc = std::string(lang) == "LANG=C" ? "<" : kEscGlyph;
            EXPECT_NE(run.output().find(esc + "]0;PWNED"), std::string::npos) << lang;
            expect_terminal_given_back(run, lang);
        }
        {
            // The report names the missing file.
            test::PtyRun run({base + "missing"}, dir.path().string(), 25, 80,
                             {"TERM=xterm-256color", lang});
            ASSERT_TRUE(run.wait_end()) << lang;
            EXPECT_EQ(run.shell_status(), 1) << lang;
            expect_no_payload(run.output(), std::string("error report, ") + lang);
            EXPECT_NE(run.output().find("PWNED"), std::string::npos) << lang;
        }
    }
    // The files are where the names say.
    EXPECT_TRUE(fs::exists(base + ".ADI"));
}

TEST(FaultTerminal, ExchangeColumnsOnTheSelectionPreviewShowAsGlyphs) {
    test::TempDir dir;
    // Positions 54 to 76 are what the preview shows.
    test::write_file("inj.DAT", log_with_exchange(kTitle + kColour, 7) +
                                    log_with_exchange(kC1Csi + kC1Osc + "\x00\xff", 7) +
                                    log_with_exchange(kColour + "\x07\x1b"
                                                                "c",
                                                      7));
    test::PtyRun run({}, dir.path().string(), 25, 80);
    ASSERT_TRUE(run.wait_for("[F10]"));
    run.send(kF4);
    ASSERT_TRUE(run.wait_for("Input filename"));
    run.send("inj\r");
    ASSERT_TRUE(run.wait_for("Output filename"));
    run.send("out\r");
    ASSERT_TRUE(run.wait_for("ADIF Selection menu"));
    run.pump(200);
    const std::size_t shown = run.output().size();
    run.send("0\r");
    ASSERT_TRUE(run.wait_for("[F10]", 10000, shown));
    run.send(kF6);
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 0);
    expect_no_payload(run.output(), "selection preview");
    EXPECT_EQ(run.output().find("\x1b"
                                "c"),
              std::string::npos)
        << "a terminal reset from the data";
    EXPECT_NE(run.output().find("PWNED"), std::string::npos);
    EXPECT_NE(run.output().find("C1X"), std::string::npos);
    expect_terminal_given_back(run, "selection preview");
}

TEST(FaultTerminal, HelpFileControlCodesShowAsGlyphs) {
    test::TempDir dir;
    std::string help = "plain first line\r\n";
    help += kTitle + " title\r\n" + kColour + " colour\r\n" + kC1Csi + " " + kC1Osc + "\r\n";
    static const char kRaw[] =
        "NUL \0 and 8-bit \x80\xa0\xff and ESC c \x1b"
        "c\r\n";
    help += std::string(kRaw, sizeof kRaw - 1);
    help += std::string(1, '\x07') + "bell at the start, backspace \x08\x08 tab \t end\r\n";
    test::write_file("korvel.hlp", help);
    test::PtyRun run({}, dir.path().string(), 25, 80);
    ASSERT_TRUE(run.wait_for("[F10]"));
    run.send(kF10);
    ASSERT_TRUE(run.wait_for("Return to KORVEL"));
    run.pump(200);
    const std::size_t viewer = run.output().size();
    run.send("\x1b");
    ASSERT_TRUE(run.wait_for("[F10]", 10000, viewer));
    run.send(kF6);
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 0);
    expect_no_payload(run.output(), "help viewer");
    EXPECT_EQ(run.output().find("\x1b"
                                "c"),
              std::string::npos)
        << "a terminal reset from the help file";
    EXPECT_NE(run.output().find("PWNED"), std::string::npos);
    EXPECT_NE(run.output().find("bell at the start"), std::string::npos);
    expect_terminal_given_back(run, "help viewer");
}

TEST(FaultTerminal, TooSmallAtTheStartShowsANoticeUntilResized) {
    test::TempDir dir;
    test::PtyRun run({}, dir.path().string(), 10, 20);
    ASSERT_TRUE(run.wait_for("KORVEL needs")) << testing::PrintToString(run.output());
    EXPECT_FALSE(run.ended());
    const std::size_t small = run.output().size();
    run.resize(25, 80);
    ASSERT_TRUE(run.wait_for("[F10]", 10000, small));
    run.send(kF6);
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 0);
    expect_terminal_given_back(run, "small terminal");
}

}  // namespace
}  // namespace korvel
