// The byte work of cutting a padded contest log line, shared by the field
// cutter, the exchange handler and the line converter's fused path: the band
// and month tables and the mask-trimmed fields. Only for src/convert.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/bytes.hpp"

namespace korvel::line_fields {

constexpr std::uint32_t code3(char a, char b, char c) {
    return (std::uint32_t{static_cast<unsigned char>(a)} << 16) |
           (std::uint32_t{static_cast<unsigned char>(b)} << 8) |
           std::uint32_t{static_cast<unsigned char>(c)};
}

constexpr std::uint32_t code3(const char (&s)[4]) {
    return code3(s[0], s[1], s[2]);
}

// Tables hashed on the three bytes of a code, one probe and one compare per
// lookup; the values are padded for the record writer's block copies, and
// an entry is 32 bytes so that a slot is found with a shift.
struct alignas(32) Entry {
    std::uint32_t code;
    char value[4 + kValuePad];
    std::uint8_t size;
};

constexpr unsigned band_slot(std::uint32_t code) {
    return (((code >> 8) & 0xFF) * 15 + (code & 0xFF)) & 15;
}

constexpr unsigned month_slot(std::uint32_t code) {
    return static_cast<std::uint32_t>(code * 286659u) >> 27;
}

template <std::size_t Slots, std::size_t N>
constexpr std::array<Entry, Slots> make_table(const char (&codes)[N][4], const char (&values)[N][5],
                                              unsigned (*slot)(std::uint32_t)) {
    std::array<Entry, Slots> t{};
    // Beyond any three bytes, so an empty slot matches nothing.
    for (Entry& e : t) e.code = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < N; ++i) {
        Entry& e = t[slot(code3(codes[i]))];
        e.code = code3(codes[i]);
        std::uint8_t n = 0;
        while (values[i][n] != 0) {
            e.value[n] = values[i][n];
            ++n;
        }
        e.size = n;
    }
    return t;
}

inline constexpr char kBandCodes[11][4] = {"160", " 80", " 40", " 30", " 20", " 17",
                                           " 15", " 12", " 10", "  2", "70C"};
inline constexpr char kBandValues[11][5] = {"160m", "80m", "40m", "30m", "20m", "17m",
                                            "15m",  "12m", "10m", "2m",  "70Cm"};
inline constexpr char kMonthNames[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr char kMonthDigits[12][5] = {"01", "02", "03", "04", "05", "06",
                                             "07", "08", "09", "10", "11", "12"};

inline constexpr auto kBands = make_table<16>(kBandCodes, kBandValues, band_slot);
inline constexpr auto kMonths = make_table<32>(kMonthNames, kMonthDigits, month_slot);

inline std::uint32_t code_at(const char* p) {
    return code3(p[0], p[1], p[2]);
}

// The band entry of the three bytes at p, or null.
inline const Entry* band_at(const char* p) {
    const std::uint32_t c = code_at(p);
    const Entry& e = kBands[band_slot(c)];
    return e.code == c ? &e : nullptr;
}

inline const Entry* band_entry(std::string_view line) {
    return line.size() < 3 ? nullptr : band_at(line.data());
}

inline const Entry* month_entry(const char* p) {
    const std::uint32_t c = code_at(p);
    const Entry& e = kMonths[month_slot(c)];
    return e.code == c ? &e : nullptr;
}

// code_at for three bytes followed by a readable one: one load.
inline std::uint32_t padded_code_at(const char* p) {
#if defined(__GNUC__)
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return __builtin_bswap32(v) >> 8;
    }
#endif
    return code_at(p);
}

inline const Entry* padded_band_at(const char* p) {
    const std::uint32_t c = padded_code_at(p);
    const Entry& e = kBands[band_slot(c)];
    return e.code == c ? &e : nullptr;
}

inline const Entry* padded_month_at(const char* p) {
    const std::uint32_t c = padded_code_at(p);
    const Entry& e = kMonths[month_slot(c)];
    return e.code == c ? &e : nullptr;
}

// Below "80" in a text compare on byte values, a prefix counting as smaller.
inline bool year_below_80(std::string_view year) {
    if (year.empty()) return true;
    const auto y0 = static_cast<unsigned char>(year[0]);
    if (y0 != '8') return y0 < '8';
    return year.size() == 1 || static_cast<unsigned char>(year[1]) < '0';
}

// A field's bytes at 0-based offset `begin`, at most `width` (16 at most) of
// them, cut short at the line's end; an empty field points at the line's end.
struct Span {
    const char* p;
    std::size_t n;
};

inline Span span_at(std::string_view line, std::size_t begin, std::size_t width) {
    if (begin >= line.size()) return {line.data() + line.size(), 0};
    return {line.data() + begin, std::min(width, line.size() - begin)};
}

// The bytes from the first to the last set bit of `kept` (bit i for p[i]).
inline std::string_view kept_view(const char* p, std::uint32_t kept) {
    if (kept == 0) return {p, 0};
    const int first = std::countr_zero(kept);
    const int end = 32 - std::countl_zero(kept);
    return {p + first, static_cast<std::size_t>(end - first)};
}

inline std::string_view trim_both(Span s) {
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    if (kept == 0) return {s.p, 0};
    const int first = std::countr_zero(kept);
    const int end = 32 - std::countl_zero(kept);
    return {s.p + first, static_cast<std::size_t>(end - first)};
}

inline std::string_view trim_leading(Span s) {
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    const std::size_t first = kept == 0 ? s.n : static_cast<std::size_t>(std::countr_zero(kept));
    return {s.p + first, s.n - first};
}

inline std::string_view trim_trailing(Span s) {
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    return {s.p, static_cast<std::size_t>(32 - std::countl_zero(kept))};
}

// The digit test of the exchange text, positions 54-75, on a padded line: a
// 16-byte load for each half.
inline bool padded_exchange_has_digit(std::string_view line) {
    if (line.size() <= 53) return false;
    const char* p = line.data() + 53;
    const std::size_t n = std::min<std::size_t>(line.size() - 53, 22);
    std::uint32_t found = digit_mask16(p) & low_bits(std::min<std::size_t>(n, 16));
    if (n > 16) found |= digit_mask16(p + 16) & low_bits(n - 16);
    return found != 0;
}

// Positions first .. first+width-1 (width at most 32) of a padded line,
// spaces removed at both ends.
[[gnu::always_inline]] inline std::string_view padded_trimmed_field(std::string_view line,
                                                                    std::size_t first,
                                                                    std::size_t width) {
    const std::size_t begin = first - 1;
    if (begin >= line.size()) return {line.data() + line.size(), 0};
    const char* p = line.data() + begin;
    const std::size_t n = std::min(width, line.size() - begin);
    std::uint32_t spaces = space_mask16(p);
    if (n > 16) spaces |= space_mask16(p + 16) << 16;
    const std::uint32_t in = n >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    const std::uint32_t kept = ~spaces & in;
    if (kept == 0) return {p, 0};
    const int lead = std::countr_zero(kept);
    const int end = 32 - std::countl_zero(kept);
    return {p + lead, static_cast<std::size_t>(end - lead)};
}

// The comment normalisation of a padded line's exchange text by masks: the
// spaces after a space and the second dash of each pair are dropped, and the
// runs of bytes left are copied whole into `out` (room for 22 bytes and 32
// behind them), or the comment is the text in place when nothing is dropped.
// False for a text with three dashes in a row, which goes the long way.
inline bool padded_comment(std::string_view line, char* out, std::string_view& comment) {
    const char* p = line.data() + 53;  // there is a digit, so the line reaches past 53
    const std::size_t n = std::min<std::size_t>(line.size() - 53, 22);
    const std::uint32_t in = (std::uint32_t{1} << n) - 1;
    const std::uint32_t spaces = (space_mask16(p) | space_mask16(p + 16) << 16) & in;
    const std::uint32_t dashes = (dash_mask16(p) | dash_mask16(p + 16) << 16) & in;
    if (dashes & (dashes << 1) & (dashes << 2)) return false;
    const std::uint32_t kept = ~spaces & in;
    const int first = std::countr_zero(kept);
    const int end = 32 - std::countl_zero(kept);
    const std::uint32_t inside =
        ((std::uint32_t{1} << end) - 1) & ~((std::uint32_t{1} << first) - 1);
    const std::uint32_t drop = ((spaces & (spaces << 1)) | (dashes & (dashes << 1))) & inside;
    if (drop == 0) {
        comment = {p + first, static_cast<std::size_t>(end - first)};
        return true;
    }
    std::uint32_t keep = inside & ~drop;
    std::size_t w = 0;
    while (keep != 0) {
        // Adding the lowest set bit carries through its run: the sum's
        // lowest set bit is one past the run, and the run is gone from it.
        const std::uint32_t past = keep + (keep & (~keep + 1));
        const auto start = static_cast<std::size_t>(std::countr_zero(keep));
        const auto len = static_cast<std::size_t>(std::countr_zero(past)) - start;  // at most 22
        std::memcpy(out + w, p + start, 16);
        if (len > 16) std::memcpy(out + w + 16, p + start + 16, 16);
        w += len;
        keep &= past;
    }
    comment = {out, w};
    return true;
}

}  // namespace korvel::line_fields
