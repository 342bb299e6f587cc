// Byte work on short texts without a loop per byte or a library call: the
// texts lie in buffers that stay readable some bytes past their end, so a
// field is taken in by one 16-byte load and copied by fixed-width blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

// A line the cutter and the exchange handler read is followed by at least
// this many readable bytes (the line reader's buffers are that much larger).
inline constexpr std::size_t kLinePad = 32;

// Every value the cutter and the exchange handler hand to the record writer
// is followed by at least this many readable bytes, so the writer may copy
// it in whole blocks of that size.
inline constexpr std::size_t kValuePad = 16;

// A text kept with the padding the record writer's block copies read.
class PaddedText {
  public:
    PaddedText() : bytes_(kValuePad, '\0') {}
    explicit PaddedText(std::string_view s) { assign(s); }
    void assign(std::string_view s) {
        bytes_.assign(s.begin(), s.end());
        size_ = s.size();
        bytes_.resize(size_ + kValuePad, '\0');
    }
    std::string_view view() const { return {bytes_.data(), size_}; }

  private:
    std::vector<char> bytes_;
    std::size_t size_ = 0;
};

// Copies n bytes from a padded source to p in 16-byte blocks; up to 15 bytes
// past p + n are overwritten with whatever followed the source.
[[gnu::always_inline]] inline char* put_padded(char* p, const char* s, std::size_t n) {
    std::memcpy(p, s, 16);
    if (n > 16) [[unlikely]] {
        for (std::size_t i = 16; i < n; i += 16) std::memcpy(p + i, s + i, 16);
    }
    return p + n;
}

[[gnu::always_inline]] inline char* put_padded(char* p, std::string_view s) {
    return put_padded(p, s.data(), s.size());
}

// Bit i set where byte i of the 16 at p is a space (code 32 only).
inline std::uint32_t space_mask16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) m |= std::uint32_t{p[i] == ' '} << i;
    return m;
#endif
}

// Bit i set where byte i of the 16 at p is a dash.
inline std::uint32_t dash_mask16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) m |= std::uint32_t{p[i] == '-'} << i;
    return m;
#endif
}

// Bit i set where byte i of the 16 at p is one of "0123456789".
inline std::uint32_t digit_mask16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Shifted by 0x80 - '0' so that "0".."9" become the ten smallest signed bytes.
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
    const __m128i below = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 10)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(below));
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) m |= std::uint32_t{p[i] >= '0' && p[i] <= '9'} << i;
    return m;
#endif
}

// The first CR in [from, to), or null; reads up to 15 bytes past `to`, so
// the buffer must be padded there. A line is short: this beats a call to
// memchr, whose setup costs more than the search.
inline const char* find_cr_padded(const char* from, const char* to) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (const char* p = from; p < to; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))) {
            const char* hit = p + __builtin_ctz(static_cast<unsigned>(m));
            return hit < to ? hit : nullptr;
        }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
#endif
}

// The low n bits (n at most 16).
inline std::uint32_t low_bits(std::size_t n) {
    return (std::uint32_t{1} << n) - 1;
}

}  // namespace korvel
