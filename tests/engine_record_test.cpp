// Whole records from contest log lines: every record shape, the field cuts,
// the band and month tables and short lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::convert_records;
using testing::line_with;

// One row of the parameter tables below. Rows are filled by position, so a new field belongs at
// the end, where existing rows can leave it out; anywhere else it shifts their values.
struct RecordCase {
    // Also becomes the tail of the test's name in GoogleTest, so it may hold only letters, digits
    // and underscores and must not occur twice in the same suite.
    const char* name;
    Mode mode;
    ExchangeSettings settings;
    std::string input;     // one or more lines, CR LF ended
    std::string expected;  // the records after the header
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside RecordCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// The example line: " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX".
const std::string kQsoPart = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599";
// kQsoPart ends with the received report at position 52. The space added here fills 53, which puts
// ANNA at 54-57 and TX at 66-67, the positions that the extra columns {54, 4} and {66, 2} ask for.
// kQsoPart has to be defined first: such constants are built in the order they are written.
const std::string kExample = kQsoPart + " ANNA        TX";
// What the writer makes of kQsoPart up to the call. The serial number loses its leading spaces
// before it is measured, so the five positions "   42" give a length of 2. The line holds one
// time, which is written as both time_on and time_off.
const std::string kFixed =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC";
// Kept apart from kFixed because the modes put their fields on different sides: name and QTH come
// before the reports, while the comment, the contest identifier and the extra columns come after
// them.
const std::string kReports = "<rst_sent:3>599<rst_rcvd:3>599";

// The example's QSO fields with this exchange from position 54 on.
std::string with_exchange(std::string_view exchange) {
    // The single space is position 53, so the first character of the exchange is at 54. Leading
    // spaces in the exchange therefore count: twelve of them put TX at 66, where the QTH starts.
    return kQsoPart + " " + std::string(exchange) + "\r\n";
}

// The identifier is stored as typed, spaces included, and the cases depend on that because the two
// modes treat spaces differently: contest_id keeps all five characters of " DX  ", while
// id_as_comment drops the leading ones of "  DX " and writes "DX ".
ExchangeSettings contest(std::string id) {
    ExchangeSettings s;
    s.contest_id = std::move(id);
    return s;
}

// An ExtraColumn is the start position, the length and the opening of the tag; the writer adds the
// value's length and the closing bracket. {54, 4, "<name:"} on the example line gives
// <name:4>ANNA. The length is a maximum: with {66, 12} the line ends after TX, and the value is
// TX.
ExchangeSettings columns(ExtraColumn c1, std::string comment = "", int comment_column = 0) {
    ExchangeSettings s;
    s.column1 = std::move(c1);
    s.additional_comment = std::move(comment);
    // 1 or 2 picks the column the comment goes in front of, joined by one space, so TNX before
    // ANNA makes eight characters. 0 leaves it out, and so does 3, or 2 when there is no second
    // column. An empty comment still brings its space, giving " ANNA" with length 5.
    s.comment_column = comment_column;
    return s;
}

ExchangeSettings two_columns(ExtraColumn c1, ExtraColumn c2, std::string comment = "",
                             int comment_column = 0) {
    ExchangeSettings s = columns(std::move(c1), std::move(comment), comment_column);
    s.column2 = std::move(c2);
    // The flag turns the second column on separately from its contents. columns() does not set it,
    // and the case with comment column 2 but a single column gets neither a second field nor the
    // comment.
    s.second_column = true;
    return s;
}

// Holds no state of its own. It joins the tables to the test: each INSTANTIATE_TEST_SUITE_P on it
// runs the one TEST_P body once for each of its rows, so a new record shape needs a row, not a new
// test.
class RecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTest, WritesTheRecord) {
    const RecordCase& c = GetParam();
    // Whole strings are compared, so a wrong declared length, an extra field or a changed order of
    // fields fails the case even when the values are right.
    EXPECT_EQ(convert_records(c.input, c.mode, c.settings), c.expected);
}

// The example line in every mode, written out in full.
INSTANTIATE_TEST_SUITE_P(
    ExampleLine, RecordTest,
    ::testing::Values(
        RecordCase{"automatic",
                   Mode::automatic,
                   {},
                   kExample + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:2>42<call:5>Q1ABC<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599"
                   "<eor>\r\n"},
        RecordCase{"contest_id", Mode::contest_id, contest("DX-TEST"), kExample + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:2>42<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<contest_id:7>DX-TEST"
                   "<eor>\r\n"},
        RecordCase{"id_as_comment", Mode::id_as_comment, contest("DX-TEST"), kExample + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:2>42<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<comment:7>DX-TEST"
                   "<eor>\r\n"},
        RecordCase{"extra_column", Mode::extra_column, columns({54, 4, "<name:"}),
                   kExample + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:2>42<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>\r\n"},
        RecordCase{"extra_column_comment", Mode::extra_column_comment,
                   two_columns({54, 4, "<name:"}, {66, 2, "<state:"}, "TNX", 1), kExample + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:2>42<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<name:8>TNX ANNA"
                   "<state:2>TX<eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The QSO fields common to every record.
INSTANTIATE_TEST_SUITE_P(
    QsoFields, RecordTest,
    ::testing::Values(
        RecordCase{"band_160_and_year_79",
                   Mode::automatic,
                   {},
                   line_with({{1, "160"},
                              {4, "SSB"},
                              {8, "31-Dec-79 23:59"},
                              {23, "  007"},
                              {30, "Q2XYZ"},
                              {45, "59"},
                              {50, "57"}}) +
                       "\r\n",
                   "<qso_date:8:d>20791231<time_on:4>2359<time_off:4>2359<mode:3>SSB<band:4>160m"
                   "<stx:3>007<call:5>Q2XYZ<rst_sent:2>59<rst_rcvd:2>57<eor>\r\n"},
        // Leading spaces go from the call and the reports, trailing ones from the mode.
        RecordCase{"band_2_and_year_80",
                   Mode::automatic,
                   {},
                   line_with({{1, "  2"},
                              {4, "FM "},
                              {8, "01-Jan-80 00:00"},
                              {23, "    1"},
                              {30, " Q3QQ"},
                              {45, " 59"},
                              {50, "59 "}}) +
                       "\r\n",
                   "<qso_date:8:d>19800101<time_on:4>0000<time_off:4>0000<mode:2>FM<band:2>2m"
                   "<stx:1>1<call:4>Q3QQ<rst_sent:2>59<rst_rcvd:2>59<eor>\r\n"},
        // The mode keeps a leading space and the serial number its trailing ones.
        RecordCase{"band_70C_mode_and_serial_spaces",
                   Mode::automatic,
                   {},
                   line_with({{1, "70C"},
                              {4, " CW"},
                              {8, "15-Jun-99 06:05"},
                              {23, "12   "},
                              {30, "Q4AA"},
                              {45, "599"},
                              {50, "599"}}) +
                       "\r\n",
                   "<qso_date:8:d>19990615<time_on:4>0605<time_off:4>0605<mode:3> CW<band:4>70Cm"
                   "<stx:5>12   <call:4>Q4AA<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n"},
        RecordCase{"blank_fields",
                   Mode::automatic,
                   {},
                   line_with({{1, " 40"}, {8, "05-Jan-03 12:34"}, {53, " "}}) + "\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:0><band:3>40m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"},
        // Bytes go through unchanged and lengths count bytes; a tab is no space.
        RecordCase{"bytes_and_two_digit_lengths",
                   Mode::automatic,
                   {},
                   line_with({{1, " 17"},
                              {4, "RTT"},
                              {8, "09-Sep-09 09:09"},
                              {23, "10000"},
                              {30, "Q1ABCDEFGHIJ"},
                              {45, "\t9\xE9"},
                              {50, "5\xFF"}}) +
                       "\r\n",
                   "<qso_date:8:d>20090909<time_on:4>0909<time_off:4>0909<mode:3>RTT<band:3>17m"
                   "<stx:5>10000<call:12>Q1ABCDEFGHIJ<rst_sent:3>\t9\xE9<rst_rcvd:2>5\xFF"
                   "<eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines cut short, and dates before any known month: the date and the times
// declare the length they really have.
INSTANTIATE_TEST_SUITE_P(
    ShortValues, RecordTest,
    ::testing::Values(
        RecordCase{"ends_inside_the_minute",
                   Mode::automatic,
                   {},
                   " 20CW  05-Jan-03 12:3\r\n",
                   "<qso_date:8:d>20030105<time_on:3>123<time_off:3>123<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"},
        RecordCase{"band_code_only",
                   Mode::automatic,
                   {},
                   " 20\r\n",
                   "<qso_date:2:d>20<time_on:0><time_off:0><mode:0><band:3>20m<stx:0><call:0>"
                   "<rst_sent:0><rst_rcvd:0><eor>\r\n"},
        RecordCase{"ends_inside_the_year",
                   Mode::automatic,
                   {},
                   " 15SSB 09-Mar-0\r\n",
                   "<qso_date:7:d>2000309<time_on:0><time_off:0><mode:3>SSB<band:3>15m<stx:0>"
                   "<call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"},
        RecordCase{"ends_inside_the_call",
                   Mode::automatic,
                   {},
                   " 10CW  05-Jan-03 12:34  599  Q1A\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>10m"
                   "<stx:3>599<call:3>Q1A<rst_sent:0><rst_rcvd:0><eor>\r\n"},
        // The month digits carry over; before the first known month there are none.
        RecordCase{"month_carried_over",
                   Mode::automatic,
                   {},
                   " 20CW  05-JAN-03 12:34\r\n"
                   " 20CW  06-Feb-03 12:34\r\n"
                   " 20CW  07-FEB-03 12:34\r\n"
                   " 20CW  08-jan-03 12:34\r\n"
                   " 20CW  09-Ja -03 12:34\r\n",
                   "<qso_date:6:d>200305<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"
                   "<qso_date:8:d>20030206<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"
                   "<qso_date:8:d>20030207<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"
                   "<qso_date:8:d>20030208<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"
                   "<qso_date:8:d>20030209<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only positions 1-3 decide, compared exactly.
INSTANTIATE_TEST_SUITE_P(
    BandCheck, RecordTest,
    ::testing::Values(
        RecordCase{"unknown_bands_skipped",
                   Mode::automatic,
                   {},
                   "\r\n"
                   " 2\r\n"
                   " 6m  05-Jan-03 12:34\r\n"
                   "70c  05-Jan-03 12:34\r\n"
                   "20   05-Jan-03 12:34\r\n"
                   " 2 FM 05-Jan-03 12:34\r\n"
                   "\t20CW 05-Jan-03 12:34\r\n"
                   " 80CW  05-Jan-03 12:34\r\n",
                   "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>80m"
                   "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n"},
        RecordCase{"every_band_code",
                   Mode::automatic,
                   {},
                   "160\r\n 80\r\n 40\r\n 30\r\n 20\r\n 17\r\n 15\r\n 12\r\n 10\r\n  2\r\n70C\r\n",
                   [] {
                       std::string all;
                       // Keep this list in the order of the codes in the input, since the records
                       // are compared as one string. Each value is the three-character code
                       // without leading spaces, followed by m: "  2" gives 2m with length 2, and
                       // 70C gives 70Cm with length 4.
                       for (const char* b :
                            {"<band:4>160m", "<band:3>80m", "<band:3>40m", "<band:3>30m",
                             "<band:3>20m", "<band:3>17m", "<band:3>15m", "<band:3>12m",
                             "<band:3>10m", "<band:2>2m", "<band:4>70Cm"}) {
                           // Each line holds nothing but its band code. With no year digits to
                           // read, the century is still written as 20, so the date declares a
                           // length of 2. Where there are digits they decide the century: the
                           // cases above take 79 to 2079 and 80 to 1980.
                           all += std::string("<qso_date:2:d>20<time_on:0><time_off:0><mode:0>") +
                                  b + "<stx:0><call:0><rst_sent:0><rst_rcvd:0><eor>\r\n";
                       }
                       return all;
                   }()}),
    [](const auto& info) { return std::string(info.param.name); });

// The automatic mode: name and QTH, or the normalised comment.
INSTANTIATE_TEST_SUITE_P(
    Automatic, RecordTest,
    ::testing::Values(RecordCase{"qth_without_name",
                                 Mode::automatic,
                                 {},
                                 with_exchange("            TX"),
                                 kFixed + "<qth:2>TX" + kReports + "<eor>\r\n"},
                      RecordCase{
                          "name_and_qth_trimmed",
                          Mode::automatic,
                          {},
                          with_exchange(" JOHANNES    NEW YORK"),
                          kFixed + "<name:8>JOHANNES<qth:8>NEW YORK" + kReports + "<eor>\r\n"},
                      RecordCase{"nothing_received",
                                 Mode::automatic,
                                 {},
                                 with_exchange("                       Z"),
                                 kFixed + kReports + "<eor>\r\n"},
                      RecordCase{"digit_at_76_is_qth",
                                 Mode::automatic,
                                 {},
                                 with_exchange("BOB                   7"),
                                 kFixed + "<name:3>BOB<qth:1>7" + kReports + "<eor>\r\n"},
                      RecordCase{"digit_past_77_ignored",
                                 Mode::automatic,
                                 {},
                                 with_exchange("BOB                        123"),
                                 kFixed + "<name:3>BOB" + kReports + "<eor>\r\n"},
                      RecordCase{"digit_at_65_is_comment",
                                 Mode::automatic,
                                 {},
                                 with_exchange("BOB        5"),
                                 kFixed + kReports + "<comment:5>BOB 5<eor>\r\n"},
                      RecordCase{"name_and_age",
                                 Mode::automatic,
                                 {},
                                 with_exchange("ANNA        33"),
                                 kFixed + kReports + "<comment:7>ANNA 33<eor>\r\n"},
                      RecordCase{"zone_continent_dashes",
                                 Mode::automatic,
                                 {},
                                 with_exchange("14  EU -- X           "),
                                 kFixed + kReports + "<comment:9>14 EU - X<eor>\r\n"},
                      RecordCase{"runs_of_dashes",
                                 Mode::automatic,
                                 {},
                                 with_exchange("1 - -- --- ---- -----"),
                                 kFixed + kReports + "<comment:15>1 - - -- -- ---<eor>\r\n"},
                      RecordCase{"dashes_at_the_ends_stay",
                                 Mode::automatic,
                                 {},
                                 with_exchange("  --5--  "),
                                 kFixed + kReports + "<comment:3>-5-<eor>\r\n"},
                      RecordCase{"tabs_stay",
                                 Mode::automatic,
                                 {},
                                 with_exchange("\t12  \tX\t"),
                                 kFixed + kReports + "<comment:7>\t12 \tX\t<eor>\r\n"},
                      RecordCase{"widest_run_of_spaces",
                                 Mode::automatic,
                                 {},
                                 with_exchange("5                    X"),
                                 kFixed + kReports + "<comment:3>5 X<eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The contest identifier, as the contest-id field or as the comment.
INSTANTIATE_TEST_SUITE_P(
    ContestIdentifier, RecordTest,
    ::testing::Values(
        RecordCase{"empty_contest_id", Mode::contest_id, contest(""), kExample + "\r\n",
                   kFixed + kReports + "<contest_id:0><eor>\r\n"},
        RecordCase{"contest_id_as_typed", Mode::contest_id, contest(" DX  "), kExample + "\r\n",
                   kFixed + kReports + "<contest_id:5> DX  <eor>\r\n"},
        RecordCase{"contest_id_ignores_exchange", Mode::contest_id, contest("CQ"),
                   with_exchange("14  EU -- X"), kFixed + kReports + "<contest_id:2>CQ<eor>\r\n"},
        RecordCase{"comment_loses_leading_spaces", Mode::id_as_comment, contest("  DX "),
                   kExample + "\r\n", kFixed + kReports + "<comment:3>DX <eor>\r\n"},
        RecordCase{"blank_identifier_no_comment", Mode::id_as_comment, contest("   "),
                   kExample + "\r\n", kFixed + kReports + "<eor>\r\n"},
        RecordCase{"empty_identifier_no_comment", Mode::id_as_comment, contest(""),
                   with_exchange("14  EU -- X"), kFixed + kReports + "<eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Extra columns (whole positions: the typed ones are rounded before the
// conversion): cuts past the line's end and the additional comment.
INSTANTIATE_TEST_SUITE_P(
    ExtraColumns, RecordTest,
    ::testing::Values(
        RecordCase{"whole_positions", Mode::extra_column, columns({55, 3, "<name:"}),
                   kExample + "\r\n", kFixed + kReports + "<name:3>NNA<eor>\r\n"},
        RecordCase{"cut_short_and_beyond_the_line", Mode::extra_column,
                   two_columns({66, 12, "<state:"}, {70, 5, "<age:"}), kExample + "\r\n",
                   kFixed + kReports + "<state:2>TX<age:0><eor>\r\n"},
        RecordCase{"blank_column_is_empty", Mode::extra_column_comment, columns({58, 8, "<age:"}),
                   kExample + "\r\n", kFixed + kReports + "<age:0><eor>\r\n"},
        RecordCase{"comment_before_an_empty_column", Mode::extra_column_comment,
                   columns({70, 5, "<age:"}, "TNX", 1), kExample + "\r\n",
                   kFixed + kReports + "<age:4>TNX <eor>\r\n"},
        RecordCase{"empty_comment_leaves_a_space", Mode::extra_column_comment,
                   columns({54, 4, "<name:"}, "", 1), kExample + "\r\n",
                   kFixed + kReports + "<name:5> ANNA<eor>\r\n"},
        RecordCase{"comment_column_2_without_second", Mode::extra_column_comment,
                   columns({54, 4, "<name:"}, "TNX", 2), kExample + "\r\n",
                   kFixed + kReports + "<name:4>ANNA<eor>\r\n"},
        RecordCase{"comment_before_column_2", Mode::extra_column_comment,
                   two_columns({54, 4, "<name:"}, {66, 2, "<state:"}, "TNX", 2), kExample + "\r\n",
                   kFixed + kReports + "<name:4>ANNA<state:6>TNX TX<eor>\r\n"},
        RecordCase{"comment_column_3_adds_nothing", Mode::extra_column_comment,
                   two_columns({54, 4, "<name:"}, {66, 2, "<state:"}, "TNX", 3), kExample + "\r\n",
                   kFixed + kReports + "<name:4>ANNA<state:2>TX<eor>\r\n"},
        // The comment rules do not look at the mode: settings left from an
        // earlier set-up still apply.
        RecordCase{"extra_column_mode_applies_comment", Mode::extra_column,
                   columns({54, 4, "<name:"}, "TNX", 1), kExample + "\r\n",
                   kFixed + kReports + "<name:8>TNX ANNA<eor>\r\n"},
        RecordCase{"three_digit_length", Mode::extra_column_comment,
                   columns({54, 4, "<name:"}, std::string(120, 'C'), 1), kExample + "\r\n",
                   kFixed + kReports + "<name:125>" + std::string(120, 'C') + " ANNA<eor>\r\n"},
        // A column may reach past position 77 when the settings say so.
        RecordCase{"column_past_77", Mode::extra_column, columns({80, 3, "<age:"}),
                   with_exchange("ANNA                      42"),
                   kFixed + kReports + "<age:2>42<eor>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The month table, all twelve names, and the case variants that match none
// (the digits then carry over from the line before).
TEST(MonthTable, EveryNameGivesItsDigitsAndOnlyThatSpellingMatches) {
    const struct {
        const char* name;
        const char* digits;
    } months[] = {
        {"Jan", "01"}, {"Feb", "02"}, {"Mar", "03"}, {"Apr", "04"}, {"May", "05"}, {"Jun", "06"},
        {"Jul", "07"}, {"Aug", "08"}, {"Sep", "09"}, {"Oct", "10"}, {"Nov", "11"}, {"Dec", "12"},
    };
    // The length 8 is fixed in the text, so date has to be eight digits. That holds because the
    // first log line supplies month digits to carry; without any, a record would declare 6, as in
    // the month_carried_over case.
    auto record = [](const std::string& date) {
        return "<qso_date:8:d>" + date +
               "<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:0><call:0><rst_sent:0>"
               "<rst_rcvd:0><eor>\r\n";
    };
    // Each call below passes another day, so a record in the result can be traced to the line it
    // came from.
    auto line = [](const std::string& day, const std::string& month) {
        return " 20CW  " + day + "-" + month + "-03 12:34\r\n";
    };
    for (int i = 0; i < 12; ++i) {
        const std::string name = months[i].name;
        // The month before, so that a variant that wrongly matched would show.
        const auto& before = months[(i + 11) % 12];
        // The index of the month before wraps round: for January i is 0 and (0 + 11) % 12 is 11,
        // December, where i - 1 would fall outside the table.
        std::string upper = name, lower = name, mixed = name;
        // The cast to unsigned char follows the rule for the cctype functions: passing them a
        // negative char is undefined.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Together with the next line this turns Jan into jaN, the reverse of the right spelling
        // at both ends, with the middle letter left as it was.
        mixed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[0])));
        mixed[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[2])));
        // The first line sets the digits to carry, and the next three must leave them alone. The
        // last has the exact name and must replace them. Seeding with the month before matters:
        // seeded with the month under test, a variant that matched would give the same digits and
        // go unnoticed.
        const std::string log = line("01", before.name) + line("02", upper) + line("03", lower) +
                                line("04", mixed) + line("05", name);
        // For January this is 200312, so the expected dates run from 20031201 to 20031204 and end
        // with 20030105. The std::string is needed because two character pointers cannot be added.
        const std::string carried = std::string("2003") + before.digits;
        const std::string expected = record(carried + "01") + record(carried + "02") +
                                     record(carried + "03") + record(carried + "04") +
                                     record(std::string("2003") + months[i].digits + "05");
        EXPECT_EQ(testing::convert_records(log), expected) << name;
    }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Every field is exactly as wide as the record layout says: lines whose
// every field is full and whose unread positions (7, 10, 14, 17, 20, 28-29,
// 42-44, 48-49, 53, 65, 77 and on) hold non-blank bytes give the same
// values as without them.
TEST(FieldWidths, BytesJustOutsideEveryFieldAreNeverRead) {
    using testing::line_with;
    // line_with puts each text at its 1-based position, and here positions 1 to 53 are all taken.
    // A field read one byte too far would take in a # and declare a longer value. The date and
    // time separators are # as well, so the result cannot depend on them. The last # sits at 53,
    // so an exchange appended to this string starts at 54.
    const std::string qso =
        line_with({{1, " 20"},  {4, "SSB"},  {7, "#"},      {8, "05"},   {10, "#"},
                   {11, "Jan"}, {14, "#"},   {15, "03"},    {17, "#"},   {18, "12"},
                   {20, "#"},   {21, "34"},  {23, "  042"}, {28, "##"},  {30, "Q1ABCDEFGHIJ"},
                   {42, "###"}, {45, "579"}, {48, "##"},    {50, "598"}, {53, "#"}});
    // The mode fills 4-6 and the call fills 30-41, twelve characters. The serial number loses its
    // two leading spaces but keeps its zero, which makes 042 three long.
    const std::string fixed =
        "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:3>SSB<band:3>20m<stx:3>042"
        "<call:12>Q1ABCDEFGHIJ";
    const std::string reports = "<rst_sent:3>579<rst_rcvd:3>598";
    // In the first row the name takes 54-64, # is 65, the QTH takes 66-76, and the 9 at 79 lies
    // too far on to turn the exchange into a comment. In the second, digits from 54 on select the
    // comment, which stops at 75. In the third, the 7 at 76 belongs to the QTH, which keeps its
    // inner spaces and so is eleven characters long.
    const struct {
        const char* what;
        Mode mode;
        ExchangeSettings settings;
        std::string exchange;  // from position 54
        // Carries the reports itself, since their place depends on what the exchange turns into.
        std::string tail;      // the record after the call
    } cases[] = {
        {"name 54-64 and QTH 66-76 full, 65 and 77 on not read",
         Mode::automatic,
         {},
         "ANNAMARIAXY#TEXASCITYAB##9",
         "<name:11>ANNAMARIAXY<qth:11>TEXASCITYAB" + reports + "<eor>\r\n"},
        {"exchange text 54-75 full, 76 and 77 not in the comment",
         Mode::automatic,
         {},
         "1234567890ABCDEFGHIJKL##",
         reports + "<comment:22>1234567890ABCDEFGHIJKL<eor>\r\n"},
        {"a digit at 76 alone is the QTH's, 77 no one's",
         Mode::automatic,
         {},
         "ANNA        TX        78",
         "<name:4>ANNA<qth:11>TX        7" + reports + "<eor>\r\n"},
        {"an extra column from its start for its length", Mode::extra_column,
         columns({58, 4, "<age:"}), "ABCDEFGHIJKL", reports + "<age:4>EFGH<eor>\r\n"},
        {"an extra column to 77", Mode::extra_column, columns({70, 8, "<age:"}),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ", reports + "<age:8>QRSTUVWX<eor>\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::convert_records(qso + c.exchange + "\r\n", c.mode, c.settings),
                  fixed + c.tail + "")
            << c.what;
    }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// What an observer was shown of one line, as text.
class ShownFields : public ConversionObserver {
  public:
    void line_skipped(std::uint64_t n, std::string_view) override {
        seen.push_back(std::to_string(n) + " skipped");
    }
    void record_converted(std::uint64_t n, std::string_view, std::string_view,
                          const QsoFields& f, const Exchange& x) override {
        std::string s = std::to_string(n);
        for (std::string_view v : {f.band_value, f.mode, f.date, f.time, f.stx, f.call,
                                   f.rst_sent, f.rst_rcvd})
            s.append("|").append(v);
        s.append("|").append(std::to_string(static_cast<int>(x.shape)));
        if (x.shape == Shape::name_qth) s.append("|").append(x.name).append("|").append(x.qth);
        if (x.shape == Shape::comment) s.append("|").append(x.comment);
        seen.push_back(s);
    }
    std::unique_ptr<ConversionObserver> fresh() const override {
        return std::make_unique<ShownFields>();
    }
    void absorb(ConversionObserver&, std::uint64_t) override {}
    std::vector<std::string> seen;
};

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The records' bytes as the observer was handed them, one after another.
class WrittenRecords : public ConversionObserver {
  public:
    // Nothing to keep: text is compared with the output byte for byte, and a skipped line adds no
    // record to it.
    void line_skipped(std::uint64_t, std::string_view) override {}
    void record_converted(std::uint64_t, std::string_view, std::string_view written,
                          const QsoFields&, const Exchange&) override {
        // Both ends are checked, since a view that began late or stopped early at a buffer
        // boundary would lose one of them. The count is read after the conversion, where a failure
        // can be reported with the form and the buffer size.
        if (!written.ends_with("<eor>\r\n") || !written.starts_with("<")) ++ragged;
        // written is a view, so its bytes are copied at once; text ends up as the records joined
        // in the order they were reported.
        text.append(written);
    }
    std::unique_ptr<ConversionObserver> fresh() const override { return nullptr; }
    void absorb(ConversionObserver&, std::uint64_t) override {}
    std::string text;
    int ragged = 0;
};

// What the judge is handed with each record is the record the file got,
// station fields included, also where the writer's buffer hands whole
// blocks to the sink in the middle of a record.
TEST(WrittenRecord, IsTheRecordInTheOutput) {
    std::string log;
    // Two lines a round give 80 records. The minute field is two positions wide, so 5 is padded to
    // 05. ANNA<x> puts brackets inside a value, where they could be taken for a tag, and the
    // second line leaves the serial number blank.
    for (int i = 0; i < 40; ++i)
        log += " 20CW  05-Jan-03 12:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
               "   42  Q1ABC          599  599 ANNA<x>       TX\r\n" +
               " 40SSB 05-Jan-03 12:34       Q2XYZ               146\r\n";
    // Six runs: both forms with three buffer sizes. One byte and 97 are shorter than a record
    // here, so records are split between blocks; 1 << 20 is larger than the whole output, so it
    // serves as the unsplit case.
    for (bool adif3 : {false, true})
        for (std::size_t buffer : {std::size_t{1}, std::size_t{97}, std::size_t{1} << 20}) {
            WriterOptions form;
            form.adif3 = adif3;
            // The station fields come from the options and not from the log line, so they are the
            // part an observer would miss if it were handed the record before it was complete.
            form.station_callsign = "Q1XYZ";
            form.operator_call = "Q2ABC";
            testing::MemorySource in(log);
            testing::StringSink out;
            WrittenRecords seen;
            std::int64_t counter = 1;
            // The second number in the braces is the buffer size under test; the first is the same
            // in all six runs.
            convert(in, out, Mode::automatic, {}, counter, nullptr, &seen, {1 << 20, buffer},
                    form);
            const std::string where = (adif3 ? "ADIF 3, buffer " : "classic, buffer ") +
                                      std::to_string(buffer);
            // The counter starts at 1 and the 80 lines, none of them skipped, move it to 1 + 80 =
            // 81.
            EXPECT_EQ(counter, 81) << where;
            EXPECT_EQ(seen.ragged, 0) << where;
            // ASSERT and not EXPECT: the sizes are unsigned, so if the observer had seen more than
            // the output holds, the subtraction below would wrap to a huge number and substr would
            // throw. Strictly greater, because the output has the header as well.
            ASSERT_GT(out.text.size(), seen.text.size()) << where;
            // The header's length is whatever the records leave over, so the test does not need to
            // know the header's text.
            const std::size_t header = out.text.size() - seen.text.size();
            // Checks the computed cut: if the observer had missed or gained a byte, the cut would
            // not fall right after the end of the header.
            EXPECT_TRUE(out.text.substr(0, header).ends_with("<eoh>\r\n")) << where;
            EXPECT_EQ(out.text.substr(header), seen.text) << where;
            // Equality alone would also hold if the station fields were missing on both sides, so
            // their presence and their place just before the end of the record are checked
            // separately.
            EXPECT_NE(seen.text.find("<station_callsign:5>Q1XYZ<operator:5>Q2ABC<eor>"),
                      std::string::npos)
                << where;
        }
}

}  // namespace
}  // namespace korvel
