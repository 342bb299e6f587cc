// Input that is not a readable log, or that changes under the program, and
// hostile logs: empty, one runaway line, NUL bytes only, random binary. The
// program either converts by the log's rules or ends in a report; it never
// hangs, crashes or reports a failure as a success.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "../fuzz/fuzz_support.hpp"
#include "console/console.hpp"
#include "fault_support.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::row;

const std::string kHeader(fuzz::kAdifHeader);

std::string log_of(long lines) {
    std::string log;
    for (long i = 0; i < lines; ++i) {
        log += test::kExampleLine;
        log += "\r\n";
    }
    return log;
}

bool screen_has(const Screen& s, std::string_view text) {
    for (int r = 1; r <= kRows; ++r)
        if (row(s, r).find(text) != std::string::npos) return true;
    return false;
}

// A scripted run that can act on the files at a given moment: before the
// n-th key is handed to the program, or at the n-th time the screen is shown.
struct ActingRun {
    ScriptedBackend keys;
    Screen screen;
    AppResult result;
    bool script_ran_out = false;
    int act_before_key = -1;
    int act_at_present = -1;
    std::function<void()> act;
};

void run_acting(ActingRun& run, const std::string& command_line) {
    class Acting : public Backend {
      public:
        explicit Acting(ActingRun& r) : r_(r) {}
        void present(const Screen& s) override {
            r_.screen = s;
            if (++presents_ == r_.act_at_present) r_.act();
            r_.keys.present(s);
        }
        std::optional<Key> read_key(int t) override {
            if (r_.keys.keys_left() > 0 && ++keys_ == r_.act_before_key) r_.act();
            return r_.keys.read_key(t);
        }
        void beep() override { r_.keys.beep(); }
        std::int64_t now_ms() override { return r_.keys.now_ms(); }
        void sleep_ms(int ms) override { r_.keys.sleep_ms(ms); }
        std::tm local_time() override { return r_.keys.local_time(); }
        void finish(const Screen& s) override { r_.screen = s; }

      private:
        ActingRun& r_;
        int presents_ = 0;
        int keys_ = 0;
    } backend(run);
    try {
        run.result = run_app(backend, command_line);
    } catch (const ScriptExhausted&) {
        run.script_ran_out = true;
    }
}

void expect_file_not_found_report(const Screen& s, int status, const std::string& what) {
    EXPECT_EQ(status, 1) << what;
    EXPECT_EQ(row(s, 1), "File not found!") << what;
    EXPECT_EQ(row(s, 2), "Input file must be in same directory with KORVEL.") << what;
    EXPECT_EQ(row(s, 3), "Check file name and start KORVEL again!") << what;
}

TEST(FaultInput, InputsThatCannotBeReadEndInAReportWithoutWaiting) {
    test::TempDir dir;
    fs::create_directory("dir.DAT");
    ASSERT_EQ(::mkfifo("fifo.DAT", 0644), 0);  // nobody writes: opening must not wait
    // A regular file that no read succeeds on, for root too.
    fs::create_symlink("/proc/self/mem", "mem.DAT");
    struct Case {
        const char* base;
        const char* report;
    } cases[] = {
        {"dir", "Run-time error 75: Path/File access error (dir.DAT)"},
        {"fifo", "Run-time error 75: Path/File access error (fifo.DAT)"},
        {"mem", "Run-time error 57: Device I/O error (mem.DAT)"},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        test::run_app_scripted(run, c.base);
        EXPECT_EQ(run.result.status, 1) << c.base;
        EXPECT_TRUE(screen_has(run.screen, c.report)) << c.base;
        EXPECT_FALSE(screen_has(run.screen, "Number of converted")) << c.base;

        test::AppRun menu;
        menu.backend.press_f(1);
        menu.backend.type(std::string(c.base) + "\rout\r");
        test::run_app_scripted(menu, "");
        EXPECT_FALSE(menu.script_ran_out) << c.base;
        expect_file_not_found_report(menu.screen, menu.result.status, c.base);
    }
    // A directory or a FIFO is refused at the opening, before any output
    // exists; the unreadable file fails only when the conversion reads it,
    // after the output was created, which keeps the header written so far.
    EXPECT_FALSE(fs::exists("dir.ADI"));
    EXPECT_FALSE(fs::exists("fifo.ADI"));
    EXPECT_TRUE(fs::exists("mem.ADI"));
    EXPECT_EQ(test::read_file("mem.ADI"), kHeader);
}

TEST(FaultInput, InputRemovedAfterOpeningIsReadWholeOrReopenedAndMissed) {
    test::TempDir dir;
    const std::string log = log_of(20);
    std::string full = kHeader;
    {
        // Command line: opened once; removing the name leaves the open file
        // readable to its end.
        test::write_file("gone.DAT", log);
        ActingRun run;
        run.act_at_present = 1;  // the banner is shown just before the conversion
        run.act = [] { fs::remove("gone.DAT"); };
        run_acting(run, "gone");
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(row(run.screen, 9), "Number of converted QSOs  20");
        EXPECT_FALSE(fs::exists("gone.DAT"));
        const std::string out = test::read_file("gone.ADI");
        fuzz::check_conversion(log, out, 20);
    }
    {
        // Menu: the input is opened at the question and again before the
        // run; removed in between, the second opening misses it.
        test::write_file("gone2.DAT", log);
        ActingRun run;
        run.keys.press_f(1);
        run.keys.type("gone2\rout\r");
        run.act_before_key = 8;  // the first key of the output name
        run.act = [] { fs::remove("gone2.DAT"); };
        run_acting(run, "");
        EXPECT_FALSE(run.script_ran_out);
        expect_file_not_found_report(run.screen, run.result.status, "removed before the reopening");
        EXPECT_EQ(test::read_file("out.ADI"), "");  // created, then nothing to write
    }
    {
        // Emptied after the opening: the conversion finds the end at once
        // and converts what is there, which is nothing.
        test::write_file("empty.DAT", log);
        ActingRun run;
        run.act_at_present = 1;
        run.act = [] { fs::resize_file("empty.DAT", 0); };
        run_acting(run, "empty");
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(row(run.screen, 9), "Number of converted QSOs  0");
        EXPECT_EQ(test::read_file("empty.ADI"), kHeader);
    }
}

TEST(FaultInput, HostileLogsConvertByTheLogRules) {
    test::TempDir dir;
    std::mt19937 rng(20260101);
    std::string random(4 << 20, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    // Random bytes seldom start a line with a band code: sprinkle a few.
    for (std::size_t i = 1000; i + 80 < random.size(); i += 9973) {
        random.replace(i, 4, "\r 20");
    }
    std::string runaway =
        std::string(test::kExampleLine) + std::string(10 << 20, 'x') + "\r\n" + log_of(1);
    struct Case {
        const char* base;
        std::string log;
        long records;
    } cases[] = {
        {"zero", "", 0},
        {"nul", std::string(1 << 20, '\0'), 0},
        {"runaway", runaway, 2},
        {"random", random, -1},
        {"eof_first", std::string(1, '\x1a').append(log_of(5)), 0},
        // Linux line ends: every line is a record, not one record of them all.
        {"lf_only", std::string(test::kExampleLine) + "\n" + std::string(test::kExampleLine) + "\n",
         2},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.base) + ".DAT";
        test::write_file(name, c.log);
        test::AppRun run;
        test::run_app_scripted(run, c.base);
        EXPECT_EQ(run.result.status, 0) << c.base;
        const std::string out = test::read_file(std::string(c.base) + ".ADI");
        std::int64_t accepted = 0;
        for (std::string_view line : fuzz::log_lines(c.log))
            accepted += !fuzz::band_of(line).empty();
        fuzz::check_conversion(c.log, out, accepted);
        if (c.records >= 0) {
            EXPECT_EQ(accepted, c.records) << c.base;
        }
        const std::string summary = "Number of converted QSOs  " + std::to_string(accepted);
        EXPECT_TRUE(screen_has(run.screen, summary)) << c.base;
    }
    // The runaway line: one record from its first 77 positions.
    const std::string out = test::read_file("runaway.ADI");
    EXPECT_NE(out.find("<name:4>ANNA<qth:11>TXxxxxxxxxx<rst_sent:3>599"), std::string::npos);
}

TEST(FaultInput, ColumnPreviewOfHostileLogsAndBackToTheMenu) {
    // The selection screen reads 14 lines for its preview; whatever they
    // hold, the screen comes up and the answer 0 goes back to the menu. A
    // log that runs out before the 14th line ends in the report.
    test::TempDir dir;
    std::mt19937 rng(7);
    std::string random(1 << 16, '\0');
    for (char& c : random) {
        c = static_cast<char>(rng());
        if (c == '\x1a') c = '\r';  // no early end of the log
    }
    auto lines_of = [](const std::string& line, int n) {
        std::string log;
        for (int i = 0; i < n; ++i) log += line + "\r\n";
        return log;
    };
    struct Case {
        const char* base;
        std::string log;
        int status;
    } cases[] = {
        {"random", random, 0},
        {"nul", lines_of(std::string(5000, '\0'), 14), 0},
        {"long", lines_of(std::string(1 << 20, 'y'), 14), 0},
        {"escapes", lines_of(std::string(53, ' ') + "\x1b[2J\x1b]0;T\x07\x9b\x9d\xff", 14), 0},
        {"short", lines_of(std::string(test::kExampleLine), 13), 1},
        {"one_nul_line", std::string(100000, '\0'), 1},
        {"zero", "", 1},
    };
    for (const Case& c : cases) {
        test::write_file(std::string(c.base) + ".DAT", c.log);
        test::AppRun run;
        run.backend.press_f(4);
        run.backend.type(std::string(c.base) + "\rout\r0\r");
        run.backend.press_f(6);
        test::run_app_scripted(run, "");
        EXPECT_FALSE(run.script_ran_out) << c.base;
        EXPECT_EQ(run.result.status, c.status) << c.base;
        if (c.status == 1) {
            expect_file_not_found_report(run.screen, run.result.status, c.base);
        } else {
            EXPECT_EQ(run.backend.keys_left(), 0u) << c.base;  // F6 reached the menu
        }
    }
}

}  // namespace
}  // namespace korvel
