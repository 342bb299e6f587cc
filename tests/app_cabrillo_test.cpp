// --cabrillo and its options, and the runs that write the Cabrillo log in
// the ADIF's place: on the command line and at the menu alike.
#include <gtest/gtest.h>

#include <cstdlib>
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

// A contest whose sent exchange the log gives whole: the report and the serial.
const std::vector<std::string> kNeeded = {"--cabrillo", "-c", "cq-wpx-cw",
                                          "--station-callsign=q1xyz"};

// The extra words go after kNeeded, so a file name given last stays last. No program name is
// included; the parse used here takes the words alone. A test that needs one of the required
// options missing has to spell out its own list instead.
std::vector<std::string> with_needed(std::vector<std::string> more) {
    std::vector<std::string> words = kNeeded;
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Parses a full set of options and checks each resulting field, then shows that the Cabrillo
// settings combine with column mode and with the menu, and last how the sent exchange is completed
// for several contests.
TEST(CabrilloCommandLine, FillTheCabrilloSettings) {
    // Both spellings of an option are covered, the value after "=" and the value as the next word.
    // The lower-case call signs and grid, the missing space after CATEGORY-OPERATOR: and the
    // double space in the exchange are deliberate: the expectations below are the tidied forms.
    const CommandLine cl =
        parse(with_needed({"--operator=q2abc", "--my-gridsquare=jo62qm",
                           "--cabrillo-header=CATEGORY-OPERATOR:SINGLE-OP", "--cabrillo-header",
                           "SOAPBOX: 73 all", "--exchange-sent=599  #", "log"}));
    EXPECT_EQ(cl.action, CommandLine::Action::convert);
    const RunSettings& s = cl.settings;
    // The settings are optional and every line below dereferences them, so the test has to stop
    // here if they are absent.
    ASSERT_TRUE(s.cabrillo);
    EXPECT_EQ(s.cabrillo->contest, "CQ-WPX-CW");  // in the table's spelling
    EXPECT_EQ(s.cabrillo->callsign, "Q1XYZ");
    EXPECT_EQ(s.cabrillo->operators, "Q2ABC");
    EXPECT_EQ(s.cabrillo->grid, "JO62QM");
    // Headers keep the order of the command line, and each is stored as the tag, a colon, one
    // space and the value, whether or not the space was typed.
    EXPECT_EQ(s.cabrillo->extra_headers,
              (std::vector<std::string>{"CATEGORY-OPERATOR: SINGLE-OP", "SOAPBOX: 73 all"}));
    // The two spaces between the words become one, while "#" stays a placeholder at this stage;
    // the serial is filled in from each log line during the run.
    EXPECT_EQ(s.cabrillo->exchange_sent, "599 #");
    EXPECT_EQ(s.cabrillo->version, KORVEL_VERSION);
    // -c names the contest and chooses no mode: the exchange comes from the log.
    EXPECT_EQ(s.mode, Mode::automatic);
    // With --cabrillo the contest goes into the Cabrillo settings alone. A contest_id here would
    // belong to the contest-id mode, which was not chosen.
    EXPECT_EQ(s.contest_id, "");

    // So it goes with the column modes, and with the menu.
    const CommandLine columns = parse(with_needed({"-x", "54-57:srx", "log"}));
    EXPECT_EQ(columns.settings.mode, Mode::extra_column);
    ASSERT_TRUE(columns.settings.cabrillo);
    // The required options without a log name still parse, but the action becomes the menu, and
    // the Cabrillo settings must survive into it.
    const CommandLine menu = parse(kNeeded);
    EXPECT_EQ(menu.action, CommandLine::Action::menu);
    ASSERT_TRUE(menu.settings.cabrillo);
    EXPECT_EQ(menu.settings.cabrillo->contest, "CQ-WPX-CW");
    // The sent exchange as the template has it: the words the log cannot
    // give, the report ("RST") and the serial ("#") from each line.
    struct {
        const char* contest;
        // nullptr leaves --exchange-sent out altogether. An empty string would not do the same,
        // since an empty exchange is a usage error.
        const char* given;
        // The completed template. For CQ-WW-CW the single word 14 becomes "RST 14", but "579 14"
        // already has both words and stays as it is; ARRL-SS-CW gains its "#" in front, and
        // ARRL-VHF-JAN gains nothing.
        const char* sent;
    } sent[] = {
        {"CQ-WPX-CW", nullptr, "RST #"},      {"CQ-WW-CW", "14", "RST 14"},
        {"CQ-WW-CW", "579 14", "579 14"},     {"NAQP-CW", "ANNA ct", "ANNA ct"},
        {"ARRL-SS-CW", "A 99 CT", "# A 99 CT"}, {"ARRL-DX-CW", "KW", "RST KW"},
        {"ARRL-VHF-JAN", "FN31", "FN31"},     {"KORVEL-TEST", nullptr, "RST #"},
        // A contest the table lacks takes any words.
        {"KORVEL-TEST", "599 14 DX", "599 14 DX"},
    };
    // The struct holds plain pointers to literals, and the contest is streamed into each check so
    // that a failure tells which row it came from.
    for (const auto& c : sent) {
        std::vector<std::string> words = {"--cabrillo", "-c", c.contest, "--station-callsign=Q1XYZ"};
        if (c.given) words.push_back(std::string("--exchange-sent=") + c.given);
        words.push_back("log");
        const CommandLine got = parse(words);
        ASSERT_TRUE(got.settings.cabrillo) << c.contest;
        EXPECT_EQ(got.settings.cabrillo->exchange_sent, c.sent) << c.contest;
    }

    // The same -c without --cabrillo must not create Cabrillo settings as a side effect.
    EXPECT_FALSE(parse({"-c", "CQ-WW-CW", "log"}).settings.cabrillo);
}

// Each row is a command line that must be refused, with the text its error must contain. The
// groups run from missing options and conflicts through malformed headers and exchanges to words
// that do not fit the contest's template or the header's permitted values.
TEST(CabrilloCommandLine, MissingAndMalformedAreUsageErrors) {
    struct {
        std::vector<std::string> words;
        // Part of the message is enough: "(not a Cabrillo 3.0 tag" stops before the closing
        // parenthesis, so whatever follows is left open. A row that matters to the letter has to
        // quote the whole message.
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
        {with_needed({"--cabrillo-header=CREATED-BY: X", "log"}),
         "invalid Cabrillo header 'CREATED-BY: X' (a line the Cabrillo form writes itself)"},
        {with_needed({"--cabrillo-header=START-OF-LOG: 3.0", "log"}),
         "invalid Cabrillo header 'START-OF-LOG: 3.0' (a line the Cabrillo form writes itself)"},
        {with_needed({"--cabrillo-header=END-OF-LOG: X", "log"}),
         "invalid Cabrillo header 'END-OF-LOG: X' (a line the Cabrillo form writes itself)"},
        {with_needed({"--cabrillo-header=CALLSIGN: Q1XYZ", "log"}),
         "invalid Cabrillo header 'CALLSIGN: Q1XYZ' (a line the Cabrillo form writes itself)"},
        {with_needed({"--cabrillo-header=SOAPBOX: \xc3\xa9t\xc3\xa9", "log"}),
         "(the value is not plain ASCII)"},
        {with_needed({"--operator=Q2ABC", "--cabrillo-header=OPERATORS: Q2ABC Q3DEF", "log"}),
         "--cabrillo-header OPERATORS: and --operator cannot go together"},
        {with_needed({"--my-gridsquare=JO62", "--cabrillo-header=GRID-LOCATOR: JO62", "log"}),
         "--cabrillo-header GRID-LOCATOR: and --my-gridsquare cannot go together"},
        {with_needed({"--exchange-sent=", "log"}), "invalid sent exchange '' (ASCII words)"},
        {with_needed({"--exchange-sent=599\t#", "log"}), "invalid sent exchange"},
        // The sent exchange by the contest's template.
        {{"--cabrillo", "-c", "CQ-WW-CW", "--station-callsign=Q1XYZ", "log"},
         "CQ-WW-CW needs --exchange-sent with its ZONE (such as --exchange-sent='14'), or the "
         "whole RST ZONE (such as '599 14')"},
        {{"--cabrillo", "-c", "CQ-WW-CW", "--station-callsign=Q1XYZ", "--exchange-sent=599",
          "log"},
         "CQ-WW-CW's sent exchange is RST ZONE (such as '599 14'): \"599\" is not ZONE"},
        {{"--cabrillo", "-c", "CQ-WW-CW", "--station-callsign=Q1XYZ", "--exchange-sent=599 14 DX",
          "log"},
         "CQ-WW-CW's sent exchange is RST ZONE (such as '599 14'), not 3 words"},
        {{"--cabrillo", "-c", "NAQP-SSB", "--station-callsign=Q1XYZ", "log"},
         "NAQP-SSB needs --exchange-sent with its NAME LOCATION"},
        {{"--cabrillo", "-c", "ARRL-SS-CW", "--station-callsign=Q1XYZ", "--exchange-sent=X 99 CT",
          "log"},
         "\"X\" is not PRECEDENCE"},
        {{"--cabrillo", "-c", "ARRL-FD", "--station-callsign=Q1XYZ", "--exchange-sent=1D ZZZ",
          "log"},
         "\"ZZZ\" is not SECTION"},
        // The header by Cabrillo 3.0's tags and values.
        {with_needed({"--cabrillo-header=CATEGORY-POWER: MEDIUM", "log"}),
         "invalid Cabrillo header 'CATEGORY-POWER: MEDIUM' (CATEGORY-POWER is one of HIGH LOW "
         "QRP)"},
        {with_needed({"--cabrillo-header=CLAIMED-SCORE: 1,234", "log"}),
         "(CLAIMED-SCORE is a whole number, digits alone)"},
        {with_needed({"--cabrillo-header=CATEGORY: X", "log"}), "(not a Cabrillo 3.0 tag"},
    };
    for (const auto& c : cases) {
        // Parses the words and gives the error text back as a string, so one search serves all
        // rows and the message below can show both what came and what was wanted.
        const std::string got = usage_error_of(c.words);
        EXPECT_NE(got.find(c.error), std::string::npos) << "got: " << got << "\nwant: " << c.error;
    }
    // The counterpart of the OPERATORS row above: the header is refused only together with
    // --operator, and on its own it parses. "(accepted)" is the helper's answer when there is no
    // usage error.
    EXPECT_EQ(usage_error_of(with_needed({"--cabrillo-header=OPERATORS: Q2ABC Q3DEF", "log"})),
              "(accepted)");
}

// The station's own lines, kept once under the XDG configuration directory.
TEST(CabrilloCommandLine, StationLinesFromTheConfigurationDirectory) {
    // The station file lives under a temporary directory, so the configuration of whoever runs the
    // tests neither affects the result nor is overwritten.
    test::TempDir dir;
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, because changing the environment may invalidate the pointer getenv
    // returned. From here on the pointer serves only to tell whether the variable was set.
    const std::string saved = old_xdg ? old_xdg : "";
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    fs::create_directories(dir.path() / "config" / "korvel");
    const fs::path file = dir.path() / "config" / "korvel" / "cabrillo-station";
    // The text mixes CRLF and LF line ends and holds a comment and an empty line; none of these
    // may show up in the headers expected below.
    test::write_file(file,
                     "# the station\r\nNAME: Anna Example\r\n\r\nADDRESS: 1 Hill Road\n"
                     "EMAIL: q1xyz@example.org\nCLUB: Hillcrest RC\n");
    // CLUB: is given in both places, to see which wins. The other three tags occur only in the
    // file and must follow the command line's header in file order.
    const CommandLine cl = parse(with_needed({"--cabrillo-header=CLUB: Other Club", "log"}));
    ASSERT_TRUE(cl.settings.cabrillo);
    // The command line's CLUB: in the file's place.
    EXPECT_EQ(cl.settings.cabrillo->extra_headers,
              (std::vector<std::string>{"CLUB: Other Club", "NAME: Anna Example",
                                        "ADDRESS: 1 Hill Road", "EMAIL: q1xyz@example.org"}));
    // Without --cabrillo the file is not read.
    EXPECT_FALSE(parse({"log"}).settings.cabrillo);
    // A line that is no station line, or no header line at all.
    test::write_file(file, "NAME: Anna\nCATEGORY-POWER: LOW\n");
    EXPECT_NE(usage_error_of(with_needed({"log"}))
                  .find("cabrillo-station:2: CATEGORY-POWER is no station line"),
              std::string::npos)
        << usage_error_of(with_needed({"log"}));
    test::write_file(file, "just text\n");
    EXPECT_NE(usage_error_of(with_needed({"log"})).find("cabrillo-station:1: invalid Cabrillo header"),
              std::string::npos);
    // A directory in the file's place is refused, not read.
    fs::remove(file);
    // The regular file had to be removed first, since a directory cannot be created where a file
    // of that name exists.
    fs::create_directories(file);
    EXPECT_NE(usage_error_of(with_needed({"log"})).find("not a file of header lines"),
              std::string::npos);
    // A variable that was unset before is unset again rather than set to an empty string, so later
    // tests in the same process see the environment as it was.
    if (old_xdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(CabrilloCommandLine, HelpNamesThem) {
    const std::string help = usage_text();
    // The space after "--cabrillo" matters: without it the help line for --cabrillo-header would
    // satisfy the search as well.
    for (const char* o : {"--cabrillo ", "--cabrillo-header='TAG: VALUE'", "--exchange-sent=WORDS"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
}

// Three lines of a log: a QSO, its dupe, and a line whose time is none.
const std::string kLog =
    " 20CW  05-Jan-03 12:01    1  Q5MYX          599  599 146\r\n"
    " 20CW  05-Jan-03 12:07    2  Q5MYX          599  599 146\r\n"
    " 40SSB 05-Jan-03 25:10    3  Q6UFR           59   59 ANNA        HILLCREST\r\n";
// What kLog becomes for station Q1XYZ with the exchange "RST #". The first line, 20CW at 12:01
// with serial 1, gives 14000 CW, 1201 and "599 1". The dupe is written as an ordinary QSO: line.
// Hour 25 does not exist, so the third line becomes X-QSO: with its digits kept as 2510, and of
// its received words only ANNA appears.
const std::string kQsoLines =
    "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 146\r\n"
    "QSO: 14000 CW 2003-01-05 1207 Q1XYZ         599 2      Q5MYX         599 146\r\n"
    "X-QSO:  7000 PH 2003-01-05 2510 Q1XYZ         59  3      Q6UFR         59  ANNA\r\n";

// Runs one log with three ways of naming the output and compares the whole file each time, then
// repeats the run with --check, which must leave no file behind.
TEST(CabrilloRuns, CommandLineRunWritesBaseLogInsteadOfTheAdif) {
    test::TempDir dir;
    test::write_file("log.DAT", kLog);
    struct {
        // Without -o the output takes the input's base name. "out" gets .LOG added, in capitals
        // like the input's .DAT, while "named.log" already has its extension and is used exactly
        // as typed.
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
        // The output option has to come before the log name, which is pushed last as the one plain
        // word.
        words.insert(words.end(), c.output.begin(), c.output.end());
        words.push_back("log");
        RunSettings settings = parse(words).settings;
        // The settings do not carry the log's name after parsing, so the test puts it in before
        // the run.
        settings.input_name = "log";
        test::AppRun run;
        test::run_app_scripted(run, settings);
        EXPECT_EQ(run.result.status, 0);
        // CATEGORY-MODE: MIXED comes from the option and stands in place of the mode that would
        // otherwise be derived. CATEGORY-BAND is derived as 20M although the log has a 40 m line,
        // because that line is an X-QSO:.
        EXPECT_EQ(test::read_file(c.file),
                  "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL " KORVEL_VERSION
                  "\r\nCONTEST: CQ-WPX-CW\r\nCALLSIGN: Q1XYZ\r\nOPERATORS: Q2ABC\r\n"
                  "CATEGORY-BAND: 20M\r\nCATEGORY-MODE: MIXED\r\n" +
                      kQsoLines + "END-OF-LOG:\r\n")
            << c.file;
        EXPECT_FALSE(fs::exists("log.ADI"));
        // Needed for the --check run below: a log.LOG left over from the first case would make its
        // test for absence fail.
        fs::remove(c.file);
    }
    // --check writes nothing.
    RunSettings check = parse(with_needed({"--check", "log"})).settings;
    check.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, check);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(fs::exists("log.LOG"));
    // ... and its status is 3 when the robot would misread a line: 146 is no CQ zone.
    RunSettings zone = parse({"--cabrillo", "-c", "CQ-WW-CW", "--station-callsign=Q1XYZ",
                              "--exchange-sent=14", "--check", "log"})
                           .settings;
    // The sent zone 14 is valid, so the options parse; it is the received 146 that fails, CQ zones
    // running from 1 to 40.
    zone.input_name = "log";
    test::AppRun zone_run;
    test::run_app_scripted(zone_run, zone);
    EXPECT_EQ(zone_run.result.status, 3);
}

// --adif3 -c CONTEST: the exchanges judged by the contest's template too.
TEST(CabrilloRuns, Adif3WithAContestOfTheTableJudgesItsExchanges) {
    test::TempDir dir;
    // Cuts the log before its third line, whose impossible time could otherwise affect the status.
    // What remains is two lines with the received exchange 146.
    test::write_file("log.DAT", kLog.substr(0, kLog.rfind(" 40SSB")));
    struct {
        const char* contest;
        int status;
    } cases[] = {{"CQ-WPX-CW", 0}, {"CQ-WW-CW", 3}, {"MY-OWN-TEST", 0}};
    // The same 146 is judged three ways: as a serial it suits CQ-WPX-CW, as a zone it fails
    // CQ-WW-CW, and MY-OWN-TEST has no template to break.
    for (const auto& c : cases) {
        RunSettings s = parse({"--adif3", "-c", c.contest, "--check", "--report=r.txt", "log"})
                            .settings;
        s.input_name = "log";
        test::AppRun run;
        test::run_app_scripted(run, s);
        EXPECT_EQ(run.result.status, c.status) << c.contest;
        const std::string report = test::read_file("r.txt");
        // Both sides are bool, so this checks two things at once: the message is in the report
        // when the status is 3, and is not there when it is 0.
        EXPECT_EQ(report.find("log.DAT:1: robot: exchange \"146\" is not CQ-WW-CW's ZONE") !=
                      std::string::npos,
                  c.status == 3)
            << report;
    }
}

// The "Converting" line of a long log names the file the run writes.
TEST(CabrilloRuns, ProgressLineNamesTheLog) {
    test::TempDir dir;
    // Grows the log to at least 8000 bytes, the value of kProgressThreshold, by repeating its
    // second and third lines. The first line occurs only once, as the appended part starts after
    // the first line end.
    std::string big = kLog;
    while (big.size() < 8000) big += kLog.substr(kLog.find('\n') + 1);
    test::write_file("log.DAT", big);
    RunSettings settings = parse(with_needed({"log"})).settings;
    settings.input_name = "log";
    test::AppRun run;
    test::run_app_scripted(run, settings);
    EXPECT_EQ(run.result.status, 0);
    // The line shows the names in lower case although the files are log.DAT and log.LOG. The
    // second name must end in .log, not in the .adi that draw_progress_frame uses by default.
    EXPECT_EQ(test::row(run.screen, 9), std::string(9, ' ') + "Converting log.dat to log.log");
    EXPECT_TRUE(fs::exists("log.LOG"));
}

// The Cabrillo settings come from the command line and the file names from the keys typed at the
// menu; the run has to bring the two together.
TEST(CabrilloRuns, MenuRunWritesTheLogToo) {
    test::TempDir dir;
    test::write_file("log.dat", kLog);
    RunSettings menu = parse(kNeeded).settings;
    test::AppRun run;
    run.backend.press_f(1);
    // Answers the input and the output question in turn. F1 is the automatic mode, which asks
    // nothing before them.
    run.backend.type("log\rout\r");
    run.result = run_app(run.backend, std::nullopt, menu);
    EXPECT_EQ(run.result.status, 0);
    // After a ".dat" the output is in lower case, as ".adi" is.
    const std::string log = test::read_file("out.log");
    // rfind with position 0 can match only at the very start, so this tests that the file begins
    // with the line.
    EXPECT_EQ(log.rfind("START-OF-LOG: 3.0\r\n", 0), 0u) << log;
    // The categories from the QSO: lines: one band, one mode.
    EXPECT_NE(log.find("\r\nCALLSIGN: Q1XYZ\r\nCATEGORY-BAND: 20M\r\nCATEGORY-MODE: CW\r\n" +
                       kQsoLines + "END-OF-LOG:\r\n"),
              std::string::npos)
        << log;
    // The Cabrillo log replaces the ADIF here too, so no file with the usual extension may appear
    // beside it.
    EXPECT_FALSE(fs::exists("out.adi"));
}

}  // namespace
}  // namespace korvel
