// The pieces of exchange handling that the record tables reach only in part:
// comment normalisation, mode tokens, the cut of a column, and how far into
// a line the conversion has to look.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "engine/log/exchange.hpp"
#include "engine_test_support.hpp"

namespace korvel {
namespace {

TEST(NormaliseComment, TrimsCollapsesAndHalvesDashes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"14  EU -- X           ", "14 EU - X"},
        {"   599 001   ", "599 001"},
        {"5                    X", "5 X"},
        {"A  B   C    D", "A B C D"},
        {"1-2--3---4----5-----6", "1-2-3--4--5---6"},
        {"- 1 -", "- 1 -"},  // a lone dash at either end stays
        {"--1--", "-1-"},
        {"- -1", "- -1"},      // dashes split by a space are separate runs
        {"\t1 \t", "\t1 \t"},  // a tab is no space: nothing trimmed around it
        {"1\t\t2", "1\t\t2"},
        {"  ", ""},
    };
    std::string reused = "left over from an earlier line";
    for (const auto& c : cases) {
        EXPECT_EQ(normalise_comment(c.in), c.out) << '"' << c.in << '"';
        normalise_comment(c.in, reused);
        EXPECT_EQ(reused, c.out) << '"' << c.in << '"';
    }
}

// The record's comment, cut from a line in a buffer, is the normalised text:
// exchange texts of spaces, dashes (in runs of one to five), digits, tabs
// and letters, at every length the line may end at.
TEST(NormaliseComment, RecordsCarryTheNormalisedText) {
    const std::string head = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ";
    std::mt19937 rng(5);
    const char kBytes[] = {' ', ' ', ' ', '-', '-', '1', '7', '\t', 'A', 'z'};
    std::string log;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text(1 + rng() % 24, ' ');
        for (char& c : text) c = kBytes[rng() % sizeof kBytes];
        if (i % 7 == 0) text.replace(rng() % text.size(), 0, std::string(1 + rng() % 5, '-'));
        text[rng() % std::min<std::size_t>(text.size(), 22)] = '5';  // a digit: the comment shape
        texts.push_back(text);
        log += head + text + "\r\n";
    }
    const std::string records = testing::convert_records(log);
    std::size_t p = 0;
    for (const std::string& text : texts) {
        const std::string want = normalise_comment(std::string_view(text).substr(0, 22));
        const std::string field = "<comment:" + std::to_string(want.size()) + ">" + want + "<eor>";
        const std::size_t at = records.find("<comment:", p);
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(records.compare(at, field.size(), field), 0)
            << "text [" << text << "] wants [" << want << "], record has "
            << records.substr(at, field.size() + 10);
        p = at + field.size();
    }
}

TEST(CutColumn, CutsTrimsAndClampsTheStart) {
    const std::string line = std::string(53, ' ') + " AB  CD";  // A at 55, D at 60
    EXPECT_EQ(cut_column(line, 54, 4), "AB");
    EXPECT_EQ(cut_column(line, 58, 10), "CD");
    EXPECT_EQ(cut_column(line, 61, 3), "");
    EXPECT_EQ(cut_column(line, 55, 0), "");
    EXPECT_EQ(cut_column(line, -5, 100), std::string_view(line).substr(54));
    EXPECT_EQ(cut_column(line, ExtraColumn{54, 2, "<x:"}), "A");
}

TEST(ExchangeHandler, LooksNoFurtherThanItsLastPosition) {
    ExchangeSettings s;
    s.column1 = {60, 30, "<a:"};  // to 89
    s.column2 = {100, 5, "<b:"};  // to 104, but only with a second column
    EXPECT_EQ(ExchangeHandler(Mode::automatic, s).last_position(), 77u);
    EXPECT_EQ(ExchangeHandler(Mode::contest_id, s).last_position(), 77u);
    EXPECT_EQ(ExchangeHandler(Mode::extra_column, s).last_position(), 89u);
    s.second_column = true;
    EXPECT_EQ(ExchangeHandler(Mode::extra_column_comment, s).last_position(), 104u);
    s.column1 = {54, 4, "<a:"};
    s.column2 = {66, 2, "<b:"};
    EXPECT_EQ(ExchangeHandler(Mode::extra_column, s).last_position(), 77u);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A line followed by the padding the line reader leaves behind it.
struct PaddedLine {
    std::string bytes;
    explicit PaddedLine(std::string_view line, char pad = 'x') : bytes(line) {
        bytes.append(kLinePad, pad);
        size = line.size();
    }
    std::size_t size;
    std::string_view view() const { return {bytes.data(), size}; }
};

// Positions 1-53 of a line: band, mode, date, time, serial, call, reports.
constexpr std::string_view kFront = " 40CW  01-Jan-03 00:03    2  Q4PA           599  599 ";

TEST(LineBytes, ClassifiesTheLineAndItsExchangeText) {
    static_assert(kFront.size() == 53);
    const struct {
        std::string rest;  // from position 54 on
        bool plain, brackets, digit, doubled;
    } cases[] = {
        {"FRANZ       FERNDALE", true, false, false, true},  // name, spaces, QTH
        {"FRANZ FERNDALE      ", true, false, false, false},  // spaces at the end only
        {"   FRANZ", true, false, false, false},             // spaces at the front only
        {"14 EU -- X", true, false, true, true},
        {"14 EU - X", true, false, true, false},
        {"", true, false, false, false},
        {"A", true, false, false, false},
        {"ABCDEFGHIJKLMNOPQRSTUV1", true, false, false, false},  // the digit at 77: outside
        {"ABCDEFGHIJKLMNOPQRSTU1", true, false, true, false},    // at 75: inside
        {"A  ", true, false, false, false},
        {"<B>", true, true, false, false},
        {"M\xfcLLER", false, false, false, false},
        {"A\tB", false, false, false, false},
        {"A-", true, false, false, false},
        {"ABCDEFGHIJKLMNOPQRSTU-- 9", true, false, false, false},  // "--" at 75-76
    };
    for (const auto& c : cases) {
        const PaddedLine line(std::string(kFront) + c.rest, '7');  // digits behind the end
        const LineBytes b = line_bytes(line.view());
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(b.plain, c.plain);
        EXPECT_EQ(b.brackets, c.brackets);
        if (b.exchange_known) {
            EXPECT_EQ(b.exchange_digit, c.digit);
            EXPECT_EQ(b.exchange_doubled, c.doubled);
        }
    }
    // Lines that end before the exchange text, or inside the first block.
    for (std::size_t n : {0, 5, 47, 48, 49, 53}) {
        const PaddedLine line(kFront.substr(0, n), '1');
        const LineBytes b = line_bytes(line.view());
        EXPECT_TRUE(b.plain) << n;
        if (b.exchange_known) {
            EXPECT_FALSE(b.exchange_digit) << n;
        }
    }
}

// The handler's shape and texts are the same whether it takes the cutter's
// classification of the line or looks at the bytes itself.
TEST(LineBytes, TheHandlerDecidesAlikeWithAndWithoutThem) {
    std::mt19937 rnd(7);
    const std::string alphabet = "  -- 09AZaz<>\t\x90";
    ExchangeSettings settings;
    ExchangeHandler with(Mode::automatic, settings), without(Mode::automatic, settings);
    for (int i = 0; i < 20000; ++i) {
        std::string rest;
        const std::size_t n = rnd() % 40;
        for (std::size_t k = 0; k < n; ++k) rest += alphabet[rnd() % alphabet.size()];
        const PaddedLine line(std::string(kFront).substr(0, 40 + rnd() % 14) + rest,
                              alphabet[rnd() % alphabet.size()]);
        Exchange a, b;
        with.handle(line.view(), line_bytes(line.view()), a);
        without.handle(line.view(), b);
        ASSERT_EQ(a.shape, b.shape) << line.view();
        ASSERT_EQ(std::string(a.comment), std::string(b.comment)) << line.view();
        ASSERT_EQ(std::string(a.name), std::string(b.name)) << line.view();
        ASSERT_EQ(std::string(a.qth), std::string(b.qth)) << line.view();
    }
}

}  // namespace
}  // namespace korvel
