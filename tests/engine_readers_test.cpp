// What LoTW's upload signer and PyQSO do with values and records: the cases
// the readers test measured on the programs themselves (tests/readers), so
// that a change to engine/readers shows here without the readers installed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/verdicts/readers.hpp"

namespace korvel {
namespace {

TEST(LotwSigner, DatesAndTimes) {
    struct {
        const char* value;
        bool taken;
    } dates[] = {
        {"20030105", true},  {"20030431", true},  // days of the month not checked
        {"20030229", true},  {"19291231", true},  // nor the year before 1930
        {"2003 105", true},  {"2003-1-5", true},  // atoi on each part; dashes
        {"20031301", false}, {"20030100", false},  {"20030132", false}, {"00000101", false},
        {"2003010", false},  {"200301050", false}, {"20-001 0", false}, {"", false},
    };
    // The refused rows mark the edges: month 13, day 0, day 32 and year 0, then seven and nine
    // characters where the taken rows have eight. 20030431 passes because a day up to 31 is
    // accepted with April as well, and 20030229 passes the same way.
    for (const auto& d : dates) EXPECT_EQ(lotw_takes_date(d.value), d.taken) << d.value;
    struct {
        const char* value;
        bool taken;
    } times[] = {
        {"0000", true},   {"2359", true},  {"801", true},   {"12:3", true},    {"12345", true},
        {"123456", true}, {"2400", false}, {"1260", false}, {"235960", false}, {"08", false},
        {" 801", false},  {"1a00", false}, {"", false},
    };
    // Taken values run from three to six characters, so 801 stands without its leading zero while
    // 08 is too short. The upper edges are hour 24, minute 60 and second 60: 2359 is taken, 2400,
    // 1260 and 235960 are not.
    for (const auto& t : times) EXPECT_EQ(lotw_takes_time(t.value), t.taken) << t.value;
    // The time check refuses a leading space, as the row " 801" shows, so a value has to be
    // trimmed before it is checked.
    EXPECT_EQ(lotw_trimmed(" \t801\r "), "801");
}

TEST(LotwSigner, ModesBandsAndCalls) {
    struct {
        const char *mode, *submode, *lotw;
    } modes[] = {
        {"CW", "", "CW"},      {"cw", "", "CW"},       {" RTTY ", "", "RTTY"}, {"USB", "", "SSB"},
        {"SSB", "USB", "SSB"}, {"MFSK", "FT4", "FT4"}, {"PSK", "", "DATA"},    {"DATA", "", "DATA"},
        {"FSK", "", ""},       {"RTT", "", ""},        {"PH", "", ""},         {"0CW", "", ""},
        {"", "", ""},
    };
    // An empty third column stands for a mode with no LotW equivalent, such as FSK or PH. Case and
    // outer spaces do not matter, and a submode can decide the result: MFSK with FT4 gives FT4,
    // while SSB with USB stays SSB.
    for (const auto& m : modes) EXPECT_EQ(lotw_mode(m.mode, m.submode), m.lotw) << m.mode;
    // 70Cm is the spelling the converter's own records carry (see the band cases in
    // engine_record_test.cpp), so a comparison that ignores case matters for them.
    for (const char* b : {"20m", "70Cm", "70cm", "2M", "1.25cm", "submm"})
        EXPECT_TRUE(lotw_takes_band(b)) << b;
    for (const char* b : {"70C", "8m", "560m", "20", ""}) EXPECT_FALSE(lotw_takes_band(b)) << b;
    // The answer has three values: a well-formed call that starts with Q is q_block, not bad.
    // Q1ABC/ has nothing after its slash and is bad, so a malformed call is not excused by its Q.
    EXPECT_EQ(lotw_call("Q1ABC/P"), LotwCall::q_block);
    EXPECT_EQ(lotw_call("K1ABC\t"), LotwCall::good);  // white space removed first
    EXPECT_EQ(lotw_call("q1abc"), LotwCall::q_block);
    EXPECT_EQ(lotw_call("Q1ABC/"), LotwCall::bad);
    EXPECT_EQ(lotw_call(""), LotwCall::bad);
}

TEST(LotwSigner, RecordVerdictsInTheSignersOrder) {
    using F = LotwFields;
    const F good{"K1ABC", "20m", "CW", std::nullopt, "20030105", "0801"};
    // Rows with two faults pin down which one is reported. Call Q1ABC/ with time 2400 gives the
    // time, date 20030100 with time 2400 gives the time again, and call K1ABC-P with mode RTT
    // gives the call. An absent call and an empty one have different reasons, and the 21-character
    // call fails for its length.
    struct {
        const char* what;
        F record;
        bool refused, q_block;
        const char* reason;
    } cases[] = {
        {"taken", good, false, false, ""},
        {"Q call alone", {"Q1ABC", "20m", "CW", {}, "20030105", "0801"}, false, true, ""},
        {"Q call and FSK",
         {"Q1ABC", "20m", "FSK", {}, "20030105", "0801"},
         true,
         true,
         "Invalid MODE (FSK)"},
        {"time before call",
         {"Q1ABC/", "20m", "CW", {}, "20030105", "2400"},
         true,
         false,
         "Invalid time format"},
        {"time after date",
         {"K1ABC", "20m", "CW", {}, "20030100", "2400"},
         true,
         false,
         "Invalid time format"},
        {"date",
         {"K1ABC", "20m", "CW", {}, "20030100", "0801"},
         true,
         false,
         "Invalid date format"},
        {"no call",
         {{}, "20m", "CW", {}, "20030105", "0801"},
         true,
         false,
         "Invalid contact - QSO does not specify a Callsign"},
        {"empty call",
         {"", "20m", "CW", {}, "20030105", "0801"},
         true,
         false,
         "Invalid amateur CALL ()"},
        {"call in capitals",
         {"k1abc/", "20m", "CW", {}, "20030105", "0801"},
         true,
         false,
         "Invalid amateur CALL (K1ABC/)"},
        {"call before mode",
         {"K1ABC-P", "20m", "RTT", {}, "20030105", "0801"},
         true,
         false,
         "Invalid amateur CALL (K1ABC-P)"},
        {"band", {"K1ABC", "70C", "FM", {}, "20030105", "0801"}, true, false, "Invalid BAND (70C)"},
        {"call too long",
         {"KA1BCDEFGHIJKLMNOPQRS", "20m", "CW", {}, "20030105", "0801"},
         true,
         false,
         "ADIF field call data length overflow"},
        {"31 April, tab and name bytes",
         {"K1ABC\t", "20m", "USB", {}, "20030431", "801"},
         false,
         false,
         ""},
    };
    // The propagation mode and the satellite, after the band, as the signer
    // spells them (trimmed, case kept).
    auto with = [&](std::optional<std::string_view> p, std::optional<std::string_view> s) {
        F r = good;
        r.prop_mode = p;
        r.sat_name = s;
        return r;
    };
    // Each value is checked by itself ahead of the pair: EME with ao-7 is refused for the name,
    // though EME with a known satellite fails too. An empty satellite counts as absent, so it
    // gives the same reason as SAT alone.
    const struct {
        const char* what;
        F record;
        const char* reason;
    } propagation[] = {
        {"SAT and a satellite", with("SAT", "AO-7"), ""},
        {"a padded SAT", with("\tSAT ", " QO-100"), ""},
        {"EME alone", with("EME", std::nullopt), ""},
        {"empty ones", with("", ""), ""},
        {"RPT", with("RPT", std::nullopt), "Invalid PROP_MODE (RPT)"},
        {"INTERNET", with("INTERNET", std::nullopt), "Invalid PROP_MODE (INTERNET)"},
        {"small letters", with("sat", "AO-7"), "Invalid PROP_MODE (sat)"},
        {"ISS", with("SAT", "ISS"), "Invalid SAT_NAME (ISS)"},
        {"a satellite's small letters", with("EME", "ao-7"), "Invalid SAT_NAME (ao-7)"},
        {"SAT alone", with("SAT", std::nullopt), "PROP_MODE = 'SAT' but no SAT_NAME"},
        {"SAT, an empty satellite", with("SAT", ""), "PROP_MODE = 'SAT' but no SAT_NAME"},
        {"a satellite alone", with(std::nullopt, "AO-7"), "SAT_NAME set but PROP_MODE is not 'SAT'"},
        {"a satellite by EME", with("EME", "AO-7"), "SAT_NAME set but PROP_MODE is not 'SAT'"},
    };
    for (const auto& c : propagation) {
        const LotwVerdict v = lotw_verdict(c.record);
        // The rows have no column for refusal: it is read from the first character of the reason,
        // which is the terminating zero where no reason is expected.
        EXPECT_EQ(v.refused, *c.reason != 0) << c.what;
        EXPECT_EQ(v.reason, c.reason) << c.what;
    }
    for (const auto& c : cases) {
        const LotwVerdict v = lotw_verdict(c.record);
        EXPECT_EQ(v.refused, c.refused) << c.what;
        // Checked apart from refused because the two can meet: Q1ABC in FSK is refused for its
        // mode and is still reported as a Q call.
        EXPECT_EQ(v.q_block, c.q_block) << c.what;
        EXPECT_EQ(v.reason, c.reason) << c.what;
    }
}

using Record = std::vector<std::pair<std::string, std::string>>;

TEST(Pyqso, WhatALenientReaderMakesOfARecord) {
    // Put after each row's text. Where RST_SENT 599 turns up in the expected records, the reader
    // has found its way back after the damaged field.
    const std::string tail = "<rst_sent:3>599<eor>\r\n";
    // A declared length is an upper limit here, not an exact count. In A<B the value stops at the
    // bracket and is just A, and RST_RCVD is lost with the rest. Where the name opens with <B>, it
    // takes the text after the QTH tag instead and is cut to its three characters, GRE.
    struct {
        const char* what;
        std::string text;
        bool fails;
        std::vector<Record> records;
    } cases[] = {
        {"whole",
         "<call:5>Q1ABC<name:4>ANNA<qth:4>CITY" + tail,
         false,
         {{{"CALL", "Q1ABC"}, {"NAME", "ANNA"}, {"RST_SENT", "599"}}}},
        {"< ends a value, takes the next field",
         "<name:3>A<B<rst_rcvd:3>599" + tail,
         false,
         {{{"NAME", "A"}, {"RST_SENT", "599"}}}},
        {"> alone does no harm",
         "<name:3>X>Y" + tail,
         false,
         {{{"NAME", "X>Y"}, {"RST_SENT", "599"}}}},
        {"a value opening with <",
         "<name:3><B><qth:9>GREYHAVEN" + tail,
         false,
         {{{"NAME", "GRE"}, {"RST_SENT", "599"}}}},
        {"empty field takes the next one's text",
         "<stx:0><call:4>Q2ZT" + tail,
         false,
         {{{"RST_SENT", "599"}}}},
        {"<EOR> in a value splits the record",
         "<call:4>Q2ZT<name:5><EOR><qth:4>CITY" + tail,
         false,
         {{{"CALL", "Q2ZT"}}, {{"RST_SENT", "599"}}}},
        {"<eoh> in a value fails the import", "<name:5><eoh>" + tail, true, {}},
        {"no number after a colon fails the import", "<name:7>x<a:b>c" + tail, true, {}},
        {"invalid values dropped, case changed",
         "<qso_date:8:d>20030431<time_on:4>2400<mode:3>rtt<band:4>70Cm<call:5>q1abc" + tail,
         false,
         {{{"BAND", "70cm"}, {"CALL", "Q1ABC"}, {"RST_SENT", "599"}}}},
        {"FSK and USB are not PyQSO modes",
         "<mode:3>FSK<submode:3>USB" + tail,
         false,
         {{{"SUBMODE", "USB"}, {"RST_SENT", "599"}}}},
    };
    for (const auto& c : cases) {
        const PyqsoRead r = pyqso_read(c.text);
        EXPECT_EQ(r.fails, c.fails) << c.what;
        if (!c.fails) {
            EXPECT_EQ(r.records, c.records) << c.what;
        }
    }
    EXPECT_TRUE(pyqso_keeps("MODE", "RTTY"));
    EXPECT_FALSE(pyqso_keeps("MODE", "FSK"));
    EXPECT_FALSE(pyqso_keeps("BAND", "8m"));
    EXPECT_TRUE(pyqso_keeps("CQZ", "14"));
    // Nothing is trimmed here, unlike on the LotW side: one trailing space is enough to lose the
    // field.
    EXPECT_FALSE(pyqso_keeps("CQZ", "14 "));
    EXPECT_FALSE(pyqso_keeps("QTH", "ANYWHERE"));  // not among the fields it keeps
}

}  // namespace
}  // namespace korvel
