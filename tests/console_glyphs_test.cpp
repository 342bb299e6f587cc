// The final screen as text: UTF-8 glyphs, or ASCII stand-ins where the
// locale has no UTF-8.
#include <gtest/gtest.h>

#include "console/glyphs.hpp"
#include "console/plain_backend.hpp"
#include "console/screen.hpp"

namespace korvel {
namespace {

TEST(AsciiStandIn, EveryByteIsPrintableAsciiAndLinesLookLikeLines) {
    for (int c = 0; c < 256; ++c) {
        const char s = ascii_stand_in(static_cast<std::uint8_t>(c));
        EXPECT_TRUE(s >= 0x20 && s < 0x7F) << c;
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(s, c);
        }
    }
    struct Case {
        std::uint8_t ch;
        char want;
    };
    // The progress frame's box and bar, the double lines, shades and
    // accented letters.
    const Case cases[] = {{218, '+'}, {196, '-'}, {191, '+'}, {179, '|'}, {192, '+'}, {217, '+'},
                          {219, '#'}, {205, '-'}, {186, '|'}, {201, '+'}, {206, '+'}, {176, '#'},
                          {178, '#'}, {129, 'u'}, {142, 'A'}, {0, ' '},   {9, 'o'},   {24, '^'}};
    for (const Case& c : cases) EXPECT_EQ(ascii_stand_in(c.ch), c.want) << int(c.ch);
}

TEST(ScreenAsText, FollowsTheCharacterSetAskedFor) {
    Screen s;
    s.write(
        "\xda\xc4\xbf \x81"
        "ber");
    EXPECT_EQ(screen_as_text(s, true), "\u250c\u2500\u2510 \u00fcber\n");
    EXPECT_EQ(screen_as_text(s, false), "+-+ uber\n");
}

}  // namespace
}  // namespace korvel
