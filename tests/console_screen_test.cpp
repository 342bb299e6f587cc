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

// A text that does not fit the rest of the row but fits a whole row starts
// on the next row; a whole row of 80 fits a row, 81 fits none.
TEST(ScreenWrite, WholeRowRuleAtEightyCharacters) {
    auto text = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
        return t;
    };
    const struct {
        int row, col, length;
        // rows r0 and r0 + 1 after the write, the cursor, the scrolls
        int r0;
        std::string first, second;
        int cursor_row, cursor_col;
        unsigned scrolls;
    } cases[] = {
        {3, 5, 80, 3, "", text(80), 5, 1, 0},
        {3, 2, 80, 3, "", text(80), 5, 1, 0},
        {3, 80, 80, 3, "", text(80), 5, 1, 0},
        {3, 1, 80, 3, text(80), "", 4, 1, 0},
        {3, 2, 79, 3, std::string(1, ' ').append(text(79)), "", 4, 1, 0},
        {3, 5, 81, 3, std::string(4, ' ').append(text(76)), text(81).substr(76), 4, 6, 0},
        {3, 5, 76, 3, std::string(4, ' ').append(text(76)), "", 4, 1, 0},
        {3, 5, 77, 3, "", text(77), 4, 78, 0},
        // On the last rows: the row is filled without a scroll, or the
        // move to a fresh row scrolls once.
        {24, 2, 80, 24, "", text(80), 25, 80, 0},
        {25, 2, 80, 24, "", text(80), 25, 80, 1},
    };
    for (const auto& c : cases) {
        Screen s;
        s.move(c.row, c.col);
        s.write(text(c.length));
        const std::string what = std::to_string(c.length) + " from " + std::to_string(c.row) + "," +
                                 std::to_string(c.col);
        EXPECT_EQ(row(s, c.r0), c.first) << what;
        EXPECT_EQ(row(s, c.r0 + 1), c.second) << what;
        EXPECT_EQ(s.row(), c.cursor_row) << what;
        EXPECT_EQ(s.col(), c.cursor_col) << what;
        EXPECT_EQ(s.scrolls(), c.scrolls) << what;
    }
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
    // All 2000 cells, each its own character and colour.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            s.at(r, c) =
                Cell{static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)};
    s.move(1, 1);
    s.set_colour(14, 1);
    s.write("keep");
    const Screen before = s;
    ScreenCopy copy = s.save();
    // Scrolled and cleared: nothing of the old cells is left in place.
    s.move(25, 1);
    s.end_line();
    s.set_colour(7, 0);
    s.clear();
    s.move(20, 30);
    s.restore(copy);
    int differ = 0;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            if (!(s.at(r, c).ch == before.at(r, c).ch && s.at(r, c).attr == before.at(r, c).attr))
                ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(row(s, 1).substr(0, 4), "keep");
    EXPECT_EQ(s.at(1, 1).attr, 0x1E);
    EXPECT_EQ(s.row(), 20);
    EXPECT_EQ(s.col(), 30);
    EXPECT_EQ(s.attr(), 0x07);
}

}  // namespace
}  // namespace korvel
