#include "engine/log/cut.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(KORVEL_PORTABLE_SCANS)
#include <emmintrin.h>
#endif

namespace korvel {

namespace {

// An empty view may carry a null pointer, which memcpy must not see.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The fields from the table's layouts. With `whole`, the line holds every
// fixed field and the compiler drops the end-of-line tests.
template <bool whole>
[[gnu::always_inline]] inline std::string_view fixed(std::string_view line, const FieldLayout& f) {
    if constexpr (whole)
        return trimmed(std::string_view(line.data() + f.first - 1, f.width), f.trim);
    else
        return take(line, f);
}

template <bool whole>
[[gnu::always_inline]] inline void cut_fields(std::string_view line, const Band& band,
                                              const CutRules& rules, MonthCarry& carry, char* date,
                                              char* time, QsoFields& out) {
    out.band = &band;
    out.band_value = band.value;
    out.mode = fixed<whole>(line, layout::mode);
    out.month_name = fixed<whole>(line, layout::month);
    if (const std::string_view m = month_digits(out.month_name, rules.months); !m.empty()) {
        carry.set(m);
        out.month_from = MonthFrom::name;
    } else {
        out.month_from = carry.known ? MonthFrom::carried : MonthFrom::none;
    }
    const std::string_view year = fixed<whole>(line, layout::year);
    if constexpr (whole) {
        // Every part of the date and the time is there at its full width.
        static_assert(layout::year.width == 2 && layout::day.width == 2 &&
                      layout::hour.width == 2 && layout::minute.width == 2);
        if (carry.known) [[likely]] {
            std::memcpy(date, century(year).data(), 2);
            std::memcpy(date + 2, year.data(), 2);
            std::memcpy(date + 4, carry.digits, 2);
            std::memcpy(date + 6, line.data() + layout::day.first - 1, 2);
            out.date = {date, 8};
            std::memcpy(time, line.data() + layout::hour.first - 1, 2);
            std::memcpy(time + 2, line.data() + layout::minute.first - 1, 2);
            out.time = {time, 4};
            out.stx = fixed<whole>(line, layout::stx);
            out.call = fixed<whole>(line, layout::call);
            out.rst_sent = fixed<whole>(line, layout::rst_sent);
            out.rst_rcvd = fixed<whole>(line, layout::rst_rcvd);
            return;
        }
    }
    char* d = put(date, century(year));
    d = put(d, year);
    d = put(d, carry.view());
    d = put(d, fixed<whole>(line, layout::day));
    out.date = {date, static_cast<std::size_t>(d - date)};
    char* t = put(time, fixed<whole>(line, layout::hour));
    t = put(t, fixed<whole>(line, layout::minute));
    out.time = {time, static_cast<std::size_t>(t - time)};
    out.stx = fixed<whole>(line, layout::stx);
    out.call = fixed<whole>(line, layout::call);
    out.rst_sent = fixed<whole>(line, layout::rst_sent);
    out.rst_rcvd = fixed<whole>(line, layout::rst_rcvd);
}

}  // namespace

// Eight at a time: a byte below 32 borrows in the subtraction, one above
// 126 sets its top bit in the sum (a carry between bytes comes only from a
// byte that is outside already).
bool printable_bytes(std::string_view s) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t outside = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        outside |= ((w - 32 * kOnes) & ~w) | w | (w + kOnes);
    }
    for (; n > 0; ++p, --n) {
        const auto b = static_cast<unsigned char>(*p);
        outside |= (b < 32 || b > 126) ? kTops : 0;
    }
    return (outside & kTops) == 0;
}

LineBytes line_bytes(std::string_view s) {
#if defined(__SSE2__) && !defined(KORVEL_PORTABLE_SCANS)
    static_assert(kLinePad >= 32, "the last blocks read into the padding");
    const __m128i below = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
    unsigned outside = 0, brackets = 0;
    const char* p = s.data();
    for (std::size_t left = s.size(); left > 0;) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: the bytes above 127 are below 32 too.
        unsigned o = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi8(below, w), _mm_cmpeq_epi8(w, del))));
        unsigned b = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, lt), _mm_cmpeq_epi8(w, gt))));
        if (left < 16) {
            const unsigned mask = (1u << left) - 1;
            o &= mask;
            b &= mask;
            left = 0;
        } else {
            left -= 16;
            p += 16;
        }
        outside |= o;
        brackets |= b;
    }
    LineBytes out{outside == 0, brackets != 0};
    // The exchange text lies in the 32 bytes from offset 48 (the padding
    // behind a shorter line is read and masked off): bit i of these words
    // stands for the byte at offset 48 + i.
    constexpr std::size_t kBase = 48;
    static_assert(layout::exchange_text.first - 1 >= kBase &&
                  layout::exchange_text.last() <= kBase + 32);
    constexpr std::uint32_t kText = ((std::uint32_t{1} << layout::exchange_text.width) - 1)
                                    << (layout::exchange_text.first - 1 - kBase);
    out.exchange_known = true;
    if (s.size() <= kBase) return out;
    const std::size_t n = s.size() - kBase;
    const std::uint32_t text = kText & (n >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1);
    auto bits = [&](auto test) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + kBase));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + kBase + 16));
        return (static_cast<std::uint32_t>(_mm_movemask_epi8(test(lo))) |
                static_cast<std::uint32_t>(_mm_movemask_epi8(test(hi))) << 16) &
               text;
    };
    const std::uint32_t digits = bits([](__m128i w) {
        return _mm_and_si128(_mm_cmpgt_epi8(w, _mm_set1_epi8('0' - 1)),
                             _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), w));
    });
    const std::uint32_t spaces = bits([](__m128i w) { return _mm_cmpeq_epi8(w, _mm_set1_epi8(' ')); });
    const std::uint32_t dashes = bits([](__m128i w) { return _mm_cmpeq_epi8(w, _mm_set1_epi8('-')); });
    out.exchange_digit = digits != 0;
    // Spaces inside the text trimmed of its end spaces (between its first
    // and last other byte); dashes are never trimmed.
    if (const std::uint32_t others = text & ~spaces; others != 0) {
        const int first = __builtin_ctz(others), last = 31 - __builtin_clz(others);
        const auto inside = static_cast<std::uint32_t>(((std::uint64_t{2} << last) - 1) &
                                                       ~((std::uint64_t{1} << first) - 1));
        const std::uint32_t sp = spaces & inside;
        out.exchange_doubled = ((sp & (sp >> 1)) | (dashes & (dashes >> 1))) != 0;
    }
    return out;
#else
    bool brackets = false;
    for (char c : s) brackets |= c == '<' || c == '>';
    return {printable_bytes(s), brackets};
#endif
}

bool FieldCutter::cut(std::string_view line, QsoFields& out) {
    const Band* band = band_of(line, rules_.bands);
    if (!band) return false;
    if (line.size() >= layout::kFixedFieldsEnd) [[likely]]
        cut_fields<true>(line, *band, rules_, carry_, date_, time_, out);
    else
        cut_fields<false>(line, *band, rules_, carry_, date_, time_, out);
    // An empty field of a short line points at its end, where padding follows.
    auto anchor = [&](std::string_view& v) {
        if (v.data() == nullptr) v = {line.data() + line.size(), 0};
    };
    anchor(out.mode);
    anchor(out.stx);
    anchor(out.call);
    anchor(out.rst_sent);
    anchor(out.rst_rcvd);
    anchor(out.month_name);
    out.bytes = line_bytes(line);
    return true;
}

}  // namespace korvel
