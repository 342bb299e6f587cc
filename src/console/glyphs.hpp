// What a screen cell looks like where the terminal's character set has no
// glyph for it: an ASCII stand-in for every code page byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// Printable ASCII (32-126) for every byte: lines as - | +, shades and blocks
// as #, letters with accents as the letter, the rest a look-alike.
char ascii_stand_in(std::uint8_t ch);
std::string cp437_to_ascii(std::string_view bytes);

// The locale's character set is UTF-8 (LC_CTYPE, as set by setlocale).
bool locale_is_utf8();

}  // namespace korvel
