// Fixed-column cutting. Lookups compare the three bytes of a code at once.
#include "convert/record_layout.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace korvel {

namespace {

// Packs three bytes with the first one highest: "160" becomes 0x313630. The casts to unsigned char
// keep a byte above 127 from sign-extending over its neighbours.
constexpr std::uint32_t code3(char a, char b, char c) {
    return (std::uint32_t{static_cast<unsigned char>(a)} << 16) |
           (std::uint32_t{static_cast<unsigned char>(b)} << 8) |
           std::uint32_t{static_cast<unsigned char>(c)};
}

constexpr std::uint32_t code3(const char (&s)[4]) {
    return code3(s[0], s[1], s[2]);
}

// An empty view may carry a null pointer, which memcpy must not see.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// Below "80" in a text compare on byte values, a prefix counting as smaller.
bool year_below_80(std::string_view year) {
    if (year.empty()) return true;
    const auto y0 = static_cast<unsigned char>(year[0]);
    // Only a first byte of '8' needs the second one: "79" is settled by its '7', while "8 " is
    // below because a space sorts before '0'.
    if (y0 != '8') return y0 < '8';
    return year.size() == 1 || static_cast<unsigned char>(year[1]) < '0';
}

}  // namespace

// first counts from 1. A field that starts past the line's end is empty and one that runs over the
// end is cut short, so callers may ask for any column of a short line.
std::string_view field_at(std::string_view line, std::size_t first, std::size_t width) {
    std::size_t begin = first - 1;
    if (begin >= line.size()) return {};
    return {line.data() + begin, std::min(width, line.size() - begin)};
}

// Only the space character is removed; tabs and other control bytes stay.
std::string_view trim_leading_spaces(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

std::string_view trim_trailing_spaces(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

std::string_view trim_spaces(std::string_view s) {
    return trim_trailing_spaces(trim_leading_spaces(s));
}

namespace {

// Tables hashed on the three bytes of a code, one probe and one compare per
// lookup; the values are padded for the record writer's block copies.
struct Entry {
    std::uint32_t code;
    // The longest value has 4 characters, which leaves kValuePad zero bytes readable behind it.
    char value[4 + kValuePad];
    std::uint8_t size;
};

constexpr unsigned band_slot(std::uint32_t code) {
    // Multiplying by 15 is the same as subtracting modulo 16, so the slot is the last byte minus
    // the middle one: "160" gives 0x30 - 0x36, which is slot 10. The eleven codes land in eleven
    // different slots. The first byte plays no part, so " 60" also probes slot 10 and only the
    // compare of the whole code rejects it.
    return (((code >> 8) & 0xFF) * 15 + (code & 0xFF)) & 15;
}

constexpr unsigned month_slot(std::uint32_t code) {
    // The product wraps at 32 bits and its top five bits pick one of 32 slots; "Jan" lands in slot
    // 11.
    return static_cast<std::uint32_t>(code * 286659u) >> 27;
}

// Codes must hash to distinct slots, since a later code replaces an earlier one in the same slot;
// check the slot function whenever a code is added. The value-initialised array supplies the zero
// padding behind the values.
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

// Codes pair with kBandValues by index and keep their leading spaces, because band_entry compares
// the first three columns untrimmed.
constexpr char kBandCodes[11][4] = {"160", " 80", " 40", " 30", " 20", " 17",
                                    " 15", " 12", " 10", "  2", "70C"};
constexpr char kBandValues[11][5] = {"160m", "80m", "40m", "30m", "20m", "17m",
                                     "15m",  "12m", "10m", "2m",  "70Cm"};
constexpr char kMonthNames[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kMonthDigits[12][5] = {"01", "02", "03", "04", "05", "06",
                                      "07", "08", "09", "10", "11", "12"};

constexpr auto kBands = make_table<16>(kBandCodes, kBandValues, band_slot);
constexpr auto kMonths = make_table<32>(kMonthNames, kMonthDigits, month_slot);

std::uint32_t code_at(const char* p) {
    return code3(p[0], p[1], p[2]);
}

const Entry* band_entry(std::string_view line) {
    // code_at reads three bytes without looking at the length, so shorter lines must stop here.
    if (line.size() < 3) return nullptr;
    const std::uint32_t c = code_at(line.data());
    const Entry& e = kBands[band_slot(c)];
    return e.code == c ? &e : nullptr;
}

// p must have three readable bytes. Case counts: "Mar" matches, "MAR" does not.
const Entry* month_entry(const char* p) {
    const std::uint32_t c = code_at(p);
    const Entry& e = kMonths[month_slot(c)];
    return e.code == c ? &e : nullptr;
}

}  // namespace

std::string_view band_value(std::string_view line) {
    const Entry* e = band_entry(line);
    return e ? std::string_view(e->value, e->size) : std::string_view();
}

std::string_view month_digits(std::string_view name) {
    if (name.size() != 3) return {};
    const Entry* e = month_entry(name.data());
    return e ? std::string_view(e->value, e->size) : std::string_view();
}

// A text compare on byte values, a prefix counting as smaller: "7x" and "8"
// are below "80", "80" and "9" are not.
std::string_view century(std::string_view year) {
    return year_below_80(year) ? "20" : "19";
}

namespace {

// A field's bytes at 0-based offset `begin`, at most `width` (16 at most) of
// them, cut short at the line's end; an empty field points at the line's end.
struct Span {
    const char* p;
    std::size_t n;
};

Span span_at(std::string_view line, std::size_t begin, std::size_t width) {
    // The pointer stays at the line's end instead of null, because the trims below hand it to
    // space_mask16 before they look at the length.
    if (begin >= line.size()) return {line.data() + line.size(), 0};
    return {line.data() + begin, std::min(width, line.size() - begin)};
}

std::string_view trim_both(Span s) {
    // Bit i of kept is set when byte i lies inside the field and is not a space. For " K1AB " the
    // bits are 011110, so first is 1, end is 5 and four characters remain.
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    // With no bit set, first would be 32 and end 0, a negative length.
    if (kept == 0) return {s.p, 0};
    const int first = std::countr_zero(kept);
    const int end = 32 - std::countl_zero(kept);
    return {s.p + first, static_cast<std::size_t>(end - first)};
}

std::string_view trim_leading(Span s) {
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    const std::size_t first = kept == 0 ? s.n : static_cast<std::size_t>(std::countr_zero(kept));
    return {s.p + first, s.n - first};
}

std::string_view trim_trailing(Span s) {
    const std::uint32_t kept = ~space_mask16(s.p) & low_bits(s.n);
    // Needs no special case for a field of spaces: countl_zero of 0 is 32, so the size becomes 0.
    return {s.p, static_cast<std::size_t>(32 - std::countl_zero(kept))};
}

void copy2(char* to, const char* from) {
    std::memcpy(to, from, 2);
}

}  // namespace

// Sets the month used for lines whose own month name is not recognised. cut() replaces it as soon
// as a line names a month, and that one then carries over to the lines that follow.
void FieldCutter::set_month(std::string_view digits) {
    month_len_ = std::min<std::size_t>(digits.size(), 2);
    if (month_len_ > 0) std::memcpy(month_, digits.data(), month_len_);
}

// Returns false, with out and the carried month untouched, when the first three columns hold no
// known band. On success the mode, serial, call and reports view the line, but date and time view
// this object's buffers, which the next successful cut overwrites.
bool FieldCutter::cut(std::string_view line, QsoFields& out) {
    const Entry* band = band_entry(line);
    if (!band) return false;
    out.band_value = {band->value, band->size};
    // Column 52 is the end of the received report, the rightmost field cut here.
    if (line.size() >= 52) [[likely]] {
        // Every field is there whole: the widths are constants.
        const char* l = line.data();
        out.mode = trim_trailing({l + 3, 3});
        if (const Entry* m = month_entry(l + 10)) {
            copy2(month_, m->value);
            month_len_ = 2;
        }
        // The pieces go in as century, year, month, day: a line with day "05", "Mar" and year "24"
        // gives "20240305". Without a two-digit month the date is only 6 characters long.
        copy2(date_, year_below_80({l + 14, 2}) ? "20" : "19");
        copy2(date_ + 2, l + 14);
        if (month_len_ == 2) [[likely]] {
            copy2(date_ + 4, month_);
            copy2(date_ + 6, l + 7);
            out.date = {date_, 8};
        } else {
            copy2(date_ + 4, l + 7);
            out.date = {date_, 6};
        }
        copy2(time_, l + 17);
        copy2(time_ + 2, l + 20);
        out.time = {time_, 4};
        out.stx = trim_leading({l + 22, 5});
        out.call = trim_both({l + 29, 12});
        out.rst_sent = trim_both({l + 44, 3});
        out.rst_rcvd = trim_both({l + 49, 3});
        return true;
    }
    out.mode = trim_trailing(span_at(line, 3, 3));

    // Column 22 is the last digit of the minutes. The fields behind it may still be cut short, so
    // they go through span_at further down.
    if (line.size() >= 22) {
        // Every position of the date and the time is there.
        const char* l = line.data();
        if (const Entry* m = month_entry(l + 10)) {
            copy2(month_, m->value);
            month_len_ = 2;
        }
        const std::string_view year(l + 14, 2);
        if (month_len_ == 2) {
            copy2(date_, year_below_80(year) ? "20" : "19");
            copy2(date_ + 2, l + 14);
            copy2(date_ + 4, month_);
            copy2(date_ + 6, l + 7);
            out.date = {date_, 8};
        } else {
            copy2(date_, year_below_80(year) ? "20" : "19");
            copy2(date_ + 2, l + 14);
            copy2(date_ + 4, l + 7);
            out.date = {date_, 6};
        }
        copy2(time_, l + 17);
        copy2(time_ + 2, l + 20);
        out.time = {time_, 4};
    } else {
        if (std::string_view m = month_digits(field_at(line, 11, 3)); !m.empty()) {
            copy2(month_, m.data());
            month_len_ = 2;
        }
        // Missing pieces shorten the result. If the line ends after the day "05" and the carried
        // month is "03", the year is empty, counts as below 80, and the date becomes "200305".
        std::string_view year = field_at(line, 15, 2);
        char* d = put(date_, century(year));
        d = put(d, year);
        d = put(d, {month_, month_len_});
        d = put(d, field_at(line, 8, 2));
        out.date = {date_, static_cast<std::size_t>(d - date_)};

        char* t = put(time_, field_at(line, 18, 2));
        t = put(t, field_at(line, 21, 2));
        out.time = {time_, static_cast<std::size_t>(t - time_)};
    }

    out.stx = trim_leading(span_at(line, 22, 5));
    out.call = trim_both(span_at(line, 29, 12));
    out.rst_sent = trim_both(span_at(line, 44, 3));
    out.rst_rcvd = trim_both(span_at(line, 49, 3));
    return true;
}

}  // namespace korvel
