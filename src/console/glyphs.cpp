/*
 * Replaces code page bytes with ASCII look-alikes and tells whether the locale can show the real
 * glyphs instead. High bytes come from a table, low control codes from a switch, and printable
 * ASCII passes unchanged.
 */
#include "console/glyphs.hpp"

#include <langinfo.h>

#include <cstring>

namespace korvel {

namespace {

// Codes 128-255.
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"  // 128-175
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"  // 176-223: shades, lines, blocks
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                 // 224-255
static_assert(sizeof kHighStandIns == 128 + 1);

}  // namespace

// clang-format off
char ascii_stand_in(std::uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    // Byte 130 (é) reads index 2, an 'e'.
    if (ch >= 0x80) return kHighStandIns[ch - 0x80];
    switch (ch) {
        case 0: return ' ';
        case 4: return '*';
        case 7: case 9: case 10: return 'o';
        case 16: case 26: return '>';
        case 17: case 27: return '<';
        case 18: case 23: return '|';
        case 19: return '!';
        case 24: case 30: case 127: return '^';
        case 25: case 31: return 'v';
        case 28: return 'L';
        case 29: return '-';
        default: return '*';
    }
}
// clang-format on

std::string cp437_to_ascii(std::string_view bytes) {
    // One character per byte, so screen columns stay aligned.
    std::string out(bytes.size(), ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = ascii_stand_in(static_cast<std::uint8_t>(bytes[i]));
    return out;
}

bool locale_is_utf8() {
    // This reflects the locale in force now, so setlocale has to run before the call.
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace korvel
