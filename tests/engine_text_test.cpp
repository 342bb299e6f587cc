// ASCII folding and the ADIF data specifier: the small pieces every form,
// file name and reader table goes through.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/forms/field_tags.hpp"
#include "engine/log/call_sign.hpp"
#include "text/ascii.hpp"

namespace korvel {
namespace {

// Pins the character-level helpers against expected values written out by hand. The two alphabets,
// matched index by index, predict the case folding without calling it, and later tests use tables
// of inputs and results. The specifier tests go from the opening alone, through a fixed specifier
// with length and type, to whole fields appended to a string and read back. The tests share only
// these constants, so they can run in any order.
constexpr std::string_view kSmall = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Only the 52 letters change: the neighbours of the letters ("@", "[",
// "`", "{") and every byte above 127 (a Latin-1 locale's letters) stay.
TEST(AsciiTest, OnlyTheLettersChangeCase) {
    // The counter is an int because an unsigned char could never reach 256 and end the loop. Where
    // char is signed, the upper half arrives as negative values.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // A letter's index is the same in both alphabets: 'c' is found at 2 and expects 'C'. A
        // byte in neither is expected back unchanged.
        const std::size_t small = kSmall.find(c), capital = kCapitals.find(c);
        const char up = small != std::string_view::npos ? kCapitals[small] : c;
        const char down = capital != std::string_view::npos ? kSmall[capital] : c;
        EXPECT_EQ(ascii_upper(c), up) << b;
        EXPECT_EQ(ascii_lower(c), down) << b;
    }
    EXPECT_EQ(ascii_upper(std::string_view("q1abc/p \xe4")), "Q1ABC/P \xe4");
    EXPECT_EQ(ascii_lower(std::string_view("LOG.DAT \xc4")), "log.dat \xc4");
}

TEST(AsciiTest, ComparesAndFindsInAnyCase) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The "@", "[" and "\xc4" pairs differ only in bit 0x20, as real letter pairs do, so a
    // comparison that merely masks that bit fails here.
    const std::vector<Case> cases = {
        {"Log.Dat", "LOG.DAT", true}, {"cq-ww-cw", "CQ-WW-CW", true}, {"", "", true},
        {"@", "`", false},            {"[", "{", false},              {"\xc4", "\xe4", false},
        {"dat", "data", false},       {"DAT", "DAX", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii_equal_ci(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(ascii_contains_ci("value <EoR> more", "<eor>"));
    EXPECT_TRUE(ascii_contains_ci("<eoh>", "<EOH>"));
    EXPECT_FALSE(ascii_contains_ci("<eo r>", "<eor>"));
    EXPECT_FALSE(ascii_contains_ci("<eo", "<eor>"));
}

// The prefixes 1A, 1M and 1S are held whatever the case of their letter.
TEST(AsciiTest, TheHeldOnePrefixesInAnyCase) {
    EXPECT_TRUE(is_call_sign("1a1abc"));
    EXPECT_TRUE(is_call_sign("1m1ab"));
    EXPECT_TRUE(is_call_sign("1s1ab"));
    EXPECT_FALSE(is_call_sign("1b1ab"));
    EXPECT_FALSE(is_call_sign("1q1ab"));
}

TEST(DataSpecifierTest, OpeningsAndTheirNames) {
    EXPECT_EQ(specifier_opening("age"), "<age:");
    EXPECT_EQ(specifier_name("<srx_string:"), "srx_string");
    EXPECT_EQ(specifier_name(""), "");
    struct Case {
        std::string_view text;
        bool opening;
    };
    // An opening needs "<", a name of at least one character and a closing colon, with no further
    // "<", ">" or colon inside the name.
    const std::vector<Case> cases = {
        {"<mode:", true}, {"<a:", true},    {"<:", false},      {"mode:", false},
        {"<mode", false}, {"", false},      {"<mo:de:", false}, {"<a>b:", false},
        {"<<a:", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_specifier_opening(c.text), c.opening) << c.text;
}

TEST(DataSpecifierTest, FixedSpecifiersSpellLengthAndType) {
    struct Case {
        FixedSpecifier fixed;
        std::string_view text;
    };
    const std::vector<Case> cases = {
        {FixedSpecifier("<time_on:", 4), "<time_on:4>"},
        {FixedSpecifier(kDateOpening, 8, kDateType), "<qso_date:8:d>"},
        {FixedSpecifier("<x:", 0), "<x:0>"},
        {FixedSpecifier("<comment:", 1203), "<comment:1203>"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string_view(c.fixed.text, c.fixed.size), c.text);
}

// What the appends write reads back field by field, whatever the values
// hold; a specifier cut short reads as none.
TEST(DataSpecifierTest, WrittenFieldsReadBack) {
    std::string text;
    append_specifier(text, "call", "Q1ABC");
    append_specifier(text, "qso_date", "20270104", kDateType);
    // The value holds a ">" and a whole "<eor>", so reading must go by the length, 11, and not
    // search for a delimiter.
    append_specifier(text, "comment", "a <eor> b>c");
    char buf[64] = {};
    // Each call returns the position just past its output, so the next continues there and p - buf
    // is the byte count, here 16 of 64.
    char* p = put_field_unpadded(buf, "<name:", "");
    p = put_field_unpadded(p, "<qth:", "X");
    text.append(buf, static_cast<std::size_t>(p - buf));
    EXPECT_EQ(text,
              "<call:5>Q1ABC<qso_date:8:d>20270104<comment:11>a <eor> b>c<name:0><qth:1>X");
    text += "<eor>";

    // This is a view into text, so text must not change from here on; the "<eor>" had to be
    // appended first.
    std::string_view rest = text;
    WrittenField f;
    std::vector<std::pair<std::string, std::string>> read;
    while (read_written_field(rest, f)) read.emplace_back(f.name, f.value);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"call", "Q1ABC"}, {"qso_date", "20270104"}, {"comment", "a <eor> b>c"},
        {"name", ""},      {"qth", "X"},
    };
    EXPECT_EQ(read, want);
    // The marker has no length, so it ends the loop and stays unread for the caller.
    EXPECT_EQ(rest, "<eor>");

    // In turn: a value one byte short of its 5, no ">", no length, no "<". A failed read must
    // leave the view where it was.
    for (std::string_view cut : {"<call:5>Q1AB", "<call:5", "<call>Q1ABC", "call:5>Q1ABC"}) {
        std::string_view r = cut;
        EXPECT_FALSE(read_written_field(r, f)) << cut;
        EXPECT_EQ(r, cut);
    }
}

}  // namespace
}  // namespace korvel
