// The log's line ends, decided in one place for the line reader and the
// pipeline's chunk reader alike.
//
// A CR ends a line and an LF right after it belongs to it; any other LF is
// an ordinary byte (the classic rule). A log whose first line end is an LF
// with no CR before it was written on a system whose text files end lines
// that way: it is read with the usual text line ends, CR LF, LF and CR each
// ending a line, so that it does not become one record. 0x1A ends the log:
// the line it stands in ends there and nothing from it on is ever read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log/padded_text.hpp"
#include "io/files.hpp"

namespace korvel {

inline constexpr char kEndOfLog = 0x1A;

enum class LineEnds : std::uint8_t {
    undecided,  // no line end seen yet
    cr,         // CR (CR LF): the classic rule
    text,       // CR LF, LF or CR
};

// What the report says of the line ends that were read.
std::string_view line_ends_text(LineEnds ends);

class LineEndRule {
  public:
    LineEnds ends() const { return ends_; }
    void set(LineEnds ends) { ends_ = ends; }
    // The first line end in [p, end), or null; the first one ever found
    // decides the rule.
    const char* find(const char* p, const char* end) {
        if (ends_ == LineEnds::cr && p < end) [[likely]]
            return static_cast<const char*>(
                std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        return find_other(p, end);
    }
    // The last line end in [p, end), or null.
    const char* find_last(const char* p, const char* end);

  private:
    const char* find_other(const char* p, const char* end);
    LineEnds ends_ = LineEnds::undecided;
};

// Bytes from the first 0x1A on are not part of the log: the size kept.
std::size_t cut_at_end_of_log(const char* p, std::size_t n, bool& ended);

// A UTF-8 byte-order mark (EF BB BF) that opens a log is no part of its
// first line: the first read of a log, up to cap bytes with the mark left
// out; 0 only at the end.
std::size_t read_log_start(ByteSource& source, char* dst, std::size_t cap);
// The least room a reader of logs reads into: the mark fits.
inline constexpr std::size_t kLeastRead = 4;

// An LF right after a CR belongs to it: past that LF, if the bytes from p
// (up to end) begin with one after a CR just before p.
inline const char* past_lf_of_cr(const char* p, const char* end) {
    return p < end && *p == '\n' ? p + 1 : p;
}

// A line is kept up to `keep` bytes, however long it runs: how many of the
// next `n` bytes of a line that comes in pieces are kept, when `kept` of it
// are.
inline std::size_t kept_of_piece(std::size_t kept, std::size_t n, std::size_t keep) {
    return kept < keep ? std::min(n, keep - kept) : 0;
}

// Where the line whose line end is at `at` is over, in bytes that stop at
// `end`: past the line end and the LF of a CR. A CR that is the last of
// the bytes may have its LF at the start of the next ones (`cr_last`); those
// are then begun with past_lf_of_cr.
struct PastLineEnd {
    const char* next;
    bool cr_last;
};
inline PastLineEnd past_line_end(const char* at, const char* end) {
    const char* next = at + 1;
    if (*at != '\r') return {next, false};
    if (next == end) return {next, true};
    return {past_lf_of_cr(next, end), false};
}

// Splits a byte stream into contest log lines by the rule above. Lines of
// any length are read whole; a caller that looks only at the first
// positions of a line may ask to be handed just those (keep), so a runaway
// line costs no memory. Every line handed out is followed by kLinePad
// readable bytes.
class LineReader {
  public:
    static constexpr std::size_t kWholeLine = static_cast<std::size_t>(-1);

    // `ends`: undecided lets the first line end decide, as for a log, and a
    // byte-order mark that opens it is left out.
    explicit LineReader(ByteSource& source, std::size_t buffer_size = 1 << 20,
                        std::size_t keep = kWholeLine, LineEnds ends = LineEnds::undecided);

    // No line left: the source is exhausted or stopped, or the next byte is
    // 0x1A. A stopped source cut the line it was in: that line is dropped.
    bool at_end();
    // The next line without its line end: at most `keep` bytes of it. Valid
    // until the next call. Empty when called at the end.
    std::string_view next();
    // at_end() and next() in one: false at the end, else the next line.
    bool next_line(std::string_view& line) {
        // Inline for the line that lies whole in the buffer, as nearly all do.
        if (pos_ < end_ && !skip_lf_) [[likely]] {
            const char* b = buf_.get();
            if (const char* at = rule_.find(b + pos_, b + end_)) {
                line = end_line_at(at);
                return true;
            }
        }
        if (at_end()) return false;
        line = next();
        return !stopped_;
    }
    // The full length of the line last returned, whatever was kept of it.
    std::uint64_t line_length() const { return line_length_; }
    LineEnds line_ends() const { return rule_.ends(); }
    // Whether the source's reading stopped (ByteSource::stopped_by).
    bool stopped() const { return stopped_; }

  private:
    bool fill();  // reads behind what is unread; false when nothing came
    // The line from pos_ to its line end at `at`, which is consumed.
    std::string_view end_line_at(const char* at) {
        const char* b = buf_.get();
        const std::size_t start = pos_;
        const auto stop = static_cast<std::size_t>(at - b);
        line_length_ = stop - start;
        const PastLineEnd past = past_line_end(at, b + end_);
        pos_ = static_cast<std::size_t>(past.next - b);
        skip_lf_ = past.cr_last;
        return {b + start, stop - start < keep_ ? stop - start : keep_};
    }
    std::string_view read_long_line();

    ByteSource& source_;
    LineEndRule rule_;
    std::unique_ptr<char[]> buf_;  // cap_ bytes and the padding
    std::size_t cap_;
    std::size_t keep_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;     // the source is exhausted or a 0x1A was seen
    bool skip_lf_ = false;  // a CR ended the buffer; an LF starting the next belongs to it
    bool stopped_ = false;
    bool at_start_;         // nothing read yet, of a log
    std::uint64_t line_length_ = 0;
    std::string long_line_;  // what is kept of a long line, then the padding
};

}  // namespace korvel
