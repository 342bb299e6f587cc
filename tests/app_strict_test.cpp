// --strict: exit status 3 as soon as one record would be refused, and not
// for records readers only alter, nor for a log they take whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/options.hpp"
#include "command_line_util.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

int strict_status(const std::string& log, std::vector<std::string> options = {}) {
    test::TempDir dir;
    test::write_file("log.DAT", log);
    options.insert(options.begin(), "--strict");
    options.push_back("log");
    RunSettings settings = parse(options).settings;
    settings.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, settings);
    return run.result.status;
}

TEST(Strict, OneRefusedRecordIsEnough) {
    const std::string good =
        " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX\r\n";
    const std::string rtt =
        " 20RTT 05-Jan-03 12:35   43  Q1ABD          599  599 ANNA        TX\r\n";
    const std::string no_rst =
        " 20CW  05-Jan-03 12:36   44  Q1ABE               599 ANNA        TX\r\n";
    const struct {
        const char* what;
        std::string log;
        int status;
    } cases[] = {
        {"clean", good + good, 0},
        {"one refused record", good + rtt + good, 3},
        {"one refused record, last", good + good + rtt, 3},
        {"only altered", good + no_rst, 0},
        {"skipped lines only", good + "  6CW  05-Jan-03 12:34\r\n", 0},
        // A call with a space: LoTW alone refuses it.
        {"refused by one reader only",
         good + " 20CW  05-Jan-03 12:37   45  Q1 AB          599  599 ANNA        TX\r\n", 3},
        // Non-ASCII text: the strict readers alone refuse it.
        {"refused by the strict readers only",
         good + " 20CW  05-Jan-03 12:38   46  Q1ABG          599  599 J\x9aRG        TX\r\n", 3},
        {"a month taken from the line before",
         good + " 20CW  05-JAN-03 12:36   44  Q1ABF          599  599 ANNA        TX\r\n", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(strict_status(c.log), c.status) << c.what;
    // In the ADIF 3 form RTT is written RTTY: nothing is refused then.
    EXPECT_EQ(strict_status(good + rtt, {"--adif3"}), 0);
}

}  // namespace
}  // namespace korvel
