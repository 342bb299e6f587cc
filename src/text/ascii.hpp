// ASCII letters in the other case, every other byte as it is: the log,
// the file names and the readers' tables are ASCII whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = ascii_upper(c);
    return u;
}

inline std::string ascii_lower(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = ascii_lower(c);
    return u;
}

constexpr bool ascii_equal_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Whether `what` stands anywhere in s, in any case.
constexpr bool ascii_contains_ci(std::string_view s, std::string_view what) {
    for (std::size_t i = 0; i + what.size() <= s.size(); ++i)
        if (ascii_equal_ci(s.substr(i, what.size()), what)) return true;
    return false;
}

}  // namespace korvel
