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

#include "engine/verdicts/dupes.hpp"

namespace korvel {
namespace {

struct Qso {
    const char* band;
    const char* mode;
    const char* call;
};

QsoFields fields_of(const Qso& q) {
    QsoFields f;
    f.band_value = q.band;
    f.mode = q.mode;
    f.call = q.call;
    f.date = "20030105";
    f.time = "1201";
    return f;
}

std::vector<std::string> texts(const std::vector<Dupe>& dupes) {
    std::vector<std::string> t;
    for (const Dupe& d : dupes) t.push_back(d.text());
    return t;
}

// The log of the tests: line n holds qsos[n - 1].
const std::vector<Qso> kLog = {
    {"20m", "CW", "Q1ABC"},     // 1
    {"20m", "CW", "Q2XYZ"},     // 2
    {"40m", "CW", "Q1ABC"},     // 3: another band
    {"20m", "SSB", "Q1ABC"},    // 4: another mode
    {"20m", "CW", "q1abc"},     // 5: dupe of 1, calls know no case
    {"20m", "USB", "Q1ABC"},    // 6: dupe of 4, USB and SSB are phone
    {"20m", "CW", "Q1ABC/P"},   // 7: another call
    {"20m", "LSB", "Q1ABC"},    // 8: dupe of 4
    {"20m", "RTT", "Q3QQ"},     // 9
    {"20m", "RTTY", "Q3QQ"},    // 10: dupe of 9
    {"20m", "PSK", "Q3QQ"},     // 11: digital, not RTTY
    {"20m", "FT8", "Q3QQ"},     // 12: dupe of 11
    {"20m", "FM", "Q3QQ"},      // 13: FM is its own category
    {"20m", "CW", ""},          // 14: no call, nobody's dupe
    {"20m", "CW", ""},          // 15
    {"20m", "", "Q2XYZ"},       // 16: no mode, nobody's dupe
    {"70Cm", "CW", "Q2XYZ"},    // 17
    {"70Cm", "cw", " Q2XYZ "},  // 18: dupe of 17
    {"20m", "CW", "Q\x8e"},     // 19: code page, spelled "QA"
    {"20m", "CW", "QA"},        // 20: dupe of 19
    {"20m", "CW", "Q1ABC"},     // 21: dupe of 1 again
};

const std::vector<std::string> kExpected = {
    "line 5: dupe of line 1 (Q1ABC 20m CW)",  "line 6: dupe of line 4 (Q1ABC 20m PH)",
    "line 8: dupe of line 4 (Q1ABC 20m PH)",  "line 10: dupe of line 9 (Q3QQ 20m RY)",
    "line 12: dupe of line 11 (Q3QQ 20m DG)", "line 18: dupe of line 17 (Q2XYZ 70cm CW)",
    "line 20: dupe of line 19 (QA 20m CW)",   "line 21: dupe of line 1 (Q1ABC 20m CW)",
};

TEST(Dupes, SameCallBandAndModeCategory) {
    DupeFinder finder;
    std::vector<std::string> said;
    for (std::size_t i = 0; i < kLog.size(); ++i)
        if (auto d = finder.add(i + 1, fields_of(kLog[i]))) said.push_back(d->text());
    EXPECT_EQ(said, kExpected);
    EXPECT_EQ(texts(finder.dupes()), kExpected);
    EXPECT_EQ(finder.count(), kExpected.size());
    const Dupe d = finder.dupes()[1];
    EXPECT_EQ(d.line, 6u);
    EXPECT_EQ(d.first_line, 4u);
    EXPECT_EQ(d.call, "Q1ABC");
    EXPECT_EQ(d.band, "20m");
    EXPECT_EQ(d.mode, "PH");
}

// Chunks of every size, absorbed in input order, find what one pass finds:
// a chunk's first QSO with a key can be the dupe of one in an earlier chunk,
// and a chunk's dupes point to the log's first QSO, not the chunk's.
TEST(Dupes, ChunksAbsorbedInOrderFindTheSame) {
    for (std::size_t size = 1; size <= kLog.size(); ++size) {
        DupeFinder whole;
        std::vector<DupeFinder> chunks;
        for (std::size_t start = 0; start < kLog.size(); start += size) {
            chunks.push_back(whole.fresh());
            for (std::size_t i = start; i < std::min(start + size, kLog.size()); ++i)
                chunks.back().add(i - start + 1, fields_of(kLog[i]));
        }
        for (std::size_t c = 0; c < chunks.size(); ++c) whole.absorb(chunks[c], c * size);
        EXPECT_EQ(texts(whole.dupes()), kExpected) << "chunks of " << size;
        EXPECT_EQ(whole.count(), kExpected.size()) << "chunks of " << size;

        // Counted only, a call at a time, as a report does once it lists
        // no more: the same number, and the same for the lines after.
        DupeFinder counting(0);
        counting.stop_first_lines();
        std::vector<DupeFinder> quiet;
        for (std::size_t start = 0; start < kLog.size(); start += size) {
            quiet.push_back(counting.fresh(0, false));
            for (std::size_t i = start; i < std::min(start + size, kLog.size()); ++i)
                quiet.back().repeats(i - start + 1, fields_of(kLog[i]));
        }
        for (std::size_t c = 0; c < quiet.size(); ++c)
            EXPECT_TRUE(counting.absorb(quiet[c], c * size, false).empty());
        EXPECT_EQ(counting.count(), kExpected.size()) << "chunks of " << size;
        EXPECT_TRUE(counting.repeats(99, fields_of(kLog[0])));
        EXPECT_FALSE(counting.repeats(100, fields_of({"20m", "CW", "Q9NEW"})));
    }
}

// Details are kept for the first kKeep dupes; the count goes on. A chunk
// keeps no more than the whole log's finder has room for, and the merge
// still lists the first ones in input order.
TEST(Dupes, KeepsTheFirstDetailsAndCountsAll) {
    // Pairs: an even line opens a key, the odd one after repeats it; and
    // every tenth line repeats the log's first QSO.
    const std::size_t n = 2 * DupeFinder::kKeep + 1000;
    std::vector<std::string> calls = {"Q0AA"};
    for (std::size_t i = 1; i < n; ++i)
        calls.push_back(i % 10 == 9 ? std::string("Q0AA")
                                    : std::string("Q").append(std::to_string(i / 2)).append("X"));
    std::vector<QsoFields> log;
    for (const std::string& call : calls) {
        QsoFields f;
        f.band_value = "20m";
        f.mode = "CW";
        f.call = call;
        log.push_back(f);
    }

    DupeFinder one;
    for (std::size_t i = 0; i < log.size(); ++i) one.add(i + 1, log[i]);
    ASSERT_EQ(one.dupes().size(), DupeFinder::kKeep);
    EXPECT_GT(one.count(), DupeFinder::kKeep);

    for (std::size_t size : {std::size_t{7}, std::size_t{1000}, std::size_t{3000}}) {
        DupeFinder whole;
        std::vector<DupeFinder> chunks;
        for (std::size_t start = 0; start < log.size(); start += size) {
            // Made before any chunk is absorbed, as a pipeline's workers do.
            chunks.push_back(whole.fresh());
            for (std::size_t i = start; i < std::min(start + size, log.size()); ++i)
                chunks.back().add(i - start + 1, log[i]);
        }
        for (std::size_t c = 0; c < chunks.size(); ++c) whole.absorb(chunks[c], c * size);
        EXPECT_EQ(whole.count(), one.count()) << size;
        EXPECT_EQ(texts(whole.dupes()), texts(one.dupes())) << size;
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
            EXPECT_FALSE(finder.add(++line, fields_of({"20m", "CW", c.c_str()})));
        for (std::size_t i = 0; i < 50; ++i)
            EXPECT_TRUE(finder.add(++line, fields_of({"20m", "CW", calls[i].c_str()})));
        EXPECT_EQ(finder.count(), 50u);
    };
    // Under the key they were made for the calls stand in one run: each new
    // call walks past all before it.
    DupeFinder known(DupeFinder::kKeep, crafted_for);
    run(known);
    EXPECT_EQ(known.longest_call_run(), calls.size());
    // Under the run's own key they spread as any calls do (a table of 8192
    // slots, 4000 taken).
    ASSERT_NE(DupeFinder::run_hash_key(), crafted_for);
    DupeFinder own;
    run(own);
    EXPECT_LT(own.longest_call_run(), 200u);
    // The chunks of a pipeline hash as the finder that made them.
    DupeFinder whole(DupeFinder::kKeep, crafted_for);
    DupeFinder chunk = whole.fresh();
    std::uint64_t line = 0;
    for (const std::string& c : calls) chunk.add(++line, fields_of({"20m", "CW", c.c_str()}));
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
        const std::optional<Dupe> d = finder.add(line, f);
        ASSERT_EQ(d.has_value(), !fresh) << line << " " << key;
        if (!d) continue;
        ++dupes;
        EXPECT_EQ(d->first_line, it->second) << key;
        EXPECT_EQ(joined({d->call, d->band, d->mode}), key);
    }
    EXPECT_GT(first.size(), 900u);  // of the 980 keys
    EXPECT_EQ(finder.count(), dupes);
}

}  // namespace
}  // namespace korvel
