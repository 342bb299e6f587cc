// Turning curses key codes into PC key codes.
#pragma once

#include <optional>

#include "console/backend.hpp"

namespace korvel {

// Key codes that curses assigns at run time, looked up by capability name.
struct DynamicKeyCodes {
    int ctrl_left = -1;
    int ctrl_right = -1;
};

// is_code: the value is a curses KEY_ code rather than a character. Returns
// nothing for keys we do not deliver.
std::optional<Key> decode_curses_key(bool is_code, int value, const DynamicKeyCodes& dyn);

}  // namespace korvel
