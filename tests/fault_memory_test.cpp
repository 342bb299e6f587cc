// Memory: a conversion streams, whatever the size of the log or of one of
// its lines; the help viewer holds no more than its budget allows; and
// going back to the menu 10,000 times in one process leaves nothing behind.
// Peak figures are taken from the kernel for the real binary; under the
// address sanitizer (whose shadow memory and quarantine swell every figure)
// they are only printed, and LeakSanitizer watches the restarts instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console.hpp"
#include "fault_support.hpp"
#include "help/help_loader.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr long kMiB = 1024;  // in KiB

void report_peak(const char* what, long kib) {
    std::printf("peak resident memory, %s: %ld KiB\n", what, kib);
}

TEST(FaultMemory, ConversionOfTwoMillionLinesStaysUnder20MiB) {
    test::TempDir dir;
    test::write_repeated_log("big.DAT", test::kExampleLine, 2000000);
    test::ChildResult r = test::run_korvel({"big"}, dir.path().string());
    ASSERT_EQ(r.shell_status(), 0) << r.output;
    EXPECT_NE(r.output.find("Number of converted QSOs  2000000"), std::string::npos) << r.output;
    report_peak("2,000,000-line conversion", r.peak_rss_kib);
    if (!test::kUnderAsan) {
        EXPECT_LT(r.peak_rss_kib, 20 * kMiB);
    }
}

TEST(FaultMemory, OneLineOf100MBStaysUnder20MiB) {
    test::TempDir dir;
    {
        std::FILE* f = std::fopen("long.DAT", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(test::kExampleLine.data(), 1, test::kExampleLine.size(), f);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fputs("\r\n", f);
        std::fwrite(test::kExampleLine.data(), 1, test::kExampleLine.size(), f);
        std::fclose(f);
    }
    test::ChildResult r = test::run_korvel({"long"}, dir.path().string());
    ASSERT_EQ(r.shell_status(), 0) << r.output;
    EXPECT_NE(r.output.find("Number of converted QSOs  2"), std::string::npos) << r.output;
    report_peak("one 100 MB line", r.peak_rss_kib);
    if (!test::kUnderAsan) {
        EXPECT_LT(r.peak_rss_kib, 20 * kMiB);
    }
}

// Opens the viewer on the help file in dir, switches word wrap on and off,
// goes back to the menu and quits; returns the child's peak.
long viewer_peak(const std::string& dir, std::string& output) {
    test::PtyRun run({}, dir, 25, 80);
    struct Keep {
        test::PtyRun& run;
        std::string& out;
        ~Keep() { out = run.output(); }
    } keep{run, output};
    if (!run.wait_for("[F10]")) return -1;
    run.send("\x1b[21~");  // F10
    if (!run.wait_for("Return to KORVEL", 60000)) return -2;
    const std::size_t mark = run.output().size();
    run.send("\x1bOR");  // F3: word wrap on, the file loaded again
    if (!run.wait_for("WRAP", 60000, mark)) return -3;
    const std::size_t back = run.output().size();
    run.send("\x1b");  // back to the menu
    if (!run.wait_for("[F10]", 20000, back)) return -4;
    run.send("\x1b[17~");  // F6
    if (!run.wait_end()) return -5;
    return run.peak_rss_kib();
}

TEST(FaultMemory, LargestHelpFilesStayWithinTheBudget) {
    // Past the budget the guard stops the loading; what is held is then
    // the budget, plus, for one runaway line, the copy being read.
    test::TempDir dir;
    struct Case {
        const char* what;
        std::size_t line_size;
        long lines;
        long bound_kib;
    } cases[] = {
        {"help file of 96 MB in 3000-character lines", 3000, 32000,
         static_cast<long>(kHelpMemoryBudget / 1024) + 16 * kMiB},
        {"help file of one 100 MB line", 100 << 20, 1,
         2 * static_cast<long>(kHelpMemoryBudget / 1024) + 16 * kMiB},
    };
    for (const Case& c : cases) {
        test::write_repeated_log("korvel.hlp", std::string(c.line_size, 'h'), c.lines);
        std::string output;
        const long peak = viewer_peak(dir.path().string(), output);
        ASSERT_GT(peak, 0) << c.what << " (step " << -peak << ")\n"
                           << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
        report_peak(c.what, peak);
        if (!test::kUnderAsan) {
            EXPECT_LT(peak, c.bound_kib) << c.what;
        }
    }
}

TEST(FaultMemory, TenThousandRestartsLeaveNothingBehind) {
    // Each round goes back to the top twice: from the help viewer (F10,
    // Esc) and from the selection screen (F4, the file names, then 0).
    test::TempDir dir;
    fs::copy_file(std::string(KORVEL_TEST_DATA_DIR) + "/../../korvel.hlp", "korvel.hlp");
    std::string log;
    for (int i = 0; i < 20; ++i) log += std::string(test::kExampleLine) + "\r\n";
    test::write_file("log.DAT", log);

    constexpr int kRounds = 5000;
    struct Sampling : Backend {
        ScriptedBackend keys;
        long keys_read = 0;
        long rss_at_100 = 0;
        long rss_at_10000 = 0;
        int round_keys = 0;
        void present(const Screen&) override {}
        std::optional<Key> read_key(int t) override {
            if (keys.keys_left() > 0) {
                ++keys_read;
                if (keys_read == 50L * round_keys + 1) rss_at_100 = test::resident_kib();
                if (keys_read == static_cast<long>(kRounds) * round_keys + 1)
                    rss_at_10000 = test::resident_kib();
            }
            return keys.read_key(t);
        }
        void beep() override {}
        std::int64_t now_ms() override { return keys.now_ms(); }
        void sleep_ms(int ms) override { keys.sleep_ms(ms); }
        std::tm local_time() override { return keys.local_time(); }
        void finish(const Screen&) override {}
    } backend;
    const std::size_t before = backend.keys.keys_left();
    backend.keys.press_f(10);
    backend.keys.press(key::kEsc);
    backend.keys.press_f(4);
    backend.keys.type("log\rout\r0\r");
    backend.round_keys = static_cast<int>(backend.keys.keys_left() - before);
    for (int i = 1; i < kRounds; ++i) {
        backend.keys.press_f(10);
        backend.keys.press(key::kEsc);
        backend.keys.press_f(4);
        backend.keys.type("log\rout\r0\r");
    }
    backend.keys.press_f(6);
    const AppResult result = run_app(backend, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(backend.keys.keys_left(), 0u);
    ASSERT_GT(backend.rss_at_100, 0);
    ASSERT_GT(backend.rss_at_10000, 0);
    std::printf("resident memory after 100 restarts: %ld KiB, after 10,000: %ld KiB\n",
                backend.rss_at_100, backend.rss_at_10000);
    if (!test::kUnderAsan) {
        EXPECT_LE(backend.rss_at_10000, backend.rss_at_100 + 2 * kMiB);
    }
}

}  // namespace
}  // namespace korvel
