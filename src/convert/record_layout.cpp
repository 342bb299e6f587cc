// Fixed-column cutting. Lookups compare the three bytes of a code at once.
#include "convert/record_layout.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korvel {

namespace {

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

}  // namespace

std::string_view field_at(std::string_view line, std::size_t first, std::size_t width) {
    std::size_t begin = first - 1;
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
    if (line.size() < 3) return {};
    switch (code3(line[0], line[1], line[2])) {
        case code3("160"):
            return "160m";
        case code3(" 80"):
            return "80m";
        case code3(" 40"):
            return "40m";
        case code3(" 30"):
            return "30m";
        case code3(" 20"):
            return "20m";
        case code3(" 17"):
            return "17m";
        case code3(" 15"):
            return "15m";
        case code3(" 12"):
            return "12m";
        case code3(" 10"):
            return "10m";
        case code3("  2"):
            return "2m";
        case code3("70C"):
            return "70Cm";
        default:
            return {};
    }
}

std::string_view month_digits(std::string_view name) {
    if (name.size() != 3) return {};
    switch (code3(name[0], name[1], name[2])) {
        case code3("Jan"):
            return "01";
        case code3("Feb"):
            return "02";
        case code3("Mar"):
            return "03";
        case code3("Apr"):
            return "04";
        case code3("May"):
            return "05";
        case code3("Jun"):
            return "06";
        case code3("Jul"):
            return "07";
        case code3("Aug"):
            return "08";
        case code3("Sep"):
            return "09";
        case code3("Oct"):
            return "10";
        case code3("Nov"):
            return "11";
        case code3("Dec"):
            return "12";
        default:
            return {};
    }
}

// A text compare on byte values, a prefix counting as smaller: "7x" and "8"
// are below "80", "80" and "9" are not.
std::string_view century(std::string_view year) {
    return year < std::string_view("80") ? "20" : "19";
}

void FieldCutter::cut(std::string_view line, QsoFields& out) {
    out.band_value = band_value(line);
    out.mode = trim_trailing_spaces(field_at(line, 4, 3));

    if (std::string_view m = month_digits(field_at(line, 11, 3)); !m.empty()) {
        std::memcpy(month_, m.data(), 2);
        month_len_ = 2;
    }
    std::string_view year = field_at(line, 15, 2);
    char* d = put(date_, century(year));
    d = put(d, year);
    d = put(d, {month_, month_len_});
    d = put(d, field_at(line, 8, 2));
    out.date = {date_, static_cast<std::size_t>(d - date_)};

    char* t = put(time_, field_at(line, 18, 2));
    t = put(t, field_at(line, 21, 2));
    out.time = {time_, static_cast<std::size_t>(t - time_)};

    out.stx = trim_leading_spaces(field_at(line, 23, 5));
    out.call = trim_spaces(field_at(line, 30, 12));
    out.rst_sent = trim_spaces(field_at(line, 45, 3));
    out.rst_rcvd = trim_spaces(field_at(line, 50, 3));
}

}  // namespace korvel
