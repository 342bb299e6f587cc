// Keys as the PC keyboard gives them, and curses key codes turned into them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace korvel {

// Scan codes of the extended keys we use.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
}  // namespace scan

// The code-page glyph that stands on the screen for a typed character the
// code page has no code for.
inline constexpr std::uint8_t kStandInGlyph = 0xFE;  // a small square

// A key as the PC keyboard gives it: an ordinary key is its code-page
// character (Enter 13, Esc 27, Backspace 8), an extended key its scan code.
// An ordinary key also keeps the character as the terminal sent it when
// that is not the code itself (é arrives as U+00E9 and is code 130): a file
// name is made of what was typed. A foreign key is a character a PC
// keyboard could not have typed, since the code page lacks it (Ł, €): it
// shows as the stand-in glyph, and only a file name takes it.
class Key {
  public:
    static constexpr Key character(std::uint8_t ch, char32_t typed = 0) {
        return Key(ch, 0, typed, false);
    }
    static constexpr Key extended(std::uint8_t scan) { return Key(0, scan, 0, false); }
    static constexpr Key foreign(char32_t typed) { return Key(kStandInGlyph, 0, typed, true); }
    // F1 to F10.
    static constexpr Key function(int n) {
        return extended(static_cast<std::uint8_t>(scan::kF1 + n - 1));
    }

    constexpr bool is_extended() const { return scan_ != 0; }
    constexpr bool is_foreign() const { return foreign_; }
    constexpr std::uint8_t ch() const { return ch_; }      // 0 for an extended key
    constexpr std::uint8_t scan() const { return scan_; }  // 0 for an ordinary key
    constexpr char32_t typed() const { return typed_; }    // 0: the character is ch
    // 1 to 10 for F1 to F10, else 0.
    constexpr int function_number() const {
        return scan_ >= scan::kF1 && scan_ < scan::kF1 + 10 ? scan_ - scan::kF1 + 1 : 0;
    }

    constexpr bool operator==(const Key&) const = default;

  private:
    constexpr Key(std::uint8_t ch, std::uint8_t scan, char32_t typed, bool foreign)
        : ch_(ch), scan_(scan), typed_(typed), foreign_(foreign) {}

    std::uint8_t ch_;
    std::uint8_t scan_;
    char32_t typed_;
    bool foreign_;
};

namespace key {
inline constexpr Key kEnter = Key::character(13);
inline constexpr Key kEsc = Key::character(27);
inline constexpr Key kBackspace = Key::character(8);
}  // namespace key

// Key codes that curses assigns at run time, looked up by capability name
// or bound by us.
struct DynamicKeyCodes {
    int ctrl_left = -1;
    int ctrl_right = -1;
    // The keypad's keys in application mode, each with the character a PC
    // keypad types: "*", "+", "-", ".", "/" and the digits.
    struct Keypad {
        int code = -1;
        std::uint8_t ch = 0;
    };
    std::array<Keypad, 15> keypad{};
};

// The application-mode sequences of the keypad and their characters.
struct KeypadSequence {
    const char* sequence;
    std::uint8_t ch;
};
extern const std::array<KeypadSequence, 15> kKeypadSequences;

// is_code: the value is a curses KEY_ code rather than a character. Returns
// nothing for keys we do not deliver.
std::optional<Key> decode_curses_key(bool is_code, int value, const DynamicKeyCodes& dyn);

// The key a terminal sent right behind an ESC, as one Alt key: the extended
// code a PC gives that Alt combination (Alt+X 45, Alt+1 120, Alt+F1 104 ...),
// none of which the program acts on. Nothing for a key a PC has no Alt code
// for.
std::optional<Key> alt_key(const Key& key);

}  // namespace korvel
