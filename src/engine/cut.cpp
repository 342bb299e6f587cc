// Fixed-column cutting. Lookups compare the three bytes of a code at once.
#include "engine/cut.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/layout.hpp"

namespace korvel {

using namespace line_fields;

namespace {

// An empty view may carry a null pointer, which memcpy must not see.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

}  // namespace

// A position of 0 wraps to the largest size_t and so counts as past the end of the line, which
// gives an empty view.
std::string_view field_at(std::string_view line, std::size_t first, std::size_t width) {
    std::size_t begin = first - 1;
    // Tested first, so the subtraction below cannot wrap. On a line of 20 bytes, position 18 with
    // width 5 gives begin 17 and a view of min(5, 3) = 3 bytes.
    if (begin >= line.size()) return {};
    return {line.data() + begin, std::min(width, line.size() - begin)};
}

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

std::string_view band_value(std::string_view line) {
    const Entry* e = band_entry(line);
    return e ? std::string_view(e->value, e->size) : std::string_view();
}

std::string_view month_digits(std::string_view name) {
    // month_entry() takes a bare pointer and no length, so anything but three bytes has to be
    // turned away here.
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

void copy2(char* to, const char* from) {
    std::memcpy(to, from, 2);
}

}  // namespace

// Digits past the second are dropped, as month_ holds two. Empty digits clear the carried month,
// and dates are then cut without one until a line names a month.
void FieldCutter::set_month(std::string_view digits) {
    month_len_ = std::min<std::size_t>(digits.size(), 2);
    if (month_len_ > 0) std::memcpy(month_, digits.data(), month_len_);
}

// Three ways by line length, all meant to give the same fields: 52 bytes or more, 22 or more, and
// shorter lines, where each piece may be cut off. Without a band code it returns before out is
// touched, so out then still holds the previous line's fields.
bool FieldCutter::cut(std::string_view line, QsoFields& out) {
    const Entry* band = band_entry(line);
    if (!band) return false;
    out.band_value = {band->value, band->size};
    // The last field, the received report, takes offsets 49 to 51, so from 52 bytes on no field
    // needs a bounds test.
    if (line.size() >= 52) [[likely]] {
        // Every field is there whole: the widths are constants.
        const char* l = line.data();
        out.mode = trim_trailing({l + 3, 3});
        // An unknown name leaves month_ alone, so the line takes the month of the last line that
        // had a known one.
        if (const Entry* m = month_entry(l + 10)) {
            copy2(month_, m->value);
            month_len_ = 2;
        }
        // Day "05", month "Jan" and year "94" give "19", "94", "01", "05", thus "19940105".
        copy2(date_, year_below_80({l + 14, 2}) ? "20" : "19");
        copy2(date_ + 2, l + 14);
        if (month_len_ == 2) [[likely]] {
            copy2(date_ + 4, month_);
            copy2(date_ + 6, l + 7);
            out.date = {date_, 8};
        } else {
            // No month is known yet: the day moves up behind the year and the date has six
            // characters, "199405" in the example above.
            copy2(date_ + 4, l + 7);
            out.date = {date_, 6};
        }
        // The byte at offset 19, between hours and minutes, is skipped.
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

    // The minutes end at offset 21, so 22 bytes hold the whole date and time; only the fields
    // behind them may be cut short.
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
        std::string_view year = field_at(line, 15, 2);
        // Each piece is appended at the length it really has, so a line that ends early gives a
        // shorter date. Four pieces of at most two bytes never pass the eight that date_ has
        // before its padding.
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
