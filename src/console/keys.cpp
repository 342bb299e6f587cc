// Curses key codes as PC key codes: one pure function, so every key is a
// table test.
#include "console/keys.hpp"

#include <curses.h>

#include <string_view>

#include "console/cp437.hpp"

namespace korvel {

// Each final letter is its character plus 0x40: 'p' (0x70) types '0' (0x30). The length matches
// DynamicKeyCodes::keypad.
const std::array<KeypadSequence, 15> kKeypadSequences = {{
    {"\x1bOj", '*'},
    {"\x1bOk", '+'},
    {"\x1bOm", '-'},
    {"\x1bOn", '.'},
    {"\x1bOo", '/'},
    {"\x1bOp", '0'},
    {"\x1bOq", '1'},
    {"\x1bOr", '2'},
    {"\x1bOs", '3'},
    {"\x1bOt", '4'},
    {"\x1bOu", '5'},
    {"\x1bOv", '6'},
    {"\x1bOw", '7'},
    {"\x1bOx", '8'},
    {"\x1bOy", '9'},
}};

// Characters and KEY_ codes share the same number range, so is_code splits them first. A character
// ends up as an ordinary or a foreign key; a KEY_ code is tried against the function keys, then
// the codes found at run time, then the fixed names.
std::optional<Key> decode_curses_key(bool is_code, int value, const DynamicKeyCodes& dyn) {
    if (!is_code) {
        // NUL (Ctrl+Space) is no PC key code: an extended key needs its scan code.
        if (value == 0) return std::nullopt;
        // Terminals differ in sending DEL or BS for Backspace; both become code 8.
        if (value == 127 || value == 8) return key::kBackspace;
        if (value == '\n' || value == '\r') return key::kEnter;
        // In ASCII the code equals the character, so no separate typed value is kept. Tab, Esc and
        // the other control characters pass through here too.
        if (value >= 0 && value < 0x80) return Key::character(static_cast<std::uint8_t>(value));
        if (value < 0) return std::nullopt;
        const char32_t cp = static_cast<char32_t>(value);
        const int b = unicode_to_cp437(cp);
        // The test drops the -1 of a failed lookup. For é, 0xE9 gives code 130, and U+00E9 is kept
        // beside it as the typed character.
        if (b > 0) return Key::character(static_cast<std::uint8_t>(b), cp);
        // Beyond the code page, but typed all the same: the screens decide.
        if (value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) return Key::foreign(cp);
        // Surrogates and values above 0x10FFFF are not Unicode characters, so they give no key.
        return std::nullopt;
    }
    // Curses numbers its function keys consecutively: KEY_F(3) gives 3, which Key::function turns
    // into scan code 61. F11 and above do not match here.
    if (value >= KEY_F(1) && value <= KEY_F(10)) return Key::function(value - KEY_F(1) + 1);
    // Entries still at -1 are unassigned and skipped. A match gives an ordinary key, so keypad 5
    // cannot be told from a typed 5.
    for (const DynamicKeyCodes::Keypad& k : dyn.keypad)
        if (k.code >= 0 && value == k.code) return Key::character(k.ch);
    if (dyn.ctrl_left >= 0 && value == dyn.ctrl_left) return Key::extended(scan::kCtrlLeft);
    if (dyn.ctrl_right >= 0 && value == dyn.ctrl_right) return Key::extended(scan::kCtrlRight);
    switch (value) {
        // Find and Select sit where Home and End are on a VT220 keyboard, and
        // some descriptions give those names to the Home and End sequences.
        case KEY_HOME:
        // A1, A3, C1 and C3 are the corners of the keypad, where a PC has Home, PgUp, End and
        // PgDn.
        case KEY_A1:
        case KEY_FIND:
            return Key::extended(scan::kHome);
        case KEY_END:
        case KEY_C1:
        case KEY_LL:
        case KEY_SELECT:
            return Key::extended(scan::kEnd);
        case KEY_PPAGE:
        case KEY_A3:
            return Key::extended(scan::kPgUp);
        case KEY_NPAGE:
        case KEY_C3:
            return Key::extended(scan::kPgDn);
        case KEY_UP:
            return Key::extended(scan::kUp);
        case KEY_DOWN:
            return Key::extended(scan::kDown);
        case KEY_LEFT:
            return Key::extended(scan::kLeft);
        case KEY_RIGHT:
            return Key::extended(scan::kRight);
        case KEY_IC:
            return Key::extended(scan::kIns);
        case KEY_DC:
            return Key::extended(scan::kDel);
        case KEY_BACKSPACE:
            return key::kBackspace;
        case KEY_ENTER:
            return key::kEnter;
        default:
            return std::nullopt;
    }
}

namespace {

// PC keyboard (US layout) Alt scan codes by character; a shifted character
// has the code of its key.
std::uint8_t alt_scan_of(std::uint8_t ch) {
    // Scan codes run on along a row, so the code is the row's start plus the index: 'x' is at
    // index 2 of the third row, 43 + 2 = 45. Each shifted string must keep the order of its plain
    // one, since both use the same index.
    static constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static constexpr std::uint8_t kRowStart[] = {16, 30, 43};
    static constexpr const char* kShifted[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    for (int r = 0; r < 3; ++r) {
        const std::string_view plain = kRows[r];
        const std::string_view shifted = kShifted[r];
        std::size_t i = plain.find(static_cast<char>(ch));
        if (i == std::string_view::npos) i = shifted.find(static_cast<char>(ch));
        if (i != std::string_view::npos) return static_cast<std::uint8_t>(kRowStart[r] + i);
    }
    // The digit row: Alt+1 ... Alt+0, Alt+-, Alt+= are 120 ... 131.
    static constexpr std::string_view kDigits = "1234567890-=";
    static constexpr std::string_view kDigitsShifted = "!@#$%^&*()_+";
    std::size_t i = kDigits.find(static_cast<char>(ch));
    if (i == std::string_view::npos) i = kDigitsShifted.find(static_cast<char>(ch));
    // '1' is at index 0 and gives 120; '0' is at index 9 and gives 129.
    if (i != std::string_view::npos) return static_cast<std::uint8_t>(120 + i);
    // Keys outside the rows above. The 0 at the end means no Alt code, which alt_key turns into an
    // empty result.
    switch (ch) {
        case 27:
            return 1;
        case 8:
            return 14;
        case 13:
            return 28;
        case ' ':
            return 57;
        case 9:
            return 165;
        default:
            return 0;
    }
}

}  // namespace

std::optional<Key> alt_key(const Key& key) {
    if (!key.is_extended()) {
        const std::uint8_t s = alt_scan_of(key.ch());
        if (s == 0) return std::nullopt;
        return Key::extended(s);
    }
    // function_number is 0 for other keys, which skips this branch. F1 gives 104 and F10 gives
    // 113.
    if (const int n = key.function_number())
        return Key::extended(static_cast<std::uint8_t>(104 + n - 1));
    // Each of these is the plain scan code plus 80: Home 71 becomes 151, Del 83 becomes 163.
    // Ctrl+Left and Ctrl+Right have no entry.
    switch (key.scan()) {
        case scan::kHome:
            return Key::extended(151);
        case scan::kUp:
            return Key::extended(152);
        case scan::kPgUp:
            return Key::extended(153);
        case scan::kLeft:
            return Key::extended(155);
        case scan::kRight:
            return Key::extended(157);
        case scan::kEnd:
            return Key::extended(159);
        case scan::kDown:
            return Key::extended(160);
        case scan::kPgDn:
            return Key::extended(161);
        case scan::kIns:
            return Key::extended(162);
        case scan::kDel:
            return Key::extended(163);
        default:
            return std::nullopt;
    }
}

}  // namespace korvel
