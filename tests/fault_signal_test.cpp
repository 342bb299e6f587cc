// Ctrl+C in the middle of a 2,000,000-line conversion: the program ends by
// the signal (status 130 in a shell), the output file is closed holding a
// prefix of the full output that ends at a record's end, no summary line
// is shown, and a terminal is given back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <string>

#include "../fuzz/fuzz_support.hpp"
#include "fault_support.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

constexpr long kLines = 2000000;
const std::string kRecord =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n";

// The partial output: the header and whole records of the example line,
// fewer than the log holds.
void expect_prefix_of_whole_records(const std::string& out) {
    const std::string header(fuzz::kAdifHeader);
    ASSERT_GE(out.size(), header.size());
    EXPECT_EQ(out.compare(0, header.size(), header), 0);
    const std::size_t body = out.size() - header.size();
    EXPECT_EQ(body % kRecord.size(), 0u) << "the output ends inside a record";
    const std::size_t records = body / kRecord.size();
    EXPECT_GT(records, 0u);
    EXPECT_LT(records, static_cast<std::size_t>(kLines)) << "the signal came after the end";
    for (std::size_t i = 0; i < records; ++i) {
        if (out.compare(header.size() + i * kRecord.size(), kRecord.size(), kRecord) != 0) {
            ADD_FAILURE() << "record " << i << " differs";
            break;
        }
    }
}

TEST(FaultSignal, InterruptedConversionKeepsAClosedPrefixAndEndsBySignal) {
    test::TempDir dir;
    test::write_repeated_log("big.DAT", test::kExampleLine, kLines);
    bool sent = false;
    test::ChildResult r = test::run_korvel({"big"}, dir.path().string(), [&](pid_t pid) {
        // Once the first block of records has reached the file.
        if (!sent && test::file_size("big.ADI") > 0) {
            ::kill(pid, SIGINT);
            sent = true;
        }
    });
    ASSERT_TRUE(sent) << "the conversion ended before any output reached the file";
    EXPECT_EQ(r.term_signal(), SIGINT) << r.output;
    EXPECT_EQ(r.shell_status(), 130);
    EXPECT_EQ(r.output.find("Number of converted"), std::string::npos) << r.output;
    expect_prefix_of_whole_records(test::read_file("big.ADI"));
    // The room reserved for the records that never came is given back.
    struct stat st;
    ASSERT_EQ(::stat("big.ADI", &st), 0);
    EXPECT_LE(st.st_blocks * 512, st.st_size + (64 << 10));
}

TEST(FaultSignal, InterruptedConversionInATerminalGivesTheTerminalBack) {
    test::TempDir dir;
    test::write_repeated_log("big.DAT", test::kExampleLine, kLines);
    test::PtyRun run({"big"}, dir.path().string(), 25, 80);
    for (int i = 0; i < 20000 && test::file_size("big.ADI") <= 0 && !run.ended(); ++i) run.pump(1);
    ASSERT_FALSE(run.ended()) << "the conversion ended before the signal";
    run.interrupt();
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 130);

    // The modes of the terminal are those it had before the program.
    const termios now = run.settings();
    const termios& before = run.initial_settings();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN),
              before.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_EQ(now.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(now.c_oflag & OPOST, before.c_oflag & OPOST);
    // The full-screen mode was left after it was entered.
    const std::string& out = run.output();
    const std::size_t entered = out.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos) << "never entered full-screen mode";
    EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << "never left full-screen mode";
    EXPECT_EQ(out.find("Number of converted"), std::string::npos);
    expect_prefix_of_whole_records(test::read_file("big.ADI"));
}

}  // namespace
}  // namespace korvel
