#include "engine/log/call_sign.hpp"

#include <array>

namespace korvel {

namespace {

// Each byte's class as a bit: 0 for a byte a call never holds.
enum : unsigned char { kOther = 0, kDigit = 1, kLetter = 2, kSlash = 4 };

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    for (int i = '0'; i <= '9'; ++i) c[i] = kDigit;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] = c[i - 'A' + 'a'] = kLetter;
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
    const char first = call[0], second = static_cast<char>(call[1] & ~0x20);
    if (first == '0') return false;
    if (first == '1' && second != 'A' && second != 'M' && second != 'S') return false;
    return true;
}

}  // namespace korvel
