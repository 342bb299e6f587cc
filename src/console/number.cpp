#include "console/number.hpp"

#include <algorithm>

namespace korvel {

namespace {

// A typed exponent beyond this is held here: such a number lies far outside
// every range a prompt's answer is tested against, and it stays nonzero and
// keeps its sign, so every test still comes out the same.
constexpr std::int64_t kExponentLimit = 100000;
constexpr long long kRoundLimit = 1000000000000000LL;  // 10^15

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Magnitudes as digit strings at one exponent, most significant digit first.
std::string add_digits(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size()) d += a[a.size() - 1 - i] - '0';
        if (i < b.size()) d += b[b.size() - 1 - i] - '0';
        out.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// a - b for a >= b.
std::string subtract_digits(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0;
        out.push_back(static_cast<char>('0' + (d + 10) % 10));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

Number::Number(long long whole) {
    negative_ = whole < 0;
    // Digit by digit, so that the smallest value has no overflow to fear.
    while (whole != 0) {
        const int d = static_cast<int>(whole % 10);
        digits_.push_back(static_cast<char>('0' + (d < 0 ? -d : d)));
        whole /= 10;
    }
    std::reverse(digits_.begin(), digits_.end());
    normalise();
}

void Number::normalise() {
    const std::size_t lead = digits_.find_first_not_of('0');
    if (lead == std::string::npos) {
        digits_.clear();
        negative_ = false;
        exponent_ = 0;
        return;
    }
    digits_.erase(0, lead);
    const std::size_t last = digits_.find_last_not_of('0');
    exponent_ += static_cast<std::int64_t>(digits_.size() - 1 - last);
    digits_.resize(last + 1);
}

Number Number::parse(std::string_view text, std::size_t* used) {
    Number n;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative_ = text[i++] == '-';
    bool any_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        n.digits_.push_back(text[i++]);
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            n.digits_.push_back(text[i++]);
            --n.exponent_;
            any_digit = true;
        }
    }
    if (!any_digit) {
        if (used) *used = 0;
        return Number();
    }
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
        if (j < text.size() && is_digit(text[j])) {
            std::int64_t e = 0;
            while (j < text.size() && is_digit(text[j])) {
                e = std::min(kExponentLimit, e * 10 + (text[j++] - '0'));
            }
            n.exponent_ += minus ? -e : e;
            i = j;
        }
    }
    if (used) *used = i;
    n.normalise();
    return n;
}

std::strong_ordering operator<=>(const Number& a, const Number& b) {
    if (a.negative_ != b.negative_) {
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Same sign: compare the magnitudes, then turn round for negatives.
    std::strong_ordering mag = std::strong_ordering::equal;
    if (a.is_zero() || b.is_zero()) {
        mag = a.is_zero() == b.is_zero() ? std::strong_ordering::equal
              : a.is_zero()              ? std::strong_ordering::less
                                         : std::strong_ordering::greater;
    } else {
        // The place of the first digit decides; with the same place, the
        // digits compare as text (no trailing zeros, so longer is larger).
        const std::int64_t pa = static_cast<std::int64_t>(a.digits_.size()) + a.exponent_;
        const std::int64_t pb = static_cast<std::int64_t>(b.digits_.size()) + b.exponent_;
        mag = pa != pb ? pa <=> pb : a.digits_.compare(b.digits_) <=> 0;
    }
    if (!a.negative_) return mag;
    return 0 <=> mag;
}

Number operator+(const Number& a, const Number& b) {
    if (a.is_zero()) return b;
    if (b.is_zero()) return a;
    const std::int64_t e = std::min(a.exponent_, b.exponent_);
    const std::string da = a.digits_ + std::string(static_cast<std::size_t>(a.exponent_ - e), '0');
    const std::string db = b.digits_ + std::string(static_cast<std::size_t>(b.exponent_ - e), '0');
    Number r;
    r.exponent_ = e;
    if (a.negative_ == b.negative_) {
        r.negative_ = a.negative_;
        r.digits_ = add_digits(da, db);
    } else {
        const bool a_larger = da.size() != db.size() ? da.size() > db.size() : da >= db;
        r.negative_ = a_larger ? a.negative_ : b.negative_;
        r.digits_ = a_larger ? subtract_digits(da, db) : subtract_digits(db, da);
    }
    r.normalise();
    return r;
}

Number operator-(const Number& a, const Number& b) {
    Number minus_b = b;
    if (!minus_b.is_zero()) minus_b.negative_ = !minus_b.negative_;
    return a + minus_b;
}

long long Number::round_half_even() const {
    if (is_zero()) return 0;
    const std::int64_t place = static_cast<std::int64_t>(digits_.size()) + exponent_;
    long long whole = 0;
    if (place > 16) {
        whole = kRoundLimit;
    } else {
        // The digits before the point, then the first one after it decides,
        // with any further digit (never a zero at the end) tipping a half up.
        for (std::int64_t k = 0; k < place; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            whole = whole * 10 + (i < digits_.size() ? digits_[i] - '0' : 0);
        }
        if (place >= 0 && static_cast<std::size_t>(place) < digits_.size()) {
            const std::size_t first = static_cast<std::size_t>(place);
            const char d = digits_[first];
            const bool more = first + 1 < digits_.size();
            if (d > '5' || (d == '5' && (more || whole % 2 != 0))) ++whole;
        }
        whole = std::min(whole, kRoundLimit);
    }
    return negative_ ? -whole : whole;
}

std::string Number::text() const {
    if (is_zero()) return "0";
    std::string s = negative_ ? "-" : "";
    if (exponent_ > 1000 || exponent_ < -1000) {
        return s + digits_ + "e" + std::to_string(exponent_);
    }
    if (exponent_ >= 0) return s + digits_ + std::string(static_cast<std::size_t>(exponent_), '0');
    const std::size_t frac = static_cast<std::size_t>(-exponent_);
    if (frac >= digits_.size()) return s + "0." + std::string(frac - digits_.size(), '0') + digits_;
    return s + digits_.substr(0, digits_.size() - frac) + "." +
           digits_.substr(digits_.size() - frac);
}

}  // namespace korvel
