// The rules of a log line as data: the band and month tables find every
// code as itself and refuse a table whose codes would share a slot, and the
// century rule compares as text.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "engine/log/layout.hpp"

namespace korvel {
namespace {

// A table whose codes cannot each have a slot of their own is refused when
// compiling: two equal codes, more codes than slots, a code of two bytes.
constexpr std::array<std::string_view, 3> kTwins = {"160", " 80", "160"};
static_assert(!table_is_sound(make_code_table(kTwins)));
constexpr std::array<std::string_view, 5> kCrowd = {" 10", " 12", " 15", " 17", " 20"};
static_assert(!table_is_sound(make_code_table<4>(kCrowd)));
constexpr std::array<std::string_view, 2> kShort = {"160", " 6"};
static_assert(!table_is_sound(make_code_table(kShort)));
static_assert(table_is_sound(kBandTable) && table_is_sound(kMonthTable));

TEST(CodeTable, CodesThatShareASlotAreSeen) {
    // Under a multiplier that maps everything to one slot, any two codes collide.
    const std::array<std::string_view, 2> two = {"160", " 80"};
    EXPECT_FALSE((slots_unique<2, 64>(two, 0)));
    EXPECT_TRUE((slots_unique<1, 64>(std::array<std::string_view, 1>{"160"}, 0)));
    // The multiplier found gives every band code its own slot.
    EXPECT_TRUE((slots_unique<kBands.size(), 64>(band_codes(kBands), kBandTable.multiplier)));
}

TEST(BandTable, EveryCodeGivesItsBandInItsPlanAndNoOtherCodeDoes) {
    for (const Band& b : kBands) {
        const std::string line = std::string(b.code) + "CW  05-Jan-03";
        const Band* today = band_of(line, BandPlan::today);
        ASSERT_NE(today, nullptr) << b.code;
        EXPECT_EQ(today->value, b.value);
        EXPECT_EQ(band_of(line, BandPlan::classic) != nullptr, b.classic) << b.code;
    }
    const struct {
        const char* code;
        const char* classic;  // "" for none
        const char* today;
    } cases[] = {
        {"160", "160m", "160m"}, {"  2", "2m", "2m"},      {"70C", "70Cm", "70Cm"},
        {"70c", "", "70cm"},     {"  6", "", "6m"},        {" 60", "", "60m"},
        {"23C", "", "23cm"},     {"23c", "", "23cm"},      {" 6C", "", "6cm"},
        {" 6m", "", ""},         {"6  ", "", ""},          {"20 ", "", ""},
        {"  1", "", ""},         {"160m", "160m", "160m"},  // only positions 1-3 count
    };
    for (const auto& c : cases) {
        const Band* classic = band_of(c.code, BandPlan::classic);
        const Band* today = band_of(c.code, BandPlan::today);
        EXPECT_EQ(classic ? classic->value : "", std::string_view(c.classic)) << c.code;
        EXPECT_EQ(today ? today->value : "", std::string_view(c.today)) << c.code;
    }
    EXPECT_EQ(band_of("16"), nullptr);
    EXPECT_EQ(band_of(""), nullptr);
}

TEST(MonthTable, ExactNamesAlwaysAndAnyCaseWhenAsked) {
    const struct {
        const char* name;
        const char* exact;
        const char* any;
    } cases[] = {
        {"Jan", "01", "01"}, {"Dec", "12", "12"}, {"mar", "", "03"}, {"MAR", "", "03"},
        {"sEP", "", "09"},   {"Xyz", "", ""},     {"Ja", "", ""},    {"Janu", "", ""},
        {"J\xe1n", "", ""},  {"-Ja", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(month_digits(c.name, MonthCase::exact), std::string_view(c.exact)) << c.name;
        EXPECT_EQ(month_digits(c.name, MonthCase::any), std::string_view(c.any)) << c.name;
    }
}

TEST(CenturyRule, YearsCompareWithEightyAsText) {
    const struct {
        std::string_view year;
        const char* century;
    } cases[] = {
        {"00", "20"}, {"79", "20"}, {"80", "19"}, {"99", "19"}, {"8", "20"},        {"9", "19"},
        {"", "20"},   {"7x", "20"}, {"8 ", "20"}, {"8/", "20"}, {"\xff\x30", "19"}, {"0", "20"},
    };
    for (const auto& c : cases) EXPECT_EQ(century(c.year), std::string_view(c.century)) << c.year;
}

TEST(FieldLayout, TrimsTakeOnlyTheSpaceCharacter) {
    const struct {
        std::string_view in;
        Trim trim;
        std::string_view out;
    } cases[] = {
        {"  ab  ", Trim::both, "ab"},
        {"  ab  ", Trim::leading, "ab  "},
        {"  ab  ", Trim::trailing, "  ab"},
        {"\tab\t", Trim::both, "\tab\t"},
        {"            ", Trim::both, ""},
        {"Q1ABCDEFGHIJ        x       ", Trim::both, "Q1ABCDEFGHIJ        x"},
        {"                 Q1AB", Trim::leading, "Q1AB"},
        {"", Trim::both, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmed(c.in, c.trim), c.out) << c.in;
    // The last position of every fixed field is where whole lines begin.
    EXPECT_EQ(layout::kFixedFieldsEnd, 52u);
}

}  // namespace
}  // namespace korvel
