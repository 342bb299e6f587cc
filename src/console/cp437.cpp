/*
 * Turns code page bytes into Unicode and UTF-8, and code points back into bytes. Going out, a byte
 * indexes a fixed table and append_utf8 encodes what it finds. Coming back, a binary search runs
 * over the same table, paired with its byte values and sorted once.
 */
#include "console/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace korvel {

namespace {
constexpr std::array<char32_t, 256> kTable = {
#include "console/cp437_table.inc"
};

// Sorted (code point, byte) pairs for the way back.
std::array<std::pair<char32_t, std::uint8_t>, 256> make_reverse() {
    std::array<std::pair<char32_t, std::uint8_t>, 256> r{};
    for (int i = 0; i < 256; ++i) r[i] = {kTable[i], static_cast<std::uint8_t>(i)};
    // Code point 0 stands for byte 0 whatever glyph the table holds there, so this entry is set
    // before the sort.
    r[0] = {0, 0};
    std::sort(r.begin(), r.end());
    return r;
}
const auto kReverse = make_reverse();
}  // namespace

char32_t cp437_to_unicode(std::uint8_t ch) {
    return kTable[ch];
}

int unicode_to_cp437(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    // A probe with byte 0 sorts ahead of every pair sharing its code point, so the first of them
    // is found.
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(),
                               std::pair<char32_t, std::uint8_t>{cp, 0});
    if (it != kReverse.end() && it->first == cp) return it->second;
    return -1;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // A plain char may be signed; without the cast, byte 0x82 could become a negative index.
    for (char c : bytes) append_utf8(out, kTable[static_cast<std::uint8_t>(c)]);
    return out;
}

}  // namespace korvel
