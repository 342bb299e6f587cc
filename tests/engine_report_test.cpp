// The conversion report: what it finds per line and for whom, how it lists
// and prints, and that a conversion watched in chunks reports the same as
// one watched whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::line_with;
using testing::MemorySource;
using testing::StringSink;

// Builds one log line in fixed columns, each pair giving a start column and its text. Widths
// matter: the three-character band fills 1 to 3, the mode starts at 4, and a 15-character date and
// time runs from 8 to 22, right up to stx at 23. Callers therefore pad band and stx themselves, as
// in " 20" and "   42". An exchange longer than the name runs on into later fields: after "ANNA"
// and eight spaces, the next text starts at column 66 and is read as the qth.
std::string qso(std::string_view band, std::string_view mode, std::string_view date_time,
                std::string_view stx, std::string_view call, std::string_view exchange = "ANNA") {
    return line_with({{1, band},
                      {4, mode},
                      {8, date_time},
                      {23, stx},
                      {30, call},
                      {45, "599"},
                      {50, "599"},
                      {54, exchange}});
}

// Good lines with calls of their own, so that none is another's dupe.
std::string good(int n) {
    // The number picks the last letter, so 0 gives Q1AA and 2 gives Q1AC. Keep n within 0 to 25,
    // or the call ends in something other than a capital letter.
    return qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1A" + std::string(1, 'A' + n));
}

// Maps the report's form to the writer's flags. Classic sets neither of the two, so it is the
// writer's default form.
WriterOptions form_of(Form form) {
    WriterOptions w;
    w.adif3 = form == Form::adif3;
    w.todays_rules = form == Form::cabrillo;
    return w;
}

// Converts the input with the report watching and drops the converted text. The writer's form is
// taken from the report's own options, so the two cannot disagree about what is written. The
// counter starts at 1 on each call, which keeps runs independent of each other.
void run(const std::string& input, ConversionReport& report, Mode mode = Mode::automatic,
         const ExchangeSettings& settings = {}) {
    MemorySource in(input);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, mode, settings, counter, nullptr, &report, {}, form_of(report.options().form));
}

// With whole true the report keeps its full list of findings; with false it keeps only the first
// ReportOptions::kShort. The mode must be the one later given to the conversion.
ReportOptions options(Form form, bool whole = true, Mode mode = Mode::automatic) {
    ReportOptions o;
    o.form = form;
    o.whole = whole;
    o.mode = mode;
    return o;
}

// The mode goes in twice, once to the report's options and once to the conversion, so that the
// judge and the reader work from the same one.
std::string report_of(const std::string& input, Form form = Form::classic,
                      Mode mode = Mode::automatic, const ExchangeSettings& settings = {}) {
    ConversionReport report(options(form, true, mode));
    run(input, report, mode, settings);
    return report.text();
}

// Binary mode keeps the bytes as they stand, with CR LF and a closing 0x1A. A file that cannot be
// opened gives an empty string and no error, so callers have to check that they really read
// something.
std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Matches whole lines only. The newline put in front lets the first line match too, while a last
// line without its own newline does not. Without this, a finding with extra words at its end would
// still pass.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(ReportQuoting, ValuesArePlainAscii) {
    struct {
        std::string in, out;
    } cases[] = {
        {"ANNA", "\"ANNA\""},
        {"A\tB", "\"A\\tB\""},
        {"\x1b[2J", "\"\\x1b[2J\""},
        {"J\x81RG", "\"J\\x81RG\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\r\n\x7f\xff", "\"\\r\\n\\x7f\\xff\""},
        {"", "\"\""},
    };
    // Tab, CR and LF get their short escapes, a quote or backslash gets a backslash before it, and
    // the other bytes outside printable ASCII become \x with two lower-case digits. An empty value
    // still prints as a pair of quotes, so it stays visible in the report.
    for (const auto& c : cases) EXPECT_EQ(quoted_for_report(c.in), c.out);
}

// One damaged line at a time in a log of good ones: the linter line the
// report gives it, and the readers it counts the record for. The readers'
// rules are those measured on LoTW's signer, tcadif and PyQSO.
TEST(ConversionReport, NamesEachTroubleWithItsLineAndItsReaders) {
    const std::string at = "05-Jan-03 12:34";
    struct {
        std::string line;
        Readers who;  // the readers the record counts for
        std::vector<std::string> says;
    } cases[] = {
        {qso(" 20", "RTT", at, "   42", "Q1ABC"),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3, lenient: mode \"RTT\" not in their mode lists (likely RTTY)"}},
        // LoTW's signer takes FSK and USB as they are; ADIF 3 has FSK, not USB.
        {qso(" 20", "FSK", at, "   42", "Q1ABC"),
         kLotw | kLenient,
         {"LOG.DAT:2: LoTW, lenient: mode \"FSK\" not in their mode lists"}},
        {qso(" 20", "USB", at, "   42", "Q1ABC"),
         kStrict | kLenient,
         {"LOG.DAT:2: ADIF 3, lenient: mode \"USB\" not in their mode lists (likely SSB)"}},
        {qso(" 20", "", at, "   42", "Q1ABC"),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3: mode empty: a record needs one",
          "LOG.DAT:2: lenient: mode empty: the field after it is lost"}},
        // LoTW takes 31 April; its day must be 1 to 31, its hour 0 to 23.
        {qso(" 20", "CW", "31-Apr-03 12:34", "   42", "Q1ABC"),
         kStrict | kLenient,
         {"LOG.DAT:2: ADIF 3, lenient: qso_date \"20030431\" not a calendar date YYYYMMDD"}},
        {qso(" 20", "CW", "00-Apr-03 12:34", "   42", "Q1ABC"),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3, lenient: qso_date \"20030400\" not a calendar date "
          "YYYYMMDD"}},
        {qso(" 20", "CW", "05-Jan-03 24:05", "   42", "Q1ABC"),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3, lenient: time_on \"2405\" not a time HHMM from 0000 to "
          "2359"}},
        {qso(" 20", "CW", at, "   42", ""),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3: call empty: a record needs one",
          "LOG.DAT:2: lenient: call empty: the field after it is lost"}},
        // Strict readers take a space in a call; the signer's shape does not.
        {qso(" 20", "CW", at, "   42", "Q1 ABC"),
         kLotw,
         {"LOG.DAT:2: LoTW: call \"Q1 ABC\" is not a call sign"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC/"),
         kLotw,
         {"LOG.DAT:2: LoTW: call \"Q1ABC/\" is not a call sign"}},
        {qso(" 20", "CW", at, "   42", "0K1AB"),
         kLotw,
         {"LOG.DAT:2: LoTW: call \"0K1AB\" is not a call sign"}},
        {qso(" 20", "CW", at, "   42",
             "Q1\x8e"
             "BC"),
         kLotw | kStrict | kLenient,
         {"LOG.DAT:2: LoTW, ADIF 3, lenient: call \"Q1\\x8eBC\" holds bytes outside ASCII "
          "(code-page text)"}},
        // The signer trims the ends of a value, a strict reader refuses the tab.
        {qso(" 20", "CW", at, "   42", "Q1ABC\t"),
         kStrict,
         {"LOG.DAT:2: ADIF 3: call \"Q1ABC\\t\" holds a tab or control byte"}},
        // PyQSO reads the file as UTF-8: a code-page letter in a field it keeps
        // comes back as U+FFFD; UTF-8 text and fields it does not keep are whole.
        {qso(" 20", "CW", at, "   42", "Q1ABC", "J\x81RGEN"),
         kStrict | kLenient,
         {"LOG.DAT:2: ADIF 3, lenient: name \"J\\x81RGEN\" holds bytes outside ASCII (code-page "
          "text)"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "J\xc3\x9cRGEN"),
         kStrict,
         {"LOG.DAT:2: ADIF 3: name \"J\\xc3\\x9cRGEN\" holds bytes outside ASCII (UTF-8 text)"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "ANNA        J\x81RG"),
         kStrict,
         {"LOG.DAT:2: ADIF 3: qth \"J\\x81RG\" holds bytes outside ASCII (code-page text)"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "GUS\tB"),
         kStrict,
         {"LOG.DAT:2: ADIF 3: name \"GUS\\tB\" holds a tab or control byte"}},
        {qso(" 20", "CW", at, "42   ", "Q1ABC"),
         kStrict,
         {"LOG.DAT:2: ADIF 3: stx \"42   \" not a whole number"}},
        {qso(" 20", "CW", at, "", "Q1ABC"),
         kLenient,
         {"LOG.DAT:2: lenient: stx empty: the field after it is lost"}},
        // Angle brackets: what PyQSO makes of each.
        {qso(" 20", "CW", at, "   42", "Q1ABC", "<eoh>"),
         kLenient,
         {"LOG.DAT:2: lenient: name \"<eoh>\" holds \"<eoh>\": PyQSO imports nothing from this "
          "file"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "<EOR>"),
         kLenient,
         {"LOG.DAT:2: lenient: name \"<EOR>\" holds \"<eor>\": the record is read as two"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "A<B"),
         kLenient,
         {"LOG.DAT:2: lenient: name \"A<B\" holds \"<\": the value ends there and what follows "
          "is misread"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "ANNA        OLD<MILL"),
         kLenient,
         {"LOG.DAT:2: lenient: qth \"OLD<MILL\" holds \"<\": the value ends there and what "
          "follows is misread"}},
        {qso(" 20", "CW", at, "   42", "Q1ABC", "x<a:b>c"),
         kLenient,
         {"LOG.DAT:2: lenient: name \"x<a:b>c\" holds \"<\": PyQSO imports nothing from this "
          "file"}},
        // A ">" alone, and an empty last field, harm no reader.
        {qso(" 20", "CW", at, "   42", "Q1ABC", "X>Y"), 0, {}},
    };
    for (const auto& c : cases) {
        ConversionReport report(options(Form::classic));
        run(good(0) + "\r\n" + c.line + "\r\n" + good(2), report);
        const std::string text = report.text();
        for (const std::string& says : c.says)
            EXPECT_TRUE(has_line(text, says)) << says << "\n" << text;
        EXPECT_EQ(report.records(), 3u);
        for (Readers r : {kLotw, kStrict, kLenient}) {
            const bool counted = (c.who & r) != 0;
            EXPECT_EQ(report.records_for(r), counted ? 1u : 0u) << int(r) << "\n" << text;
            EXPECT_EQ(report.lines_for(r),
                      counted ? std::vector<std::uint64_t>{2} : std::vector<std::uint64_t>{})
                << int(r) << "\n"
                << text;
        }
        EXPECT_EQ(report.refuses_any(), (c.who & kRefusing) != 0) << text;
        EXPECT_EQ(report.finding_count(), c.says.size()) << text;
    }
}

// A record in the Q block is refused by LoTW for its call alone, which the
// report leaves out; its other faults are LoTW's all the same.
TEST(ConversionReport, TheQBlockIsNoFinding) {
    ConversionReport report(options(Form::classic));
    run(qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1ABC/P") + "\r\n" +
            qso(" 20", "CW", "05-Jan-03 12:34", "   42", "q9xyz/mm") + "\r\n" +
            qso(" 20", "RTT", "05-Jan-03 12:34", "   42", "Q1/Q9XYZ") + "\r\n",
        report);
    EXPECT_EQ(report.records_for(kLotw), 1u) << report.text();
    EXPECT_EQ(report.lines_for(kLotw), std::vector<std::uint64_t>{3});
}

TEST(ConversionReport, CleanLogHasNoReadersFindings) {
    ConversionReport report(options(Form::classic));
    run(file_text(KORVEL_EXAMPLES_DIR "/contest.DAT"), report);
    // Without this check an unreadable example file would pass, since an empty log also has no
    // findings.
    EXPECT_GT(report.records(), 0u);
    for (Readers r : {kLotw, kStrict, kLenient})
        EXPECT_EQ(report.records_for(r), 0u) << report.text();
    EXPECT_FALSE(report.refuses_any());
    // The classic form writes values as they are, so no record counts as changed.
    EXPECT_EQ(report.records_changed(), 0u);
}

// A QSO whose band code is not in the table is a finding; an empty line and
// a line that is no QSO (the log's title, its last line) are counted apart,
// the latter named once in a note, and never the first finding shown.
TEST(ConversionReport, SkippedLinesAreCountedAndTheNonBlankNamed) {
    std::string six = qso("  6", "SSB", "05-Jan-03 11:20", "   20", "Q7ABC");
    ConversionReport report(options(Form::classic));
    run("MIRA LOG  SPRINT  Q1XYZ\r\n\r\n   \r\n" + good(0) + "\r\n" + six + "\r\nEnd of log\r\n",
        report);
    EXPECT_EQ(report.skipped_lines(), 1u);
    EXPECT_EQ(report.blank_skipped_lines(), 2u);
    EXPECT_EQ(report.text_lines(), 2u);
    ASSERT_EQ(report.finding_count(), 1u);
    EXPECT_EQ(report.findings()[0].line, 5u);
    const std::string text = report.text("contest.DAT");
    EXPECT_NE(text.find("\ncontest.DAT:5: skipped: band code \"  6\" not in the table\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("contest.DAT:1:"), std::string::npos) << text;
    EXPECT_EQ(text.find("contest.DAT:6:"), std::string::npos) << text;
    EXPECT_TRUE(has_line(text, "Not QSOs, left out: lines 1 (the title), 6 (the end).")) << text;
    EXPECT_EQ(report.counts(),
              "1 QSO converted; LoTW would refuse 0, strict ADIF readers 0, lenient readers alter "
              "0; 1 line skipped, 2 empty, 2 not QSOs; 0 dupes");
    EXPECT_EQ(report.counts(true).substr(0, 13), "1 QSO checked");

    // A line between QSOs that is none is neither title nor end; a log of
    // QSOs alone says nothing of either.
    ConversionReport middle(options(Form::classic));
    run(good(0) + "\r\n-- page 2 --\r\n" + good(2) + "\r\n", middle);
    EXPECT_TRUE(has_line(middle.text(), "Not a QSO, left out: line 2.")) << middle.text();
    EXPECT_NE(middle.counts().find("; 0 lines skipped, 1 not a QSO; "), std::string::npos);
    ConversionReport plain(options(Form::classic));
    run(good(0) + "\r\n" + good(2) + "\r\n", plain);
    EXPECT_NE(plain.counts().find("; 0 lines skipped; 0 dupes"), std::string::npos);
    EXPECT_EQ(plain.text().find("left out"), std::string::npos);
}

TEST(ConversionReport, ContestIdAndColumnsAreJudgedToo) {
    ExchangeSettings s;
    s.contest_id = "SPRINT\t2003";
    std::string text = report_of(good(0), Form::classic, Mode::contest_id, s);
    EXPECT_TRUE(has_line(text,
                         "LOG.DAT:1: ADIF 3: contest_id \"SPRINT\\t2003\" holds a tab or "
                         "control byte"))
        << text;
    s = {};
    s.column1 = {54, 4, "<age:"};
    text = report_of(good(0), Form::classic, Mode::extra_column, s);
    EXPECT_TRUE(has_line(text, "LOG.DAT:1: ADIF 3: age \"ANNA\" not an age from 0 to 120")) << text;
    // PyQSO keeps a CQ zone only when it is a number.
    s.column1 = {54, 4, "<cqz:"};
    text = report_of(good(0), Form::classic, Mode::extra_column, s);
    EXPECT_TRUE(has_line(text,
                         "LOG.DAT:1: ADIF 3, lenient: cqz \"ANNA\" not a CQ zone from 1 to "
                         "40"))
        << text;
    // LoTW's propagation modes and satellites, each judged beside the other.
    s.column1 = {54, 8, "<prop_mode:"};
    s.column2 = {62, 9, "<sat_name:"};
    s.second_column = true;
    auto line = [](int n, std::string_view exchange) {
        return qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1A" + std::string(1, 'A' + n),
                   exchange) +
               "\r\n";
    };
    text = report_of(line(0, "SAT     AO-7") + line(1, "EME     AO-7") + line(2, "SAT") +
                         line(3, "RPT") + line(4, "SAT     ISS"),
                     Form::classic, Mode::extra_column, s);
    EXPECT_EQ(text.find("LOG.DAT:1:"), std::string::npos) << text;
    for (const char* says :
         {"LOG.DAT:2: LoTW: sat_name \"AO-7\" but prop_mode is not \"SAT\"",
          "LOG.DAT:3: LoTW: prop_mode \"SAT\" but no sat_name",
          "LOG.DAT:4: LoTW: prop_mode \"RPT\" not a propagation mode LoTW takes",
          "LOG.DAT:5: LoTW: sat_name \"ISS\" not a satellite LoTW knows"})
        EXPECT_TRUE(has_line(text, says)) << says << "\n" << text;
    // tcadif takes any ARRL section; a DXCC code outside its list it refuses.
    s.column2 = {};
    s.second_column = false;
    s.column1 = {54, 4, "<arrl_sect:"};
    text = report_of(line(0, "\x81T") + line(1, "C\tT"), Form::classic, Mode::extra_column, s);
    EXPECT_EQ(text.find("LOG.DAT:"), std::string::npos) << text;
    s.column1 = {54, 4, "<dxcc:"};
    text = report_of(line(0, "291") + line(1, "332"), Form::classic, Mode::extra_column, s);
    EXPECT_EQ(text.find("LOG.DAT:1:"), std::string::npos) << text;
    EXPECT_TRUE(has_line(text, "LOG.DAT:2: ADIF 3: dxcc \"332\" not a DXCC entity code")) << text;
}

// Every finding in input order, whatever its kind: the report's own
// (skipped lines, dupes) among the judge's.
TEST(ConversionReport, ListsEveryFindingInLineOrder) {
    std::string log = qso("tit", "CW", "05-Jan-03 12:33", "   41", "Q1ABC") + "\r\n";
    for (int i = 0; i < 7; ++i)
        log += qso(" 20", "RTT", "05-Jan-03 12:34", "   42", "Q1ABC") + "\r\n";
    log += qso(" 20", "CW", "05-Jan-03 12:34", "   42", "") + "\r\n";
    ConversionReport report(options(Form::classic));
    run(log, report);
    const std::vector<Finding> all = report.findings();
    ASSERT_EQ(all.size(), report.finding_count());
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].line, all[i].line);
    const std::string text = report.text();
    EXPECT_NE(text.find("LOG.DAT:1: skipped: band code \"tit\" not in the table\n"
                        "LOG.DAT:2: LoTW, ADIF 3, lenient: mode \"RTT\" not in their mode lists "
                        "(likely RTTY)\n"
                        "LOG.DAT:3: LoTW, ADIF 3, lenient: mode \"RTT\" not in their mode lists "
                        "(likely RTTY)\n"
                        "LOG.DAT:3: dupe of line 2 (Q1ABC 20m RY)\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(has_line(text, "LOG.DAT:9: LoTW, ADIF 3: call empty: a record needs one")) << text;
    EXPECT_EQ(report.records_for(kLotw), 8u);
    EXPECT_EQ(report.dupes(), 6u);
    // The file's layout: counts first, then notes, findings, the table.
    EXPECT_EQ(text.rfind(report.counts() + "\n", 0), 0u) << text;
    // --check's: findings, the table, the notes, then the named counts.
    const std::string check = report.text("LOG.DAT", ConversionReport::Layout::check);
    EXPECT_EQ(check.rfind("LOG.DAT:1: skipped", 0), 0u) << check;
    EXPECT_TRUE(check.ends_with("\nLOG.DAT: " + report.counts(true) + "\n")) << check;
}

// The short form keeps the first few findings and counts them all.
TEST(ConversionReport, ShortFormKeepsTheFirstFewAndCountsAll) {
    std::string log;
    // One QSO forty times gives 40 mode findings and 39 dupes, since the first is no dupe. That is
    // 79 in all, more than the short form keeps.
    for (int i = 0; i < 40; ++i)
        log += qso(" 20", "RTT", "05-Jan-03 12:34", "   42", "Q1ABC") + "\r\n";
    ConversionReport whole(options(Form::classic, true));
    ConversionReport brief(options(Form::classic, false));
    run(log, whole);
    run(log, brief);
    EXPECT_EQ(brief.finding_count(), whole.finding_count());
    EXPECT_EQ(brief.finding_count(), 40u + 39u);
    const std::vector<Finding> first = brief.findings();
    ASSERT_EQ(first.size(), ReportOptions::kShort);
    const std::vector<Finding> all = whole.findings();
    // The short list must be the beginning of the whole one, not just any selection. The
    // comparison goes through the printed line, so line number, readers and values are all
    // covered.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(ConversionReport::linter_line("L", first[i]),
                  ConversionReport::linter_line("L", all[i]));
    // Totals are counted apart from the list, so dropping findings must not change them.
    EXPECT_EQ(brief.counts(), whole.counts());
    // The argument caps how many findings are handed back, even from a report that kept them all.
    EXPECT_EQ(whole.findings(2).size(), 2u);
}

// Earliest and latest by date and time, skipping records without a good
// date and time (the last line here has hour 25), and the first line that
// goes back in time.
TEST(ConversionReport, TableCountsBandsAndModesWithEarliestAndLatest) {
    std::string log = qso(" 20", "CW", "05-Jan-03 12:34", "    1", "Q1ABC") + "\r\n" +
                      qso(" 20", "RTT", "05-Jan-03 12:40", "    2", "Q1ABD") + "\r\n" +
                      qso("160", "CW", "04-Jan-03 23:59", "    3", "Q1ABE") + "\r\n" +
                      qso("70C", "FM", "06-Jan-03 00:01", "    4", "Q1ABF") + "\r\n" +
                      qso(" 20", "CW", "07-Jan-03 25:00", "    5", "Q1ABG") + "\r\n";
    std::string text = report_of(log);
    // The record with hour 25 is still in the table, which is why 20m CW shows 2 and the total is
    // 5. Bands run from the longest wave to the shortest and modes by name, not in order of
    // appearance: RTT comes before FM in the log.
    EXPECT_NE(text.find("QSOs by band and mode:\n"
                        "  band   CW  FM  RTT  total\n"
                        "  160m    1   0    0      1\n"
                        "  20m     2   0    1      3\n"
                        "  70Cm    0   1    0      1\n"
                        "  total   3   1    1      5\n"
                        "  earliest QSO 2003-01-04 23:59 (line 3), latest QSO 2003-01-06 00:01 "
                        "(line 4)\n"
                        "  not in time order: line 3 goes back to 2003-01-04 23:59\n"),
              std::string::npos)
        << text;
    // Two QSOs in the same minute are in order; only a step back earns the note.
    const std::string sorted =
        report_of(qso(" 20", "CW", "05-Jan-03 12:34", "    1", "Q1ABC") + "\r\n" +
                  qso(" 20", "CW", "05-Jan-03 12:34", "    2", "Q1ABD"));
    EXPECT_EQ(sorted.find("not in time order"), std::string::npos) << sorted;
}

TEST(ConversionReport, Adif3FormListsItsChangesAndWhatReadersStillRefuse) {
    // The \xae literal further down is split from the "ANNA" after it because A is a hex digit,
    // and the escape would otherwise swallow it.
    std::string log = qso(" 20", "RTT", "05-Jan-03 12:34", "42   ", "Q1ABC", "J\x81RGEN") + "\r\n" +
                      qso(" 20", "CW", "05-Jan-03 12:34", "", "") + "\r\n" +
                      qso("70C", "cw", "05-Jan-03 12:34", "    1", "Q1 ABC",
                          "\xae"
                          "ANNA\xaf<x>") +
                      "\r\n" + qso(" 20", "FSK", "05-Jan-03 12:34", "    1", "Q1ABD") + "\r\n" +
                      qso(" 20", "USB", "05-Jan-03 12:34", "    1", "Q1ABE") + "\r\n";
    ConversionReport report(options(Form::adif3));
    run(log, report);
    const std::string text = report.text();
    for (const char* says : {
             "LOG.DAT:1: changed: mode \"RTT\" written as \"RTTY\"",
             "LOG.DAT:1: changed: stx \"42   \" written as \"42\"",
             "LOG.DAT:1: changed: name \"J\\x81RGEN\" written as \"JuRGEN\"",
             "LOG.DAT:2: LoTW, ADIF 3: call empty: a record needs one",
             "LOG.DAT:3: changed: mode \"cw\" written as \"CW\"",
             "LOG.DAT:3: changed: band \"70Cm\" written as \"70cm\"",
             "LOG.DAT:3: LoTW: call \"Q1 ABC\" is not a call sign",
             "LOG.DAT:3: changed: name \"\\xaeANNA\\xaf<x>\" written as \"\\\"ANNA\\\"(x)\"",
             "LOG.DAT:4: LoTW, lenient: mode \"FSK\" not in their mode lists",
             "LOG.DAT:5: changed: mode \"USB\" written as \"SSB\" with submode \"USB\"",
         })
        EXPECT_TRUE(has_line(text, says)) << says << "\n" << text;
    EXPECT_EQ(report.lines_for(kLotw), (std::vector<std::uint64_t>{2, 3, 4})) << text;
    EXPECT_EQ(report.lines_for(kStrict), (std::vector<std::uint64_t>{2})) << text;
    EXPECT_EQ(report.lines_for(kLenient), (std::vector<std::uint64_t>{4})) << text;
    EXPECT_EQ(report.records_changed(), 3u);
    EXPECT_NE(report.counts().find("; LoTW would refuse 3, strict ADIF readers 1, lenient readers "
                                   "alter 1; 3 records written otherwise for ADIF 3;"),
              std::string::npos)
        << report.counts();
    EXPECT_TRUE(has_line(text,
                         "Strict ADIF readers that read a whole file at once refuse all "
                         "of it, at line 2, the first record they refuse."))
        << text;
}

// LoTW judges the call the ADIF 3 record holds: a code-page letter spelled
// in ASCII can make a call of a line's text ("\x8e" is "A") or none of it
// ("\xae" is a quote).
TEST(ConversionReport, Adif3CallIsJudgedAsWritten) {
    const std::string log = qso(" 20", "CW", "05-Jan-03 12:34", "    1", "Q1\x8e" "BC") + "\r\n" +
                            qso(" 20", "CW", "05-Jan-03 12:35", "    2", "Q1\xae" "BC") + "\r\n";
    MemorySource in(log);
    StringSink out;
    std::int64_t counter = 1;
    ConversionReport report(options(Form::adif3));
    convert(in, out, Mode::automatic, {}, counter, nullptr, &report, {}, form_of(Form::adif3));
    EXPECT_NE(out.text.find("<call:5>Q1ABC"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("<call:5>Q1\"BC"), std::string::npos) << out.text;
    const std::string text = report.text();
    EXPECT_EQ(report.lines_for(kLotw), (std::vector<std::uint64_t>{2})) << text;
    EXPECT_TRUE(has_line(text, "LOG.DAT:2: LoTW: call \"Q1\\xaeBC\" is not a call sign")) << text;
}

// The Cabrillo form: X-QSO: lines listed, and of LoTW's checks the call,
// as the signer reads a QSO: line.
TEST(ConversionReport, CabrilloFormListsItsXQsoLines) {
    std::string log = good(0) + "\r\n" + qso(" 20", "CW", "05-Jan-03 12:34", "    1", "") + "\r\n" +
                      qso(" 20", "CW", "31-Apr-03 12:34", "    1", "Q1ABD") + "\r\n" +
                      qso(" 20", "RTT", "05-Jan-03 12:34", "    1", "Q1ABE/") + "\r\n";
    ConversionReport report(options(Form::cabrillo));
    run(log, report);
    const std::string text = report.text();
    EXPECT_TRUE(has_line(text, "LOG.DAT:2: X-QSO: no call")) << text;
    EXPECT_TRUE(has_line(text, "LOG.DAT:3: X-QSO: a date that is not one (qso_date \"20030431\")"))
        << text;
    EXPECT_TRUE(has_line(text, "LOG.DAT:4: LoTW: call \"Q1ABE/\" is not a call sign")) << text;
    EXPECT_EQ(report.x_qsos(), 2u);
    EXPECT_EQ(report.counts(),
              "4 QSOs converted; LoTW would refuse 1, the contest's robot would misread 0; 2 X-QSO "
              "lines; 0 lines skipped; 0 dupes");
}

TEST(ConversionReport, EscapesEverythingItPrints) {
    // The first line is skipped and has control bytes in the text read as its band code. The
    // second is converted, with an escape byte in its mode and two bytes above ASCII in its name,
    // so both ways into the report are tried.
    std::string log = "\x1b]0;pwned\x07 rest of a line\r\n" +
                      qso(" 20", "R\x1bT", "05-Jan-03 12:34", "    1", "Q1ABC", "\xff\xfe") +
                      "\r\n";
    for (Form form : {Form::classic, Form::adif3, Form::cabrillo}) {
        std::string text = report_of(log, form);
        for (char c : text) {
            // Where char is signed, byte 0xFF would be negative; the cast gives its real value,
            // 255, for the range check and the message.
            auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (b >= 32 && b <= 126)) << int(b) << "\n" << text;
        }
    }
}

// The list holds any number of findings in bounded memory: beyond its
// bound they go to a temporary file, and come back whole and in order.
TEST(FindingList, SpillsBeyondItsBoundAndGivesEveryFindingBack) {
    FindingList list;
    // At 40 bytes a finding, this many need four times the memory bound, so the list has to spill
    // more than once over.
    const std::uint64_t n = 4 * FindingList::kMemory / 40;
    // Value and extra are both worked out from the line number, so a finding that is lost, swapped
    // or cut short on its way through the file shows when it is read back.
    for (std::uint64_t i = 1; i <= n; ++i)
        list.add(i, FindingKind::bad_time, kStrict, "time_on", std::to_string(i), "d", i * 7);
    EXPECT_EQ(list.count(), n);
    EXPECT_EQ(list.kept(), n);
    std::uint64_t seen = 0;
    // A callback that returns nothing sees every finding; one that returns a bool stops the walk
    // with false.
    list.each([&](const Finding& f) {
        ++seen;
        EXPECT_EQ(f.line, seen);
        EXPECT_EQ(f.value, std::to_string(seen));
        EXPECT_EQ(f.extra, seen * 7);
        EXPECT_EQ(f.field, "time_on");
        EXPECT_EQ(f.detail, "d");
    });
    EXPECT_EQ(seen, n);
    // Added to after it was read, it goes on in order; a stop is honoured.
    list.add(n + 1, FindingKind::dupe, 0, "Q1ABC", "20m", "CW", 3);
    std::uint64_t last = 0, counted = 0;
    list.each([&](const Finding& f) { last = f.line; });
    // The fifth call makes 5 < 5 false and ends the walk, so five findings are seen, not four.
    list.each([&](const Finding&) { return ++counted < 5; });
    EXPECT_EQ(last, n + 1);
    EXPECT_EQ(counted, 5u);

    // The limit bounds what is kept, not what is counted: of five added, the first two stay and
    // the count is still 5.
    FindingList first_two(2);
    for (int i = 0; i < 5; ++i) first_two.add(i, FindingKind::skipped, 0, {}, "x");
    EXPECT_EQ(first_two.kept(), 2u);
    EXPECT_EQ(first_two.count(), 5u);
}

// A spill that fails to be read back, with the system's reason or because
// it ended early, is an IoError naming the file, never a shorter list; a
// TMPDIR where it cannot be made is one too, before the list outgrows its
// bound.
TEST(FindingList, ASpillThatFailsIsAnErrorNamingIt) {
    const std::string tmp = ::testing::TempDir();
    const auto spilled = [](FindingList& list) {
        for (std::uint64_t i = 1; i <= 2 * FindingList::kMemory / 30; ++i)
            list.add(i, FindingKind::skipped, 0, {}, "xx");
    };
    // The descriptor of the spill, found as the system shows it.
    const auto spill_fd = [] {
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            if (std::filesystem::read_symlink(e.path()).string().find("korvel-report-") !=
                std::string::npos)
                return std::stoi(e.path().filename().string());
        return -1;
    };
    const auto failure = [](const FindingList& list) -> std::optional<IoError> {
        try {
            list.each([](const Finding&) {});
        } catch (const IoError& e) {
            return e;
        }
        return std::nullopt;
    };
    const char* was = std::getenv("TMPDIR");
    const std::optional<std::string> old_tmpdir =
        was ? std::optional<std::string>(was) : std::nullopt;
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        FindingList list;
        spilled(list);
        const int fd = spill_fd();
        ASSERT_GE(fd, 0);
        // Reads of it fail as on a failing disk: with an error of the system.
        const int unreadable = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::dup2(unreadable, fd), fd);
        ::close(unreadable);
        const auto e = failure(list);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->file().starts_with(tmp + "/korvel-report-")) << e->file();
        EXPECT_EQ(e->reason(), std::strerror(EBADF));
    }
    {
        FindingList list;
        spilled(list);
        const int fd = spill_fd();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1000), 0);
        const auto e = failure(list);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->reason(), "the temporary file ended early");
    }
    const std::string none = tmp + "/no-such-directory";
    ::setenv("TMPDIR", none.c_str(), 1);
    try {
        FindingList list;
        spilled(list);
        ADD_FAILURE() << "the findings stayed in memory";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), none + "/korvel-report-XXXXXX");
        EXPECT_EQ(e.reason(), std::strerror(ENOENT));
    }
    if (old_tmpdir)
        ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Forwards each line to the observer of its chunk, with chunk-relative line
// numbers, as a threaded conversion would; the chunks are then absorbed in
// input order into the first.
class ChunkingObserver : public ConversionObserver {
  public:
    ChunkingObserver(const ConversionReport& prototype, std::vector<std::uint64_t> ends)
        : ends_(std::move(ends)) {
        for (std::size_t i = 0; i <= ends_.size(); ++i) chunks_.push_back(prototype.fresh());
    }
    void line_skipped(std::uint64_t n, std::string_view line) override {
        std::size_t c = chunk_of(n);
        chunks_[c]->line_skipped(n - start_of(c), line);
    }
    void record_converted(std::uint64_t n, std::string_view line, std::string_view written,
                          const QsoFields& f, const Exchange& x) override {
        std::size_t c = chunk_of(n);
        chunks_[c]->record_converted(n - start_of(c), line, written, f, x);
    }
    std::unique_ptr<ConversionObserver> fresh() const override { return nullptr; }
    void absorb(ConversionObserver&, std::uint64_t) override {}

    // Absorbs the chunks in input order, each with the number of lines before it, which turns its
    // own line numbers back into those of the log. The order matters for dupes: the first QSO has
    // to be known before a later chunk's repeat of it is judged.
    ConversionObserver& merged(ConversionObserver& into) {
        for (std::size_t c = 0; c < chunks_.size(); ++c) into.absorb(*chunks_[c], start_of(c));
        return into;
    }

  private:
    std::size_t chunk_of(std::uint64_t n) const {
        std::size_t c = 0;
        while (c < ends_.size() && n > ends_[c]) ++c;
        return c;
    }
    std::uint64_t start_of(std::size_t c) const { return c == 0 ? 0 : ends_[c - 1]; }

    std::vector<std::uint64_t> ends_;  // the last line of each chunk but the last
    std::vector<std::unique_ptr<ConversionObserver>> chunks_;
};

// The damaged example log twice over: every line's QSO again, as dupes of
// an earlier chunk's, besides the log's own.
TEST(ConversionReport, ChunkedWatchingGivesTheSameReport) {
    std::string log = file_text(KORVEL_EXAMPLES_DIR "/rtty_sprint.DAT");
    ASSERT_FALSE(log.empty());
    log.erase(log.find('\x1a'));
    log += log;
    for (Form form : {Form::classic, Form::adif3, Form::cabrillo})
        for (bool whole : {true, false}) {
            ConversionReport one(options(form, whole));
            run(log, one);
            ASSERT_GT(one.finding_count(), 40u);
            ASSERT_GT(one.dupes(), 30u);
            const std::vector<std::vector<std::uint64_t>> splits = {
                {1},  {2, 3}, {5, 5, 17}, {20, 30}, {25, 26, 27, 28, 29, 30, 31, 32, 33},
                {44}, {1000}};
            for (const auto& ends : splits) {
                ConversionReport merged(options(form, whole));
                ChunkingObserver chunking(merged, ends);
                MemorySource in(log);
                StringSink out;
                std::int64_t counter = 1;
                convert(in, out, Mode::automatic, {}, counter, nullptr, &chunking, {},
                        form_of(form));
                chunking.merged(merged);
                const auto where = ::testing::PrintToString(ends) + " form " +
                                   std::to_string(int(form)) + (whole ? " whole" : " short");
                EXPECT_EQ(merged.text(), one.text()) << where;
                EXPECT_EQ(merged.finding_count(), one.finding_count()) << where;
                EXPECT_EQ(merged.dupes(), one.dupes()) << where;
                for (Readers r : {kLotw, kStrict, kLenient})
                    EXPECT_EQ(merged.records_for(r), one.records_for(r)) << where;
            }
        }
    ConversionReport classic(options(Form::classic));
    ConversionReport adif3(options(Form::adif3));
    EXPECT_THROW(classic.absorb(adif3, 0), std::invalid_argument);
}

// The threaded conversion watches its chunks with fresh reports: the report
// and the output are those of the loop, also with month names carried across
// chunk ends and in the ADIF 3 form.
TEST(ConversionReport, PipelineGivesTheReportAndOutputOfTheLoop) {
    std::string log = file_text(KORVEL_EXAMPLES_DIR "/rtty_sprint.DAT");
    log.erase(log.find('\x1a'));
    log = log + log + qso(" 20", "CW", "05-JAN-03 12:34", "   42", "Q1ABC") + "\r\n" + log;
    for (bool adif3 : {false, true}) {
        WriterOptions form;
        form.adif3 = adif3;
        form.station_callsign = "Q1XYZ";
        ConversionReport loop_report(options(adif3 ? Form::adif3 : Form::classic));
        MemorySource loop_in(log);
        StringSink loop_out;
        std::int64_t loop_counter = 1;
        convert(loop_in, loop_out, Mode::automatic, {}, loop_counter, nullptr, &loop_report, {},
                form);
        for (std::size_t chunk : {64, 300, 1000}) {
            ConversionReport report(options(adif3 ? Form::adif3 : Form::classic));
            MemorySource in(log);
            StringSink out;
            std::int64_t counter = 1;
            PipelineShape shape;
            shape.chunk = chunk;
            shape.workers = 3;
            convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, &report, shape,
                                form);
            EXPECT_EQ(out.text, loop_out.text) << chunk;
            EXPECT_EQ(counter, loop_counter) << chunk;
            EXPECT_EQ(report.text(), loop_report.text()) << chunk;
            // Records that go nowhere, as a check's: the same report.
            ConversionReport checked(options(adif3 ? Form::adif3 : Form::classic));
            MemorySource checked_in(log);
            StringSink nowhere;
            counter = 1;
            shape.records_dropped = true;
            convert_in_pipeline(checked_in, nowhere, Mode::automatic, {}, counter, nullptr,
                                &checked, shape, form);
            EXPECT_EQ(counter, loop_counter) << chunk;
            EXPECT_EQ(checked.text(), loop_report.text()) << chunk;
        }
    }
}

}  // namespace
}  // namespace korvel
