// Typed numbers held exactly: order, the difference that gives a column's
// length, and rounding halves to the even neighbour; and the position tests
// built on them.
#include <gtest/gtest.h>

#include <string>

#include "columns/positions.hpp"
#include "console/number.hpp"

namespace korvel {
namespace {

// Shorthand for the tables below. It leaves out the second argument of parse, so text left unread
// at the end of a literal is not reported: a mistyped entry such as "1e5x" would simply count as
// 1e5.
Number n(const char* text) {
    return Number::parse(text);
}

// The pairs are chosen so that a double would merge them. 53.99999999999999999 rounds to 54 as a
// double, 1e-99999 underflows to 0 and 1e999 overflows to infinity, yet here each must keep its
// place in the order.
TEST(Number, OrderIsThatOfTheDecimalValue) {
    // Each pair: a < b.
    const struct {
        const char* a;
        const char* b;
    } cases[] = {
        {"53.99999999999999999", "54"},
        {"77", "77.00000000000000001"},
        {"60", "60.00000000000000001"},
        {"-1", "0"},
        {"-2", "-1"},
        {"-0.5", "-0.25"},
        {"0", "1e-99999"},
        {"9", "10"},
        {"0.99", "1"},
        {"76.9", "77"},
        {"77", "1e999"},
        {"-1e999", "54"},
        {"2.99999999999999999999", "3"},
        {"0", "0.99999999999999999999"},
    };
    for (const auto& c : cases) {
        // The three operators are called separately, because a correct < does not by itself show
        // that > and != agree with it.
        EXPECT_LT(n(c.a), n(c.b)) << c.a << " < " << c.b;
        EXPECT_GT(n(c.b), n(c.a)) << c.b << " > " << c.a;
        EXPECT_NE(n(c.a), n(c.b)) << c.a << " != " << c.b;
    }
    // The same value written differently is equal.
    EXPECT_EQ(n("54.50"), n("5.45e1"));
    // The letter d introduces an exponent just as e does: 545 times 10 to the -1 is 54.5.
    EXPECT_EQ(n("545d-1"), n("54.5"));
    // Zero has one value whatever its sign or exponent, so a typed "-0" must not sort below 0 or
    // differ from it.
    EXPECT_EQ(n("-0"), Number(0));
    EXPECT_EQ(n("0.0e7"), Number(0));
    EXPECT_EQ(n("007"), Number(7));
    EXPECT_EQ(Number(-120), n("-1.2e2"));
}

// Rounding comes after the exact subtraction. From 54.4 to 75.9 the length is 75.9 - 54.4 + 1 =
// 22.5, which rounds to the even 22; rounding the ends first would give 76 - 54 + 1 = 23.
TEST(Number, LengthAndRoundingAreExact) {
    // start, end -> end - start + 1 as text, then rounded; start rounded.
    const struct {
        const char* start;
        const char* end;
        const char* length;
        long long length_rounded;
        long long start_rounded;
    } cases[] = {
        {"54.1", "64.6", "11.5", 12, 54},
        {"54.4", "75.9", "22.5", 22, 54},
        {"54.6", "60", "6.4", 6, 55},
        {"54", "77", "24", 24, 54},
        {"60", "61", "2", 2, 60},
        {"76.6", "77", "1.4", 1, 77},
        {"54.5", "57.5", "4", 4, 54},
        {"55.5", "58", "3.5", 4, 56},
        {"60.50000000000000001", "70", "10.49999999999999999", 10, 61},
        {"60", "60.00000000000000001", "1.00000000000000001", 1, 60},
        {"54.49999999999999999999", "56.5", "3.00000000000000000001", 3, 54},
        {"54.50000000000000000001", "59", "5.49999999999999999999", 5, 55},
    };
    for (const auto& c : cases) {
        // Both end columns belong to the field, hence the + 1: 60 to 61 is 2 columns long.
        const Number length = column_length(n(c.start), n(c.end));
        // The text is compared before the rounded value, since rounding would hide a lost last
        // digit: 10.49999999999999999 must not become 10.5, although both round to 10.
        EXPECT_EQ(length.text(), c.length) << c.start << " to " << c.end;
        EXPECT_EQ(length.round_half_even(), c.length_rounded) << c.start << " to " << c.end;
        EXPECT_EQ(n(c.start).round_half_even(), c.start_rounded) << c.start;
    }
}

// Only an exact half looks at the neighbour's parity: -2.5 gives -2, but -2.6 gives -3. Huge
// values stop at 10 to the 15th with their sign, so 1e300 still yields a usable long long.
TEST(Number, RoundingHalvesGoToTheEvenNeighbour) {
    const struct {
        const char* in;
        long long out;
    } cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"0.5", 0},
        {"-0.5", 0},
        {"-1.5", -2},
        {"-2.5", -2},
        {"-2.6", -3},
        {"0.49", 0},
        {"0.51", 1},
        {"0.05", 0},
        {"77.5", 78},
        {"23.5", 24},
        {"1e-9", 0},
        {"0", 0},
        {"1e300", 1000000000000000LL},
        {"-1e300", -1000000000000000LL},
        {"999999999999999.5", 1000000000000000LL},
        {"123456789012.5", 123456789012LL},
        {"1e2", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(n(c.in).round_half_even(), c.out) << c.in;
}

// Results are compared as text, which also fixes the written form: 99.99 + 0.01 is "100" with no
// trailing zeros, and 1e3 - 1e-3 is "999.999" although the operands lie six powers of ten apart.
TEST(Number, SumsAndDifferences) {
    const struct {
        const char* a;
        const char* b;
        const char* sum;
        const char* difference;
    } cases[] = {
        {"1", "2", "3", "-1"},
        {"0.1", "0.2", "0.3", "-0.1"},
        {"-5", "3", "-2", "-8"},
        {"99.99", "0.01", "100", "99.98"},
        {"1e3", "1e-3", "1000.001", "999.999"},
        {"0", "-7.5", "-7.5", "7.5"},
        {"12.5", "12.5", "25", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((n(c.a) + n(c.b)).text(), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ((n(c.a) - n(c.b)).text(), c.difference) << c.a << " - " << c.b;
    }
}

// The count covers the longest leading part that forms a number. An exponent letter without digits
// is left unread, so "1ex" takes 1 character while "1e5x" takes 3.
TEST(Number, ParseSaysHowMuchItTook) {
    const struct {
        const char* text;
        std::size_t used;
    } cases[] = {
        {"54.1-64.6", 4}, {"54", 2}, {"1e5x", 3}, {"1ex", 1}, {"-", 0}, {"x", 0}, {".5.", 2},
    };
    for (const auto& c : cases) {
        // 99 is no expected count, so parse has to store a result even when it takes nothing, as
        // with "-" and "x".
        std::size_t used = 99;
        Number::parse(c.text, &used);
        EXPECT_EQ(used, c.used) << c.text;
    }
}

// The limits 54 and 77 are themselves allowed and are compared with the value as typed. Rounding
// first would let 53.99999999999999999 in as 54.
TEST(Positions, RangeAndOrderByTheTypedValue) {
    const struct {
        const char* start;
        PositionFault fault;
    } starts[] = {
        {"54", PositionFault::none},
        {"77", PositionFault::none},
        {"53", PositionFault::range},
        {"78", PositionFault::range},
        {"53.99999999999999999", PositionFault::range},
        {"77.00000000000000001", PositionFault::range},
        {"54.00000000000000001", PositionFault::none},
        {"1e999", PositionFault::range},
        {"-60", PositionFault::range},
    };
    for (const auto& c : starts) EXPECT_EQ(start_fault(n(c.start)), c.fault) << c.start;
    // An end must lie strictly after its start, so 60 to 60 is an order fault, and 60.5 to 60.50
    // too because the values are equal. An end of -5 is reported as order, although it also lies
    // below 54.
    const struct {
        const char* start;
        const char* end;
        PositionFault fault;
    } ends[] = {
        {"60", "61", PositionFault::none},
        {"60", "60", PositionFault::order},
        {"60", "59", PositionFault::order},
        {"60", "80", PositionFault::range},
        {"60", "60.00000000000000001", PositionFault::none},
        {"60.5", "60.50", PositionFault::order},
        {"60", "77.00000000000000001", PositionFault::range},
        {"77", "78", PositionFault::range},
        {"77", "77", PositionFault::order},
        {"60", "-5", PositionFault::order},
    };
    for (const auto& c : ends)
        EXPECT_EQ(end_fault(n(c.start), n(c.end)), c.fault) << c.start << " to " << c.end;
}

}  // namespace
}  // namespace korvel
