// What readers accept in a field, the ADIF 3 form and the station fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::kAdifHeader;
using testing::line_with;
using testing::MemorySource;
using testing::StringSink;

// Both come from the shared test support. The line carries no line end, so tests append "\r\n"
// themselves, and the record ends with the seven bytes "<eor>\r\n", which some tests below cut
// off.
const std::string& kLine = testing::kExampleLine;
const std::string& kRecord = testing::kExampleRecord;

// Runs a whole conversion in memory and returns every byte written, header included. The record
// counter is local and starts at 1, so calls do not influence one another. The defaults give
// automatic mode with empty exchange settings.
std::string convert_with(const std::string& input, const WriterOptions& form,
                         Mode mode = Mode::automatic, const ExchangeSettings& settings = {}) {
    MemorySource in(input);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, mode, settings, counter, nullptr, nullptr, {}, form);
    return out.text;
}

// Letter case is the one liberty the lookups allow. A space before or after, a cut name or an
// embedded control character makes a value unknown, and mode_entry and band_entry hand back the
// list's own spelling.
TEST(AdifChecks, ModesAndBandsCompareWithoutCase) {
    for (const char* m : {"CW", "cw", "SSB", "RTTY", "FM", "PSK", "FT8", "Ssb"})
        EXPECT_TRUE(in_mode_enumeration(m)) << m;
    for (const char* m : {"", "RTT", " CW", "CW ", "USB", "0CW", "C\tW"})
        EXPECT_FALSE(in_mode_enumeration(m)) << m;
    EXPECT_EQ(mode_entry("ssb"), "SSB");
    // likely_mode offers a suggestion for a value the strict lookup refuses: it completes "RTT",
    // turns the sideband "USB" into "SSB" and looks past a leading space. With nothing to suggest
    // it returns an empty text.
    struct {
        const char* mode;
        const char* likely;
    } guesses[] = {{"RTT", "RTTY"}, {"rtt", "RTTY"}, {"USB", "SSB"},
                   {" CW", "CW"},   {"XYZ", ""},     {"", ""}};
    for (const auto& g : guesses) EXPECT_EQ(likely_mode(g.mode), g.likely) << g.mode;

    for (const char* b : {"160m", "20m", "2m", "70Cm", "70cm", "6m", "23cm", "1.25m"})
        EXPECT_TRUE(in_band_enumeration(b)) << b;
    // "70C" is what three columns leave of 70cm; the strict check refuses it, and completing it is
    // left to the ADIF 3 writer.
    for (const char* b : {"", "70C", "20", "7m", " 20m"}) EXPECT_FALSE(in_band_enumeration(b)) << b;
    EXPECT_EQ(band_entry("70Cm"), "70cm");
}

TEST(AdifChecks, DatesAndTimes) {
    // 2000 is a leap year because 400 divides it.
    for (const char* d : {"20030105", "20000229", "20240229", "19800101", "20791231", "19300101"})
        EXPECT_TRUE(is_calendar_date(d)) << d;
    // 2100 is no leap year, and 19291231 lies one day before the earliest date accepted above.
    // "2003 105" and "20-001 0" are eight characters long, so a length check alone would let them
    // through: every position has to be a digit.
    for (const char* d : {"20030431", "20230229", "21000229", "19291231", "20031301", "20030100",
                          "2003010", "200301050", "2003 105", "", "20-001 0"})
        EXPECT_FALSE(is_calendar_date(d)) << d;
    for (const char* t : {"0000", "2359", "1234"}) EXPECT_TRUE(is_hhmm(t)) << t;
    // "12:3" and " 1:0" have the right length of four but hold characters that are not digits.
    // "2400" fails on the hour and "1260" on the minute.
    for (const char* t : {"2400", "1260", "123", "12345", "12:3", " 1:0", ""})
        EXPECT_FALSE(is_hhmm(t)) << t;
}

TEST(AdifChecks, CallSignsAndLocators) {
    for (const char* c : {"Q1XYZ", "q1xyz", "Q1XYZ/P", "DL/Q1XYZ/MM", "9A1A"})
        EXPECT_TRUE(is_call_sign(c)) << c;
    // A call needs both a letter and a digit, which rules out "QXYZ" and "1234", and a slash must
    // have a part on each side. "Q1" has both kinds and is still refused as too little.
    for (const char* c :
         {"", "Q1", "QXYZ", "1234", "Q1 XYZ", "Q1XYZ/", "/Q1XYZ", "Q1//P", "Q1-X", "Q1\xc4XYZ"})
        EXPECT_FALSE(is_call_sign(c)) << c;
    for (const char* l : {"JO62", "jo62qm", "JO62QM12", "AA00", "RR99XX99"})
        EXPECT_TRUE(is_locator(l)) << l;
    // Locators come in pairs, four, six or eight characters long. The first pair ends at R, so
    // "JS62" fails; the third ends at X, so "JO62QY" fails; the fourth must be digits, so
    // "JO62QMAB" fails. "J062" has a zero where the letter O belongs.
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
        // tcadif's DXCC entities: its list, spelt without leading zeros.
        {"dxcc", "0", true},
        {"dxcc", "291", true},
        {"dxcc", "522", true},
        {"dxcc", "014", false},
        {"dxcc", "332", false},
        {"dxcc", "523", false},
        {"dxcc", "999", false},
        // Its reading of a power: K and KW, and the letters of cut numbers.
        {"rx_pwr", "1e2", true},
        {"rx_pwr", "KW", true},
        {"rx_pwr", "k", true},
        {"rx_pwr", "t", true},
        {"rx_pwr", "-0", true},
        {"rx_pwr", "5.", true},
        {"rx_pwr", ".", false},
        {"rx_pwr", "-5", false},
        {"rx_pwr", "1.5.2", false},
        {"rx_pwr", "abc", false},
        {"srx", "-0", true},
        {"srx", "-1", false},
        {"ten_ten", "1234567890", true},
        {"ten_ten", "00", false},
    };
    // typed_field_problem returns a description of what is wrong, and an empty one means the value
    // is accepted. An empty value passes even for a numeric field such as age, and a free text
    // field such as name takes anything.
    for (const auto& c : cases)
        EXPECT_EQ(typed_field_problem(c.field, c.value).empty(), c.ok) << c.field << " " << c.value;
    // ARRL_SECT is an enumeration tcadif holds no list of: any bytes, so
    // long as each is one character to its UTF-8 reading.
    EXPECT_TRUE(strict_takes_any_bytes("arrl_sect", "\x81"));
    // A control character is a single byte and a single character, so it passes.
    EXPECT_TRUE(strict_takes_any_bytes("arrl_sect", "\t1"));
    // These two bytes form one UTF-8 character, so bytes and characters no longer match one to
    // one.
    EXPECT_FALSE(strict_takes_any_bytes("arrl_sect", "\xc3\xa4"));
    // The exemption belongs to the field, not to the byte: the same 0x81 is refused in name.
    EXPECT_FALSE(strict_takes_any_bytes("name", "\x81"));
}

TEST(Adif3Form, TextBecomesTrimmedAscii) {
    // The result is a view, either of the input or of text built in scratch, so each result has to
    // be compared before the next call reuses scratch.
    std::string scratch;
    std::string_view clean = "ANNA";
    EXPECT_EQ(adif3_text(clean, scratch).data(), clean.data());  // no copy when nothing changes
    // Some literals are split because a hex escape swallows every hex digit after it: "\xe1E"
    // would be read as one escape. Control characters turn into spaces before trimming, so
    // "\t42\x1b" gives "42". Angle brackets become parentheses, so that a value such as "<eoh>"
    // cannot be taken for a tag.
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
        {"A<B", "A(B"},
        {"<eoh>", "(eoh)"},
        {"Q1>", "Q1)"},
        {"\xae"
         "ANNA\xaf",
         "\"ANNA\""},
        {"\xf2"
         "5 \xf3"
         "9",
         "ge5 le9"},
    };
    for (const auto& c : cases) EXPECT_EQ(adif3_text(c.in, scratch), c.out) << c.in;
    // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
    // not end.
    for (int b = 128; b < 256; ++b) {
        std::string_view s = ascii_spelling(static_cast<unsigned char>(b));
        EXPECT_FALSE(s.empty()) << b;
        EXPECT_TRUE(is_printable_ascii(s)) << b;
    }
}

// The spelling of every byte of code page 437 above 127, beside its glyph:
// what the man page lists and what --adif3 writes.
TEST(Adif3Form, SpellingOfEveryCodePageByte) {
    struct Spelling {
        int byte;
        const char* glyph;  // UTF-8, for the reader of this table
        const char* ascii;
    };
    // The fixed size guards the table: a row too many does not compile, and a missing row leaves a
    // zeroed entry at the end, which fails the order check below.
    const Spelling table[128] = {
        {0x80, "Ç", "C"},   {0x81, "ü", "u"},  {0x82, "é", "e"},   {0x83, "â", "a"},
        {0x84, "ä", "a"},   {0x85, "à", "a"},  {0x86, "å", "a"},   {0x87, "ç", "c"},
        {0x88, "ê", "e"},   {0x89, "ë", "e"},  {0x8A, "è", "e"},   {0x8B, "ï", "i"},
        {0x8C, "î", "i"},   {0x8D, "ì", "i"},  {0x8E, "Ä", "A"},   {0x8F, "Å", "A"},
        {0x90, "É", "E"},   {0x91, "æ", "ae"}, {0x92, "Æ", "AE"},  {0x93, "ô", "o"},
        {0x94, "ö", "o"},   {0x95, "ò", "o"},  {0x96, "û", "u"},   {0x97, "ù", "u"},
        {0x98, "ÿ", "y"},   {0x99, "Ö", "O"},  {0x9A, "Ü", "U"},   {0x9B, "¢", "c"},
        {0x9C, "£", "L"},   {0x9D, "¥", "Y"},  {0x9E, "₧", "Pts"}, {0x9F, "ƒ", "f"},
        {0xA0, "á", "a"},   {0xA1, "í", "i"},  {0xA2, "ó", "o"},   {0xA3, "ú", "u"},
        {0xA4, "ñ", "n"},   {0xA5, "Ñ", "N"},  {0xA6, "ª", "a"},   {0xA7, "º", "o"},
        {0xA8, "¿", "?"},   {0xA9, "⌐", "-"},  {0xAA, "¬", "-"},   {0xAB, "½", "1/2"},
        {0xAC, "¼", "1/4"}, {0xAD, "¡", "!"},  {0xAE, "«", "\""},  {0xAF, "»", "\""},
        {0xB0, "░", "#"},   {0xB1, "▒", "#"},  {0xB2, "▓", "#"},   {0xB3, "│", "|"},
        {0xB4, "┤", "+"},   {0xB5, "╡", "+"},  {0xB6, "╢", "+"},   {0xB7, "╖", "+"},
        {0xB8, "╕", "+"},   {0xB9, "╣", "+"},  {0xBA, "║", "|"},   {0xBB, "╗", "+"},
        {0xBC, "╝", "+"},   {0xBD, "╜", "+"},  {0xBE, "╛", "+"},   {0xBF, "┐", "+"},
        {0xC0, "└", "+"},   {0xC1, "┴", "+"},  {0xC2, "┬", "+"},   {0xC3, "├", "+"},
        {0xC4, "─", "-"},   {0xC5, "┼", "+"},  {0xC6, "╞", "+"},   {0xC7, "╟", "+"},
        {0xC8, "╚", "+"},   {0xC9, "╔", "+"},  {0xCA, "╩", "+"},   {0xCB, "╦", "+"},
        {0xCC, "╠", "+"},   {0xCD, "═", "="},  {0xCE, "╬", "+"},   {0xCF, "╧", "+"},
        {0xD0, "╨", "+"},   {0xD1, "╤", "+"},  {0xD2, "╥", "+"},   {0xD3, "╙", "+"},
        {0xD4, "╘", "+"},   {0xD5, "╒", "+"},  {0xD6, "╓", "+"},   {0xD7, "╫", "+"},
        {0xD8, "╪", "+"},   {0xD9, "┘", "+"},  {0xDA, "┌", "+"},   {0xDB, "█", "#"},
        {0xDC, "▄", "#"},   {0xDD, "▌", "#"},  {0xDE, "▐", "#"},   {0xDF, "▀", "#"},
        {0xE0, "α", "a"},   {0xE1, "ß", "ss"}, {0xE2, "Γ", "G"},   {0xE3, "π", "p"},
        {0xE4, "Σ", "S"},   {0xE5, "σ", "s"},  {0xE6, "µ", "u"},   {0xE7, "τ", "t"},
        {0xE8, "Φ", "F"},   {0xE9, "Θ", "Th"}, {0xEA, "Ω", "O"},   {0xEB, "δ", "d"},
        {0xEC, "∞", "?"},   {0xED, "φ", "f"},  {0xEE, "ε", "e"},   {0xEF, "∩", "?"},
        {0xF0, "≡", "="},   {0xF1, "±", "+-"}, {0xF2, "≥", "ge"},  {0xF3, "≤", "le"},
        {0xF4, "⌠", "?"},   {0xF5, "⌡", "?"},  {0xF6, "÷", "/"},   {0xF7, "≈", "~"},
        {0xF8, "°", "o"},   {0xF9, "∙", "."},  {0xFA, "·", "."},   {0xFB, "√", "?"},
        {0xFC, "ⁿ", "n"},   {0xFD, "²", "2"},  {0xFE, "■", "#"},   {0xFF, " ", " "},
    };
    std::string scratch;
    for (int i = 0; i < 128; ++i) {
        const Spelling& s = table[i];
        // This is an ASSERT because one misplaced row shifts all that follow, and their failures
        // would only hide the cause.
        ASSERT_EQ(s.byte, 128 + i) << "the table is in byte order";
        const auto b = static_cast<unsigned char>(s.byte);
        EXPECT_EQ(ascii_spelling(b), s.ascii) << std::hex << s.byte << " " << s.glyph;
        // The letters around the byte do two jobs. A lone high byte before "B" is not valid UTF-8,
        // so the code page reading applies, and the space spelled for 0xFF stands inside the
        // value, where trimming does not reach it.
        const std::string value = std::string("A") + static_cast<char>(b) + "B";
        EXPECT_EQ(adif3_text(value, scratch), std::string("A") + s.ascii + "B") << s.glyph;
        // The constant must bound every spelling; the longest here take three characters, such as
        // "1/2" for 0xAB.
        EXPECT_LE(std::string_view(s.ascii).size(), kLongestSpelling) << s.glyph;
    }
}

// Sidebands become mode SSB and keep the original as submode. Names cut to three columns are
// completed, as "SST" to "SSTV". Unlike likely_mode, which returns nothing for an unknown mode,
// adif3_mode passes "XYZ" and "PH" through unchanged.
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
    // The number in each tag is the length of its value: "20261222 081500" is eight digits, a
    // space and six digits, hence 15. The version strings are spelled out here, so a change to
    // them must be made in this text too.
    EXPECT_EQ(adif3_header("20261222 081500"),
              "header <adif_ver:5>3.1.4<programid:6>KORVEL<programversion:3>1.6"
              "<created_timestamp:15>20261222 081500\r\n"
              "From KORVEL conversion utility by VORAX.<eoh>\r\n");
    // Without a time the whole field goes, rather than a tag of length zero.
    EXPECT_EQ(adif3_header("").find("created_timestamp"), std::string::npos);
}

// This is the baseline for the other writer tests: options left at their defaults must not alter a
// single byte of the classic header or record.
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
    // Dropping the last seven bytes removes "<eor>\r\n"; the station text brings its own end of
    // record after its fields. Calls and locator given in lower case are expected in capitals.
    std::string classic = kRecord.substr(0, kRecord.size() - 7) + station;
    // The second line has no line end of its own, yet its record is written in full like the
    // first.
    EXPECT_EQ(convert_with(kLine + "\r\n" + kLine, o),
              std::string(kAdifHeader) + classic + classic);

    o.adif3 = true;
    std::string out = convert_with(kLine, o);
    EXPECT_NE(out.find("<rst_rcvd:3>599" + station), std::string::npos) << out;

    // Options left empty produce no tag, so only the station call is added.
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
    // Each pair gives a column, counted from 1, and the text placed there. The values need every
    // kind of repair at once: a cut mode, trailing spaces, code page letters and a tab.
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
    // Lengths are those of the text after spelling: the six bytes of the place name become
    // "STRAssE", seven characters. The second record shows "70C" completed to 70cm, USB split into
    // mode and submode, and the blank number, name and reports left out. The end time repeats the
    // start time.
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
    // The trailing space is trimmed before the length is taken, so the field reads 7, not 8.
    s.contest_id = "DX-TEST ";
    std::string bare = line_with({{1, " 20"}, {8, "05-Jan-03 12:34"}});
    std::string out = convert_with(bare, o, Mode::contest_id, s);
    EXPECT_NE(out.find("<eoh>\r\n<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234"
                       "<band:3>20m<contest_id:7>DX-TEST<eor>\r\n"),
              std::string::npos)
        << out;
    // Both extra columns point at blank parts of the line, so neither age nor state may appear and
    // the record ends straight after the band.
    s.column1 = {54, 4, "<age:"};
    s.column2 = {60, 2, "<state:"};
    s.second_column = true;
    out = convert_with(bare, o, Mode::extra_column, s);
    EXPECT_NE(out.find("<band:3>20m<eor>\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Code-page text grows when spelled out (one byte, three letters): a
// record's room is counted from what is written, however long the values.
TEST(WriterForms, SpelledOutTextGetsTheRoomItTakes) {
    ExchangeSettings s;
    // 2,500 bytes become 7,500 characters. With " ANNA" from the log line the value is 7,505 long,
    // while its unspelled form has only 2,505 bytes, so the two 4096 figures passed to convert lie
    // between the two lengths.
    s.additional_comment = std::string(2500, '\xab');  // "1/2" each
    s.comment_column = 1;
    s.column1 = {54, 11, "<name:"};
    std::string log;
    for (int i = 0; i < 3000; ++i) log += testing::kExampleLine + "\r\n";
    MemorySource in(log);
    StringSink out;
    std::int64_t counter = 1;
    WriterOptions form;
    form.adif3 = true;
    convert(in, out, Mode::extra_column_comment, s, counter, nullptr, nullptr, {4096, 4096}, form);
    // The counter started at 1 and moves on by one for each of the 3,000 records.
    EXPECT_EQ(counter, 3001);
    std::string name;
    for (int i = 0; i < 2500; ++i) name += "1/2";
    name += " ANNA";
    const std::string field = "<name:" + std::to_string(name.size()) + ">" + name + "<eor>\r\n";
    std::size_t found = 0;
    // Each search resumes behind the last match. The text searched for includes the tag's length
    // and the end of the record, so a value cut short or followed by stray bytes is not counted.
    for (std::size_t p = 0; (p = out.text.find(field, p)) != std::string::npos; p += field.size())
        ++found;
    EXPECT_EQ(found, 3000u);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A value whose bytes above 127 are valid UTF-8 is spelled from its
// characters; any other is code-page text, spelled byte by byte.
TEST(Adif3Form, Utf8TextIsSpelledFromItsCharacters) {
    // The same byte means different things in the two readings: 0xAB after 0xC2 is a quotation
    // mark, while alone it is the code page's one half. In "\xc3\x9c\x81" the last byte breaks the
    // UTF-8, so all three are spelled from the code page as "+", "L" and "u". The surrogate's
    // three bytes likewise give "f", "a" and "C".
    const struct {
        std::string in, out;
    } cases[] = {
        {"J\xc3\x9cRGEN", "JURGEN"},
        {"ZO\xc3\x8b", "ZOE"},
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "Lodz"},
        {"Stra\xc3\x9f"
         "e",
         "Strasse"},
        {"\xe2\x82\xacuro", "EURuro"},
        {"\xc2\xab"
         "ANNA\xc2\xbb",
         "\"ANNA\""},
        {"a\xe2\x89\xa4"
         "b",
         "aleb"},
        {"\xe6\x9d\xb1\xe4\xba\xac", "??"},  // no spelling: one stand-in per character
        {"J\x81RGEN", "JuRGEN"},             // not UTF-8: the code page's letter
        {"\xc3\x9c\x81", "+Lu"},             // one byte that is no UTF-8 makes it all code page
        {"\xc3", "+"},
        {"\xed\xa0\x80", "faC"},  // a surrogate is no UTF-8
    };
    for (const auto& c : cases) {
        std::string scratch;
        EXPECT_EQ(adif3_text(c.in, scratch), c.out) << c.in;
    }
    // The answer is yes only if the text holds a byte above 127 and all such bytes form valid
    // sequences; plain ASCII therefore counts as no.
    EXPECT_TRUE(is_utf8_text("J\xc3\x9cRGEN"));
    EXPECT_FALSE(is_utf8_text("JURGEN"));            // no byte above 127: no UTF-8 to speak of
    EXPECT_FALSE(is_utf8_text("\xc0\x80"));          // overlong
    EXPECT_FALSE(is_utf8_text("\xf4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace korvel
