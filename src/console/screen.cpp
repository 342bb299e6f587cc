/*
 * Keeps a grid of cells, a cursor and a current attribute, and applies text to them. Text goes
 * through write, which may first move to a new row, then through put cell by cell. Filling the
 * last column moves to the next row at once, except in the bottom right corner, where
 * wrap_pending_ defers the scroll until more text arrives. Moving the cursor or clearing drops
 * that debt.
 */
#include "console/screen.hpp"

#include <cstdlib>

namespace korvel {

void Screen::clear() {
    for (Cell& c : cells_) c = Cell{' ', attr_};
    row_ = 1;
    col_ = 1;
    wrap_pending_ = false;
    ++version_;
}

void Screen::set_colour(int fg) {
    fg &= 31;
    // set_colour(20) on attribute 0x07 gives 0x84: colour 4 with the blink bit, background kept.
    attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (fg & 0x0F) | (fg & 16 ? 0x80 : 0));
}

void Screen::set_colour(int fg, int bg) {
    set_colour(fg);
    attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((bg & 7) << 4));
}

void Screen::move(int row, int col) {
    row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
    col_ = col < 1 ? 1 : (col > kCols ? kCols : col);
    wrap_pending_ = false;
}

void Screen::scroll_up() {
    // Copying upward in rising order reads each cell before it is overwritten.
    for (int i = 0; i < (kRows - 1) * kCols; ++i) cells_[i] = cells_[i + kCols];
    for (int i = (kRows - 1) * kCols; i < kRows * kCols; ++i) cells_[i] = Cell{' ', attr_};
    ++scrolls_;
    ++version_;
}

void Screen::next_row() {
    col_ = 1;
    if (row_ == kRows)
        scroll_up();
    else
        ++row_;
}

void Screen::put(std::uint8_t ch) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        next_row();
    }
    at(row_, col_) = Cell{ch, attr_};
    if (col_ < kCols) {
        ++col_;
    } else if (row_ < kRows) {
        col_ = 1;
        ++row_;
    } else {
        wrap_pending_ = true;
    }
}

void Screen::write(std::string_view text) {
    if (text.empty()) return;
    // A text that would be split but fits a whole row starts on a fresh one.
    const int left = wrap_pending_ ? 0 : kCols - col_ + 1;
    // At column 75 six cells are left, so ten characters start on a new row, while a hundred are
    // split where they stand.
    if (static_cast<int>(text.size()) > left && text.size() <= static_cast<std::size_t>(kCols) &&
        (col_ > 1 || wrap_pending_)) {
        wrap_pending_ = false;
        next_row();
    }
    for (char c : text) put(static_cast<std::uint8_t>(c));
    ++version_;
}

void Screen::end_line() {
    wrap_pending_ = false;
    next_row();
}

void Screen::write_number(long long n) {
    std::string s;
    s += n < 0 ? '-' : ' ';
    // Negating as unsigned also works for the smallest long long, whose positive value would
    // overflow.
    unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    while (k) s += digits[--k];
    // Sign, digits and trailing space go out in one write, so the row break cannot fall inside the
    // number.
    s += ' ';
    write(s);
}

void Screen::tab_to(int col) {
    if (col < 1) col = 1;
    if (col > kCols) col = kCols;
    // A cursor already past the column goes to the next row and is padded from there; one exactly
    // on it stays.
    if (wrap_pending_ || col_ > col) end_line();
    while (col_ < col) put(' ');
    ++version_;
}

std::string Screen::row_text(int row) const {
    std::string s(kCols, ' ');
    for (int c = 1; c <= kCols; ++c) s[c - 1] = static_cast<char>(at(row, c).ch);
    return s;
}

}  // namespace korvel
