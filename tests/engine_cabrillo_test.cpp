// The Cabrillo form: header, QSO: and X-QSO: lines, the options' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/forms/cabrillo.hpp"
#include "engine/log/cut.hpp"
#include "engine/log/exchange.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::line_with;

// A contest the table does not hold: the generic template, the report and
// the serial sent, the report and one word received.
CabrilloOptions station() {
    // Just the contest and the call are set, so exchange_sent keeps its default and the form
    // writes the sent report and the serial: rst_sent "599" and stx "1" give "599 1".
    CabrilloOptions o;
    o.contest = "KORVEL-TEST";
    o.callsign = "Q1XYZ";
    return o;
}

// Fills the fields directly, without the cutter, so a test can use values such as a six-digit date
// or a call with a space in it. The arguments are views; the callers pass literals or strings that
// live until the line is written.
QsoFields fields(std::string_view band, std::string_view mode, std::string_view date,
                 std::string_view time, std::string_view stx, std::string_view call,
                 std::string_view rst_sent = "599", std::string_view rst_rcvd = "599") {
    QsoFields f;
    f.band_value = band;
    f.mode = mode;
    f.date = date;
    f.time = time;
    f.stx = stx;
    f.call = call;
    f.rst_sent = rst_sent;
    f.rst_rcvd = rst_rcvd;
    return f;
}

// Runs one record through the form and gives back that record's line alone, with its CRLF:
// append_record adds to the end of its string, and out starts empty. The returned kind is dropped,
// so the X-QSO: test calls append_record itself. Without a log_line the exchange area is empty and
// the received word becomes "-".
std::string line_of(CabrilloForm& form, const QsoFields& f, const Exchange& x = {},
                    std::string_view log_line = {}) {
    std::string out;
    form.append_record(out, log_line, f, x);
    return out;
}

// One set of options grows in steps: the basic tags alone, then the optional tags with two extra
// lines, then the categories passed in as arguments. The comparisons take the whole header, so a
// tag that appears, vanishes or moves fails here.
TEST(CabrilloHeader, TagsInOrderThenExtraLinesCrLf) {
    CabrilloOptions o = station();
    o.contest = "CQ-WW-CW";
    o.version = "1.6";
    EXPECT_EQ(cabrillo_header(o),
              "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL 1.6\r\nCONTEST: CQ-WW-CW\r\n"
              "CALLSIGN: Q1XYZ\r\n");
    // While operators and grid are empty their tags are left out, as the comparison above shows.
    // Once set, they stand between CALLSIGN and the extra lines, which keep the order they were
    // given in.
    o.operators = "Q1XYZ Q2ABC";
    o.grid = "JO62QM";
    o.extra_headers = {"CATEGORY-OPERATOR: MULTI-OP", "SOAPBOX: 73"};
    EXPECT_EQ(cabrillo_header(o),
              "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL 1.6\r\nCONTEST: CQ-WW-CW\r\n"
              "CALLSIGN: Q1XYZ\r\nOPERATORS: Q1XYZ Q2ABC\r\nGRID-LOCATOR: JO62QM\r\n"
              "CATEGORY-OPERATOR: MULTI-OP\r\nSOAPBOX: 73\r\n");
    EXPECT_EQ(CabrilloForm::end(), "END-OF-LOG:\r\n");
    // The categories from the log, unless the extra lines give them.
    o.operators.clear();
    o.grid.clear();
    // The extra line already gives CATEGORY-MODE, so the "CW" passed in gives way to "SSB" and the
    // tag appears once. No extra line gives CATEGORY-BAND, so that one still takes "20M".
    o.extra_headers = {"CATEGORY-MODE: SSB"};
    EXPECT_EQ(cabrillo_header(o, "20M", "CW"),
              "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL 1.6\r\nCONTEST: CQ-WW-CW\r\n"
              "CALLSIGN: Q1XYZ\r\nCATEGORY-BAND: 20M\r\nCATEGORY-MODE: SSB\r\n");
}

// An accepted line comes back in one form: tag, colon, one space, and the value without blanks at
// its ends, so "CATEGORY-POWER:LOW" gains a space. The first colon divides, which keeps "a: b"
// whole as a value. Among the refused are lower-case tags, a missing tag or value, a tab or
// non-ASCII byte in the value, and tags the form writes itself, such as CONTEST and QSO.
TEST(CabrilloHeader, ExtraLinesAreTagColonValue) {
    struct {
        const char* given;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-OPERATOR: SINGLE-OP"},
        {"CATEGORY-POWER:LOW", "CATEGORY-POWER: LOW"},
        {"SOAPBOX:   nice weather  ", "SOAPBOX: nice weather"},
        {"CLUB: a: b", "CLUB: a: b"},
        {"category-operator: SINGLE-OP", nullptr},
        {"CATEGORY OPERATOR: X", nullptr},
        {"CATEGORY_OPERATOR: X", nullptr},
        {"CATEGORY2: X", nullptr},
        {"SOAPBOX", nullptr},
        {": value", nullptr},
        {"SOAPBOX:", nullptr},
        {"SOAPBOX:   ", nullptr},
        {"SOAPBOX: caf\xc3\xa9", nullptr},
        {"SOAPBOX: a\tb", nullptr},
        {"CONTEST: CQ-WW-SSB", nullptr},
        {"CALLSIGN: Q2ABC", nullptr},
        {"END-OF-LOG: x", nullptr},
        {"QSO: 14000 CW", nullptr},
        {"X-QSO: 14000 CW", nullptr},
        // Cabrillo 3.0's tags and each category's values, in the values' spelling.
        {"CATEGORY-POWER: MEDIUM", nullptr},
        {"CATEGORY-POWER: qrp", "CATEGORY-POWER: QRP"},
        {"CATEGORY-BAND: 20m", "CATEGORY-BAND: 20M"},
        {"CATEGORY-BAND: 30M", nullptr},
        {"CATEGORY-MODE: PH", nullptr},
        {"CATEGORY-MODE: DIGI", "CATEGORY-MODE: DIGI"},
        {"CATEGORY-ASSISTED: NON-ASSISTED", "CATEGORY-ASSISTED: NON-ASSISTED"},
        {"CATEGORY-STATION: ROVER-LIMITED", "CATEGORY-STATION: ROVER-LIMITED"},
        {"CATEGORY-TIME: 24-HOURS", "CATEGORY-TIME: 24-HOURS"},
        {"CATEGORY-TRANSMITTER: TWO", "CATEGORY-TRANSMITTER: TWO"},
        {"CATEGORY-OVERLAY: TB-WIRES", "CATEGORY-OVERLAY: TB-WIRES"},
        {"CATEGORY-OPERATOR: SINGLE", nullptr},
        {"CERTIFICATE: MAYBE", nullptr},
        {"CLAIMED-SCORE: 1234", "CLAIMED-SCORE: 1234"},
        {"CLAIMED-SCORE: 1,234", nullptr},
        {"CATEGORY: SINGLE-OP", nullptr},
        {"ADDRESS-CITY: Hillcrest", "ADDRESS-CITY: Hillcrest"},
        {"X-MY-NOTE: anything", "X-MY-NOTE: anything"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so that a reason left by an earlier refusal cannot pass for
        // this one's.
        std::string why;
        const auto line = cabrillo_header_line(c.given, &why);
        if (c.written) {
            // ASSERT leaves the test when the line was refused, because the next check
            // dereferences it.
            ASSERT_TRUE(line) << c.given << ": " << why;
            EXPECT_EQ(*line, c.written);
        } else {
            // A refusal has two parts, no line and a reason in why; a silent refusal fails the
            // second check.
            EXPECT_FALSE(line) << c.given;
            EXPECT_FALSE(why.empty()) << c.given;
        }
    }
}

// A template comes back with its runs of blanks cut to one and its ends trimmed, so "599   #"
// becomes "599 #". A blank template gives no value, and neither does one with a tab or a code-page
// byte.
TEST(CabrilloOptionsText, TemplatesAndContests) {
    EXPECT_EQ(cabrillo_exchange_template("599   #"), "599 #");
    EXPECT_EQ(cabrillo_exchange_template(" 599 14 "), "599 14");
    EXPECT_FALSE(cabrillo_exchange_template(""));
    EXPECT_FALSE(cabrillo_exchange_template("   "));
    EXPECT_FALSE(cabrillo_exchange_template("599\t#"));
    EXPECT_FALSE(cabrillo_exchange_template("599 \x8e"));
    EXPECT_TRUE(is_cabrillo_contest("CQ-WW-CW"));
    EXPECT_FALSE(is_cabrillo_contest(""));
    // Some names in the contests' table do hold spaces, such as "IN QSO Party"; "CQ WW" is not one
    // of them.
    EXPECT_FALSE(is_cabrillo_contest("CQ WW"));
    EXPECT_FALSE(is_cabrillo_contest("CQ\x8e"));
}

// Case and blanks at the ends do not matter to a mode. Named modes without a category of their
// own, such as "SST", come out as DG, and a blank mode gives the empty text. "RTT" stands beside
// "RTTY" because the log's mode column holds three letters, as in " 40RTT".
TEST(CabrilloFields, ModeCategoriesAndBandFrequencies) {
    struct {
        const char* mode;
        const char* category;
    } modes[] = {{"CW", "CW"},  {"cw", "CW"},   {"SSB", "PH"}, {"USB", "PH"},  {"LSB", "PH"},
                 {"AM", "PH"},  {"FM", "FM"},   {"RTT", "RY"}, {"RTTY", "RY"}, {"rtt", "RY"},
                 {"PSK", "DG"}, {"FT8", "DG"},  {"SST", "DG"}, {" CW", "CW"},  {"", ""},
                 {"   ", ""},   {"PSK31", "DG"}};
    for (const auto& m : modes) EXPECT_EQ(cabrillo_mode(m.mode), m.category) << m.mode;

    // Up to 10 m the frequency is the band's lower edge in kHz, so 17 m gives 18068; from 6 m on
    // it is the short band name, such as "144" or "1.2G". The unit is needed and its case is not
    // minded: "70Cm" is known, "20" gives the empty text.
    struct {
        const char* band;
        const char* frequency;
    } bands[] = {{"160m", "1800"}, {"80m", "3500"},  {"40m", "7000"},  {"30m", "10100"},
                 {"20m", "14000"}, {"17m", "18068"}, {"15m", "21000"}, {"12m", "24890"},
                 {"10m", "28000"}, {"6m", "50"},     {"2m", "144"},    {"70Cm", "432"},
                 {"70cm", "432"},  {"23cm", "1.2G"}, {"20", ""},       {"", ""},
                 // Bands TrustedQSL's Cabrillo reader takes at no frequency.
                 {"60m", ""},      {"630m", ""},     {"560m", ""}};
    for (const auto& b : bands) EXPECT_EQ(cabrillo_frequency(b.band), b.frequency) << b.band;
}

// Each field in the column the 3.0 template gives it.
TEST(CabrilloRecord, ColumnsOfTheTemplate) {
    CabrilloForm form(station(), Mode::automatic, {});
    Exchange x;
    x.shape = Shape::comment;
    // Position 54 is where the exchange area begins, so "146" is what the form must find as the
    // received exchange.
    const std::string log_line = line_with({{54, "146"}});
    // The frequency is set to the right in columns 6-10. The other fields are set to the left:
    // mode at 12, date at 15, time at 26, own call at 31, sent report at 45, serial at 49,
    // received call at 56, its report at 70, exchange at 74.
    EXPECT_EQ(line_of(form, fields("20m", "CW", "20030105", "1201", "1", "Q5MYX"), x, log_line),
              "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 146\r\n");
    //        1234567890123456789012345678901234567890123456789012345678901234567890123
    //                 1         2         3         4         5         6         7
    const std::string wide =
        line_of(form, fields("160m", "SSB", "20030105", "0001", "12345", "Q3TZE/P", "59", "5NN"), x,
                log_line);
    // Shorter and longer values leave the columns where they were: "1800" gets a blank in front,
    // the report "59" one behind, and the serial "12345" takes five of its six places.
    EXPECT_EQ(wide,
              "QSO:  1800 PH 2003-01-05 0001 Q1XYZ         59  12345  Q3TZE/P       5NN 146\r\n");
    EXPECT_EQ(wide.find("Q3TZE/P"), 55u);  // column 56
    EXPECT_EQ(line_of(form, fields("2m", "FM", "20030105", "2359", "7", "Q4AB"), x, log_line),
              "QSO:   144 FM 2003-01-05 2359 Q1XYZ         599 7      Q4AB          599 146\r\n");
}

// The serial has six columns and the received call thirteen. "1234567" is one too long and moves
// the call from column 56 to 57; the call's fourteen characters then move the report again. One
// space always remains between them, so a reader that splits at spaces still finds each word.
TEST(CabrilloRecord, LongValuesPushTheRestRightWithOneSpace) {
    CabrilloOptions o = station();
    o.callsign = "q1xyz/mm";  // the station's call in capitals
    CabrilloForm form(o, Mode::automatic, {});
    EXPECT_EQ(line_of(form, fields("10m", "CW", "20030105", "1201", "1234567", "Q1ABCDEFGHIJKL")),
              "QSO: 28000 CW 2003-01-05 1201 Q1XYZ/MM      599 1234567 Q1ABCDEFGHIJKL 599 -\r\n");
}

// The received exchange as the log holds it, the words of positions 54-77,
// in the template's one word: the first of them, "-" for none.
TEST(CabrilloRecord, ReceivedExchangeIsTheExchangeAreasWords) {
    // Each case gives the mode, the shape, a whole log line and the one word expected. The shape
    // changes between the cases, yet the word comes from the line's exchange area in all of them:
    // "14 EU" under contest_id gives "14".
    struct {
        Mode mode;
        Shape shape;
        std::string line;
        const char* received;
    } cases[] = {
        {Mode::automatic, Shape::name_qth, line_with({{54, "ANNA"}, {66, "HILLCREST"}}),
         "ANNA"},
        // "--" stays as it is (the ADIF comment makes it "-").
        {Mode::automatic, Shape::comment, line_with({{54, "39  OC -- X"}}), "39"},
        // Position 77 belongs to the exchange area, 78 does not.
        {Mode::automatic, Shape::name_qth, line_with({{54, "A"}, {77, "Z"}, {78, "Q"}}), "A"},
        // The contest-id modes write the identifier to the ADIF, not the exchange.
        {Mode::contest_id, Shape::contest_id, line_with({{54, "14 EU"}}), "14"},
        {Mode::id_as_comment, Shape::comment, line_with({{54, "ANNA"}}), "ANNA"},
        // Code-page letters spelled as the ADIF 3 form spells them.
        {Mode::automatic, Shape::name_qth, line_with({{54, "J\x94RG"}, {66, "M\x81NCHEN"}}),
         "JoRG"},
        {Mode::automatic, Shape::name_qth, line_with({{20, ""}}), "-"},
        {Mode::automatic, Shape::name_qth, line_with({{54, "A\tB"}}), "A"},
    };
    for (const auto& c : cases) {
        // The mode is fixed when the form is built, so each case needs a form of its own.
        CabrilloForm form(station(), c.mode, {});
        Exchange x;
        x.shape = c.shape;
        const std::string got =
            line_of(form, fields("20m", "CW", "20030105", "1201", "1", "Q5MYX"), x, c.line);
        // The start of the line is the same for all cases and ends right after the received
        // report, without a blank; the space and the received word are added next.
        std::string want =
            "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599";
        want += std::string(" ") + c.received;
        EXPECT_EQ(got, want + "\r\n") << c.line;
    }
}

// One form over many records: exchanges that fit, that do not, that have
// too many words, more distinct ones than any small table holds, each met
// again later with the same and with another report. Every line and every
// note is what the exchange alone says, whatever came before it.
TEST(CabrilloRecord, RepeatedExchangesWriteWhatTheyAlwaysWrite) {
    // With CQ-WW-CW the received words are checked against the contest's template, here a single
    // zone, so an exchange can now leave a note. The sent side is the fixed text "599 14" in every
    // record, whatever the serial.
    CabrilloOptions o = station();
    o.contest = "CQ-WW-CW";
    o.exchange_sent = "599 14";
    CabrilloForm form(o, Mode::automatic, {});
    struct Want {
        std::string words, rst, received, note;
    };
    std::vector<Want> wants;
    // Zones 1-40 fit and 41-60 do not, but the number is written on the line either way; the note
    // is the only difference.
    for (int z = 1; z <= 60; ++z) {
        const std::string w = std::to_string(z);
        wants.push_back(
            {w, "599", "599 " + w, z <= 40 ? "" : "is not CQ-WW-CW's ZONE (a CQ zone, 1-40)"});
    }
    // Goes back through 60, 57 and so on down to 3, so that known exchanges return in another
    // order. The report "59" is filled up to three columns, which makes "59  60" with two blanks.
    for (int z = 60; z >= 1; z -= 3) {
        const std::string w = std::to_string(z);
        wants.push_back(
            {w, "59", "59  " + w, z <= 40 ? "" : "is not CQ-WW-CW's ZONE (a CQ zone, 1-40)"});
        // The word count goes before the kind of word: "60 EU" is noted for having 2 words, not
        // for zone 60, and the line keeps the first word, "599 60".
        wants.push_back({w + " EU", "599", "599 " + w,
                         "has 2 words, CQ-WW-CW's 1 (ZONE); written \"599 " + w + "\""});
        // The same exchange as in the first loop, now straight after its two variants. A result
        // remembered for "60" with the report "59", or for "60 EU", would show up here if it were
        // reused.
        wants.push_back(
            {w, "599", "599 " + w, z <= 40 ? "" : "is not CQ-WW-CW's ZONE (a CQ zone, 1-40)"});
    }
    wants.push_back({"", "599", "599 -", "has 0 words, CQ-WW-CW's 1 (ZONE); written \"599 -\""});
    // A round has 121 records: 60, then 20 times 3, then the empty one. In the second round each
    // of them comes back after all the others have passed through the same form.
    for (int round = 0; round < 2; ++round) {
        for (const Want& w : wants) {
            Exchange x;
            x.shape = Shape::comment;
            const std::string got =
                line_of(form, fields("20m", "CW", "20030105", "1201", "1", "Q5MYX", "599", w.rst),
                        x, line_with({{54, w.words}}));
            EXPECT_EQ(got, "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 14     Q5MYX         " +
                               w.received + "\r\n")
                << w.words << " / " << w.rst;
            // The notes are those of the latest append, so they are read before the next one. For
            // an exchange that fits the list must be empty, even right after a record that left a
            // note.
            const auto notes = form.last_notes();
            if (w.note.empty()) {
                EXPECT_TRUE(notes.empty()) << w.words;
            } else {
                ASSERT_EQ(notes.size(), 1u) << w.words;
                EXPECT_EQ(notes[0].field, "exchange");
                // The note holds the whole exchange from the log, "60 EU", although the line shows
                // just "60".
                EXPECT_EQ(notes[0].value, w.words);
                EXPECT_EQ(notes[0].text, w.note) << w.words;
            }
        }
    }
}

// In the column modes the chosen columns, as cut for the ADIF, without the
// additional comment (the operator's text, not the exchange).
TEST(CabrilloRecord, ColumnModesGiveTheChosenColumns) {
    // The line's first exchange word is "14" throughout. The cases that expect "EU" or "-"
    // therefore prove that the column modes read value1 and value2 and not the log line.
    const std::string line = line_with({{54, "14"}, {57, "EU"}, {66, "OTHER  TEXT"}});
    struct {
        Mode mode;
        int comment_column;
        Shape shape;
        const char* value1;
        const char* value2;
        const char* received;
    } cases[] = {
        {Mode::extra_column, 0, Shape::one_column, "14", "", "14"},
        {Mode::extra_column, 0, Shape::two_column, "14", "OTHER  TEXT", "14"},
        {Mode::extra_column, 0, Shape::two_column, "", "EU", "EU"},
        {Mode::extra_column, 0, Shape::two_column, "", "", "-"},
        {Mode::extra_column_comment, 1, Shape::one_column, "TNX 14", "", "14"},
        {Mode::extra_column_comment, 2, Shape::two_column, "14", "TNX EU", "14"},
        {Mode::extra_column_comment, 1, Shape::two_column, "TNX ", "EU", "EU"},
    };
    for (const auto& c : cases) {
        ExchangeSettings settings;
        // Column 0 stands for no additional comment. Otherwise "TNX" is what the form has to take
        // off the front of that column's value: "TNX 14" leaves "14", and "TNX " leaves nothing,
        // so the second column's "EU" becomes the first word.
        if (c.comment_column) {
            settings.additional_comment = "TNX";
            settings.comment_column = c.comment_column;
        }
        CabrilloForm form(station(), c.mode, settings);
        Exchange x;
        x.shape = c.shape;
        // The tags belong to the ADIF record; the expected lines hold no trace of them.
        x.tag1 = "<srx_string:";
        x.value1 = c.value1;
        x.tag2 = "<state:";
        x.value2 = c.value2;
        std::string want =
            "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599";
        want += std::string(" ") + c.received;
        EXPECT_EQ(line_of(form, fields("20m", "CW", "20030105", "1201", "1", "Q5MYX"), x, line),
                  want + "\r\n")
            << c.value1 << "|" << c.value2;
    }
}

// "#" becomes the serial wherever it stands, even inside a word, so "#A #B" with serial 7 gives
// "7A 7B". An empty serial becomes "-", which keeps the number of words, and blanks around a
// serial are dropped.
TEST(CabrilloRecord, SentExchangeTemplate) {
    struct {
        const char* templ;
        const char* stx;
        // Ten characters, the three of the report, a blank and the six of the serial, filled up
        // with blanks. "5NN 1234 CA" has eleven and so pushes the call one column to the right.
        const char* sent;  // columns 45 to the received call
    } cases[] = {
        {"599 #", "42", "599 42    "},       {"599 14", "42", "599 14    "},
        {"#", "42", "42        "},           {"FN20", "42", "FN20      "},
        {"5NN # CA", "1234", "5NN 1234 CA"}, {"#A #B", "7", "7A 7B     "},
        {"599 #", "", "599 -     "},         {"599  #  ", " 3", "599 3     "},
    };
    for (const auto& c : cases) {
        CabrilloOptions o = station();
        o.exchange_sent = c.templ;
        CabrilloForm form(o, Mode::automatic, {});
        EXPECT_EQ(line_of(form, fields("40m", "CW", "20030105", "1201", c.stx, "Q5MYX")),
                  std::string("QSO:  7000 CW 2003-01-05 1201 Q1XYZ         ") + c.sent +
                      " Q5MYX         599 -\r\n")
            << c.templ;
    }
}

// Readers split a line at spaces and find the call by its place, so every
// field stays one word.
TEST(CabrilloRecord, EveryFieldOneWord) {
    // Two ways to keep the word count: an empty field becomes "-", and blanks inside a field are
    // taken out, so the serial "1 2  " is written as "12" and the report "5 9" as "59".
    CabrilloForm form(station(), Mode::automatic, {});
    EXPECT_EQ(line_of(form, fields("20m", "CW", "20030105", "1201", "", "Q5MYX", "", "")),
              "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         -   -      Q5MYX         -   -\r\n");
    EXPECT_EQ(
        line_of(form, fields("20m", "CW", "20030105", "1201", "1 2  ", "Q5MYX", "5 9", " 57")),
        "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         59  12     Q5MYX         57  -\r\n");
    // Code-page letters in the call and the reports, ASCII only.
    const std::string spelled =
        line_of(form, fields("20m", "CW", "20030105", "1201", "1", "Q5\x8eX", "5\x9b", "599"));
    EXPECT_EQ(spelled,
              "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         5c  1      Q5AX          599 -\r\n");
    // Where char is signed, a byte above 127 is negative and fails the lower bound; where it is
    // unsigned, it fails the upper one.
    for (char c : spelled) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c <= 126));
}

// A record that cannot stand as a QSO is kept as an X-QSO: line.
TEST(CabrilloRecord, XQsoForRecordsThatAreNoQso) {
    // An X-QSO: line keeps what the record has. A missing field is "-", and a bad date stays as
    // digits without hyphens, padded to the date's ten columns, as with "20030431" for 31 April.
    // The longer tag moves all columns two to the right.
    struct {
        QsoFields f;
        XQsoReason reason;
        const char* line;
    } cases[] = {
        {fields("20m", "CW", "20030105", "1201", "1", "Q5MYX"), XQsoReason::none,
         "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "20030105", "1201", "1", ""), XQsoReason::no_call,
         "X-QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      -             599 -"},
        {fields("20m", "CW", "20030105", "1201", "1", "Q5 MYX"), XQsoReason::call_with_space,
         "X-QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "", "20030105", "1201", "1", "Q5MYX"), XQsoReason::no_mode,
         "X-QSO: 14000 -  2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20", "CW", "20030105", "1201", "1", "Q5MYX"), XQsoReason::no_band,
         "X-QSO:     - CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "20030431", "1201", "1", "Q5MYX"), XQsoReason::bad_date,
         "X-QSO: 14000 CW 20030431   1201 Q1XYZ         599 1      Q5MYX         599 -"},
        // No month known yet: the cut date has six digits.
        {fields("20m", "CW", "200305", "1201", "1", "Q5MYX"), XQsoReason::bad_date,
         "X-QSO: 14000 CW 200305     1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "2003 105", "1201", "1", "Q5MYX"), XQsoReason::bad_date,
         "X-QSO: 14000 CW 2003105    1201 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "20030105", "2460", "1", "Q5MYX"), XQsoReason::bad_time,
         "X-QSO: 14000 CW 2003-01-05 2460 Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "20030105", "12", "1", "Q5MYX"), XQsoReason::bad_time,
         "X-QSO: 14000 CW 2003-01-05 12   Q1XYZ         599 1      Q5MYX         599 -"},
        {fields("20m", "CW", "20030105", "", "1", "Q5MYX"), XQsoReason::bad_time,
         "X-QSO: 14000 CW 2003-01-05 -    Q1XYZ         599 1      Q5MYX         599 -"},
        // The first reason is the one given.
        {fields("20m", "CW", "", "", "1", ""), XQsoReason::no_call,
         "X-QSO: 14000 CW -          -    Q1XYZ         599 1      -             599 -"},
    };
    CabrilloForm form(station(), Mode::automatic, {});
    for (const auto& c : cases) {
        std::string out;
        // Called directly, not through line_of, because the returned kind is checked too.
        // last_reason tells of the latest append, so it is read before the next case.
        const CabrilloLine kind = form.append_record(out, {}, c.f, {});
        EXPECT_EQ(out, std::string(c.line) + "\r\n");
        EXPECT_EQ(kind, c.reason == XQsoReason::none ? CabrilloLine::qso : CabrilloLine::x_qso)
            << c.line;
        EXPECT_EQ(form.last_reason(), c.reason) << c.line;
        // Exactly one reason, none, has an empty text; the others must have words to show.
        EXPECT_EQ(x_qso_reason_text(c.reason).empty(), c.reason == XQsoReason::none);
    }
}

// From log lines through the cut and the exchange handler the ADIF uses.
TEST(CabrilloRecord, FromTheSameCutAsTheAdif) {
    // Band and mode stand without a gap, as in "70CUSB", which must come out as 432 and PH. The
    // call "q2zt/p" stays in small letters: the form puts the station's own call in capitals, not
    // the received one.
    const char* lines[] = {
        " 20CW  05-Jan-03 12:01    1  Q5MYX          599  599 146",
        " 20CW  05-Jan-03 12:03    2  Q8KIN          599  599 ANNA        HILLCREST",
        " 40RTT 06-Jan-03 00:07  143  Q4VF            59   57 39  OC -- X",
        "70CUSB 06-Jan-03 23:59   12  q2zt/p          59   59",
        " 10PSK 07-Feb-03 01:02    3  Q1DLW          599  599 UDO         57",
    };
    const char* want[] = {
        "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 146\r\n",
        "QSO: 14000 CW 2003-01-05 1203 Q1XYZ         599 2      Q8KIN         599 ANNA\r\n",
        "QSO:  7000 RY 2003-01-06 0007 Q1XYZ         59  143    Q4VF          57  39\r\n",
        "QSO:   432 PH 2003-01-06 2359 Q1XYZ         59  12     q2zt/p        59  -\r\n",
        "QSO: 28000 DG 2003-02-07 0102 Q1XYZ         599 3      Q1DLW         599 UDO\r\n",
    };
    FieldCutter cutter;
    ExchangeHandler handler(Mode::automatic, {});
    CabrilloForm form(station(), Mode::automatic, {});
    std::string out, expected;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        std::string padded = lines[i];
        // The length is taken before the padding is added, so that the view ends with the text and
        // the kLinePad zero bytes lie just behind it. The view is made after the append, which may
        // move the string's buffer.
        const std::size_t size = padded.size();
        padded.append(kLinePad, '\0');
        const std::string_view line(padded.data(), size);
        // New fields and a new exchange for each line, so nothing of the previous record can
        // remain in them. The cut comes first, then the handler, and padded stays alive until the
        // form has written the line.
        QsoFields f;
        Exchange x;
        ASSERT_TRUE(cutter.cut(line, f));
        handler.handle(line, x);
        // out is never cleared: the form adds line after line, and the whole text is compared
        // after the loop.
        EXPECT_EQ(form.append_record(out, line, f, x), CabrilloLine::qso);
        expected += want[i];
    }
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace korvel
