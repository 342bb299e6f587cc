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
