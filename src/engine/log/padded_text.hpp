// Values that stay readable some bytes past their end, so that the record
// writer copies each in fixed-width blocks instead of a copy of its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvel {

// A line the cutter and the exchange handler read is followed by at least
// this many readable bytes (the line readers' buffers are that much larger).
inline constexpr std::size_t kLinePad = 32;

// Every value the cutter and the exchange handler hand to the record writer
// is followed by at least this many readable bytes.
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

// A text of at most three bytes (a mode) as one number: its bytes and its
// length, so that small tables of the modes seen compare one word.
inline std::uint32_t short_text_key(std::string_view s) {
    std::uint32_t key = static_cast<std::uint32_t>(s.size()) << 24;
    for (std::size_t i = 0; i < s.size() && i < 3; ++i)
        key |= std::uint32_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return key;
}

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

}  // namespace korvel
