// Turning curses key codes into PC key codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/backend.hpp"

namespace korvel {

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
