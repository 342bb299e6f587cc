// The in-memory 80 x 25 text screen: every drawing operation changes this
// model first; backends only copy it to a device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// A PC text attribute: bit 7 blink, bits 4-6 background, bits 0-3 foreground.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

inline int attr_fg(std::uint8_t a) {
    return a & 0x0F;
}
inline int attr_bg(std::uint8_t a) {
    return (a >> 4) & 0x07;
}
inline bool attr_blink(std::uint8_t a) {
    return (a & 0x80) != 0;
}

using ScreenCopy = std::array<Cell, kRows * kCols>;

class Screen {
  public:
    Screen() { clear(); }

    // All cells spaces in the current colours, cursor home.
    void clear();
    // fg 0-15, fg + 16 blinks; the background stays.
    void set_colour(int fg);
    // bg 8-15 shows as bg - 8.
    void set_colour(int fg, int bg);
    void move(int row, int col);
    // Writes each byte's glyph at the cursor with the wrapping rules of the console.
    void write(std::string_view text);
    void end_line();
    // " 27 ", "-3 ".
    void write_number(long long n);
    void tab_to(int col);

    int row() const { return row_; }
    int col() const { return col_; }
    std::uint8_t attr() const { return attr_; }
    bool wrap_pending() const { return wrap_pending_; }
    void set_attr(std::uint8_t a) { attr_ = a; }

    const Cell& at(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
    Cell& at(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }

    // The raw bytes of one row (80 characters).
    std::string row_text(int row) const;

    ScreenCopy save() const { return cells_; }
    void restore(const ScreenCopy& copy) {
        cells_ = copy;
        ++version_;
    }

    // For changes made through at(), which does not count them itself.
    void touch() { ++version_; }
    // Grows on every change, so a backend can skip presenting an unchanged screen.
    std::uint64_t version() const { return version_; }
    // Grows on every scroll; lets a prompt find its echoed characters again.
    std::uint64_t scrolls() const { return scrolls_; }

  private:
    void put(std::uint8_t ch);
    void scroll_up();
    void next_row();

    ScreenCopy cells_{};
    int row_ = 1;
    int col_ = 1;
    std::uint8_t attr_ = 0x07;
    // Set after a write ended in column 80 of row 25: the scroll is owed to
    // the next character, never done by the write itself.
    bool wrap_pending_ = false;
    std::uint64_t version_ = 0;
    std::uint64_t scrolls_ = 0;
};

}  // namespace korvel
