// Dupes: the same call, band and mode as an earlier QSO, in one pass and in
// chunks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/report/report.hpp"
#include "engine/run/pipeline.hpp"
#include "engine/verdicts/dupes.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

struct Qso {
    const char* band;
    const char* mode;
    const char* call;
};

// A band code of the log stands for its band's name, as the cut makes it.
QsoFields fields_of(const Qso& q) {
    QsoFields f;
    f.band_value = q.band;
    for (const Band& b : kBands)
        if (b.code == q.band) f.band_value = b.value;
    f.mode = q.mode;
    f.call = q.call;
    f.date = "20030105";
    f.time = "1201";
    return f;
}

// The finder's dupe of the record just given to repeats(), as listed.
Dupe last_dupe(const DupeFinder& finder, std::uint64_t line) {
    Dupe d;
    DupeFinder::spell(finder.key_bytes(), d);
    d.line = line;
    d.first_line = finder.first_line();
    return d;
}

// The log of the tests, as log lines: line n holds qsos[n - 1] (the band
// code, the mode's three columns, the call's twelve).
const std::vector<Qso> kLog = {
    {" 20", "CW", "Q1ABC"},     // 1
    {" 20", "CW", "Q2XYZ"},     // 2
    {" 40", "CW", "Q1ABC"},     // 3: another band
    {" 20", "SSB", "Q1ABC"},    // 4: another mode
    {" 20", "CW", "q1abc"},     // 5: dupe of 1, calls know no case
    {" 20", "USB", "Q1ABC"},    // 6: dupe of 4, USB and SSB are phone
    {" 20", "CW", "Q1ABC/P"},   // 7: another call
    {" 20", "LSB", "Q1ABC"},    // 8: dupe of 4
    {" 20", "RTT", "Q3QQ"},     // 9
    {" 20", "rtt", "Q3QQ"},     // 10: dupe of 9
    {" 20", "PSK", "Q3QQ"},     // 11: digital, not RTTY
    {" 20", "FT8", "Q3QQ"},     // 12: dupe of 11
    {" 20", "FM", "Q3QQ"},      // 13: FM is its own category
    {" 20", "CW", ""},          // 14: no call, nobody's dupe
    {" 20", "CW", ""},          // 15
    {" 20", "", "Q2XYZ"},       // 16: no mode, nobody's dupe
    {"70C", "CW", "Q2XYZ"},     // 17
    {"70C", "cw", " Q2XYZ"},    // 18: dupe of 17
    {" 20", "CW", "Q\x8e"},     // 19: code page, spelled "QA"
    {" 20", "CW", "QA"},        // 20: dupe of 19
    {" 20", "CW", "Q1ABC"},     // 21: dupe of 1 again
    {" 20", "CW", "Q1AB.C"},    // 22: a dot does not pack: the call is kept as text
    {" 20", "CW", "q1ab.c"},    // 23: dupe of 22
};

const std::vector<std::string> kExpected = {
    "LOG.DAT:5: dupe of line 1 (Q1ABC 20m CW)",
    "LOG.DAT:6: dupe of line 4 (Q1ABC 20m PH)",
    "LOG.DAT:8: dupe of line 4 (Q1ABC 20m PH)",
    "LOG.DAT:10: dupe of line 9 (Q3QQ 20m RY)",
    "LOG.DAT:12: dupe of line 11 (Q3QQ 20m DG)",
    "LOG.DAT:18: dupe of line 17 (Q2XYZ 70cm CW)",
    "LOG.DAT:20: dupe of line 19 (QA 20m CW)",
    "LOG.DAT:21: dupe of line 1 (Q1ABC 20m CW)",
    "LOG.DAT:23: dupe of line 22 (Q1AB.C 20m CW)",
};

std::string log_of(const std::vector<Qso>& qsos) {
    std::string log;
    for (const Qso& q : qsos)
        log += testing::line_with({{1, q.band},
                                   {4, q.mode},
                                   {8, "05-Jan-03 12:34"},
                                   {23, "   42"},
                                   {30, q.call},
                                   {45, "599"},
                                   {50, "599"},
                                   {54, "ANNA"}}) +
               "\r\n";
    return log;
}

// The dupes of a report as it lists them.
std::vector<std::string> listed_dupes(const ConversionReport& report) {
    std::vector<std::string> t;
    for (const Finding& f : report.findings())
        if (f.kind == FindingKind::dupe) t.push_back(ConversionReport::linter_line("LOG.DAT", f));
    return t;
}

ReportOptions listing_all(bool whole = true) {
    ReportOptions o;
    o.whole = whole;
    return o;
}

TEST(Dupes, SameCallBandAndModeCategory) {
    ConversionReport report(listing_all());
    testing::MemorySource in(log_of(kLog));
    testing::StringSink out;
    std::int64_t counter = 1;
    convert(in, out, Mode::automatic, {}, counter, nullptr, &report);
    EXPECT_EQ(listed_dupes(report), kExpected);
    EXPECT_EQ(report.dupes(), kExpected.size());
}

// Chunks of every size, absorbed in input order, find what one pass finds:
// a chunk's first QSO with a key can be the dupe of one in an earlier chunk,
// and a chunk's dupes point to the log's first QSO, not the chunk's. A
// report of the short form counts them all the same, once its few are
// full only counting a call at a time.
TEST(Dupes, ChunksAbsorbedInOrderFindTheSame) {
    const std::string log = log_of(kLog);
    const std::size_t line = log.find('\n') + 1;
    for (std::size_t lines = 1; lines <= kLog.size(); ++lines) {
        for (bool whole : {true, false}) {
            for (bool dropped : {false, true}) {
                ConversionReport report(listing_all(whole));
                testing::MemorySource in(log);
                testing::StringSink out;
                std::int64_t counter = 1;
                PipelineShape shape;
                shape.chunk = lines * line;
                shape.workers = 3;
                shape.records_dropped = dropped;
                convert_in_pipeline(in, out, Mode::automatic, {}, counter, nullptr, &report,
                                    shape);
                const std::string where = "chunks of " + std::to_string(lines) + " lines";
                EXPECT_EQ(report.dupes(), kExpected.size()) << where;
                if (whole) {
                    EXPECT_EQ(listed_dupes(report), kExpected) << where;
                }
            }
        }
    }
}

// A finder that only counts, as a report's chunks do once it lists no more.
TEST(Dupes, CountedOnlyInChunks) {
    for (std::size_t size = 1; size <= kLog.size(); ++size) {
        DupeFinder counting;
        counting.stop_first_lines();
        std::vector<DupeFinder> quiet;
        for (std::size_t start = 0; start < kLog.size(); start += size) {
            quiet.push_back(counting.fresh(false));
            for (std::size_t i = start; i < std::min(start + size, kLog.size()); ++i)
                EXPECT_FALSE(quiet.back().repeats(i - start + 1, fields_of(kLog[i])));
        }
        for (std::size_t c = 0; c < quiet.size(); ++c)
            EXPECT_TRUE(counting.absorb(quiet[c], c * size, false).empty());
        EXPECT_EQ(counting.count(), kExpected.size()) << "chunks of " << size;
        EXPECT_TRUE(counting.repeats(99, fields_of(kLog[0])));
        EXPECT_FALSE(counting.repeats(100, fields_of({" 20", "CW", "Q9NEW"})));
    }
}

// Calls made to crowd one run of slots: the table's hash (the splitmix64
// finalizer of the call XOR the key) run backwards from values that share
// their top 20 bits, kept where the value packs as a call of twelve
// characters (base 40 without a zero digit; no space).
std::uint64_t unshift(std::uint64_t z, unsigned s) {
    std::uint64_t x = z;
    for (unsigned i = 0; i < 64 / s + 1; ++i) x = z ^ (x >> s);
    return x;
}

constexpr std::uint64_t inverse(std::uint64_t a) {
    std::uint64_t x = a;  // Newton's step doubles the correct low bits
    for (int i = 0; i < 6; ++i) x *= 2 - a * x;
    return x;
}

std::uint64_t unmix(std::uint64_t z) {
    z = unshift(z, 31);
    z *= inverse(0x94d049bb133111ebu);
    z = unshift(z, 27);
    z *= inverse(0xbf58476d1ce4e5b9u);
    return unshift(z, 30);
}

std::vector<std::string> crowding_calls(std::uint64_t key, std::size_t n) {
    static const char kLetters[] = "?ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-";
    std::vector<std::string> calls;
    for (std::uint64_t r = 1; calls.size() < n; ++r) {
        std::uint64_t k = unmix((std::uint64_t{0x5A5A5} << 44) |
                                (r * 0x9E3779B97Fu & ((std::uint64_t{1} << 44) - 1))) ^
                          key;
        std::string call;
        for (; k != 0 && k % 40 != 0 && k % 40 != 39; k /= 40)
            call.insert(call.begin(), kLetters[k % 40]);
        if (k == 0 && call.size() == 12) calls.push_back(call);
    }
    return calls;
}

TEST(Dupes, CallsCraftedForOneKeyDoNotCrowdTheRunsKey) {
    const std::uint64_t crafted_for = 0x0123456789abcdefu;
    const std::vector<std::string> calls = crowding_calls(crafted_for, 4000);
    const auto run = [&](DupeFinder& finder) {
        std::uint64_t line = 0;
        for (const std::string& c : calls)
            EXPECT_FALSE(finder.repeats(++line, fields_of({"20m", "CW", c.c_str()})));
        for (std::size_t i = 0; i < 50; ++i)
            EXPECT_TRUE(finder.repeats(++line, fields_of({"20m", "CW", calls[i].c_str()})));
        EXPECT_EQ(finder.count(), 50u);
    };
    // Under the key they were made for the calls stand in one run: each new
    // call walks past all before it.
    DupeFinder known(crafted_for);
    run(known);
    EXPECT_EQ(known.longest_call_run(), calls.size());
    // Under the run's own key they spread as any calls do (a table of 8192
    // slots, 4000 taken).
    ASSERT_NE(DupeFinder::run_hash_key(), crafted_for);
    DupeFinder own;
    run(own);
    EXPECT_LT(own.longest_call_run(), 200u);
    // The chunks of a pipeline hash as the finder that made them.
    DupeFinder whole(crafted_for);
    DupeFinder chunk = whole.fresh();
    std::uint64_t line = 0;
    for (const std::string& c : calls) chunk.repeats(++line, fields_of({"20m", "CW", c.c_str()}));
    EXPECT_EQ(chunk.longest_call_run(), calls.size());
}

std::string joined(std::initializer_list<std::string_view> words) {
    std::string s;
    for (std::string_view w : words) (s += w) += ' ';
    return s;
}

// Every dupe names the first line of its call, band and mode category,
// worked out here with a map: calls met on every band and mode (more than
// one word of them), on lines from below 2^24 to above it, some first met
// above it.
TEST(Dupes, FirstLinesOfCallsOnManyBandsAndModes) {
    const std::vector<std::string> bands = {"160m", "80m", "40m", "30m",  "20m",  "17m", "15m",
                                            "12m",  "10m", "2m",  "70cm", "630m", "6m",  "23cm"};
    const std::vector<std::pair<std::string, std::string>> modes = {
        {"CW", "CW"}, {"SSB", "PH"}, {"USB", "PH"}, {"FM", "FM"}, {"RTTY", "RY"}, {"PSK", "DG"}};
    std::map<std::string, std::uint64_t> first;
    DupeFinder finder;
    std::uint64_t state = 7;
    std::size_t dupes = 0;
    for (std::uint64_t line = (1u << 24) - 700; line < (1u << 24) + 20000; ++line) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t r = state >> 20;
        // Calls first met past 2^24 too.
        const char half = line < (1u << 24) + 1000 ? 'A' : 'B';
        const std::string call = {'Q', static_cast<char>('0' + r % 7), half, 'B', 'C'};
        const std::string& band = bands[(r >> 8) % bands.size()];
        const auto& [mode, category] = modes[(r >> 16) % modes.size()];
        QsoFields f;
        f.call = call;
        f.band_value = band;
        f.mode = mode;
        const std::string key = joined({call, band, category});
        const auto [it, fresh] = first.try_emplace(key, line);
        const bool repeats = finder.repeats(line, f);
        ASSERT_EQ(repeats, !fresh) << line << " " << key;
        if (!repeats) continue;
        const std::optional<Dupe> d = last_dupe(finder, line);
        ++dupes;
        EXPECT_EQ(d->first_line, it->second) << key;
        EXPECT_EQ(joined({d->call, d->band, d->mode}), key);
    }
    EXPECT_GT(first.size(), 900u);  // of the 980 keys
    EXPECT_EQ(finder.count(), dupes);
}

}  // namespace
}  // namespace korvel
