// The options of the output's form and of the conversion report, and what
// a run does with them: on the command line and at the menu alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/options.hpp"
#include "command_line_util.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

std::string damaged_log() {
    return test::read_file(fs::path(KORVEL_EXAMPLES_DIR) / "rtty_sprint.DAT");
}

TEST(ReportOptions, FillTheFormAndTheReportSettings) {
    const CommandLine cl =
        parse({"--adif3", "--station-callsign=q1xyz/p", "--operator", "Q1ABC", "--my-gridsquare",
               "jo62qm", "--report=r.txt", "--check", "--strict", "log"});
    EXPECT_EQ(cl.action, CommandLine::Action::convert);
    const RunSettings& s = cl.settings;
    EXPECT_TRUE(s.form.adif3);
    EXPECT_EQ(s.form.station_callsign, "Q1XYZ/P");
    EXPECT_EQ(s.form.operator_call, "Q1ABC");
    EXPECT_EQ(s.form.my_gridsquare, "jo62qm");  // the writer puts it in capitals
    EXPECT_EQ(s.report_file, "r.txt");
    EXPECT_TRUE(s.check_only);
    EXPECT_TRUE(s.strict);
    EXPECT_FALSE(s.report_counts);
    EXPECT_TRUE(parse({"-q", "log"}).settings.report_counts);

    // Without a BASE they go with the menu.
    const CommandLine menu = parse({"--adif3", "--station-callsign=Q1XYZ", "--strict"});
    EXPECT_EQ(menu.action, CommandLine::Action::menu);
    EXPECT_TRUE(menu.settings.form.adif3);
    EXPECT_EQ(menu.settings.form.station_callsign, "Q1XYZ");
}

TEST(ReportOptions, BadStationFieldsAreUsageErrors) {
    struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--station-callsign=Q1 XYZ", "log"},
         "invalid call sign 'Q1 XYZ' (letters, digits and /)"},
        {{"--station-callsign=QXYZ", "log"}, "invalid call sign 'QXYZ' (letters, digits and /)"},
        {{"--operator=Q1\xc4X", "log"},
         "invalid call sign 'Q1'$'\\304''X' (letters, digits and /)"},
        {{"--my-gridsquare=JO6", "log"}, "invalid locator 'JO6' (such as JO62QM)"},
        {{"--my-gridsquare=JS62", "log"}, "invalid locator 'JS62' (such as JO62QM)"},
        {{"--report=", "log"}, "empty report file name"},
        {{"--station-callsign", "log"}, "invalid call sign 'log' (letters, digits and /)"},
    };
    for (const auto& c : cases) EXPECT_EQ(usage_error_of(c.words), c.error) << c.words[0];
}

AppResult run_options(std::vector<std::string> options) {
    options.push_back("log");
    const CommandLine cl = parse(options);
    RunSettings settings = cl.settings;
    settings.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, settings);
    return run.result;
}

TEST(ReportRuns, CommandLineRunReportsAndStrictRefuses) {
    test::TempDir dir;
    test::write_file("log.DAT", damaged_log());
    const AppResult plain = run_options({});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.report.rfind("34 QSOs converted, 6 lines skipped, 21 records ADIF readers "
                                 "will refuse, 3 records some readers alter, 1 date took the month of the "
                                 "line before\n",
                                 0),
              0u)
        << plain.report;
    EXPECT_NE(plain.report.find("  line 9: mode \"RTT\" not in the ADIF mode list (likely RTTY)\n"),
              std::string::npos);
    EXPECT_NE(plain.report.find("  ... and 8 more\n"), std::string::npos);
    const std::string classic = test::read_file("log.ADI");

    EXPECT_EQ(run_options({"--strict"}).status, 3);
    EXPECT_EQ(test::read_file("log.ADI"), classic);

    // The whole report in the file, only the counts with -q.
    const AppResult quiet = run_options({"-q", "--report=whole.txt"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.report.find('\n'), quiet.report.size() - 1) << quiet.report;
    const std::string whole = test::read_file("whole.txt");
    EXPECT_NE(whole.find("  line 37: mode \"RTT\""), std::string::npos) << whole;
    EXPECT_EQ(whole.find("... and"), std::string::npos);

    // --check writes nothing, not even an empty file.
    fs::remove("log.ADI");
    const AppResult check = run_options({"--check", "--strict"});
    EXPECT_EQ(check.status, 3);
    EXPECT_FALSE(fs::exists("log.ADI"));
    EXPECT_EQ(check.report, plain.report);
}

TEST(ReportRuns, MenuRunTakesTheFormAndReports) {
    test::TempDir dir;
    test::write_file("log.DAT", damaged_log());
    RunSettings menu;
    menu.form.adif3 = true;
    menu.form.station_callsign = "Q1XYZ";
    test::AppRun run;
    run.backend.press_f(1);
    run.backend.type("log\rout\r");
    run.result = run_app(run.backend, std::nullopt, menu);
    EXPECT_EQ(run.result.status, 0);
    const std::string adi = test::read_file("out.ADI");
    EXPECT_EQ(adi.rfind("header <adif_ver:5>3.1.4<programid:6>KORVEL", 0), 0u) << adi.substr(0, 80);
    EXPECT_NE(adi.find("<mode:4>RTTY<band:3>20m<stx:1>7<call:5>Q8VLV"), std::string::npos);
    EXPECT_NE(adi.find("<rst_rcvd:3>599<station_callsign:5>Q1XYZ<eor>\r\n"), std::string::npos);
    EXPECT_NE(run.result.report.find("Values the ADIF 3 form wrote otherwise: 18\n"),
              std::string::npos)
        << run.result.report;
    EXPECT_NE(run.result.report.find("  line 30: name \"J\\x81RGEN\" written as \"JuRGEN\"\n"),
              std::string::npos)
        << run.result.report;
}

}  // namespace
}  // namespace korvel
