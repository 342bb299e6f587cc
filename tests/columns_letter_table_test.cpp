// The column letters: each letter's tag in either case, and what has none.
#include <gtest/gtest.h>

#include "columns/letter_table.hpp"

namespace korvel {
namespace {

// Looks up the 25 letters a to y in both cases and compares each tag with a list in alphabetical
// order, where the index alone gives the letter: 22 is w, so <state:. Inserting or moving a tag
// shifts the letters after it. The lookup result is tested before it is dereferenced, and
// column_letters() must hold the lower-case letters in the same order.
TEST(ColumnLetterTable, EachLetterInEitherCaseGivesItsTag) {
    const char* tags[] = {"<age:",        "<arrl_sect:", "<cnty:",  "<comment:",    "<cont:",
                          "<contest_id:", "<cqz:",       "<dxcc:",  "<gridsquare:", "<iota:",
                          "<ituz:",       "<name:",      "<notes:", "<pfx:",        "<prop_mode:",
                          "<qslmsg:",     "<qsl_via:",   "<qth:",   "<rx_pwr:",     "<sat_mode:",
                          "<sat_name:",   "<srx:",       "<state:", "<ten_ten:",    "<ve_prov:"};
    for (int i = 0; i < 25; ++i) {
        const std::string lower(1, static_cast<char>('a' + i));
        const std::string upper(1, static_cast<char>('A' + i));
        ASSERT_TRUE(lookup_tag(lower).has_value()) << lower;
        ASSERT_TRUE(lookup_tag(upper).has_value()) << upper;
        EXPECT_EQ(*lookup_tag(lower), tags[i]) << lower;
        EXPECT_EQ(*lookup_tag(upper), tags[i]) << upper;
        EXPECT_EQ(column_letters()[i].letter, lower[0]);
    }
}

// Spaces are not trimmed, so a letter with a blank beside it fails. The last answer, 0xE1, is the
// letter a with its high bit set.
TEST(ColumnLetterTable, AnythingButOneLetterFromAToYHasNoEntry) {
    // '@', '[', '`' and '{' sit next to the letters in the character set.
    for (const char* answer :
         {"z", "Z", "", "ab", "AB", "a ", " a", "1", "0", "@", "[", "`", "{", "\xe1"}) {
        EXPECT_FALSE(lookup_tag(answer).has_value()) << '"' << answer << '"';
    }
}

}  // namespace
}  // namespace korvel
