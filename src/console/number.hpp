// A number as typed at a prompt, held exactly in decimal: a position such as
// 54.1 or 60.50000000000000001 keeps its value, so tests, differences and
// rounding give what the digits say, not what a binary fraction near them does.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

class Number {
  public:
    Number() = default;
    Number(long long whole);  // NOLINT: whole numbers compare with typed ones

    // The number `text` begins with: an optional sign, digits with at most
    // one point, then an exponent (e, E, d or D, an optional sign, digits)
    // when digits follow the letter. 0 when no digit comes before or after
    // the point. `used`, when given, is set to the characters taken.
    static Number parse(std::string_view text, std::size_t* used = nullptr);

    bool is_zero() const { return digits_.empty(); }

    friend bool operator==(const Number&, const Number&) = default;
    friend std::strong_ordering operator<=>(const Number& a, const Number& b);
    friend Number operator+(const Number& a, const Number& b);
    friend Number operator-(const Number& a, const Number& b);

    // The nearest whole number, a value exactly halfway going to the even
    // one; beyond +-10^15 the result is held there.
    long long round_half_even() const;

    // Plain decimal text without exponent, "-0.5", "60.50000000000000001".
    std::string text() const;

  private:
    void normalise();

    bool negative_ = false;
    std::string digits_;         // no leading or trailing zeros; empty for 0
    std::int64_t exponent_ = 0;  // value = digits * 10^exponent
};

}  // namespace korvel
