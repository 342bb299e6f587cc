// Curses key codes as PC key codes: one pure function, so every key is a
// table test.
#include "console/keys.hpp"

#include <curses.h>

#include "console/cp437.hpp"

namespace korvel {

std::optional<Key> decode_curses_key(bool is_code, int value, const DynamicKeyCodes& dyn) {
    if (!is_code) {
        // NUL (Ctrl+Space) is no PC key code: an extended key needs its scan code.
        if (value == 0) return std::nullopt;
        if (value == 127 || value == 8) return Key{8, 0};
        if (value == '\n' || value == '\r') return Key{13, 0};
        if (value >= 0 && value < 0x80) return Key{static_cast<std::uint8_t>(value), 0};
        int b = unicode_to_cp437(static_cast<char32_t>(value));
        if (b > 0) return Key{static_cast<std::uint8_t>(b), 0, static_cast<char32_t>(value)};
        return std::nullopt;
    }
    if (value >= KEY_F(1) && value <= KEY_F(10))
        return Key{0, static_cast<std::uint8_t>(scan::kF1 + (value - KEY_F(1)))};
    if (dyn.ctrl_left >= 0 && value == dyn.ctrl_left) return Key{0, scan::kCtrlLeft};
    if (dyn.ctrl_right >= 0 && value == dyn.ctrl_right) return Key{0, scan::kCtrlRight};
    switch (value) {
        // Find and Select sit where Home and End are on a VT220 keyboard, and
        // some descriptions give those names to the Home and End sequences.
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND:
            return Key{0, scan::kHome};
        case KEY_END:
        case KEY_C1:
        case KEY_LL:
        case KEY_SELECT:
            return Key{0, scan::kEnd};
        case KEY_PPAGE:
        case KEY_A3:
            return Key{0, scan::kPgUp};
        case KEY_NPAGE:
        case KEY_C3:
            return Key{0, scan::kPgDn};
        case KEY_UP:
            return Key{0, scan::kUp};
        case KEY_DOWN:
            return Key{0, scan::kDown};
        case KEY_LEFT:
            return Key{0, scan::kLeft};
        case KEY_RIGHT:
            return Key{0, scan::kRight};
        case KEY_IC:
            return Key{0, scan::kIns};
        case KEY_DC:
            return Key{0, scan::kDel};
        case KEY_BACKSPACE:
            return Key{8, 0};
        case KEY_ENTER:
            return Key{13, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace korvel
