// The Cabrillo log of a run, written from what the observer sees: the same
// file from the loop and from the pipeline's chunks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/run/cabrillo_output.hpp"
#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

using testing::MemorySource;
using testing::StringSink;

// The damaged example (shifted lines, no call, bad dates and times) many
// times over, and a first line whose month is not known yet.
std::string long_damaged_log() {
    std::ifstream in(std::filesystem::path(KORVEL_EXAMPLES_DIR) / "rtty_sprint.DAT",
                     std::ios::binary);
    std::string one(std::istreambuf_iterator<char>(in), {});
    one = one.substr(0, one.find('\x1a'));
    std::string log = " 20CW  05-Xyz-03 12:01    1  Q5MYX          599  599 146\r\n";
    for (int i = 0; i < 60; ++i) log += one;
    return log;
}

struct Converted {
    std::string cabrillo;
    std::string report;
    std::uint64_t x_qsos = 0;
    std::int64_t counter = 1;
};

Converted convert_to_cabrillo(const std::string& log, std::size_t chunk) {
    CabrilloOptions options;
    options.contest = "CQ-WW-RTTY";
    options.callsign = "Q1XYZ";
    MemorySource in(log);
    StringSink adif, file;
    ReportOptions whole;
    whole.form = Form::cabrillo;
    whole.whole = true;
    ConversionReport report(whole);
    CabrilloOutput cabrillo(file, options, Mode::automatic, {}, &report);
    cabrillo.write_header();
    Converted r;
    if (chunk == 0)
        convert(in, adif, Mode::automatic, {}, r.counter, nullptr, &cabrillo);
    else
        convert_in_pipeline(in, adif, Mode::automatic, {}, r.counter, nullptr, &cabrillo,
                            {chunk, 3});
    cabrillo.finish();
    r.cabrillo = file.text;
    r.report = report.text();
    r.x_qsos = cabrillo.x_qso_count();
    return r;
}

TEST(Pipeline, WritesTheCabrilloLogOfTheLoop) {
    const std::string log = long_damaged_log();
    const Converted loop = convert_to_cabrillo(log, 0);
    // One line per record between the header and the end, the report's too.
    EXPECT_EQ(loop.cabrillo.rfind("START-OF-LOG: 3.0\r\n", 0), 0u);
    EXPECT_TRUE(loop.cabrillo.ends_with("\r\nEND-OF-LOG:\r\n"));
    std::size_t lines = 0, x_lines = 0;
    for (std::size_t at = 0; (at = loop.cabrillo.find("QSO: ", at)) != std::string::npos; ++at)
        ++lines;
    for (std::size_t at = 0; (at = loop.cabrillo.find("\nX-QSO: ", at)) != std::string::npos; ++at)
        ++x_lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(loop.counter - 1));
    EXPECT_EQ(x_lines, loop.x_qsos);
    // The first line (no month yet), six of each example's records, and its
    // 2m and 70cm records (bands CQ-WW-RTTY does not use).
    EXPECT_EQ(loop.x_qsos, 1u + 60u * 6u + 60u * 2u);
    // The report lists each X-QSO: line with its reason, the first one first.
    const std::string first_listed = "1: X-QSO: " + std::string(x_qso_reason_text(XQsoReason::bad_date));
    EXPECT_NE(loop.report.find(first_listed), std::string::npos) << loop.report;

    for (std::size_t chunk : {64u, 1000u, 4096u}) {
        const Converted piped = convert_to_cabrillo(log, chunk);
        EXPECT_EQ(piped.cabrillo, loop.cabrillo) << chunk;
        EXPECT_EQ(piped.report, loop.report) << chunk;
        EXPECT_EQ(piped.counter, loop.counter) << chunk;
        EXPECT_EQ(piped.x_qsos, loop.x_qsos) << chunk;
    }
}

// A log line of day `day` of January 2003 at `hhmm` ("" for none) with call `call`.
std::string dated_line(int day, const std::string& hhmm, const std::string& call) {
    char text[96];
    std::snprintf(text, sizeof text, " 20CW  %02d-Jan-03 %5s    1  %-13s  599  599 14\r\n", day,
                  hhmm.empty() ? "  :  " : hhmm.c_str(), call.c_str());
    return text;
}

// Q1AAA, Q1AAB, ...: a call for each line, to tell the lines apart.
std::string nth_call(std::size_t n) {
    std::string call = "Q1AAA";
    for (int i = 4; i >= 2; --i, n /= 26) call[i] = static_cast<char>('A' + n % 26);
    return call;
}

struct Sorted {
    std::string text;
    std::vector<std::size_t> order;  // the log's lines (from 0) as the file has them
    std::uint64_t moved = 0, first_moved = 0;
};

// The log through the loop (chunk 0) or the pipeline, then finished or
// flushed; `calls` are the lines' calls in log order.
Sorted sort_by_time(const std::string& log, const std::vector<std::string>& calls,
                    std::size_t chunk, bool flush) {
    CabrilloOptions options;
    options.contest = "CQ-WW-CW";
    options.callsign = "Q1XYZ";
    options.exchange_sent = "RST 14";
    MemorySource in(log);
    StringSink adif, file;
    CabrilloOutput cabrillo(file, options, Mode::automatic, {}, nullptr);
    std::int64_t counter = 1;
    if (chunk == 0)
        convert(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo);
    else
        convert_in_pipeline(in, adif, Mode::automatic, {}, counter, nullptr, &cabrillo, {chunk, 3});
    flush ? cabrillo.flush_records() : cabrillo.finish();
    Sorted r;
    r.text = file.text;
    r.moved = cabrillo.moved();
    r.first_moved = cabrillo.first_moved();
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < calls.size(); ++i) index[calls[i]] = i;
    std::istringstream lines(r.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("QSO: ") == std::string::npos) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            if (auto it = index.find(word); it != index.end()) r.order.push_back(it->second);
    }
    return r;
}

// Lines out of time order: each stretch that keeps its time order stays
// together, equal times keep the log's order, and a line without a time
// stays behind the line before it (at the start: before every time).
TEST(CabrilloTimeOrder, LinesOutOfOrderGoOutSortedAndStable) {
    struct Case {
        const char* name;
        std::vector<std::string> times;  // on 5 Jan; "" for none
        std::vector<std::size_t> order;
        std::uint64_t moved, first_moved;
    };
    const std::vector<Case> cases = {
        {"in order, equal times", {"12:01", "12:01", "12:02"}, {0, 1, 2}, 0, 0},
        {"two stretches", {"12:05", "12:06", "12:01", "12:07"}, {2, 0, 1, 3}, 1, 3},
        {"equal times across stretches",
         {"12:03", "12:05", "12:03", "12:05", "12:03"}, {0, 2, 4, 1, 3}, 2, 3},
        {"lines without a time",
         {"12:10", "", "12:05", "", "12:11"}, {2, 3, 0, 1, 4}, 2, 3},
        {"no time before the first", {"", "", "12:00", "11:00"}, {0, 1, 3, 2}, 1, 4},
        {"back to an earlier time again",
         {"09:00", "10:00", "08:00", "10:00", "", "09:30", "07:00"},
         {6, 2, 0, 5, 1, 3, 4}, 3, 3},
    };
    for (const Case& c : cases) {
        std::string log;
        std::vector<std::string> calls;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            calls.push_back(nth_call(i));
            log += dated_line(5, c.times[i], calls.back());
        }
        // Chunks of 64 bytes hold one line each: each starts a chunk.
        for (std::size_t chunk : {0u, 64u, 150u})
            for (bool flush : {false, true}) {
                const Sorted s = sort_by_time(log, calls, chunk, flush);
                EXPECT_EQ(s.order, c.order) << c.name << " " << chunk;
                EXPECT_EQ(s.moved, c.moved) << c.name << " " << chunk;
                EXPECT_EQ(s.first_moved, c.first_moved) << c.name << " " << chunk;
                EXPECT_EQ(s.text.ends_with("END-OF-LOG:\r\n"), !flush) << c.name << " " << chunk;
            }
    }
}

// A log whose every line goes back in time, with few lines and with many
// (more stretches than are merged at once, beyond the megabyte kept in
// memory too): it goes out reversed.
TEST(CabrilloTimeOrder, EveryLineGoingBackIsReversed) {
    for (std::size_t n : {2u, 63u, 64u, 65u, 300u, 4097u, 15000u}) {
        std::string log;
        std::vector<std::string> calls;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t minute = n - 1 - i;
            char hhmm[8];
            std::snprintf(hhmm, sizeof hhmm, "%02zu:%02zu", minute / 60 % 24, minute % 60);
            calls.push_back(nth_call(i));
            log += dated_line(1 + static_cast<int>(minute / 1440), hhmm, calls.back());
        }
        std::vector<std::size_t> reversed;
        for (std::size_t i = n; i-- > 0;) reversed.push_back(i);
        for (std::size_t chunk : {0u, 200u}) {
            const Sorted s = sort_by_time(log, calls, chunk, false);
            EXPECT_EQ(s.order, reversed) << n << " " << chunk;
            EXPECT_EQ(s.moved, n - 1) << n;
            EXPECT_EQ(s.first_moved, 2u) << n;
        }
    }
}

// More than the megabyte kept in memory, in four stretches given latest
// first: the file's lines are read back from each stretch in turn.
TEST(CabrilloTimeOrder, StretchesBeyondMemoryAreMergedFromTheFile) {
    constexpr std::size_t kStretch = 4000, kStretches = 4;
    std::string log;
    std::vector<std::string> calls;
    std::vector<std::size_t> expected;
    for (std::size_t b = 0; b < kStretches; ++b)
        for (std::size_t i = 0; i < kStretch; ++i) {
            // Stretch b takes days 22 - 7b on (a line without a time every 97).
            const std::size_t minute = i * 2;
            const int day = static_cast<int>(22 - 7 * b + minute / 1440);
            char hhmm[8];
            std::snprintf(hhmm, sizeof hhmm, "%02zu:%02zu", minute / 60 % 24, minute % 60);
            calls.push_back(nth_call(calls.size()));
            log += dated_line(day, i % 97 == 50 ? "" : hhmm, calls.back());
        }
    for (std::size_t b = kStretches; b-- > 0;)
        for (std::size_t i = 0; i < kStretch; ++i) expected.push_back(b * kStretch + i);
    for (std::size_t chunk : {0u, 64u << 10})
        for (bool flush : {false, true}) {
            const Sorted s = sort_by_time(log, calls, chunk, flush);
            ASSERT_GT(s.text.size(), std::size_t{1} << 20);
            EXPECT_EQ(s.order, expected) << chunk;
            EXPECT_EQ(s.moved, (kStretches - 1) * kStretch) << chunk;
            EXPECT_EQ(s.first_moved, kStretch + 1) << chunk;
        }
}

}  // namespace
}  // namespace korvel
