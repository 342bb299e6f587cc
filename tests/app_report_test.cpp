// The options of the output's form and of the conversion report, and what
// a run does with them: on the command line and at the menu alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/options.hpp"
#include "command_line_util.hpp"
#include "engine/report/report.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Follows the report and form options from the command line to the output they shape. Some tests
// look only at what parse makes of the words; the others run the whole conversion on a sample log
// and compare the exit status, the ADIF file, the short report, the report file and the check
// listing. The runs of one test share a directory and its log.DAT, so a later run finds, and may
// overwrite, what an earlier one left.
std::string damaged_log() {
    return test::read_file(fs::path(KORVEL_EXAMPLES_DIR) / "rtty_sprint.DAT");
}

TEST(ReportOptions, FillTheFormAndTheReportSettings) {
    // Both spellings are mixed on purpose: a value after = and a value as the next word. The call
    // goes in with small letters and must come out of parse in capitals, while the locator is kept
    // as typed.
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
    // Each message is compared whole. QXYZ fails for want of a digit, JO6 is cut short, and JS62
    // has a letter past R, the last one a locator's first pair allows. The byte C4 is shown as
    // octal 304. In the last case the option has no = and so takes the next word, log, as its call
    // sign.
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

// Runs the conversion of log.DAT in the current directory with the given options. The name goes
// last, so an option still waiting for a value would swallow it.
AppResult run_options(std::vector<std::string> options) {
    options.push_back("log");
    const CommandLine cl = parse(options);
    RunSettings settings = cl.settings;
    settings.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, settings);
    return run.result;
}

// A newline ends a line and does not start another: "a\nb\n" gives a and b, and empty text gives
// no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        // Without a further newline nl is npos; the count is then larger than what is left, and
        // substr stops at the end of the text.
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

// Only a run that made a listing has one; the others give empty text, which the tests can tell
// from a listing.
std::string listing_of(const AppResult& r) {
    return r.check_listing ? r.check_listing->text(r.check_log, ConversionReport::Layout::check)
                           : std::string();
}

TEST(ReportRuns, CommandLineRunReportsAndStrictRefuses) {
    test::TempDir dir;
    test::write_file("log.DAT", damaged_log());
    // On stderr the short form: at most five lines of at most 80 columns,
    // the counts first, then the first findings and how to list them all.
    const AppResult plain = run_options({});
    // Refused records alone do not change the status: 17 are refused here, and it is still 0
    // without --strict.
    EXPECT_EQ(plain.status, 0);
    const std::vector<std::string> lines = lines_of(plain.report);
    EXPECT_EQ(plain.report.back(), '\n');
    ASSERT_LE(lines.size(), 5u) << plain.report;
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
    // Searching backwards from position 0 can match only there, so this is a test for a prefix.
    // The counts fill three rows, which leaves one for a finding and one for the closing command:
    // five in all.
    EXPECT_EQ(plain.report.rfind("korvel: 34 QSOs converted; LoTW would refuse 17, strict ADIF "
                                 "readers 20, lenient\n"
                                 "  readers alter 19; 3 lines skipped, 2 empty, 1 not a QSO; 0 "
                                 "dupes; 1 date took\n"
                                 "  the month of the line before\n"
                                 "log.DAT:9: LoTW, ADIF 3, lenient: mode \"RTT\" not in their "
                                 "mode lists (likely ...\n"
                                 "korvel --check log.DAT lists all 33\n",
                                 0),
              0u)
        << plain.report;
    // Kept to compare with log.ADI after the strict run below.
    const std::string classic = test::read_file("log.ADI");

    // A log whose name does not fit a row: the last line says it without
    // the name, so that it too stays on one row.
    // Among several logs the counts name it too: five rows all the same.
    std::string deep;
    // Five directory names of 60 characters, each with its slash, make 305 characters, far more
    // than a row of 80.
    for (char d = '1'; d <= '5'; ++d) deep += std::string(60, d) + "/";
    std::filesystem::create_directories(deep);
    test::write_file(deep + "log.DAT", damaged_log());
    for (const bool several : {false, true}) {
        RunSettings settings = parse({deep + "log"}).settings;
        settings.input_name = deep + "log";
        settings.report_names_log = several;
        test::AppRun run;
        test::run_app_scripted(run, settings);
        const std::vector<std::string> deep_lines = lines_of(run.result.report);
        ASSERT_LE(deep_lines.size(), 5u) << run.result.report;
        for (const std::string& l : deep_lines) EXPECT_LE(l.size(), 80u) << l;
        EXPECT_EQ(deep_lines.front().rfind("korvel:", 0), 0u) << run.result.report;
        EXPECT_EQ(deep_lines.back(), "korvel --check on this log lists all 33");
    }

    EXPECT_EQ(run_options({"--strict"}).status, 3);
    // The strict run ends with status 3, yet log.ADI holds the same bytes as after the plain run.
    EXPECT_EQ(test::read_file("log.ADI"), classic);
    // The command that lists them all has the options that shape the report.
    const AppResult adif3 = run_options({"--adif3", "--station-callsign=q1xyz", "--strict"});
    EXPECT_EQ(adif3.status, 3);
    // The call is repeated as it was typed, not in the capitals the settings hold, and --strict is
    // left out. The newline in front ties the match to the start of a row.
    EXPECT_NE(adif3.report.find("\nkorvel --check --adif3 --station-callsign=q1xyz log.DAT lists "
                                "all "),
              std::string::npos)
        << adif3.report;

    // The whole report in the file, in line order; only the counts with -q.
    const AppResult quiet = run_options({"-q", "--report=whole.txt"});
    EXPECT_EQ(quiet.status, 0);
    // The first 8 characters are "korvel: ". The counts now stand on one long line, unwrapped, and
    // equality shows that no finding follows them.
    EXPECT_EQ(quiet.report,
              lines[0].substr(0, 8) +
                  "34 QSOs converted; LoTW would refuse 17, "
                  "strict ADIF readers 20, lenient readers alter 19; 3 lines skipped, "
                  "2 empty, 1 not a QSO; 0 dupes; 1 date took the month of the line before\n");
    const std::string whole = test::read_file("whole.txt");
    EXPECT_EQ(whole.rfind("34 QSOs converted; LoTW would refuse 17,", 0), 0u) << whole;
    EXPECT_NE(whole.find("\nlog.DAT:36: LoTW, ADIF 3, lenient: mode \"RTT\" not in their mode "
                         "lists (likely RTTY)\n"
                         "log.DAT:37: LoTW, ADIF 3, lenient: mode \"RTT\" not in their mode "
                         "lists (likely RTTY)\n"
                         "log.DAT:37: lenient: stx empty: the field after it is lost\n"),
              std::string::npos)
        << whole;
    std::size_t listed_in_file = 0;
    for (const std::string& l : lines_of(whole)) listed_in_file += l.rfind("log.DAT:", 0) == 0;
    EXPECT_EQ(listed_in_file, 33u) << whole;
    // The title is said once, in a note, and is no finding.
    EXPECT_NE(whole.find("\nNot a QSO, left out: line 1 (the title).\n"), std::string::npos)
        << whole;
    EXPECT_EQ(whole.find("log.DAT:1:"), std::string::npos) << whole;

    // --check writes nothing, not even an empty file; stderr gets nothing,
    // and its listing, for standard output, is the whole report's.
    fs::remove("log.ADI");
    const AppResult check = run_options({"--check"});
    // --check gives status 3 for refused records without needing --strict.
    EXPECT_EQ(check.status, 3);
    EXPECT_FALSE(fs::exists("log.ADI"));
    EXPECT_EQ(check.report, "");
    const std::string listing = listing_of(check);
    const std::vector<std::string> listed = lines_of(listing);
    EXPECT_EQ(listed.back(),
              "log.DAT: 34 QSOs checked; LoTW would refuse 17, strict ADIF readers "
              "20, lenient readers alter 19; 3 lines skipped, 2 empty, 1 not a QSO; 0 "
              "dupes; 1 date took the month of the line before");
    // The closing counts begin with log.DAT: as well, so the loop stops after the 33 findings
    // instead of counting prefixes.
    for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(listed[i].rfind("log.DAT:", 0), 0u) << listed[i];
    for (const std::string& l : lines_of(whole)) {
        if (l.rfind("log.DAT:", 0) == 0) {
            // The newline makes the whole end of the row count; a longer row that merely begins
            // alike does not match.
            EXPECT_NE(listing.find(l + "\n"), std::string::npos) << l;
        }
    }
    // A clean log: status 0, whatever the dupes.
    test::write_file("clean.DAT", test::read_file(fs::path(KORVEL_EXAMPLES_DIR) / "contest.DAT"));
    // Parsed and run by hand because run_options always converts log.
    RunSettings clean = parse({"--check", "clean"}).settings;
    clean.input_name = "clean";
    test::AppRun clean_run;
    test::run_app_scripted(clean_run, clean);
    EXPECT_EQ(clean_run.result.status, 0);
    EXPECT_FALSE(listing_of(clean_run.result).empty());
}

TEST(ReportRuns, MenuRunTakesTheFormAndReports) {
    test::TempDir dir;
    test::write_file("log.DAT", damaged_log());
    RunSettings menu;
    menu.form.adif3 = true;
    menu.form.station_callsign = "Q1XYZ";
    menu.report_file = "r.txt";
    test::AppRun run;
    // F1 is pressed first, then the input and output names are typed, each ended by Enter. The
    // settings given to run_app carry no file name.
    run.backend.press_f(1);
    run.backend.type("log\rout\r");
    run.result = run_app(run.backend, std::nullopt, menu);
    EXPECT_EQ(run.result.status, 0);
    const std::string adi = test::read_file("out.ADI");
    EXPECT_EQ(adi.rfind("header <adif_ver:5>3.1.4<programid:6>KORVEL", 0), 0u) << adi.substr(0, 80);
    // The log's RTT becomes RTTY in the ADIF 3 form, and the length in the tag is 4 to match.
    EXPECT_NE(adi.find("<mode:4>RTTY<band:3>20m<stx:1>7<call:5>Q8VLV"), std::string::npos);
    EXPECT_NE(adi.find("<rst_rcvd:3>599<station_callsign:5>Q1XYZ<eor>\r\n"), std::string::npos);
    EXPECT_NE(run.result.report.find("; 18 records written otherwise for ADIF 3;"),
              std::string::npos)
        << run.result.report;
    const std::string whole = test::read_file("r.txt");
    // The report shows the raw byte 81 as a backslash escape, while the output gets a plain u in
    // its place.
    EXPECT_NE(whole.find("\nlog.DAT:30: changed: name \"J\\x81RGEN\" written as \"JuRGEN\"\n"),
              std::string::npos)
        << whole;
}

}  // namespace
}  // namespace korvel
