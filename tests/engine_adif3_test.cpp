// What readers accept in a field, the ADIF 3 form and the station fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/adif3_text.hpp"
#include "engine/checks.hpp"
#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::kAdifHeader;
using testing::line_with;
using testing::MemorySource;
using testing::StringSink;

const std::string& kLine = testing::kExampleLine;
const std::string& kRecord = testing::kExampleRecord;

std::string convert_with(const std::string& input, const WriterOptions& form,
                         Mode mode = Mode::automatic, const ExchangeSettings& settings = {}) {
    MemorySource in(input);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, mode, settings, counter, nullptr, nullptr, {}, form);
    return out.text;
}

TEST(AdifChecks, ModesAndBandsCompareWithoutCase) {
    for (const char* m : {"CW", "cw", "SSB", "RTTY", "FM", "PSK", "FT8", "Ssb"})
        EXPECT_TRUE(in_mode_enumeration(m)) << m;
    for (const char* m : {"", "RTT", " CW", "CW ", "USB", "0CW", "C\tW"})
        EXPECT_FALSE(in_mode_enumeration(m)) << m;
    EXPECT_EQ(mode_entry("ssb"), "SSB");
    struct {
        const char* mode;
        const char* likely;
    } guesses[] = {{"RTT", "RTTY"}, {"rtt", "RTTY"}, {"USB", "SSB"},
                   {" CW", "CW"},   {"XYZ", ""},     {"", ""}};
    for (const auto& g : guesses) EXPECT_EQ(likely_mode(g.mode), g.likely) << g.mode;

    for (const char* b : {"160m", "20m", "2m", "70Cm", "70cm", "6m", "23cm", "1.25m"})
        EXPECT_TRUE(in_band_enumeration(b)) << b;
    for (const char* b : {"", "70C", "20", "7m", " 20m"}) EXPECT_FALSE(in_band_enumeration(b)) << b;
    EXPECT_EQ(band_entry("70Cm"), "70cm");
}

TEST(AdifChecks, DatesAndTimes) {
    for (const char* d : {"20030105", "20000229", "20240229", "19800101", "20791231", "19300101"})
        EXPECT_TRUE(is_calendar_date(d)) << d;
    for (const char* d : {"20030431", "20230229", "21000229", "19291231", "20031301", "20030100",
                          "2003010", "200301050", "2003 105", "", "20-001 0"})
        EXPECT_FALSE(is_calendar_date(d)) << d;
    for (const char* t : {"0000", "2359", "1234"}) EXPECT_TRUE(is_hhmm(t)) << t;
    for (const char* t : {"2400", "1260", "123", "12345", "12:3", " 1:0", ""})
        EXPECT_FALSE(is_hhmm(t)) << t;
}

TEST(AdifChecks, CallSignsAndLocators) {
    for (const char* c : {"Q1XYZ", "q1xyz", "Q1XYZ/P", "DL/Q1XYZ/MM", "9A1A"})
        EXPECT_TRUE(is_call_sign(c)) << c;
    for (const char* c :
         {"", "Q1", "QXYZ", "1234", "Q1 XYZ", "Q1XYZ/", "/Q1XYZ", "Q1//P", "Q1-X", "Q1\xc4XYZ"})
        EXPECT_FALSE(is_call_sign(c)) << c;
    for (const char* l : {"JO62", "jo62qm", "JO62QM12", "AA00", "RR99XX99"})
        EXPECT_TRUE(is_locator(l)) << l;
    for (const char* l : {"", "JO6", "JO62Q", "JS62", "JO62QY", "JO62QM1", "JO62QMAB", "J062"})
        EXPECT_FALSE(is_locator(l)) << l;
}

TEST(AdifChecks, TypedFieldsOfExtraColumns) {
    struct {
        const char* field;
        const char* value;
        bool ok;
    } cases[] = {
        {"age", "45", true},
        {"age", "130", false},
        {"age", "X", false},
        {"cqz", "14", true},
        {"cqz", "41", false},
        {"cqz", "0", false},
        {"ituz", "90", true},
        {"srx", "0042", true},
        {"srx", "42A", false},
        {"gridsquare", "jo62", true},
        {"gridsquare", "JO6", false},
        {"iota", "EU-005", true},
        {"iota", "EU-000", false},
        {"cont", "EU", true},
        {"cont", "XX", false},
        {"prop_mode", "es", true},
        {"prop_mode", "E", false},
        {"name", "anything", true},
        {"age", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed_field_problem(c.field, c.value).empty(), c.ok) << c.field << " " << c.value;
}

TEST(Adif3Form, TextBecomesTrimmedAscii) {
    std::string scratch;
    std::string_view clean = "ANNA";
    EXPECT_EQ(adif3_text(clean, scratch).data(), clean.data());  // no copy when nothing changes
    struct {
        std::string in, out;
    } cases[] = {
        {"J\x81RGEN", "JuRGEN"},
        {"\x90MILE", "EMILE"},
        {"STRA\xe1"
         "E",
         "STRAssE"},
        {"A\tB", "A B"},
        {"42   ", "42"},
        {"\t42\x1b", "42"},
        {"  CW", "CW"},
        {"\xab", "1/2"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(adif3_text(c.in, scratch), c.out) << c.in;
    for (int b = 128; b < 256; ++b) {
        std::string_view s = ascii_spelling(static_cast<unsigned char>(b));
        EXPECT_FALSE(s.empty()) << b;
        EXPECT_TRUE(is_printable_ascii(s)) << b;
    }
}

TEST(Adif3Form, ModesMappedOnlyWhereThreeColumnsLeaveNoDoubt) {
    struct {
        const char* in;
        const char* mode;
        const char* submode;
    } cases[] = {{"RTT", "RTTY", ""},   {"rtt", "RTTY", ""}, {"USB", "SSB", "USB"},
                 {"LSB", "SSB", "LSB"}, {"cw", "CW", ""},    {"SST", "SSTV", ""},
                 {"XYZ", "XYZ", ""},    {"PH", "PH", ""},    {"", "", ""}};
    for (const auto& c : cases) {
        Adif3Mode m = adif3_mode(c.in);
        EXPECT_EQ(m.mode, c.mode) << c.in;
        EXPECT_EQ(m.submode, c.submode) << c.in;
    }
    EXPECT_EQ(adif3_band("70Cm"), "70cm");
    EXPECT_EQ(adif3_band("20m"), "20m");
}

TEST(Adif3Form, HeaderDeclaresVersionProgramAndTime) {
    EXPECT_EQ(adif3_header("20261222 081500"),
              "header <adif_ver:5>3.1.4<programid:6>KORVEL<programversion:3>1.6"
              "<created_timestamp:15>20261222 081500\r\n"
              "From KORVEL conversion utility by VORAX.<eoh>\r\n");
    EXPECT_EQ(adif3_header("").find("created_timestamp"), std::string::npos);
}

TEST(WriterForms, DefaultOptionsWriteTheClassicBytes) {
    EXPECT_EQ(convert_with(kLine + "\r\n", {}), std::string(kAdifHeader) + kRecord);
}

TEST(WriterForms, StationFieldsEndEveryRecordInBothForms) {
    WriterOptions o;
    o.station_callsign = "q1xyz";
    o.operator_call = "Q1ABC";
    o.my_gridsquare = "jo62qm";
    const std::string station =
        "<station_callsign:5>Q1XYZ<operator:5>Q1ABC<my_gridsquare:6>JO62QM<eor>\r\n";
    std::string classic = kRecord.substr(0, kRecord.size() - 7) + station;
    EXPECT_EQ(convert_with(kLine + "\r\n" + kLine, o),
              std::string(kAdifHeader) + classic + classic);

    o.adif3 = true;
    std::string out = convert_with(kLine, o);
    EXPECT_NE(out.find("<rst_rcvd:3>599" + station), std::string::npos) << out;

    WriterOptions only_call;
    only_call.station_callsign = "Q1XYZ";
    EXPECT_EQ(convert_with(kLine, only_call), std::string(kAdifHeader) +
                                                  kRecord.substr(0, kRecord.size() - 7) +
                                                  "<station_callsign:5>Q1XYZ<eor>\r\n");
}

TEST(WriterForms, Adif3RecordsHoldWhatReadersTake) {
    WriterOptions o;
    o.adif3 = true;
    o.created_timestamp = "20261222 081500";
    std::string rtty = line_with({{1, " 20"},
                                  {4, "RTT"},
                                  {8, "05-Jan-03 12:34"},
                                  {23, "42   "},
                                  {30, "Q1ABC"},
                                  {45, "599"},
                                  {50, "599"},
                                  {54, "J\x81RG\tEN"},
                                  {66,
                                   "STRA\xe1"
                                   "E"}});
    std::string uhf = line_with({{1, "70C"}, {4, "USB"}, {8, "05-Jan-03 12:35"}, {30, "Q2AB"}});
    EXPECT_EQ(convert_with(rtty + "\r\n" + uhf + "\r\n", o),
              adif3_header("20261222 081500") +
                  "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:4>RTTY<band:3>20m"
                  "<stx:2>42<call:5>Q1ABC<name:7>JuRG EN<qth:7>STRAssE<rst_sent:3>599"
                  "<rst_rcvd:3>599<eor>\r\n"
                  "<qso_date:8:d>20030105<time_on:4>1235<time_off:4>1235<mode:3>SSB"
                  "<submode:3>USB<band:4>70cm<call:4>Q2AB<eor>\r\n");
}

TEST(WriterForms, Adif3LeavesOutEmptyValuesOfEveryShape) {
    WriterOptions o;
    o.adif3 = true;
    ExchangeSettings s;
    s.contest_id = "DX-TEST ";
    std::string bare = line_with({{1, " 20"}, {8, "05-Jan-03 12:34"}});
    std::string out = convert_with(bare, o, Mode::contest_id, s);
    EXPECT_NE(out.find("<eoh>\r\n<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234"
                       "<band:3>20m<contest_id:7>DX-TEST<eor>\r\n"),
              std::string::npos)
        << out;
    s.column1 = {54, 4, "<age:"};
    s.column2 = {60, 2, "<state:"};
    s.second_column = true;
    out = convert_with(bare, o, Mode::extra_column, s);
    EXPECT_NE(out.find("<band:3>20m<eor>\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvel
