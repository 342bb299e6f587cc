// The ADIF 3 form of the output, for today's readers: the values as ADIF 3
// holds them (plain ASCII, enumerated modes and bands, no empty fields).
// The writer and the conversion report both judge values through these
// functions, so what the report says was changed is what was written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/log/layout.hpp"

namespace korvel {

inline constexpr std::string_view kAdif3Version = "3.1.4";
// The line that ends the header of either form.
inline constexpr std::string_view kSignatureLine =
    "From KORVEL conversion utility by VORAX.<eoh>\r\n";
inline constexpr std::string_view kProgramId = "KORVEL";
// The program's version, from the build.
inline constexpr std::string_view kProgramVersion = KORVEL_VERSION;

// The header of the ADIF 3 form; the timestamp ("YYYYMMDD HHMMSS", UTC) is
// left out when empty.
std::string adif3_header(std::string_view created_timestamp);

// A value as ADIF 3 text: code-page letters (the PC code page 437) spelled
// in ASCII ("\x90" -> "E", "\xe1" -> "ss"), "<" and ">" made "(" and ")"
// (no value then holds a tag's brackets), tabs and control bytes made
// spaces, then spaces removed at both ends. Returns the value itself when
// nothing changes, else a view of `scratch`.
std::string_view adif3_text(std::string_view value, std::string& scratch);
// The same of a value known to hold printable ASCII alone, without angle
// brackets: only the spaces at its ends go.
constexpr std::string_view adif3_plain_text(std::string_view value) {
    if (value.empty() || (value.front() != ' ' && value.back() != ' ')) return value;
    return trim_spaces(value);
}
// `plain_text`: the value is known so (LineBytes::plain_text of its line).
inline std::string_view adif3_text(std::string_view value, bool plain_text, std::string& scratch) {
    return plain_text ? adif3_plain_text(value) : adif3_text(value, scratch);
}

// The bytes above 127 form valid UTF-8 sequences: text of today's systems,
// which code-page text practically never is. adif3_text then spells the
// value's characters ("\xc3\x9c" -> "U"), not its bytes.
bool is_utf8_text(std::string_view s);

// The ASCII spelling of one byte above 127 ("?" for a sign with none): 1 to
// kLongestSpelling characters, never "<" or ">".
std::string_view ascii_spelling(unsigned char byte);
inline constexpr std::size_t kLongestSpelling = 3;  // "Pts", "1/2"

// A mode as the ADIF 3 form writes it: the enumeration's spelling, or the
// mode the logged modes' table is sure of (logged_modes.hpp); any other
// value unchanged.
struct Adif3Mode {
    std::string_view mode;
    std::string_view submode;  // empty when none is written
};
Adif3Mode adif3_mode(std::string_view ascii_mode);

// A band in the enumeration's spelling ("70Cm" -> "70cm"), else unchanged.
std::string_view adif3_band(std::string_view band);

}  // namespace korvel
