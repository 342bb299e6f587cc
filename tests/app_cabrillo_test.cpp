// --cabrillo and its options, and the runs that write the Cabrillo log in
// the ADIF's place: on the command line and at the menu alike.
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

const std::vector<std::string> kNeeded = {"--cabrillo", "-c", "CQ-WW-CW",
                                          "--station-callsign=q1xyz"};

std::vector<std::string> with_needed(std::vector<std::string> more) {
    std::vector<std::string> words = kNeeded;
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

TEST(CabrilloCommandLine, FillTheCabrilloSettings) {
    const CommandLine cl =
        parse(with_needed({"--operator=q2abc", "--my-gridsquare=jo62qm",
                           "--cabrillo-header=CATEGORY-OPERATOR:SINGLE-OP", "--cabrillo-header",
                           "SOAPBOX: 73 all", "--exchange-sent=599  #", "log"}));
    EXPECT_EQ(cl.action, CommandLine::Action::convert);
    const RunSettings& s = cl.settings;
    ASSERT_TRUE(s.cabrillo);
    EXPECT_EQ(s.cabrillo->contest, "CQ-WW-CW");
    EXPECT_EQ(s.cabrillo->callsign, "Q1XYZ");
    EXPECT_EQ(s.cabrillo->operators, "Q2ABC");
    EXPECT_EQ(s.cabrillo->grid, "JO62QM");
    EXPECT_EQ(s.cabrillo->extra_headers,
              (std::vector<std::string>{"CATEGORY-OPERATOR: SINGLE-OP", "SOAPBOX: 73 all"}));
    EXPECT_EQ(s.cabrillo->exchange_sent, "599 #");
    EXPECT_EQ(s.cabrillo->version, KORVEL_VERSION);
    // -c names the contest and chooses no mode: the exchange comes from the log.
    EXPECT_EQ(s.mode, Mode::automatic);
    EXPECT_EQ(s.contest_id, "");

    // So it goes with the column modes, and with the menu.
    const CommandLine columns = parse(with_needed({"-x", "54-57:srx", "log"}));
    EXPECT_EQ(columns.settings.mode, Mode::extra_column);
    ASSERT_TRUE(columns.settings.cabrillo);
    const CommandLine menu = parse(kNeeded);
    EXPECT_EQ(menu.action, CommandLine::Action::menu);
    ASSERT_TRUE(menu.settings.cabrillo);
    EXPECT_EQ(menu.settings.cabrillo->contest, "CQ-WW-CW");

    EXPECT_FALSE(parse({"-c", "CQ-WW-CW", "log"}).settings.cabrillo);
}

TEST(CabrilloCommandLine, MissingAndMalformedAreUsageErrors) {
    struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--cabrillo", "--station-callsign=Q1XYZ", "log"},
         "--cabrillo needs -c/--contest-id, the contest (such as CQ-WW-CW)"},
        {{"--cabrillo", "-c", "CQ-WW-CW", "log"}, "--cabrillo needs --station-callsign"},
        {{"--cabrillo", "--station-callsign=Q1XYZ", "-C", "CQ", "log"},
         "--cabrillo needs -c/--contest-id, the contest (such as CQ-WW-CW)"},
        {{"--cabrillo"}, "--cabrillo needs -c/--contest-id"},
        {with_needed({"--adif3", "log"}), "--cabrillo and --adif3 cannot go together"},
        {{"--cabrillo", "-c", "CQ WW", "--station-callsign=Q1XYZ", "log"},
         "invalid contest 'CQ WW' for --cabrillo (one word of ASCII, such as CQ-WW-CW)"},
        {{"--cabrillo", "-c", "", "--station-callsign=Q1XYZ", "log"}, "invalid contest ''"},
        {{"--cabrillo-header=SOAPBOX: x", "log"}, "--cabrillo-header needs --cabrillo"},
        {{"--exchange-sent=599 #", "log"}, "--exchange-sent needs --cabrillo"},
        {with_needed({"--cabrillo-header=soapbox: x", "log"}),
         "invalid Cabrillo header 'soapbox: x' (a tag is capitals and dashes, such as "
         "CATEGORY-OPERATOR)"},
        {with_needed({"--cabrillo-header=SOAPBOX", "log"}),
         "invalid Cabrillo header 'SOAPBOX' (TAG: value)"},
        {with_needed({"--cabrillo-header=SOAPBOX:", "log"}),
         "invalid Cabrillo header 'SOAPBOX:' (no value after the colon)"},
        {with_needed({"--cabrillo-header=CONTEST: X", "log"}),
         "invalid Cabrillo header 'CONTEST: X' (a line the Cabrillo form writes itself)"},
        {with_needed({"--cabrillo-header=SOAPBOX: \xc3\xa9t\xc3\xa9", "log"}),
         "(the value is not plain ASCII)"},
        {with_needed({"--operator=Q2ABC", "--cabrillo-header=OPERATORS: Q2ABC Q3DEF", "log"}),
         "--cabrillo-header OPERATORS: and --operator cannot go together"},
        {with_needed({"--my-gridsquare=JO62", "--cabrillo-header=GRID-LOCATOR: JO62", "log"}),
         "--cabrillo-header GRID-LOCATOR: and --my-gridsquare cannot go together"},
        {with_needed({"--exchange-sent=", "log"}), "invalid sent exchange '' (ASCII words)"},
        {with_needed({"--exchange-sent=599\t#", "log"}), "invalid sent exchange"},
    };
    for (const auto& c : cases) {
        const std::string got = usage_error_of(c.words);
        EXPECT_NE(got.find(c.error), std::string::npos) << "got: " << got << "\nwant: " << c.error;
    }
    EXPECT_EQ(usage_error_of(with_needed({"--cabrillo-header=OPERATORS: Q2ABC Q3DEF", "log"})),
              "(accepted)");
}

TEST(CabrilloCommandLine, HelpNamesThem) {
    const std::string help = usage_text();
    for (const char* o : {"--cabrillo ", "--cabrillo-header='TAG: VALUE'", "--exchange-sent=WORDS"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
}

// Three lines of a log: a QSO, its dupe, and a line whose time is none.
const std::string kLog =
    " 20CW  05-Jan-03 12:01    1  Q5MYX          599  599 146\r\n"
    " 20CW  05-Jan-03 12:07    2  Q5MYX          599  599 146\r\n"
    " 40SSB 05-Jan-03 25:10    3  Q6UFR           59   59 ANNA        HILLCREST\r\n";
const std::string kQsoLines =
    "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 146\r\n"
    "QSO: 14000 CW 2003-01-05 1207 Q1XYZ         599 2      Q5MYX         599 146\r\n"
    "X-QSO:  7000 PH 2003-01-05 2510 Q1XYZ         59  3      Q6UFR         59  ANNA "
    "HILLCREST\r\n";

TEST(CabrilloRuns, CommandLineRunWritesBaseLogInsteadOfTheAdif) {
    test::TempDir dir;
    test::write_file("log.DAT", kLog);
    struct {
        std::vector<std::string> output;
        const char* file;
    } cases[] = {
        {{}, "log.LOG"},
        {{"-o", "out"}, "out.LOG"},
        {{"-o", "named.log"}, "named.log"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words =
            with_needed({"--operator=Q2ABC", "--cabrillo-header=CATEGORY-MODE: MIXED"});
        words.insert(words.end(), c.output.begin(), c.output.end());
        words.push_back("log");
        RunSettings settings = parse(words).settings;
        settings.input_name = "log";
        test::AppRun run;
        test::run_app_scripted(run, settings);
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(test::read_file(c.file),
                  "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL " KORVEL_VERSION
                  "\r\nCONTEST: CQ-WW-CW\r\nCALLSIGN: Q1XYZ\r\nOPERATORS: Q2ABC\r\n"
                  "CATEGORY-MODE: MIXED\r\n" +
                      kQsoLines + "END-OF-LOG:\r\n")
            << c.file;
        EXPECT_FALSE(fs::exists("log.ADI"));
        fs::remove(c.file);
    }
    // --check writes nothing.
    RunSettings check = parse(with_needed({"--check", "log"})).settings;
    check.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, check);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(fs::exists("log.LOG"));
}

// The "Converting" line of a long log names the file the run writes.
TEST(CabrilloRuns, ProgressLineNamesTheLog) {
    test::TempDir dir;
    std::string big = kLog;
    while (big.size() < 8000) big += kLog.substr(kLog.find('\n') + 1);
    test::write_file("log.DAT", big);
    RunSettings settings = parse(with_needed({"log"})).settings;
    settings.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, settings);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(test::row(run.screen, 9), std::string(9, ' ') + "Converting log.dat to log.log");
    EXPECT_TRUE(fs::exists("log.LOG"));
}

TEST(CabrilloRuns, MenuRunWritesTheLogToo) {
    test::TempDir dir;
    test::write_file("log.dat", kLog);
    RunSettings menu = parse(kNeeded).settings;
    test::AppRun run;
    run.backend.press_f(1);
    run.backend.type("log\rout\r");
    run.result = run_app(run.backend, std::nullopt, menu);
    EXPECT_EQ(run.result.status, 0);
    // After a ".dat" the output is in lower case, as ".adi" is.
    const std::string log = test::read_file("out.log");
    EXPECT_EQ(log.rfind("START-OF-LOG: 3.0\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nCALLSIGN: Q1XYZ\r\n" + kQsoLines + "END-OF-LOG:\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists("out.adi"));
}

}  // namespace
}  // namespace korvel
