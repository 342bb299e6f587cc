// The contests' table: every contest's template, written out by hand from
// the contests' published rules and TrustedQSL's contest list (the word its
// Cabrillo reader takes the call from).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/forms/cabrillo.hpp"
#include "engine/run/cabrillo_output.hpp"
#include "engine/forms/contests.hpp"
#include "engine/report/report.hpp"
#include "engine/run/loop.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

// One contest as the test expects it, kept apart from the engine's table so that a slip there is
// not repeated here.
struct Row {
    const char* contest;
    // For CQ-WW-CW the words are frequency, mode, date, time and own call, then the sent report
    // and zone as words 6 and 7, which makes the received call word 8. A contest that sends four
    // words, such as ARRL-SS-CW, has it at 10.
    std::size_t call_word;  // QSO: freq mo date time mycall ... call: "freq" is word 1
    const char* frequencies;
    // A received exchange that fits, and the ADIF field of each of its words.
    const char* received;
    // One entry for each word of received, the report included where the contest has one.
    std::vector<const char*> fields;
};

// The field can depend on the word and not just on the contest. In the NAQP rows "CT" goes to
// STATE but "DX" to SRX_STRING, and in the two RAC rows "ON" goes to STATE but "12" to SRX.
// Changing a sample word may therefore mean changing its field as well.
const std::vector<Row> kRows = {
    {"CQ-WW-CW", 8, "HF", "599 14", {"RST_RCVD", "CQZ"}},
    {"CQ-WW-SSB", 8, "HF", "59 5", {"RST_RCVD", "CQZ"}},
    {"CQ-WW-RTTY", 9, "HF", "599 5 MA", {"RST_RCVD", "CQZ", "STATE"}},
    {"CQ-WPX-CW", 8, "HF", "599 123", {"RST_RCVD", "SRX"}},
    {"CQ-WPX-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX"}},
    {"CQ-WPX-RTTY", 8, "HF", "599 77", {"RST_RCVD", "SRX"}},
    {"CQ-160-CW", 8, "HF", "599 ON", {"RST_RCVD", "SRX_STRING"}},
    {"CQ-160-SSB", 8, "HF", "59 14", {"RST_RCVD", "SRX_STRING"}},
    {"CQ-M", 8, "HF", "599 12", {"RST_RCVD", "SRX"}},
    {"CQ-VHF", 7, "VHF", "FN31", {"GRIDSQUARE"}},
    {"ARRL-DX-CW", 8, "HF", "599 KW", {"RST_RCVD", "RX_PWR"}},
    {"ARRL-DX-SSB", 8, "HF", "59 CT", {"RST_RCVD", "STATE"}},
    {"ARRL-SS-CW", 10, "HF", "12 A 72 CT", {"SRX", "PRECEDENCE", "CHECK", "ARRL_SECT"}},
    {"ARRL-SS-SSB", 10, "HF", "1 U 99 SDG", {"SRX", "PRECEDENCE", "CHECK", "ARRL_SECT"}},
    {"ARRL-10", 8, "HF", "599 123", {"RST_RCVD", "SRX"}},
    {"ARRL-160", 8, "HF", "599 DX", {"RST_RCVD", "SRX_STRING"}},
    {"ARRL-RTTY", 8, "HF", "599 ON", {"RST_RCVD", "STATE"}},
    {"ARRL-VHF-JAN", 7, "VHF", "FN31", {"GRIDSQUARE"}},
    {"ARRL-VHF-JUN", 7, "VHF", "EM12", {"GRIDSQUARE"}},
    {"ARRL-VHF-SEP", 7, "VHF", "JO62", {"GRIDSQUARE"}},
    {"ARRL-UHF-AUG", 7, "VHF", "FN42", {"GRIDSQUARE"}},
    {"ARRL-FD", 8, "HF", "3A CT", {"CLASS", "ARRL_SECT"}},
    {"WFD", 8, "HF", "1H EMA", {"CLASS", "ARRL_SECT"}},
    {"ARRL-SCR", 9, "HF", "599 C CT", {"RST_RCVD", "SRX_STRING", "STATE"}},
    {"IARU-HF", 8, "HF", "599 28", {"RST_RCVD", "ITUZ"}},
    {"NAQP-CW", 8, "HF", "ANNA CT", {"NAME", "STATE"}},
    {"NAQP-SSB", 8, "HF", "BOB DX", {"NAME", "SRX_STRING"}},
    {"NAQP-RTTY", 8, "HF", "EVA ON", {"NAME", "STATE"}},
    {"NA-SPRINT-CW", 9, "HF", "12 ANNA CT", {"SRX", "NAME", "STATE"}},
    {"NA-SPRINT-SSB", 9, "HF", "3 BOB MA", {"SRX", "NAME", "STATE"}},
    {"DARC-WAEDC-CW", 8, "HF", "599 1", {"RST_RCVD", "SRX"}},
    {"DARC-WAEDC-SSB", 8, "HF", "59 2", {"RST_RCVD", "SRX"}},
    {"DARC-WAEDC-RTTY", 8, "HF", "599 3", {"RST_RCVD", "SRX"}},
    {"RDXC", 8, "HF", "599 MA", {"RST_RCVD", "SRX_STRING"}},
    {"OK-OM-DX", 8, "HF", "599 1", {"RST_RCVD", "SRX_STRING"}},
    {"UBA-DX-CW", 9, "HF", "599 1 AN", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"UBA-DX-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX"}},
    {"HELVETIA", 9, "HF", "599 1 ZH", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"EU-HF", 8, "HF", "599 85", {"RST_RCVD", "SRX_STRING"}},
    {"REF-CW", 8, "HF", "599 75", {"RST_RCVD", "SRX_STRING"}},
    {"REF-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX_STRING"}},
    {"ARI-DX", 8, "HF", "599 MI", {"RST_RCVD", "SRX_STRING"}},
    {"PACC", 8, "HF", "599 NH", {"RST_RCVD", "SRX_STRING"}},
    {"SAC-CW", 8, "HF", "599 1", {"RST_RCVD", "SRX"}},
    {"SAC-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX"}},
    {"RSGB-IOTA", 9, "HF", "59 1 EU005", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"BARTG-RTTY", 9, "HF", "599 1 1201", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"BARTG-SPRINT", 7, "HF", "12", {"SRX"}},
    {"SARTG-RTTY", 8, "HF", "599 1", {"RST_RCVD", "SRX"}},
    {"JARTS-WW_RTTY", 8, "HF", "599 45", {"RST_RCVD", "SRX_STRING"}},
    {"AADX-CW", 8, "HF", "599 45", {"RST_RCVD", "SRX_STRING"}},
    {"AADX-SSB", 8, "HF", "59 45", {"RST_RCVD", "SRX_STRING"}},
    {"JIDX-CW", 8, "HF", "599 25", {"RST_RCVD", "SRX_STRING"}},
    {"JIDX-SSB", 8, "HF", "59 25", {"RST_RCVD", "SRX_STRING"}},
    {"OCEANIA-DX-CW", 8, "HF", "599 1", {"RST_RCVD", "SRX"}},
    {"OCEANIA-DX-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX"}},
    {"AP-SPRINT", 8, "HF", "599 1", {"RST_RCVD", "SRX"}},
    {"7QP", 8, "HF", "599 AZAPA", {"RST_RCVD", "SRX_STRING"}},
    {"AZQP", 8, "HF", "59 MAR", {"RST_RCVD", "SRX_STRING"}},
    {"DE_QSO-PARTY", 8, "HF", "599 KDE", {"RST_RCVD", "SRX_STRING"}},
    {"FL-QSO-PARTY", 8, "HF", "599 DAD", {"RST_RCVD", "SRX_STRING"}},
    {"IN-QSO-PARTY", 8, "HF", "599 MAR", {"RST_RCVD", "SRX_STRING"}},
    {"MI-QSO-PARTY", 8, "HF", "599 CT", {"RST_RCVD", "STATE"}},
    {"NEQP", 8, "HF", "599 MIDME", {"RST_RCVD", "SRX_STRING"}},
    {"NY-QSO-PARTY", 8, "HF", "599 ALB", {"RST_RCVD", "SRX_STRING"}},
    {"SC-QSO-PARTY", 8, "HF", "599 ABBE", {"RST_RCVD", "SRX_STRING"}},
    {"VA-QSO-PARTY", 8, "HF", "599 FAIR", {"RST_RCVD", "SRX_STRING"}},
    {"NCCC-CQP", 8, "HF", "12 MARI", {"SRX", "SRX_STRING"}},
    {"FCG-FQP", 8, "HF", "599 DAD", {"RST_RCVD", "SRX_STRING"}},
    {"IN QSO Party", 8, "HF", "599 MAR", {"RST_RCVD", "SRX_STRING"}},
    {"IL QSO Party", 9, "HF", "599 12 COOK", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"MRRC-OhQP", 8, "HF", "12 FRA", {"SRX", "SRX_STRING"}},
    {"State QSO Party - GA", 8, "HF", "59 GA", {"RST_RCVD", "STATE"}},
    {"Virginia QSO Party", 8, "HF", "599 FAIR", {"RST_RCVD", "SRX_STRING"}},
    {"Wisconsin QSO Party", 8, "HF", "599 WI", {"RST_RCVD", "STATE"}},
    {"CW-Ops", 8, "HF", "ANNA 1234", {"NAME", "SRX_STRING"}},
    {"CWOPS-Open", 8, "HF", "12 ANNA", {"SRX", "NAME"}},
    {"EU Sprint", 9, "HF", "12 ANNA X", {"SRX", "NAME", "SRX_STRING"}},
    {"EUHFC", 8, "HF", "599 85", {"RST_RCVD", "SRX_STRING"}},
    {"NRAU-BALTIC-CW", 8, "HF", "599 12", {"RST_RCVD", "SRX"}},
    {"NRAU-BALTIC-SSB", 8, "HF", "59 1", {"RST_RCVD", "SRX"}},
    {"RAC CANADA DAY", 8, "HF", "599 ON", {"RST_RCVD", "STATE"}},
    {"RAC CANADA WINTER", 8, "HF", "59 12", {"RST_RCVD", "SRX"}},
    {"RADIO-WW-RTTY", 8, "HF", "599 14", {"RST_RCVD", "SRX_STRING"}},
    {"RAEM", 8, "HF", "12 55N37E", {"SRX", "SRX_STRING"}},
    {"RDAC", 8, "HF", "599 MA01", {"RST_RCVD", "SRX_STRING"}},
    {"REF-160M", 8, "HF", "599 75", {"RST_RCVD", "SRX_STRING"}},
    {"RSGB-160", 9, "HF", "599 1 KE", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"RSGB-21/28", 9, "HF", "59 2 GL", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"RSGB-80M-CC", 8, "HF", "599 3", {"RST_RCVD", "SRX"}},
    {"RSGB-80M-SPRINT", 8, "HF", "599 4", {"RST_RCVD", "SRX"}},
    {"RSGB-AFS-CW", 8, "HF", "599 5", {"RST_RCVD", "SRX"}},
    {"RSGB-AFS-SSB", 8, "HF", "59 6", {"RST_RCVD", "SRX"}},
    {"RSGB-CLUB-CALLS", 8, "HF", "599 7", {"RST_RCVD", "SRX"}},
    {"RSGB-COMMONWEALTH", 9, "HF", "599 8 HQ", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"RSGB-LOW-POWER", 9, "HF", "599 9 5W", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"RSGB-NFD", 8, "HF", "599 10", {"RST_RCVD", "SRX"}},
    {"RSGB-ROPOCO", 8, "HF", "11 SW1", {"SRX", "SRX_STRING"}},
    {"RSGB-SSB-FD", 9, "HF", "59 12 X", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"SCC RTTY", 8, "HF", "599 89", {"RST_RCVD", "SRX_STRING"}},
    {"SP-DX-RTTY", 8, "HF", "599 SP", {"RST_RCVD", "SRX_STRING"}},
    {"SPDXContest", 8, "HF", "599 B", {"RST_RCVD", "SRX_STRING"}},
    {"STEW-PERRY", 8, "HF", "X FN31", {"SRX_STRING", "GRIDSQUARE"}},
    {"TARA-RTTY", 9, "HF", "599 13 CT", {"RST_RCVD", "SRX", "SRX_STRING"}},
    {"TMC-RTTY", 8, "HF", "599 14", {"RST_RCVD", "SRX"}},
    {"VOLTA-RTTY", 9, "HF", "599 15 14", {"RST_RCVD", "SRX", "CQZ"}},
    {"XE-RTTY", 8, "HF", "599 DF", {"RST_RCVD", "SRX_STRING"}},
};

TEST(ContestTable, EveryContestsTemplateAsItsRulesGiveIt) {
    std::set<std::string> seen;
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.contest);
        const Contest* c = find_contest(r.contest);
        // The row is dereferenced from here on, so a contest the table lacks ends the test; the
        // trace above names it.
        ASSERT_NE(c, nullptr);
        seen.insert(r.contest);
        EXPECT_EQ(call_word(*c), r.call_word);
        EXPECT_EQ(c->frequencies == Frequencies::hf ? "HF" : "VHF", std::string(r.frequencies));
        // The received words: the report apart, as the log holds it.
        std::string received = r.received, rst;
        // The template's words, one kind for each. Their number has to match the row's fields
        // before the kinds are looked at, since both lists are walked with the same index below.
        const std::vector<const WordKind*> kinds = template_words(c->received);
        ASSERT_EQ(kinds.size(), r.fields.size());
        // The report is handed to fit_received apart from the rest: "599 14" becomes rst "599" and
        // received "14". A template that does not begin with a report, such as that of ARRL-SS-CW,
        // leaves rst empty and keeps the whole text.
        if (kinds[0]->first == WordValue::rst) {
            rst = received.substr(0, received.find(' '));
            received = received.substr(received.find(' ') + 1);
        }
        std::vector<std::string> words;
        // words receives the complete list with the report put back in front, so its size is again
        // that of the row's fields.
        const ExchangeFit fit = fit_received(*c, rst, received, words);
        EXPECT_TRUE(fit.fits) << fit.why;
        ASSERT_EQ(words.size(), r.fields.size());
        // word_value settles which of a kind's possible values this word is, and received_field
        // names the ADIF field for that value. For "599 14" in CQ-WW-CW the results are RST_RCVD
        // and CQZ.
        for (std::size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(received_field(word_value(*kinds[i], words[i])), r.fields[i]) << words[i];
    }
    // Nothing in the table that this test does not hold.
    EXPECT_EQ(seen.size(), contests().size());
    // find_contest ignores case, so the rows alone would not show a different spelling. Here each
    // name of the table must appear among the rows exactly as the table writes it.
    for (const Contest& c : contests()) EXPECT_TRUE(seen.count(std::string(c.cabrillo))) << c.cabrillo;
}

TEST(ContestTable, NamesInAnyCaseAndTheGenericTemplate) {
    // A name in small letters finds the row, and the row gives the name in its own spelling. The
    // whole name has to match: "CQ-WW" is the beginning of several rows and finds none.
    ASSERT_NE(find_contest("cq-ww-cw"), nullptr);
    EXPECT_EQ(find_contest("cq-ww-cw")->cabrillo, "CQ-WW-CW");
    EXPECT_EQ(find_contest("CQ-WW"), nullptr);
    const ContestChoice generic = choose_contest("MY-SPRINT");
    // An unknown contest has no row but still gets a usable template under the name given. Its two
    // sent words, report and serial, put the call at word 8, as in most rows above.
    EXPECT_EQ(generic.row, nullptr);
    EXPECT_EQ(generic.contest.cabrillo, "MY-SPRINT");
    EXPECT_EQ(call_word(generic.contest), 8u);
    EXPECT_EQ(template_words(generic.contest.received).size(), 2u);
}

// What does not fit: the word count, and a word of the wrong kind.
TEST(ContestTable, ReceivedExchangesThatDoNotFit) {
    // Words too many are left off and missing ones become "-", so the line always has the
    // template's number of words. A word of the wrong kind is written unchanged. The report is not
    // counted: "39 OC -- X" has 4 words against the 2 of CQ-WW-RTTY, and "599 39 OC" is written.
    struct {
        const char* contest;
        const char* rst;
        const char* words;
        const char* written;  // the template's words as the line has them
        const char* why;      // empty: it fits
    } cases[] = {
        {"CQ-WW-CW", "599", "ANNA HILLCREST", "599 ANNA",
         "has 2 words, CQ-WW-CW's 1 (ZONE)"},
        {"CQ-WW-CW", "599", "41", "599 41", "is not CQ-WW-CW's ZONE (a CQ zone, 1-40)"},
        {"CQ-WW-CW", "599", "0", "599 0", "is not CQ-WW-CW's ZONE"},
        {"CQ-WW-CW", "599", "", "599 -", "has 0 words, CQ-WW-CW's 1 (ZONE)"},
        {"CQ-WW-CW", "599", "40", "599 40", ""},
        {"CQ-WW-RTTY", "599", "39 OC -- X", "599 39 OC", "has 4 words, CQ-WW-RTTY's 2"},
        {"ARRL-SS-CW", "", "12 A 72 ZZ", "12 A 72 ZZ", "\"ZZ\" is not ARRL-SS-CW's SECTION"},
        {"ARRL-SS-CW", "", "12 X 72 CT", "12 X 72 CT", "\"X\" is not ARRL-SS-CW's PRECEDENCE"},
        {"ARRL-SS-CW", "", "A1 A 72 CT", "A1 A 72 CT", "\"A1\" is not ARRL-SS-CW's SERIAL"},
        {"NAQP-CW", "599", "ANNA", "ANNA -", "has 1 word, NAQP-CW's 2 (NAME LOCATION)"},
        {"NAQP-CW", "599", "ANNA CT", "ANNA CT", ""},
        {"ARRL-DX-CW", "599", "XX", "599 XX", "is not ARRL-DX-CW's STATE-OR-POWER"},
        {"ARRL-VHF-JAN", "59", "FN3", "FN3", "is not ARRL-VHF-JAN's GRID"},
    };
    for (const auto& c : cases) {
        const Contest* contest = find_contest(c.contest);
        ASSERT_NE(contest, nullptr);
        std::vector<std::string> words;
        // The report is passed in every case, but a template without one ignores it: NAQP-CW with
        // rst "599" gives "ANNA CT".
        const ExchangeFit fit = fit_received(*contest, c.rst, c.words, words);
        std::string written;
        for (const std::string& w : words) written += (written.empty() ? "" : " ") + w;
        EXPECT_EQ(written, c.written) << c.contest << " " << c.words;
        // An empty why in the case means that the exchange fits.
        EXPECT_EQ(fit.fits, !*c.why) << c.contest << " " << c.words;
        // The expected text is a part of the reason, so a case can give just its telling words. An
        // empty text is found in any string, which lets the fitting cases pass here.
        EXPECT_NE(fit.why.find(c.why), std::string::npos) << fit.why;
    }
}

// The bands each contest uses: 60 m, WARC and 630 m never in an HF contest.
TEST(ContestTable, BandsTheContestsUse) {
    for (const Contest& c : contests()) {
        // The list of bands below holds for the HF contests; the others are skipped and get
        // examples of their own further down.
        if (c.frequencies != Frequencies::hf) continue;
        for (const char* band : {"60m", "30m", "17m", "12m", "630m", "560m"})
            EXPECT_FALSE(contest_band(c, band)) << c.cabrillo << " " << band;
    }
    EXPECT_TRUE(contest_band(*find_contest("CQ-WW-CW"), "20m"));
    EXPECT_FALSE(contest_band(*find_contest("CQ-WW-CW"), "2m"));
    // An HF contest need not use all the usual HF bands: ARRL-10 keeps to its own band, and
    // NA-SPRINT-CW leaves out 160 m.
    EXPECT_FALSE(contest_band(*find_contest("ARRL-10"), "15m"));
    EXPECT_FALSE(contest_band(*find_contest("NA-SPRINT-CW"), "160m"));
    EXPECT_TRUE(contest_band(*find_contest("ARRL-VHF-JAN"), "70cm"));
    EXPECT_FALSE(contest_band(*find_contest("ARRL-VHF-JAN"), "20m"));
    // The generic template does not limit the bands the way the HF rows do, so even 60 m is taken.
    EXPECT_TRUE(contest_band(choose_contest("MY-SPRINT").contest, "60m"));
}

// A band outside the contest is an X-QSO: line; the QSO: lines go out in
// time order, stable for equal times, the header's categories from the log.
TEST(ContestCabrillo, OffBandLinesTimeOrderAndCategories) {
    // The latest contact comes first in the log, and the other three share one minute. This makes
    // the sort move lines and also shows that equal times keep the log's order: serials 1, 3, 4
    // and then 2.
    const std::string log =
        " 20CW  05-Jan-03 12:07    2  Q6UFR          599  599 14\r\n"
        " 20CW  05-Jan-03 12:01    1  Q5MYX          599  599 15\r\n"
        " 30CW  05-Jan-03 12:01    3  Q8KIN          599  599 16\r\n"
        " 20CW  05-Jan-03 12:01    4  Q1KI           599  599 17\r\n";
    CabrilloOptions options;
    options.contest = "CQ-WW-CW";
    options.callsign = "Q1XYZ";
    // "RST" stands for the record's own sent report, so this gives "599 14" in each line.
    options.exchange_sent = "RST 14";
    options.version = "1.6";
    // 0 selects the plain loop and 64 is passed to the pipeline as its chunk setting. Both ways
    // must write the same file and give the same line numbers, so all the checks are shared.
    for (std::size_t chunk : {0u, 64u}) {
        testing::MemorySource in(log);
        testing::StringSink adif, file;
        // Keeps the notes as pairs of line number and value. The two callbacks for skipped and
        // converted lines are pure duties of the interface and stay empty.
        struct Notes : ConversionObserver {
            void line_skipped(std::uint64_t, std::string_view) override {}
            void record_converted(std::uint64_t, std::string_view, std::string_view, const QsoFields&,
                                  const Exchange&) override {}
            // Gives an empty observer of the same type, which is what makes the cast in absorb
            // valid.
            std::unique_ptr<ConversionObserver> fresh() const override {
                return std::make_unique<Notes>();
            }
            void absorb(ConversionObserver& later, std::uint64_t before) override {
                for (auto& n : static_cast<Notes&>(later).noted)
                    noted.push_back({n.first + before, n.second});
            }
            void record_noted(std::uint64_t line, const FormNote& note) override {
                // Copies the value into a string, so that the stored note does not depend on how
                // long the FormNote lasts.
                noted.push_back({line, std::string(note.value)});
            }
            std::vector<std::pair<std::uint64_t, std::string>> noted;
        } notes;
        CabrilloOutput cabrillo(file, options, Mode::automatic, {}, &notes);
        std::int64_t counter = 1;
        if (chunk == 0)
            convert(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo);
        else
            convert_in_pipeline(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo,
                                {chunk, 2});
        // The categories in the header and the order of the lines depend on the whole log, so the
        // file is compared after finish() and not before.
        cabrillo.finish();
        // The 30 m record takes part in the time order but not in the categories: the header says
        // 20M, not ALL. It keeps its frequency, 10100, on the X-QSO: line.
        EXPECT_EQ(file.text,
                  "START-OF-LOG: 3.0\r\nCREATED-BY: KORVEL 1.6\r\nCONTEST: CQ-WW-CW\r\n"
                  "CALLSIGN: Q1XYZ\r\nCATEGORY-BAND: 20M\r\nCATEGORY-MODE: CW\r\n"
                  "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 14     Q5MYX         599 15\r\n"
                  "X-QSO: 10100 CW 2003-01-05 1201 Q1XYZ         599 14     Q8KIN         599 16\r\n"
                  "QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 14     Q1KI          599 17\r\n"
                  "QSO: 14000 CW 2003-01-05 1207 Q1XYZ         599 14     Q6UFR         599 14\r\n"
                  "END-OF-LOG:\r\n")
            << chunk;
        // Lines 2, 3 and 4 went before line 1; line 3 is the off-band one.
        EXPECT_EQ(cabrillo.moved(), 3u);
        EXPECT_EQ(cabrillo.first_moved(), 2u);
        // One note in all, for the band. ASSERT guards the two lines below, which read the first
        // entry.
        ASSERT_EQ(notes.noted.size(), 1u);
        EXPECT_EQ(notes.noted[0].first, 3u);
        EXPECT_EQ(notes.noted[0].second, "30m");
    }
}

// The report of a Cabrillo run, as the form hands it what it did: a record
// on a band the contest does not use is an X-QSO: line, which LoTW's signer
// passes over, so its call is no LoTW finding; on a band the contest uses
// the same call is. An exchange of the wrong word count is a robot finding
// that says what the line holds instead.
TEST(ContestCabrillo, TheReportJudgesTheLinesAsWritten) {
    const std::string log =
        " 20CW  05-Jan-03 12:00    1  Q5MYX          599  599 14\r\n"
        "  2CW  05-Jan-03 12:01    2  1234           599  599 14\r\n"
        " 20CW  05-Jan-03 12:02    3  1234           599  599 14\r\n"
        " 20CW  05-Jan-03 12:03    4  Q8KIN          599  599 ANNA HILLCREST\r\n";
    CabrilloOptions options;
    options.contest = "CQ-WW-CW";
    options.callsign = "Q1XYZ";
    options.exchange_sent = "RST 14";
    // The report is set to the same form and contest as the output. The contest's name appears in
    // the texts expected below, so the two settings have to agree.
    ReportOptions judged;
    judged.form = Form::cabrillo;
    judged.whole = true;
    judged.contest = "CQ-WW-CW";
    for (std::size_t chunk : {0u, 64u}) {
        // A new report for each way of running, so that its counts and findings start from
        // nothing.
        ConversionReport report(judged);
        testing::MemorySource in(log);
        testing::StringSink adif, file;
        // The report is the output's observer here. It learns from the form itself what was
        // written and need not work out again which records became X-QSO: lines.
        CabrilloOutput cabrillo(file, options, Mode::automatic, {}, &report);
        std::int64_t counter = 1;
        WriterOptions form;
        form.todays_rules = true;
        if (chunk == 0)
            convert(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo, {}, form);
        else
            convert_in_pipeline(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo,
                                {chunk, 2}, form);
        cabrillo.finish();
        const std::string text = report.text();
        EXPECT_EQ(report.lines_for(kLotw), std::vector<std::uint64_t>{3}) << text;
        EXPECT_NE(text.find("LOG.DAT:2: X-QSO: a band CQ-WW-CW does not use (band \"2m\")\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("LOG.DAT:4: robot: exchange \"ANNA HILLCREST\" has 2 words, "
                            "CQ-WW-CW's 1 (ZONE); written \"599 ANNA\"\n"),
                  std::string::npos)
            << text;
        // The file has to agree with the finding: "HILLCREST" is gone and the line ends after
        // "ANNA".
        EXPECT_NE(file.text.find("Q8KIN         599 ANNA\r\n"), std::string::npos) << file.text;
        EXPECT_EQ(report.x_qsos(), 1u) << chunk;
    }
}

// A log of one band says so in CATEGORY-BAND: by the band's name up to 2 m,
// by its frequency above; a band the tag has no value for is ALL.
TEST(ContestCabrillo, TheBandCategoryOfASingleBandLog) {
    // The codes are three characters wide, with blanks in front, as the log's band column has
    // them. Directly followed by "CW" they keep the rest of the line in its positions; a code
    // written as "20" would shift every field by one.
    const struct {
        const char* code;
        const char* category;
    } cases[] = {
        {"160", "160M"}, {" 20", "20M"}, {" 30", "ALL"}, {"  6", "6M"},  {"  4", "4M"},
        {"  2", "2M"},   {"70C", "432"}, {"33C", "902"}, {"23C", "1.2G"}, {" 3C", "10G"},
    };
    CabrilloOptions options;
    // A contest without a row, so that the generic template applies. In an HF contest of the table
    // the 30 m record would be an X-QSO: line, and such lines do not count for the band category.
    options.contest = "MY-SPRINT";
    options.callsign = "Q1XYZ";
    WriterOptions form;
    form.todays_rules = true;
    for (const auto& c : cases) {
        // A single record is enough for a log of one band, and a new output for each case keeps
        // the bands of the other cases out of the category.
        const std::string log =
            std::string(c.code) + "CW  05-Jan-03 12:00    1  Q5MYX          599  599 14\r\n";
        testing::MemorySource in(log);
        testing::StringSink adif, file;
        CabrilloOutput cabrillo(file, options, Mode::automatic, {}, nullptr);
        std::int64_t counter = 1;
        convert(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo, {}, form);
        cabrillo.finish();
        // The line ends on both sides are part of the search, so the value has to match as a whole
        // and not just as the start of a longer one.
        EXPECT_NE(file.text.find("\r\nCATEGORY-BAND: " + std::string(c.category) + "\r\n"),
                  std::string::npos)
            << c.code << "\n" << file.text;
    }
}

}  // namespace
}  // namespace korvel
