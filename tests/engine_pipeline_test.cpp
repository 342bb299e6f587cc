// The pipeline against the single-threaded loop: the same bytes, counter,
// progress and observations for random logs (mixed line ends, 0x1A, short
// and huge lines, month names missing at chunk starts) at chunk sizes that
// put a chunk boundary everywhere; and failures mid-run. The loop's build
// for newer processors against its build for any.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::kAdifHeader;
using testing::MemorySource;
using testing::StringSink;

// Every call with its line number (made absolute by absorb) and what the
// record was written from.
class RecordingObserver : public ConversionObserver {
  public:
    void line_skipped(std::uint64_t n, std::string_view line) override {
        events.push_back({n, "skip " + std::string(line)});
    }
    void record_converted(std::uint64_t n, std::string_view line, std::string_view,
                          const QsoFields& f, const Exchange& x) override {
        std::string e = "record " + std::string(line) + "|" + std::string(f.band_value) + "|" +
                        std::string(f.mode) + "|" + std::string(f.date) + "|" +
                        std::string(f.time) + "|" + std::string(f.stx) + "|" + std::string(f.call) +
                        "|" + std::string(f.rst_sent) + "|" + std::string(f.rst_rcvd) + "|";
        // Only what the shape holds: the other members may keep earlier values.
        switch (x.shape) {
            case Shape::name_qth:
                e += "name " + std::string(x.name) + "|" + std::string(x.qth);
                break;
            case Shape::comment:
                e += "comment " + std::string(x.comment);
                break;
            case Shape::contest_id:
                e += "contest " + std::string(x.contest_id);
                break;
            case Shape::two_column:
                e += "column2 " + std::string(x.tag2) + std::string(x.value2) + "|";
                [[fallthrough]];
            case Shape::one_column:
                e += "column1 " + std::string(x.tag1) + std::string(x.value1);
                break;
        }
        events.push_back({n, e});
    }
    std::unique_ptr<ConversionObserver> fresh() const override {
        return std::make_unique<RecordingObserver>();
    }
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override {
        for (auto& [n, e] : static_cast<RecordingObserver&>(later).events)
            events.push_back({n + lines_before, e});
        ++absorbed;
    }
    std::vector<std::pair<std::uint64_t, std::string>> events;
    int absorbed = 0;
};

// The counters seen at lines read and how many lines were read.
class CountingProgress : public ProgressSink {
  public:
    void line_read(std::int64_t c) override {
        seen.insert(c);
        ++lines;
    }
    void lines_read(std::int64_t first, std::int64_t last, std::uint64_t n) override {
        for (std::int64_t c = first; c <= last; ++c) seen.insert(c);
        lines += n;
    }
    std::set<std::int64_t> seen;
    std::uint64_t lines = 0;
};

std::string random_log(std::mt19937& rng, int lines) {
    static const std::string kLines[] = {
        " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX",
        " 40SSB 06-Feb-79 12:35  143  Q2XYZ/P         59   59 14  EU -- X",
        "160CW  07-JAN-80 01:02    7  Q3QQ           599  599 001",
        "70CFM  08-Xyz-8 01:03   11  Q4AB            59   57 BERT        RIVERSIDE",
        "  2FM  09-Dec-99 23:59 99999 Q5LONGCALLSIGN  5nn  5nn ---a--b  ---- 12 \t x  ",
        " 10CW  10-Nov",
        " 80",
        "70cFM  01-Mar-00 12:00",
        "",
    };
    static const char* kEnds[] = {"\r\n", "\r\n", "\r", "\n", "\r\r\n", "\n\r"};
    std::string log;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (int i = 0; i < lines; ++i) {
        std::string line = kLines[pick(std::size(kLines))];
        switch (pick(10)) {
            case 0:
                line.resize(pick(line.size() + 1));
                break;
            case 1:
                line.append(std::string(100 + pick(3000), 'x'));  // longer than small chunks
                break;
            case 2:
                for (int k = 0; k < 3 && !line.empty(); ++k)
                    line[pick(line.size())] = " -09\t\xff"[pick(6)];
                break;
            default:
                break;
        }
        log += line;
        log += kEnds[pick(std::size(kEnds))];
    }
    if (pick(4) == 0) log += "\x1A" + kLines[0] + "\r\n";
    return log;
}

struct Outcome {
    std::string out;
    std::int64_t counter = 1;
    RecordingObserver observer;
    CountingProgress progress;
};

void run_loop(const std::string& log, Mode mode, const ExchangeSettings& s, Outcome& r,
              std::size_t read_piece = static_cast<std::size_t>(-1)) {
    MemorySource in(log, read_piece);
    StringSink out;
    convert(in, out, mode, s, r.counter, &r.progress, &r.observer);
    r.out = std::move(out.text);
}

void run_pipeline(const std::string& log, Mode mode, const ExchangeSettings& s, Outcome& r,
                  PipelineShape shape, std::size_t read_piece = static_cast<std::size_t>(-1)) {
    MemorySource in(log, read_piece);
    StringSink out;
    convert_in_pipeline(in, out, mode, s, r.counter, &r.progress, &r.observer, shape);
    r.out = std::move(out.text);
}

ExchangeSettings settings_for(Mode mode) {
    ExchangeSettings s;
    s.contest_id = " DX-TEST";
    if (mode == Mode::extra_column || mode == Mode::extra_column_comment) {
        s.column1 = {54, 11, "<name:"};
        s.column2 = {66, 12, "<state:"};
        s.second_column = true;
        s.additional_comment = "TNX";
        s.comment_column = 2;
    }
    return s;
}

void expect_same(const Outcome& want, const Outcome& got, const std::string& what) {
    ASSERT_EQ(want.out, got.out) << what;
    EXPECT_EQ(want.counter, got.counter) << what;
    EXPECT_EQ(want.observer.events, got.observer.events) << what;
    EXPECT_EQ(want.progress.seen, got.progress.seen) << what;
    EXPECT_EQ(want.progress.lines, got.progress.lines) << what;
}

TEST(Pipeline, SameAsTheLoopForRandomLogsAndEveryChunkSize) {
    std::mt19937 rng(13);
    const Mode modes[] = {Mode::automatic, Mode::contest_id, Mode::id_as_comment,
                          Mode::extra_column_comment};
    for (int round = 0; round < 12; ++round) {
        const std::string log = random_log(rng, 40 + round * 30);
        const Mode mode = modes[round % std::size(modes)];
        const ExchangeSettings s = settings_for(mode);
        Outcome want;
        run_loop(log, mode, s, want);
        for (std::size_t chunk : {1u, 2u, 3u, 7u, 16u, 61u, 78u, 200u, 4096u, 1u << 20}) {
            for (unsigned workers : {1u, 3u}) {
                Outcome got;
                run_pipeline(log, mode, s, got, {chunk, workers}, 1 + round % 5);
                expect_same(want, got,
                            "round " + std::to_string(round) + " chunk " + std::to_string(chunk) +
                                " workers " + std::to_string(workers));
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// The boundaries one at a time: a CR ending a chunk with its LF in the next,
// a line longer than a chunk, 0x1A in a chunk's middle, month names only in
// a later chunk or none at all, a log without a line end at its end.
TEST(Pipeline, SameAsTheLoopAtEachKindOfChunkBoundary) {
    const std::string a = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
    const std::string no_month = " 40CW  06-JAN-04 12:35   43  Q2ABC          599  599 BERT 7";
    const std::string cases[] = {
        a + "\r\n" + a + "\r\n",
        a + "\r" + "\n" + a,
        no_month + "\r\n" + no_month + "\r\n" + a + "\r\n" + no_month + "\r\n",
        no_month + "\r\n" + no_month + "\r\n",
        "70c\r\n" + no_month + "\r\n" + a + "\r\n",
        a + std::string(5000, 'z') + "\r\n" + a + "\r\n",
        a + std::string(5000, 'z') + "\r" + "\n" + no_month,
        a + std::string(5000, 'z'),
        a + "\r\n\x1A" + a + "\r\n",
        a.substr(0, 30) + "\x1A",
        "\r\r\r\n\n\n",
        "",
        "\x1A",
        "\xEF\xBB\xBF" + a + "\r\n" + a + "\r\n",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Outcome want;
        run_loop(cases[i], Mode::automatic, {}, want);
        if (cases[i].starts_with("\xEF\xBB\xBF")) {
            EXPECT_EQ(want.counter, 3) << "both QSOs";
        }
        for (std::size_t chunk = 1; chunk <= 160; ++chunk) {
            Outcome got;
            run_pipeline(cases[i], Mode::automatic, {}, got, {chunk, 2}, chunk % 3 + 1);
            expect_same(want, got, "case " + std::to_string(i) + " chunk " + std::to_string(chunk));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// Lines before a chunk's first known month name take the month of the chunk
// before: their records and the observer both see the carried digits.
TEST(Pipeline, MonthCarriedIntoTheNextChunk) {
    const std::string jan = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
    const std::string odd = " 20CW  06-JAN-03 12:35   43  Q2ABC          599  599 BERT        RX";
    const std::string log = jan + "\r\n" + odd + "\r\n" + odd + "\r\n";
    Outcome got;
    run_pipeline(log, Mode::automatic, {}, got, {jan.size() + 2, 2});
    ASSERT_EQ(got.observer.events.size(), 3u);
    for (const auto& [n, e] : got.observer.events)
        EXPECT_NE(e.find("|200301"), std::string::npos) << e;
    EXPECT_EQ(got.observer.events[2].first, 3u);
    EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\n') - 2, 3);
    EXPECT_NE(got.out.find("<qso_date:8:d>20030106"), std::string::npos);
}

// Short lines give records five times their size, so a chunk's later lines
// are its tail, which the writing thread converts: a month that changes in a
// tail is the carry of the chunk after it, whose first lines name no month.
TEST(Pipeline, MonthChangedInATailCarriesIntoTheNextChunk) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr"};
    std::string log;
    for (int i = 0; i < 600; ++i) {
        const char* month = i % 5 == 4 ? "XXX" : kMonths[(i / 9) % 4];
        char line[40];
        std::snprintf(line, sizeof line, " 20CW  %02d-%s-03 12:%02d\r\n", 1 + i % 28, month,
                      i % 60);
        log += line;
    }
    Outcome want;
    run_loop(log, Mode::automatic, {}, want);
    ASSERT_NE(want.out.find("<qso_date:8:d>20030402"), std::string::npos);
    for (std::size_t chunk = 40; chunk < 440; chunk += 2) {
        Outcome got;
        run_pipeline(log, Mode::automatic, {}, got, {chunk, 2});
        expect_same(want, got, "chunk " + std::to_string(chunk));
        if (::testing::Test::HasFailure()) return;
    }
}

// The counts of a report go on past its lists, through every chunk.
TEST(Pipeline, ReportCountsEveryFindingPastItsLists) {
    std::string log;
    for (int i = 0; i < 20000; ++i)
        log += " 20RTT 05-Jan-03 12:34   42  Q1ABC          599  599 ANNA\r\n";
    for (std::size_t chunk : {997u, 65536u}) {
        ReportOptions whole;
        whole.whole = true;
        ConversionReport report(whole);
        MemorySource in(log);
        StringSink out;
        std::int64_t counter = 1;
        convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, &report, {chunk, 3});
        EXPECT_EQ(report.records_for(kLotw), 20000u) << chunk;
        EXPECT_EQ(report.records_for(kStrict), 20000u) << chunk;
        EXPECT_GE(report.finding_count(), 20000u) << chunk;
        EXPECT_EQ(report.findings().size(), report.finding_count()) << chunk;
    }
}

// More findings than a report holds in memory, spread over many chunks:
// the whole list comes out in input order as the loop's does, and the
// short form's chunks keep only what the whole one has room for.
TEST(Pipeline, ReportListsEveryFindingInOrderWhenTheyOverflowItsMemory) {
    std::string log;
    for (int i = 0; i < 26000; ++i) {
        log += i % 2 == 0 ? " 20\r\n" : "xx skipped line\r\n";
        if (i % 5 == 0) log += " 40CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA\r\n";
    }
    for (bool whole : {true, false}) {
        ReportOptions options;
        options.whole = whole;
        MemorySource loop_in(log);
        StringSink loop_out;
        ConversionReport loop_report(options);
        std::int64_t loop_counter = 1;
        convert(loop_in, loop_out, Mode::automatic, {}, loop_counter, nullptr, &loop_report);
        ASSERT_GT(loop_report.finding_count() * 40, FindingList::kMemory);
        ASSERT_EQ(loop_report.findings().size(),
                  whole ? loop_report.finding_count() : ReportOptions::kShort);
        for (std::size_t chunk : {64u, 4096u}) {
            MemorySource in(log);
            StringSink out;
            ConversionReport report(options);
            std::int64_t counter = 1;
            convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, &report,
                                {chunk, 3});
            EXPECT_EQ(out.text, loop_out.text) << chunk;
            EXPECT_EQ(report.text(), loop_report.text()) << chunk;
            EXPECT_EQ(report.finding_count(), loop_report.finding_count()) << chunk;
        }
    }
}

class StopAtChunk : public CountingProgress {
  public:
    explicit StopAtChunk(int n) : left_(n) {}
    void lines_read(std::int64_t first, std::int64_t last, std::uint64_t n) override {
        if (--left_ == 0) throw std::runtime_error("interrupted");
        CountingProgress::lines_read(first, last, n);
    }

  private:
    int left_;
};

class FullSink : public ByteSink {
  public:
    explicit FullSink(std::size_t room) : room_(room) {}
    void write(const char* data, std::size_t n) override {
        if (n > room_) throw IoError(kDiskFull, "full");
        text.append(data, n);
        room_ -= n;
    }
    std::string text;

  private:
    std::size_t room_;
};

class FailingSource : public ByteSource {
  public:
    FailingSource(std::string text, std::size_t fail_at)
        : text_(std::move(text)), fail_at_(fail_at) {}
    std::size_t read(char* buf, std::size_t n) override {
        if (pos_ >= fail_at_) throw IoError(kDeviceIoError, "log");
        n = std::min({n, std::size_t{97}, fail_at_ - pos_, text_.size() - pos_});
        std::memcpy(buf, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }

  private:
    std::string text_;
    std::size_t fail_at_;
    std::size_t pos_ = 0;
};

// What a stopped run left: the header and whole records, a prefix of the
// whole output, as many as the counter says.
void expect_whole_record_prefix(const std::string& whole, const std::string& left,
                                std::int64_t counter, const std::string& what) {
    ASSERT_GE(left.size(), kAdifHeader.size()) << what;
    EXPECT_EQ(whole.compare(0, left.size(), left), 0) << what;
    EXPECT_TRUE(left.size() == kAdifHeader.size() || left.ends_with("<eor>\r\n")) << what;
    const std::string body = left.substr(kAdifHeader.size());
    std::int64_t records = 0;
    for (std::size_t p = 0; (p = body.find("<eor>\r\n", p)) != std::string::npos; p += 7) ++records;
    EXPECT_EQ(records, counter - 1) << what;
}

TEST(Pipeline, InterruptWriteErrorAndReadErrorKeepWholeRecords) {
    std::mt19937 rng(7);
    const std::string log = random_log(rng, 400);
    Outcome whole;
    run_loop(log, Mode::automatic, {}, whole);
    for (int stop = 1; stop <= 6; ++stop) {
        MemorySource in(log);
        StringSink out;
        StopAtChunk progress(stop);
        std::int64_t counter = 1;
        EXPECT_THROW(convert_in_pipeline(in, out, Mode::automatic, {}, counter, &progress, nullptr,
                                         {997, 2}),
                     std::runtime_error);
        expect_whole_record_prefix(whole.out, out.text, counter, "stop " + std::to_string(stop));
    }
    for (std::size_t room : {0u, 50u, 5000u, 20000u}) {
        MemorySource in(log);
        FullSink out(room);
        std::int64_t counter = 1;
        try {
            convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, nullptr, {997, 2});
            ADD_FAILURE() << "a full sink must fail the run";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), kDiskFull);
        }
        EXPECT_EQ(whole.out.compare(0, out.text.size(), out.text), 0) << room;
    }
    for (std::size_t fail_at : {0u, 1u, 500u, 20000u}) {
        FailingSource in(log, fail_at);
        StringSink out;
        std::int64_t counter = 1;
        EXPECT_THROW(
            convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, nullptr, {997, 2}),
            IoError);
        expect_whole_record_prefix(whole.out, out.text, counter,
                                   "read error at " + std::to_string(fail_at));
    }
}

// A read error inside a chunk: the records of the lines read whole before
// it are written, as the loop writes them, whatever the chunk's size.
TEST(Pipeline, ReadErrorKeepsTheRecordsTheLoopKeeps) {
    std::mt19937 rng(11);
    const std::string log = random_log(rng, 600);
    for (std::size_t fail_at : {0u, 1u, 69u, 500u, 4099u, 12345u, 20000u, 33333u}) {
        std::string loop_out;
        std::int64_t loop_counter = 1;
        {
            FailingSource in(log, fail_at);
            StringSink out;
            EXPECT_THROW(convert(in, out, Mode::automatic, {}, loop_counter, nullptr), IoError);
            loop_out = out.text;
        }
        for (std::size_t chunk : {64u, 997u, 4096u, 100000u}) {
            FailingSource in(log, fail_at);
            StringSink out;
            std::int64_t counter = 1;
            EXPECT_THROW(convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr,
                                             nullptr, {chunk, 2}),
                         IoError);
            EXPECT_EQ(out.text, loop_out) << fail_at << " " << chunk;
            EXPECT_EQ(counter, loop_counter) << fail_at << " " << chunk;
        }
    }
}

// Hands out the text up to `stop_at` in pieces of 97 bytes, then ends as a
// signal ends a file's reading.
class StoppingSource : public ByteSource {
  public:
    StoppingSource(std::string text, std::size_t stop_at)
        : text_(std::move(text)), stop_at_(stop_at) {}
    std::size_t read(char* buf, std::size_t n) override {
        n = std::min({n, std::size_t{97}, stop_at_ - pos_});
        if (n == 0) stopped_by_ = SIGINT;
        std::memcpy(buf, text_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    int stopped_by() const override { return stopped_by_; }

  private:
    std::string text_;
    std::size_t stop_at_;
    std::size_t pos_ = 0;
    int stopped_by_ = 0;
};

// Takes `room` bytes, then stops as an output whose write a signal broke.
class StoppingSink : public ByteSink {
  public:
    explicit StoppingSink(std::size_t room) : room_(room) {}
    void write(const char* data, std::size_t n) override {
        if (stopped_by_ != 0) return;
        if (n > room_) {
            stopped_by_ = SIGTERM;
            n = room_;
        }
        text.append(data, n);
        room_ -= n;
    }
    int stopped_by() const override { return stopped_by_; }
    std::string text;

  private:
    std::size_t room_;
    int stopped_by_ = 0;
};

// A source that stops ends the conversion as stopped, not finished, with the
// records of the lines whose line end was read: the line the stop cut (a
// short one, or one longer than every buffer) is not converted, even when
// the stop comes at the very end of the log. A sink that stops makes the
// conversion stopped too, with what it took a prefix of the whole output.
TEST(Pipeline, AStoppedSourceOrSinkEndsTheConversionAsStoppedWithWholeRecords) {
    const std::string line = testing::kExampleLine + "\r\n";
    std::string log;
    for (int i = 0; i < 40; ++i) log += line;
    const std::size_t long_at = log.size();
    log += testing::kExampleLine + std::string(200, ' ') + std::string(5000, 'x') + "\r\n";
    const std::size_t long_end = log.size();
    log += line;
    const std::vector<std::size_t> stops = {0,
                                            1,
                                            line.size() - 2,
                                            line.size() - 1,
                                            line.size(),
                                            10 * line.size() + 30,
                                            long_at + 100,
                                            long_at + 4000,
                                            long_end - 1,
                                            long_end,
                                            log.size()};
    for (const std::size_t stop : stops) {
        // A line is whole once its CR was read.
        const auto whole = static_cast<std::int64_t>(
            std::count(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(stop), '\r'));
        const std::string expected = std::string(kAdifHeader) + [&] {
            std::string r;
            for (std::int64_t i = 0; i < whole; ++i) r += testing::kExampleRecord;
            return r;
        }();
        const std::string what = "stop at " + std::to_string(stop);
        auto check = [&](const std::string& how, ConversionEnd end, const StringSink& out,
                         std::int64_t counter) {
            EXPECT_TRUE(end.stopped()) << how << what;
            EXPECT_EQ(end.signal, SIGINT) << how << what;
            EXPECT_EQ(counter - 1, whole) << how << what;
            EXPECT_EQ(out.text, expected) << how << what;
        };
        {
            StoppingSource in(log, stop);
            StringSink out;
            std::int64_t counter = 1;
            const ConversionEnd end =
                convert(in, out, Mode::automatic, {}, counter, nullptr, nullptr, {512, 512});
            check("loop, ", end, out, counter);
        }
        for (std::size_t chunk : {300u, 997u, 100000u}) {
            StoppingSource in(log, stop);
            StringSink out;
            std::int64_t counter = 1;
            const ConversionEnd end = convert_in_pipeline(in, out, Mode::automatic, {}, counter,
                                                          nullptr, nullptr, {chunk, 2});
            check("chunk " + std::to_string(chunk) + ", ", end, out, counter);
        }
    }
    StringSink whole_out;
    {
        MemorySource in(log);
        std::int64_t counter = 1;
        EXPECT_FALSE(convert(in, whole_out, Mode::automatic, {}, counter, nullptr).stopped());
        EXPECT_EQ(counter - 1, 42) << "the long line is a record of its own";
    }
    for (std::size_t room : {0u, 100u, 5000u}) {
        for (bool pipeline : {false, true}) {
            MemorySource in(log);
            StoppingSink out(room);
            std::int64_t counter = 1;
            const ConversionEnd end = pipeline
                                          ? convert_in_pipeline(in, out, Mode::automatic, {},
                                                                counter, nullptr, nullptr, {997, 2})
                                          : convert(in, out, Mode::automatic, {}, counter, nullptr);
            EXPECT_EQ(end.signal, SIGTERM) << room << " " << pipeline;
            EXPECT_EQ(out.text, whole_out.text.substr(0, room)) << room << " " << pipeline;
        }
    }
}

// Keeps what it is handed and where each write ended; the write with the
// number `fail_at` (from 1; never when 0) fails.
class GatherSink : public ByteSink {
  public:
    explicit GatherSink(int fail_at = 0) : fail_at_(fail_at) {}
    void write(const char* data, std::size_t n) override {
        const ByteRange r{data, n};
        write_gathered(&r, 1);
    }
    void write_gathered(const ByteRange* ranges, std::size_t count) override {
        if (++writes_ == fail_at_) throw IoError(kDiskFull, "full");
        for (std::size_t i = 0; i < count; ++i) text.append(ranges[i].data, ranges[i].size);
        ends.push_back(text.size());
    }
    std::string text;
    std::vector<std::size_t> ends;

  private:
    int fail_at_;
    int writes_ = 0;
};

// Large chunks of a clean log: after the header, every write but the last
// ends on a multiple of 512 KiB, gathered from several chunks; a failed
// write is the last thing the output sees.
TEST(Pipeline, GatheredWritesEndOnBlockBoundariesAndStopAtAFailure) {
    std::string log;
    for (int i = 0; i < 20000; ++i) {
        std::string line = testing::kExampleLine;
        const std::string serial = std::to_string(i);
        line.replace(22, 5, std::string(5 - serial.size(), ' ') + serial);
        log += line + "\r\n";
    }
    Outcome whole;
    run_loop(log, Mode::automatic, {}, whole);
    constexpr std::size_t kBlock = 512 << 10;
    {
        MemorySource in(log);
        GatherSink out;
        std::int64_t counter = 1;
        convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, nullptr,
                            {128 << 10, 3});
        EXPECT_EQ(out.text, whole.out);
        ASSERT_GE(out.ends.size(), 5u);
        EXPECT_EQ(out.ends.front(), kAdifHeader.size());
        for (std::size_t i = 1; i + 1 < out.ends.size(); ++i)
            EXPECT_EQ(out.ends[i] % kBlock, 0u) << "write " << i;
    }
    {
        MemorySource in(log);
        GatherSink out(3);
        std::int64_t counter = 1;
        EXPECT_THROW(convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, nullptr,
                                         {128 << 10, 3}),
                     IoError);
        EXPECT_EQ(out.text, whole.out.substr(0, kBlock));
    }
}

}  // namespace
}  // namespace korvel
