// The screen model's write, wrap, scroll and number rules.
#include <gtest/gtest.h>

#include "console/screen.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

using test::row;

TEST(ScreenWrite, TextThatFitsAWholeRowStartsOnTheNextRow) {
    Screen s;
    s.move(3, 70);
    s.write("0123456789AB");  // 12 characters, 11 cells left
    EXPECT_EQ(row(s, 3), "");
    EXPECT_EQ(row(s, 4), "0123456789AB");
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 13);
}

TEST(ScreenWrite, TextLongerThanARowWrapsInPlace) {
    Screen s;
    s.move(3, 75);
    s.write(std::string(90, 'x'));  // fits no row: starts where the cursor is
    EXPECT_EQ(row(s, 3), std::string(74, ' ') + "xxxxxx");
    EXPECT_EQ(row(s, 4), std::string(80, 'x'));
    EXPECT_EQ(row(s, 5), "xxxx");
    s.move(5, 1);
    s.write(std::string(81, 'y'));
    EXPECT_EQ(row(s, 5), std::string(80, 'y'));
    EXPECT_EQ(row(s, 6), "y");
}

TEST(ScreenWrite, RowEndsAtColumn80MoveToNextRow) {
    Screen s;
    s.move(2, 1);
    s.write(std::string(80, 'a'));
    EXPECT_EQ(s.row(), 3);
    EXPECT_EQ(s.col(), 1);
}

TEST(ScreenWrite, WriteEndingAtLastCellDoesNotScroll) {
    Screen s;
    s.move(1, 1);
    s.write("top");
    s.move(25, 1);
    s.write(std::string(80, 'z'));
    EXPECT_EQ(row(s, 1), "top");
    EXPECT_EQ(row(s, 25), std::string(80, 'z'));
    EXPECT_EQ(s.scrolls(), 0u);
    // The next character is what scrolls.
    s.write("!");
    EXPECT_EQ(row(s, 24), std::string(80, 'z'));
    EXPECT_EQ(row(s, 25), "!");
    EXPECT_EQ(s.scrolls(), 1u);
}

TEST(ScreenWrite, EndLineOnLastRowScrolls) {
    Screen s;
    s.write("first");
    s.move(25, 1);
    s.write("last");
    s.end_line();
    EXPECT_EQ(row(s, 24), "last");
    EXPECT_EQ(row(s, 25), "");
    EXPECT_EQ(s.row(), 25);
    EXPECT_EQ(row(s, 1), "");  // "first" scrolled off
}

TEST(ScreenWrite, ControlCodesAreGlyphsNotActions) {
    Screen s;
    s.write(std::string("a\tb\r\n\x1b[0m\x07", 10));
    EXPECT_EQ(s.row_text(1).substr(0, 10), std::string("a\tb\r\n\x1b[0m\x07", 10));
    EXPECT_EQ(s.col(), 11);
}

TEST(ScreenColour, BlinkAndBackgroundRules) {
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    } cases[] = {
        {7, 0, 0x07}, {14, 1, 0x1E}, {28, 7, 0xFC}, {1, 15, 0x71}, {31, 1, 0x9F}, {12, 8, 0x0C},
    };
    for (const auto& c : cases) {
        Screen s;
        s.set_colour(c.fg, c.bg);
        EXPECT_EQ(s.attr(), c.attr) << c.fg << " on " << c.bg;
    }
    Screen s;
    s.set_colour(1, 7);
    s.set_colour(14);  // foreground alone keeps the background
    EXPECT_EQ(s.attr(), 0x7E);
}

TEST(ScreenClear, UsesCurrentColoursAndHomesCursor) {
    Screen s;
    s.set_colour(15, 1);
    s.move(10, 10);
    s.clear();
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.col(), 1);
    EXPECT_TRUE(test::row_attr_is(s, 25, 0x1F));
}

TEST(ScreenNumber, SignOrSpaceThenDigitsThenSpace) {
    struct Case {
        long long n;
        const char* text;
    } cases[] = {{27, " 27 "}, {-3, "-3 "}, {0, " 0 "}, {7, " 7 "}, {2000000, " 2000000 "}};
    for (const auto& c : cases) {
        Screen s;
        s.write_number(c.n);
        EXPECT_EQ(s.row_text(1).substr(0, std::string(c.text).size()), c.text);
        EXPECT_EQ(s.col(), static_cast<int>(std::string(c.text).size()) + 1);
    }
}

TEST(ScreenTab, SpacesUpToColumnOrNextRowWhenPast) {
    Screen s;
    s.write("ab");
    s.tab_to(5);
    EXPECT_EQ(s.col(), 5);
    EXPECT_EQ(s.row(), 1);
    s.move(2, 10);
    s.tab_to(5);
    EXPECT_EQ(s.row(), 3);
    EXPECT_EQ(s.col(), 5);
}

TEST(ScreenSave, RestorePutsCellsBackButNotCursorOrColour) {
    Screen s;
    s.set_colour(14, 1);
    s.write("keep");
    ScreenCopy copy = s.save();
    EXPECT_EQ(sizeof(Cell) * copy.size(), 4000u);
    s.set_colour(7, 0);
    s.clear();
    s.move(20, 30);
    s.restore(copy);
    EXPECT_EQ(row(s, 1), "keep");
    EXPECT_EQ(s.at(1, 1).attr, 0x1E);
    EXPECT_EQ(s.row(), 20);
    EXPECT_EQ(s.col(), 30);
    EXPECT_EQ(s.attr(), 0x07);
}

}  // namespace
}  // namespace korvel
