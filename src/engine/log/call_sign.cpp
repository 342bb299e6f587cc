#include "engine/log/call_sign.hpp"

#include <array>

#include "text/ascii.hpp"

namespace korvel {

namespace {

// Each byte's class as a bit: 0 for a byte a call never holds.
enum : unsigned char { kOther = 0, kDigit = 1, kLetter = 2, kSlash = 4 };

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    for (int i = '0'; i <= '9'; ++i) c[i] = kDigit;
    for (char l = 'A'; l <= 'Z'; ++l)
        c[static_cast<unsigned char>(l)] = c[static_cast<unsigned char>(ascii_lower(l))] = kLetter;
    c['/'] = kSlash;
    return c;
}
constexpr std::array<unsigned char, 256> kClasses = make_classes();

}  // namespace

// Every report judges every record's call: one look-up per byte, and no
// branch until the end.
bool is_call_sign(std::string_view call) {
    if (call.size() < 3 || call.size() > 20) return false;
    unsigned seen = 0, bad = 0;
    unsigned previous = kSlash;  // so that a "/" first counts as an empty part
    for (char ch : call) {
        const unsigned c = kClasses[static_cast<unsigned char>(ch)];
        bad |= (c == kOther) | (c & previous & kSlash);
        seen |= c;
        previous = c;
    }
    if (bad || previous == kSlash || (seen & (kDigit | kLetter)) != (kDigit | kLetter))
        return false;
    const char first = call[0], second = ascii_upper(call[1]);
    if (first == '0') return false;
    if (first == '1' && second != 'A' && second != 'M' && second != 'S') return false;
    return true;
}

}  // namespace korvel
