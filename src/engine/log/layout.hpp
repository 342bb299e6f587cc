// The contest log line as data: where each field stands and how it is
// trimmed, the band and month tables, the century rule. Everything that cuts
// a line (the cutter, the exchange, the selection screen's preview, the
// report) reads these and nothing else.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include "text/ascii.hpp"

namespace korvel {

// Only the space character (32) is trimmed; a tab stays.
enum class Trim : std::uint8_t { none, leading, trailing, both };

// 1-based first position and width, as the log's columns are counted.
struct FieldLayout {
    std::string_view name;
    std::size_t first;
    std::size_t width;
    Trim trim;
    constexpr std::size_t last() const { return first + width - 1; }
};

namespace layout {

inline constexpr FieldLayout band{"band", 1, 3, Trim::none};
inline constexpr FieldLayout mode{"mode", 4, 3, Trim::trailing};
inline constexpr FieldLayout day{"day", 8, 2, Trim::none};
inline constexpr FieldLayout month{"month", 11, 3, Trim::none};
inline constexpr FieldLayout year{"year", 15, 2, Trim::none};
inline constexpr FieldLayout hour{"hour", 18, 2, Trim::none};
inline constexpr FieldLayout minute{"minute", 21, 2, Trim::none};
inline constexpr FieldLayout stx{"stx", 23, 5, Trim::leading};
inline constexpr FieldLayout call{"call", 30, 12, Trim::both};
inline constexpr FieldLayout rst_sent{"rst_sent", 45, 3, Trim::both};
inline constexpr FieldLayout rst_rcvd{"rst_rcvd", 50, 3, Trim::both};
// The automatic mode's digit test and comment.
inline constexpr FieldLayout exchange_text{"exchange", 54, 22, Trim::none};
inline constexpr FieldLayout name{"name", 54, 11, Trim::both};
inline constexpr FieldLayout qth{"qth", 66, 11, Trim::both};
// Where the column modes choose from.
inline constexpr FieldLayout exchange_area{"exchange area", 54, 24, Trim::none};

// The fields every record takes from its line, in column order.
inline constexpr std::array<FieldLayout, 11> kFixedFields = {
    band, mode, day, month, year, hour, minute, stx, call, rst_sent, rst_rcvd};

constexpr std::size_t fixed_fields_end() {
    std::size_t end = 0;
    for (const FieldLayout& f : kFixedFields) end = f.last() > end ? f.last() : end;
    return end;
}
// A line at least this long holds every fixed field whole.
inline constexpr std::size_t kFixedFieldsEnd = fixed_fields_end();
// The last position any record of the automatic mode reads.
inline constexpr std::size_t kLastPosition = exchange_area.last();

}  // namespace layout

// The field's bytes, cut short where the line ends; empty past its end.
constexpr std::string_view field_at(std::string_view line, std::size_t first, std::size_t width) {
    const std::size_t begin = first - 1;
    if (begin >= line.size()) return {};
    return line.substr(begin, width);
}

namespace detail {
// Bit 7 of each byte of w that is not a space (an exact test per byte).
constexpr std::uint64_t non_spaces(std::uint64_t w) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = w ^ 0x2020202020202020u;
    return (((x & kLow7) + kLow7) | x) & ~kLow7;
}
inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
}  // namespace detail

// Fields are short and often half spaces: eight bytes are tested at a time.
constexpr std::string_view trim_leading_spaces(std::string_view s) {
    std::size_t i = 0;
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        for (; i + 8 <= s.size(); i += 8) {
            if (const std::uint64_t m = detail::non_spaces(detail::load8(s.data() + i)))
                return s.substr(i + static_cast<std::size_t>(std::countr_zero(m)) / 8);
        }
    }
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

constexpr std::string_view trim_trailing_spaces(std::string_view s) {
    std::size_t n = s.size();
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        for (; n >= 8; n -= 8) {
            if (const std::uint64_t m = detail::non_spaces(detail::load8(s.data() + n - 8)))
                return s.substr(0, n - static_cast<std::size_t>(std::countl_zero(m)) / 8);
        }
    }
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

constexpr std::string_view trim_spaces(std::string_view s) {
    return trim_trailing_spaces(trim_leading_spaces(s));
}

constexpr std::string_view trimmed(std::string_view s, Trim trim) {
    switch (trim) {
        case Trim::none:
            return s;
        case Trim::leading:
            return trim_leading_spaces(s);
        case Trim::trailing:
            return trim_trailing_spaces(s);
        case Trim::both:
            return trim_spaces(s);
    }
    return s;
}

// A field of the line as its layout takes it.
constexpr std::string_view take(std::string_view line, const FieldLayout& f) {
    return trimmed(field_at(line, f.first, f.width), f.trim);
}

// ---- Three-byte codes (band codes, month names) ----

constexpr std::uint32_t code3(std::string_view s) {
    return (std::uint32_t{static_cast<unsigned char>(s[0])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(s[1])} << 8) |
           std::uint32_t{static_cast<unsigned char>(s[2])};
}

// A table of three-byte codes found by one multiply and one compare. The
// multiplier is searched for when compiling, so a code added to a table
// either finds a slot of its own or stops the build.
template <std::size_t N, std::size_t Slots = 64>
struct CodeTable {
    static_assert((Slots & (Slots - 1)) == 0 && Slots <= 256);
    std::array<std::string_view, N> codes;
    std::uint32_t multiplier = 0;                  // 0: no multiplier gives every code its own slot
    std::array<std::uint8_t, Slots> slot_entry{};  // entry + 1, 0 for none
    std::array<std::uint32_t, Slots> slot_code{};  // the code of the entry in that slot

    static constexpr unsigned shift() {
        unsigned s = 32;
        for (std::size_t n = Slots; n > 1; n >>= 1) --s;
        return s;
    }
    static constexpr std::size_t slot(std::uint32_t code, std::uint32_t m) {
        return static_cast<std::size_t>((code * m) >> shift());
    }
    // The entry of a code, or N when it has none.
    constexpr std::size_t find(std::uint32_t code) const {
        const std::size_t at = slot(code, multiplier);
        const std::uint8_t e = slot_entry[at];
        return e != 0 && slot_code[at] == code ? e - 1u : N;
    }
    constexpr std::size_t find(std::string_view s) const {
        return s.size() == 3 ? find(code3(s)) : N;
    }
};

// Whether every code has its own slot under multiplier m.
template <std::size_t N, std::size_t Slots>
constexpr bool slots_unique(const std::array<std::string_view, N>& codes, std::uint32_t m) {
    std::array<bool, Slots> taken{};
    for (std::string_view c : codes) {
        const std::size_t s = CodeTable<N, Slots>::slot(code3(c), m);
        if (taken[s]) return false;
        taken[s] = true;
    }
    return true;
}

template <std::size_t Slots = 64, std::size_t N>
constexpr CodeTable<N, Slots> make_code_table(const std::array<std::string_view, N>& codes) {
    CodeTable<N, Slots> t{codes};
    // Multiplier 0, refused by table_is_sound: a code that is not three
    // bytes, a code twice, more codes than slots.
    if (N > Slots) return t;
    for (std::size_t i = 0; i < N; ++i) {
        if (codes[i].size() != 3) return t;
        for (std::size_t j = 0; j < i; ++j)
            if (codes[j] == codes[i]) return t;
    }
    for (std::uint32_t m = 0x9E3779B1u; m < 0x9E3779B1u + 200000u; m += 2) {
        if (!slots_unique<N, Slots>(codes, m)) continue;
        t.multiplier = m;
        for (std::size_t i = 0; i < N; ++i) {
            const std::size_t at = CodeTable<N, Slots>::slot(code3(codes[i]), m);
            t.slot_entry[at] = static_cast<std::uint8_t>(i + 1);
            t.slot_code[at] = code3(codes[i]);
        }
        return t;
    }
    return t;
}

// Every code is found as itself, and no two codes are the same.
template <std::size_t N, std::size_t Slots>
constexpr bool table_is_sound(const CodeTable<N, Slots>& t) {
    if (t.multiplier == 0) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (t.find(t.codes[i]) != i) return false;
    return true;
}

// ---- Bands ----

struct Band {
    std::string_view code;   // positions 1-3 exactly
    std::string_view value;  // written to the record
    bool classic;            // in the classic table; the others only with today's band plan
};

// The classic eleven, then the codes that name a band of today's band plan
// without doubt: metres right-aligned in the three columns, centimetres
// with C or c.
inline constexpr std::array<Band, 31> kBands = {{
    {"160", "160m", true},  {" 80", "80m", true},   {" 40", "40m", true},   {" 30", "30m", true},
    {" 20", "20m", true},   {" 17", "17m", true},   {" 15", "15m", true},   {" 12", "12m", true},
    {" 10", "10m", true},   {"  2", "2m", true},    {"70C", "70Cm", true},  {"630", "630m", false},
    {"560", "560m", false}, {" 60", "60m", false},  {"  8", "8m", false},   {"  6", "6m", false},
    {"  5", "5m", false},   {"  4", "4m", false},   {"70c", "70cm", false}, {"33C", "33cm", false},
    {"33c", "33cm", false}, {"23C", "23cm", false}, {"23c", "23cm", false}, {"13C", "13cm", false},
    {"13c", "13cm", false}, {" 9C", "9cm", false},  {" 9c", "9cm", false},  {" 6C", "6cm", false},
    {" 6c", "6cm", false},  {" 3C", "3cm", false},  {" 3c", "3cm", false},
}};

template <std::size_t N>
constexpr std::array<std::string_view, N> band_codes(const std::array<Band, N>& bands) {
    std::array<std::string_view, N> codes{};
    for (std::size_t i = 0; i < N; ++i) codes[i] = bands[i].code;
    return codes;
}

inline constexpr auto kBandTable = make_code_table(band_codes(kBands));
static_assert(table_is_sound(kBandTable), "two band codes share a slot or one is not 3 bytes");

constexpr std::size_t band_number(const Band& b) {
    return static_cast<std::size_t>(&b - kBands.data());
}

// Which bands a conversion takes: the classic table, or today's band plan too.
enum class BandPlan : std::uint8_t { classic, today };

// The band of positions 1-3, or null when the plan has none there.
constexpr const Band* band_of(std::string_view line, BandPlan plan = BandPlan::classic) {
    if (line.size() < 3) return nullptr;
    const std::size_t i = kBandTable.find(line.substr(0, 3));
    if (i == kBands.size()) return nullptr;
    const Band& b = kBands[i];
    return b.classic || plan == BandPlan::today ? &b : nullptr;
}

// ---- Months ----

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 12> kMonthDigits = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};

inline constexpr auto kMonthTable = make_code_table(kMonthNames);
static_assert(table_is_sound(kMonthTable), "two month names share a slot");

// How month names are matched: exactly as the table spells them, or in any
// letter case.
enum class MonthCase : std::uint8_t { exact, any };

// The month digits of a name ("Jan" -> "01"), or empty.
constexpr std::string_view month_digits(std::string_view name, MonthCase match = MonthCase::exact) {
    if (name.size() != 3) return {};
    if (match == MonthCase::any) {
        const char folded[3] = {ascii_upper(name[0]), ascii_lower(name[1]), ascii_lower(name[2])};
        const std::size_t i = kMonthTable.find(std::string_view(folded, 3));
        return i < 12 ? kMonthDigits[i] : std::string_view();
    }
    const std::size_t i = kMonthTable.find(name);
    return i < 12 ? kMonthDigits[i] : std::string_view();
}

// ---- The century ----

// "20" for a year below "80" in a text compare on byte values, a prefix
// counting as smaller ("7x" and "8" are below, "80" and "9" are not); else "19".
constexpr std::string_view century(std::string_view year) {
    const bool below =
        year.empty() || static_cast<unsigned char>(year[0]) < '8' ||
        (year[0] == '8' && (year.size() == 1 || static_cast<unsigned char>(year[1]) < '0'));
    return below ? "20" : "19";
}

}  // namespace korvel
