// Appending ADIF data specifiers at a pointer into a buffer that has room:
// the record writer checks the room once per record, then these append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/bytes.hpp"

namespace korvel {

// Writes n in decimal at p, no sign, no leading zeros; returns the end.
inline char* put_decimal_long(char* p, std::uint64_t n) {
    char tmp[20];
    int i = 0;
    while (n > 0) {
        tmp[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    while (i > 0) *p++ = tmp[--i];
    return p;
}

[[gnu::always_inline]] inline char* put_decimal(char* p, std::uint64_t n) {
    if (n < 100) [[likely]] {
        p[0] = static_cast<char>('0' + n / 10);
        p[1] = static_cast<char>('0' + n % 10);
        const bool one = n < 10;
        // One digit: the second byte moves to the first.
        p[0] = one ? p[1] : p[0];
        return p + 2 - one;
    }
    return put_decimal_long(p, n);
}

// A literal of known size: a fixed-width copy.
template <std::size_t N>
[[gnu::always_inline]] inline char* put_literal(char* p, const char (&s)[N]) {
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
[[gnu::always_inline]] inline char* put_field(char* p, const char (&tag)[N],
                                              std::string_view value) {
    p = put_literal(p, tag);
    p = put_decimal(p, value.size());
    *p++ = '>';
    return put_padded(p, value);
}

// A tag known when compiling, as a template argument: put_tagged<"<mode:">.
template <std::size_t N>
struct Tag {
    char text[N];
    constexpr Tag(const char (&s)[N]) {  // NOLINT: converts from the literal on purpose
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// The tag, a one-digit length and ">" in one 16-byte block.
template <Tag T>
struct TagBlock {
    static constexpr std::size_t n = sizeof(T.text) - 1;
    static_assert(n + 2 <= 16);
    char bytes[16] = {};
    constexpr TagBlock() {
        for (std::size_t i = 0; i < n; ++i) bytes[i] = T.text[i];
        bytes[n] = '0';
        bytes[n + 1] = '>';
    }
};
template <Tag T>
inline constexpr TagBlock<T> kTagBlock{};

// put_field for a value of at most 9 bytes and a tag known when compiling:
// tag, length and ">" go out in one 16-byte store.
template <Tag T>
[[gnu::always_inline]] inline char* put_tagged_short(char* p, std::string_view value) {
    constexpr std::size_t n = TagBlock<T>::n;
    std::memcpy(p, kTagBlock<T>.bytes, 16);
    p[n] = static_cast<char>('0' + value.size());
    return put_padded(p + n + 2, value);
}

// put_field for a tag known when compiling, the one-digit length (the
// common case of every record) as put_tagged_short.
template <Tag T>
[[gnu::always_inline]] inline char* put_tagged(char* p, std::string_view value) {
    if (value.size() < 10) [[likely]]
        return put_tagged_short<T>(p, value);
    std::memcpy(p, kTagBlock<T>.bytes, 16);
    p = put_decimal_long(p + TagBlock<T>::n, value.size());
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

// Digits of a declared length, ">" and the slack of the block copies that
// one specifier may need beyond its tag and value.
inline constexpr std::size_t kSpecifierOverhead = 21 + kValuePad;

}  // namespace korvel
