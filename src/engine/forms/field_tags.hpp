// The ADIF data specifier, "<name:length>" or "<name:length:type>" before
// its value: how it is spelt, appended and read back. The appends write at a
// pointer into a buffer that has room: the record writer checks the room once
// per record, then these append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/log/padded_text.hpp"

namespace korvel {

// A specifier's opening as the tables hold it, "<name:", from its name.
inline std::string specifier_opening(std::string_view name) {
    std::string s;
    s.reserve(name.size() + 2);
    s += '<';
    s += name;
    s += ':';
    return s;
}

// Whether `opening` is one ("<mode:"), with a name of at least one byte.
constexpr bool is_specifier_opening(std::string_view opening) {
    if (opening.size() < 3 || opening.front() != '<' || opening.back() != ':') return false;
    return opening.substr(1, opening.size() - 2).find_first_of("<:>") == std::string_view::npos;
}

// The name in an opening ("<age:" -> "age"); an empty opening names nothing.
constexpr std::string_view specifier_name(std::string_view opening) {
    return opening.empty() ? opening : opening.substr(1, opening.size() - 2);
}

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

// A whole specifier whose name, length and type are known when compiling
// ("<time_on:4>"), for one copy of a fixed size.
struct FixedSpecifier {
    char text[32] = {};
    std::size_t size = 0;
    constexpr FixedSpecifier(std::string_view opening, std::size_t length,
                             std::string_view type = {}) {
        char digits[20] = {};
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + length % 10);
            length /= 10;
        } while (length > 0);
        auto add = [this](char c) { text[size++] = c; };
        for (char c : opening) add(c);
        while (n > 0) add(digits[--n]);
        for (char c : type) add(c);
        add('>');
    }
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

// The date and the two times have no row of their own: every record writes
// them from the cut's one date and one time. A date's specifier declares
// its type: "<qso_date:8:d>".
inline constexpr std::string_view kDateOpening = "<qso_date:";
inline constexpr std::string_view kDateType = ":d";
inline constexpr std::string_view kTimeOnOpening = "<time_on:";
inline constexpr std::string_view kTimeOffOpening = "<time_off:";
// Their names, as findings name the fields.
inline constexpr std::string_view kDateName = specifier_name(kDateOpening);
inline constexpr std::string_view kTimeOnName = specifier_name(kTimeOnOpening);
inline constexpr std::string_view kTimeOffName = specifier_name(kTimeOffOpening);

// "<name:length>value" (a date's with its type) added to a string.
inline void append_specifier(std::string& out, std::string_view name, std::string_view value,
                             std::string_view type = {}) {
    out += specifier_opening(name);
    out += std::to_string(value.size());
    out += type;
    out += '>';
    out += value;
}

// The date's specifier at p: tag, declared length and type, the value
// (followed by kValuePad readable bytes when `padded`).
inline char* put_date_field(char* p, std::string_view date, bool padded) {
    p = put_bytes(p, kDateOpening);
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
