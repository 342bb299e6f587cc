// The conversion report: what it finds per line, how it prints, and that a
// conversion watched in chunks reports the same as one watched whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::line_with;
using testing::MemorySource;
using testing::StringSink;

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

const std::string kGood = qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1ABC");

void run(const std::string& input, ConversionReport& report, Mode mode = Mode::automatic,
         const ExchangeSettings& settings = {}) {
    MemorySource in(input);
    StringSink out;
    std::int64_t counter = 1;
    WriterOptions form;
    convert(in, out, mode, settings, counter, nullptr, &report, {}, form);
}

std::string report_of(const std::string& input, bool adif3 = false, Mode mode = Mode::automatic,
                      const ExchangeSettings& settings = {}) {
    ConversionReport report(adif3);
    run(input, report, mode, settings);
    return report.text();
}

std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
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
    for (const auto& c : cases) EXPECT_EQ(quoted_for_report(c.in), c.out);
}

// One damaged line at a time in a log of good ones: the line the report
// names, and what it says.
TEST(ConversionReport, NamesEachKindOfTroubleWithItsLine) {
    struct {
        std::string line;
        std::string says;
    } cases[] = {
        {qso(" 20", "RTT", "05-Jan-03 12:34", "   42", "Q1ABC"),
         "line 2: mode \"RTT\" not in the ADIF mode list (likely RTTY)"},
        {qso(" 20", "", "05-Jan-03 12:34", "   42", "Q1ABC"),
         "line 2: mode empty: readers need it"},
        {qso(" 20", "CW", "31-Apr-03 12:34", "   42", "Q1ABC"),
         "line 2: qso_date \"20030431\" not a calendar date YYYYMMDD"},
        {qso(" 20", "CW", "05-Jan-03 24:05", "   42", "Q1ABC"),
         "line 2: time_on \"2405\" not a time HHMM from 0000 to 2359"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "   42", ""), "line 2: call empty: readers need it"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1 ABC"),
         "line 2: call \"Q1 ABC\" holds a space"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "   42",
             "Q1\x8e"
             "BC"),
         "line 2: call \"Q1\\x8eBC\" holds bytes outside ASCII (code-page text)"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1ABC", "J\x81RGEN"),
         "line 2: name \"J\\x81RGEN\" holds bytes outside ASCII (code-page text)"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "   42", "Q1ABC", "GUS\tB"),
         "line 2: name \"GUS\\tB\" holds a tab or control byte"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "42   ", "Q1ABC"),
         "line 2: stx \"42   \" not a whole number"},
        {qso(" 20", "CW", "05-Jan-03 12:34", "", "Q1ABC"),
         "line 2: stx empty: some readers lose the field after it"},
    };
    for (const auto& c : cases) {
        ConversionReport report;
        run(kGood + "\r\n" + c.line + "\r\n" + kGood, report);
        std::string text = report.text();
        EXPECT_NE(text.find("  " + c.says + "\n"), std::string::npos) << text;
        EXPECT_EQ(report.records(), 3u);
        bool refused = c.says.find("some readers") == std::string::npos;
        EXPECT_EQ(report.lines_with(refused ? Verdict::refused : Verdict::altered),
                  std::vector<std::uint64_t>{2})
            << text;
        EXPECT_EQ(report.records_with(refused ? Verdict::altered : Verdict::refused), 0u) << text;
    }
}

TEST(ConversionReport, CleanLogHasNoFindings) {
    ConversionReport report;
    run(file_text(KORVEL_EXAMPLES_DIR "/contest.DAT"), report);
    EXPECT_GT(report.records(), 0u);
    for (Verdict v : {Verdict::refused, Verdict::altered, Verdict::changed})
        EXPECT_EQ(report.records_with(v), 0u) << report.text();
}

TEST(ConversionReport, SkippedLinesAreCountedAndTheNonBlankNamed) {
    std::string six = qso("  6", "SSB", "05-Jan-03 11:20", "   20", "Q7ABC");
    ConversionReport report;
    run("MIRA LOG  SPRINT  Q1XYZ\r\n\r\n   \r\n" + kGood + "\r\n" + six + "\r\n", report);
    EXPECT_EQ(report.skipped_lines(), 4u);
    EXPECT_EQ(report.blank_skipped_lines(), 2u);
    std::string text = report.text();
    EXPECT_NE(text.find("Lines skipped (band code not in the table): 4, 2 of them blank\n"
                        "  line 1: band code \"MIR\" not converted: \"MIRA LOG  SPRINT  Q1XYZ\"\n"
                        "  line 5: band code \"  6\" not converted: \"  6SSB 05-Jan-03 11:20"
                        "   20  Q7ABC\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(report.summary(),
              "1 QSO converted, 4 lines skipped, 0 records ADIF readers will refuse, "
              "0 records some readers alter");
}

TEST(ConversionReport, ContestIdAndAdditionalCommentAreJudgedToo) {
    ExchangeSettings s;
    s.contest_id = "SPRINT\t2003";
    std::string text = report_of(kGood, false, Mode::contest_id, s);
    EXPECT_NE(text.find("line 1: contest_id \"SPRINT\\t2003\" holds a tab or control byte"),
              std::string::npos)
        << text;
    s = {};
    s.column1 = {54, 4, "<age:"};
    text = report_of(kGood, false, Mode::extra_column, s);
    EXPECT_NE(text.find("line 1: age \"ANNA\" not an age from 0 to 120"), std::string::npos)
        << text;
}

TEST(ConversionReport, ListsAFewPerKindThenCounts) {
    std::string log;
    for (int i = 0; i < 7; ++i)
        log += qso(" 20", "RTT", "05-Jan-03 12:34", "   42", "Q1ABC") + "\r\n";
    log += qso(" 20", "CW", "05-Jan-03 12:34", "   42", "") + "\r\n";
    ConversionReport report;
    run(log, report);
    std::string text = report.text(5);
    EXPECT_NE(text.find("Records ADIF readers will refuse: 8\n"
                        "  line 8: call empty: readers need it\n"
                        "  line 1: mode \"RTT\" not in the ADIF mode list (likely RTTY)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  line 5: mode \"RTT\" not in the ADIF mode list (likely RTTY)\n"
                        "  ... and 2 more\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("line 6:"), std::string::npos);
    EXPECT_NE(report.text().find("line 7: mode"), std::string::npos);
    EXPECT_EQ(report.records_with(Verdict::refused), 8u);
}

// First and last in the order of the log, skipping records without a good
// date and time (the last line here has hour 25).
TEST(ConversionReport, TableCountsBandsAndModesWithFirstAndLastQso) {
    std::string log = qso(" 20", "CW", "05-Jan-03 12:34", "    1", "Q1ABC") + "\r\n" +
                      qso(" 20", "RTT", "05-Jan-03 12:40", "    2", "Q1ABD") + "\r\n" +
                      qso("160", "CW", "04-Jan-03 23:59", "    3", "Q1ABE") + "\r\n" +
                      qso("70C", "FM", "06-Jan-03 00:01", "    4", "Q1ABF") + "\r\n" +
                      qso(" 20", "CW", "07-Jan-03 25:00", "    5", "Q1ABG") + "\r\n";
    std::string text = report_of(log);
    EXPECT_NE(text.find("QSOs by band and mode:\n"
                        "  band   CW  FM  RTT  total\n"
                        "  160m    1   0    0      1\n"
                        "  20m     2   0    1      3\n"
                        "  70Cm    0   1    0      1\n"
                        "  total   3   1    1      5\n"
                        "  first QSO 2003-01-05 12:34, last QSO 2003-01-06 00:01\n"),
              std::string::npos)
        << text;
}

TEST(ConversionReport, Adif3FormTurnsFixableRefusalsIntoChanges) {
    std::string log = qso(" 20", "RTT", "05-Jan-03 12:34", "42   ", "Q1ABC", "J\x81RGEN") + "\r\n" +
                      qso(" 20", "CW", "05-Jan-03 12:34", "", "") + "\r\n" +
                      qso("70C", "cw", "05-Jan-03 12:34", "1", "Q1 ABC") + "\r\n";
    ConversionReport report(true);
    run(log, report);
    std::string text = report.text();
    for (const char* says : {
             "line 1: mode \"RTT\" written as \"RTTY\"",
             "line 1: stx \"42   \" written as \"42\"",
             "line 1: name \"J\\x81RGEN\" written as \"JuRGEN\"",
             "line 2: call empty: readers need it",
             "line 3: mode \"cw\" written as \"CW\"",
             "line 3: band \"70Cm\" written as \"70cm\"",
             "line 3: call \"Q1 ABC\" holds a space",
         })
        EXPECT_NE(text.find(says), std::string::npos) << says << "\n" << text;
    EXPECT_EQ(report.lines_with(Verdict::refused), (std::vector<std::uint64_t>{2, 3})) << text;
    EXPECT_EQ(report.lines_with(Verdict::changed), (std::vector<std::uint64_t>{1, 3})) << text;
    EXPECT_EQ(report.records_with(Verdict::altered), 0u);
    EXPECT_NE(report.summary().find("2 records ADIF readers will refuse, 2 records written "
                                    "otherwise for ADIF 3"),
              std::string::npos)
        << report.summary();
}

TEST(ConversionReport, EscapesEverythingItPrints) {
    std::string log = "\x1b]0;pwned\x07 rest of a line\r\n" +
                      qso(" 20", "R\x1bT", "05-Jan-03 12:34", "    1", "Q1ABC", "\xff\xfe") +
                      "\r\n";
    for (bool adif3 : {false, true}) {
        std::string text = report_of(log, adif3);
        for (char c : text) {
            auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (b >= 32 && b <= 126)) << int(b) << "\n" << text;
        }
    }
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
    void record_converted(std::uint64_t n, std::string_view line, const QsoFields& f,
                          const Exchange& x) override {
        std::size_t c = chunk_of(n);
        chunks_[c]->record_converted(n - start_of(c), line, f, x);
    }
    std::unique_ptr<ConversionObserver> fresh() const override { return nullptr; }
    void absorb(ConversionObserver&, std::uint64_t) override {}

    ConversionObserver& merged() {
        for (std::size_t c = 1; c < chunks_.size(); ++c)
            chunks_[0]->absorb(*chunks_[c], start_of(c));
        return *chunks_[0];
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

TEST(ConversionReport, ChunkedWatchingGivesTheSameReport) {
    const std::string log = file_text(KORVEL_EXAMPLES_DIR "/rtty_sprint.DAT");
    ASSERT_FALSE(log.empty());
    for (bool adif3 : {false, true}) {
        ConversionReport whole(adif3);
        run(log, whole);
        ASSERT_GT(whole.records_with(Verdict::refused), 0u);
        const std::vector<std::vector<std::uint64_t>> splits = {
            {1}, {2, 3}, {5, 5, 17}, {20, 30}, {25, 26, 27, 28, 29, 30, 31, 32, 33}, {1000}};
        for (const auto& ends : splits) {
            ConversionReport prototype(adif3);
            ChunkingObserver chunking(prototype, ends);
            MemorySource in(log);
            StringSink out;
            std::int64_t counter = 1;
            convert(in, out, Mode::automatic, {}, counter, nullptr, &chunking);
            auto& merged = static_cast<ConversionReport&>(chunking.merged());
            EXPECT_EQ(merged.text(), whole.text()) << ::testing::PrintToString(ends);
            EXPECT_EQ(merged.text(5), whole.text(5)) << ::testing::PrintToString(ends);
            for (Verdict v : {Verdict::refused, Verdict::altered, Verdict::changed})
                EXPECT_EQ(merged.records_with(v), whole.records_with(v));
        }
    }
    ConversionReport classic(false);
    ConversionReport adif3(true);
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
        ConversionReport loop_report(adif3);
        MemorySource loop_in(log);
        StringSink loop_out;
        std::int64_t loop_counter = 1;
        convert(loop_in, loop_out, Mode::automatic, {}, loop_counter, nullptr, &loop_report, {},
                form);
        for (std::size_t chunk : {64, 300, 1000}) {
            ConversionReport report(adif3);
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
        }
    }
}

}  // namespace
}  // namespace korvel
