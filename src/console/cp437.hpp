// Code page 437 glyphs as Unicode: every byte of a file shows as a glyph and
// never reaches a terminal as a control code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

char32_t cp437_to_unicode(std::uint8_t ch);
// -1 when the code point has no CP437 glyph.
int unicode_to_cp437(char32_t cp);
void append_utf8(std::string& out, char32_t cp);
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace korvel
