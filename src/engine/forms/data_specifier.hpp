// Appending ADIF data specifiers at a pointer into a buffer that has room:
// the record writer checks the room once per record, then these append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/log/padded_text.hpp"

namespace korvel {

// Writes n in decimal at p, no sign, no leading zeros; returns the end.
inline char* put_decimal(char* p, std::uint64_t n) {
    if (n < 10) [[likely]] {
        *p = static_cast<char>('0' + n);
        return p + 1;
    }
    char tmp[20];
    int i = 0;
    while (n > 0) {
        tmp[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    while (i > 0) *p++ = tmp[--i];
    return p;
}

// Any bytes, with no padding needed behind them. An empty view may carry a
// null pointer, which memcpy must not see.
inline char* put_bytes(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The opening of a data specifier ("<mode:") as a 16-byte block, for one
// fixed-width store.
struct TagText {
    char text[16] = {};
    std::size_t size = 0;
    constexpr explicit TagText(std::string_view s) {
        for (std::size_t i = 0; i < s.size() && i < 15; ++i) text[i] = s[i];
        size = s.size();
    }
    constexpr std::string_view view() const { return {text, size}; }
};

// tag + length + ">" + value; the value is followed by kValuePad readable bytes.
[[gnu::always_inline]] inline char* put_field(char* p, const TagText& tag, std::string_view value) {
    std::memcpy(p, tag.text, 16);
    p = put_decimal(p + tag.size, value.size());
    *p++ = '>';
    return put_padded(p, value);
}

// The same with a tag chosen at run time ("<age:"), padded like the value.
[[gnu::always_inline]] inline char* put_field(char* p, std::string_view tag,
                                              std::string_view value) {
    p = put_padded(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put_padded(p, value);
}

// The same for a value without padding behind it.
inline char* put_field_unpadded(char* p, std::string_view tag, std::string_view value) {
    p = put_bytes(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put_bytes(p, value);
}

// A date's specifier declares its type: "<qso_date:8:d>".
inline constexpr std::string_view kDateType = ":d";

// "<name:length>value" (a date's with its type) added to a string.
inline void append_specifier(std::string& out, std::string_view name, std::string_view value,
                             std::string_view type = {}) {
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += type;
    out += '>';
    out += value;
}

// The date's specifier at p: tag, declared length and type, the value
// (followed by kValuePad readable bytes when `padded`).
inline char* put_date_field(char* p, std::string_view date, bool padded) {
    p = put_bytes(p, "<qso_date:");
    p = put_decimal(p, date.size());
    p = put_bytes(p, kDateType);
    *p++ = '>';
    return padded ? put_padded(p, date) : put_bytes(p, date);
}

// A data specifier read back from bytes written: its name (as written,
// "qso_date"), and its value, the declared length of bytes after ">".
struct WrittenField {
    std::string_view name, value;
};

// Reads the data specifier that opens `rest` and moves past it; false at
// "<eor>", at the end and at bytes that are none.
inline bool read_written_field(std::string_view& rest, WrittenField& out) {
    if (rest.empty() || rest.front() != '<') return false;
    const std::size_t colon = rest.find_first_of(":>");
    if (colon == std::string_view::npos || rest[colon] != ':') return false;
    std::size_t i = colon + 1, length = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        length = length * 10 + static_cast<std::size_t>(rest[i] - '0');
    const std::size_t close = rest.find('>', i);
    if (close == std::string_view::npos || rest.size() - close - 1 < length) return false;
    out = {rest.substr(1, colon - 1), rest.substr(close + 1, length)};
    rest.remove_prefix(close + 1 + length);
    return true;
}

// Length digits, ">" and the slack of the block copies that one specifier
// may need beyond its tag and value.
inline constexpr std::size_t kSpecifierOverhead = 21 + 2 * kValuePad;

}  // namespace korvel
