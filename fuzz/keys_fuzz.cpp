// The curses key decoder on any code: every key it delivers is a PC key the
// program knows, an ordinary character or an extended key of the table; as
// an Alt key it is one that nothing acts on.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/keys.hpp"
#include "fuzz_support.hpp"

using namespace korvel;

namespace {

bool known_scan(std::uint8_t s) {
    if (s >= scan::kF1 && s < scan::kF1 + 10) return true;
    switch (s) {
        case scan::kHome:
        case scan::kUp:
        case scan::kPgUp:
        case scan::kLeft:
        case scan::kRight:
        case scan::kEnd:
        case scan::kDown:
        case scan::kPgDn:
        case scan::kIns:
        case scan::kDel:
        case scan::kCtrlLeft:
        case scan::kCtrlRight:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 13) return 0;
    int value, left, right;
    std::memcpy(&value, bytes + 1, sizeof value);
    std::memcpy(&left, bytes + 5, sizeof left);
    std::memcpy(&right, bytes + 9, sizeof right);
    const bool is_code = bytes[0] & 1;
    DynamicKeyCodes dyn;
    // Mostly codes near the curses range, sometimes anything at all.
    if (bytes[0] & 2) value = (value & 0x3FF) + (bytes[0] & 4 ? 0 : 0x100);
    if (bytes[0] & 8) dyn.ctrl_left = left;
    if (bytes[0] & 16) dyn.ctrl_right = right;
    if (bytes[0] & 32) dyn.ctrl_left = value;

    const std::optional<Key> k = decode_curses_key(is_code, value, dyn);
    if (!k) return 0;
    if (k->is_foreign()) {
        fuzz::check(!is_code && k->ch() == kStandInGlyph && k->typed() == char32_t(value),
                    "a key beyond the code page shows as the stand-in and keeps what was typed");
    } else if (!k->is_extended()) {
        fuzz::check(k->scan() == 0, "an ordinary key has no scan code");
    } else {
        fuzz::check(k->ch() == 0 && known_scan(k->scan()), "an extended key of the table");
    }
    // The same code decodes the same way every time.
    const std::optional<Key> again = decode_curses_key(is_code, value, dyn);
    fuzz::check(again && *again == *k, "decoding is a function of the code");
    if (!is_code && value >= 0x20 && value < 0x7F)
        fuzz::check(k->ch() == value, "ASCII stays itself");
    // The same key right behind an ESC is an Alt key: extended, and none
    // of the keys the screens act on.
    if (const std::optional<Key> alt = alt_key(*k)) {
        fuzz::check(alt->is_extended() && alt->ch() == 0, "an Alt key is extended");
        fuzz::check(!known_scan(alt->scan()), "no screen acts on an Alt key");
    }
    return 0;
}
