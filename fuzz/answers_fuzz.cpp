// The answer rules of the prompts on any typed line (up to 255 characters
// as the prompt takes them, but any length here).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "fuzz_support.hpp"

using namespace korvel;

namespace {

std::string_view without_leading_blanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(bytes), size);

    // Text: the line less leading blanks, up to the first comma, or after an
    // opening double quote up to the next one.
    const std::string text = text_answer(line);
    const std::string_view rest = without_leading_blanks(line);
    if (!rest.empty() && rest[0] == '"') {
        fuzz::check(rest.substr(1).substr(0, text.size()) == text, "quoted answer is the text");
        fuzz::check(text.find('"') == std::string::npos, "quoted answer stops at a quote");
        fuzz::check(text.size() + 1 == rest.size() || rest[text.size() + 1] == '"',
                    "quoted answer ends at the closing quote or the line's end");
    } else {
        fuzz::check(rest.substr(0, text.size()) == text, "answer is the line's start");
        fuzz::check(text.find(',') == std::string::npos, "answer stops at a comma");
        fuzz::check(text.size() == rest.size() || rest[text.size()] == ',',
                    "answer ends at the comma or the line's end");
    }

    // Number: exact; 0 when the line does not begin with a digit (after
    // blanks, a sign and a point).
    const Number v = number_answer(line);
    std::string_view num = rest;
    if (!num.empty() && (num[0] == '+' || num[0] == '-')) num.remove_prefix(1);
    if (!num.empty() && num[0] == '.') num.remove_prefix(1);
    if (num.empty() || num[0] < '0' || num[0] > '9') fuzz::check(v.is_zero(), "no digit gives 0");
    if (!rest.empty() && rest[0] == '-')
        fuzz::check(v <= Number(0), "a minus sign gives no positive value");
    // Its plain text reads back as the same number, and it rounds to a
    // whole number no further than a half away.
    const std::string shown = v.text();
    if (shown.find('e') == std::string::npos)
        fuzz::check(Number::parse(shown) == v, "the text reads back");
    const Number r(v.round_half_even());
    if (r > Number(-1000000000000000LL) && r < Number(1000000000000000LL)) {
        const Number d = v - r;
        fuzz::check(d <= Number::parse("0.5") && d >= Number::parse("-0.5"),
                    "rounds to a neighbour");
    }
    // Plain digits followed by something that is no part of a number give
    // their whole number.
    std::size_t k = 0;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') ++k;
    if (k >= 1 && k <= 15 &&
        (k == rest.size() || std::string_view(".eEdD").find(rest[k]) == std::string_view::npos)) {
        long long whole = 0;
        for (std::size_t i = 0; i < k; ++i) whole = whole * 10 + (rest[i] - '0');
        fuzz::check(v == Number(whole), "plain digits give their number");
    }
    return 0;
}
