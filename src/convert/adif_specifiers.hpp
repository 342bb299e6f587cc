// Appending ADIF data specifiers at a pointer into a buffer that has room:
// the record writer checks the room once per record, then these append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/padded_bytes.hpp"

namespace korvel {

// Writes n in decimal at p, no sign, no leading zeros; returns the end.
inline char* put_decimal(char* p, std::uint64_t n) {
    if (n < 10) {
        *p = static_cast<char>('0' + n);
        return p + 1;
    }
    if (n < 100) {
        p[0] = static_cast<char>('0' + n / 10);
        p[1] = static_cast<char>('0' + n % 10);
        return p + 2;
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

// A literal of known size: a fixed-width copy.
template <std::size_t N>
char* put_literal(char* p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}

// Any bytes, with no padding needed behind them. An empty view may carry a
// null pointer, which memcpy must not see.
inline char* put_bytes(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// tag + length + ">" + value, the tag a literal such as "<mode:" and the
// value followed by kValuePad readable bytes.
template <std::size_t N>
char* put_field(char* p, const char (&tag)[N], std::string_view value) {
    p = put_literal(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put_padded(p, value);
}

// The same with a tag chosen at run time ("<age:"), padded like the value.
inline char* put_field(char* p, std::string_view tag, std::string_view value) {
    p = put_padded(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put_padded(p, value);
}

// Digits of a declared length, ">" and the slack of the block copies that
// one specifier may need beyond its tag and value.
inline constexpr std::size_t kSpecifierOverhead = 21 + kValuePad;

}  // namespace korvel
