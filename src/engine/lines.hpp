// Splits a byte stream into contest log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/files.hpp"
#include "engine/bytes.hpp"

namespace korvel {

// CR ends a line and an LF right after a CR belongs to it; an LF anywhere
// else is an ordinary byte. 0x1A ends the input: the line it stands in ends
// there and nothing from it on is ever handed out. The end of the source ends
// the last line. Lines of any length are read whole; a caller that looks only
// at the first positions of a line may ask to be handed just those (keep), so
// a runaway line costs no memory. Every line handed out is followed by
// kLinePad readable bytes.
class LineReader {
  public:
    static constexpr std::size_t kWholeLine = static_cast<std::size_t>(-1);

    explicit LineReader(ByteSource& source, std::size_t buffer_size = 1 << 20,
                        std::size_t keep = kWholeLine);

    // No line left: the source is exhausted or the next byte is 0x1A.
    bool at_end() { return (pos_ == end_ || skip_lf_) && at_end_slow(); }

    // The next line without its CR (LF): at most `keep` bytes of it. Valid
    // until the next call. Empty when called at the end.
    std::string_view next() {
        // Inline for the line whose CR lies in the buffer, as nearly all do:
        // the loop pays no call per line. The CR kept behind the buffer's
        // end stops the search without a bound check per step.
        const char* b = buf_.get();
        const char* cr = find_cr_before_mark(b + pos_);
        if (cr < b + end_) [[likely]]
            return end_line_at(static_cast<std::size_t>(cr - b));
        return next_slow();
    }

    // at_end() and next() in one: false at the end, else the next line in
    // `line`. The search runs first, as an LF still to skip or the buffer's
    // end leave nothing before the kept CR.
    bool next_line(std::string_view& line) {
        const char* b = buf_.get();
        const char* cr = find_cr_before_mark(b + pos_);
        if (cr < b + end_) [[likely]] {
            line = end_line_at(static_cast<std::size_t>(cr - b));
            return true;
        }
        if (at_end()) return false;
        line = next_slow();
        return true;
    }

    // The full length of the line last returned, whatever was kept of it.
    std::uint64_t line_length() const { return line_length_; }

  private:
    // The first CR from p on, which is at most the one kept at end_.
    static const char* find_cr_before_mark(const char* p) {
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        for (;; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))
                return p + __builtin_ctz(static_cast<unsigned>(m));
        }
#else
        while (*p != '\r') ++p;
        return p;
#endif
    }
    void mark_end() {
        buf_[end_] = '\r';
    }
    bool at_end_slow();  // at the buffer's end, or an LF to skip first
    bool fill();         // refills the whole buffer; false at the end
    std::size_t read_chunk(char* dst, std::size_t cap);  // 0 at the end
    std::string_view next_slow();  // at a buffer's end: moves, reads, or gathers a long line
    // The line [pos_, stop) ended by the CR at stop.
    std::string_view end_line_at(std::size_t stop) {
        const char* b = buf_.get();
        const std::size_t start = pos_;
        line_length_ = stop - start;
        pos_ = stop + 1;
        if (pos_ < end_) {
            if (b[pos_] == '\n') ++pos_;
        } else {
            skip_lf_ = true;
        }
        return {b + start, stop - start < keep_ ? stop - start : keep_};
    }
    std::string_view read_long_line();

    ByteSource& source_;
    std::unique_ptr<char[]> buf_;  // cap_ bytes and the padding; not value-initialised
    std::size_t cap_;
    std::size_t keep_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;     // the source is exhausted or a 0x1A was seen
    bool skip_lf_ = false;  // a CR ended the buffer; an LF starting the next belongs to it
    std::uint64_t line_length_ = 0;
    std::string long_line_;  // what is kept of a long line, then the padding
};

}  // namespace korvel
