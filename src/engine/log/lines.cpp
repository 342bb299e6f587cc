// Line reading over one big buffer: a line inside the buffer is handed out
// in place; a line that crosses the buffer's end is moved to the front and
// the rest read behind it; only a line longer than the whole buffer is
// gathered in a string of its own.
#include "engine/log/lines.hpp"

#include <algorithm>
#include <cstring>

namespace korvel {

std::string_view line_ends_text(LineEnds ends) {
    switch (ends) {
        case LineEnds::undecided:
            return "no line end";
        case LineEnds::cr:
            return "CR (CR LF)";
        case LineEnds::text:
            return "LF, CR LF and CR (the first line ended in LF alone)";
    }
    return {};
}

namespace {

const char* first_of_cr_lf(const char* p, const char* end) {
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n') return p;
    return nullptr;
}

}  // namespace

const char* LineEndRule::find_other(const char* p, const char* end) {
    if (p >= end) return nullptr;
    switch (ends_) {
        case LineEnds::cr:
            return static_cast<const char*>(
                std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        case LineEnds::text:
            return first_of_cr_lf(p, end);
        case LineEnds::undecided:
            break;
    }
    const char* at = first_of_cr_lf(p, end);
    if (at) ends_ = *at == '\n' ? LineEnds::text : LineEnds::cr;
    return at;
}

const char* LineEndRule::find_last(const char* p, const char* end) {
    if (ends_ == LineEnds::undecided && !find(p, end)) return nullptr;
    const auto n = static_cast<std::size_t>(end - p);
    if (ends_ == LineEnds::cr) return static_cast<const char*>(::memrchr(p, '\r', n));
    for (const char* q = end; q > p; --q)
        if (q[-1] == '\r' || q[-1] == '\n') return q - 1;
    return nullptr;
}

std::size_t cut_at_end_of_log(const char* p, std::size_t n, bool& ended) {
    if (const void* sub = std::memchr(p, kEndOfLog, n)) {
        ended = true;
        return static_cast<std::size_t>(static_cast<const char*>(sub) - p);
    }
    return n;
}

std::size_t read_log_start(ByteSource& source, char* dst, std::size_t cap) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    std::size_t n = 0;
    // Enough bytes to tell, however few each read hands over.
    while (n < cap && n < 3) {
        const std::size_t got = source.read(dst + n, cap - n);
        if (got == 0) return n;
        if (std::memcmp(dst, kMark, std::min<std::size_t>(n + got, 3)) != 0) return n + got;
        n += got;
    }
    if (n < 3) return n;
    std::memmove(dst, dst + 3, n - 3);
    n -= 3;
    return n > 0 ? n : source.read(dst, cap);
}

LineReader::LineReader(ByteSource& source, std::size_t buffer_size, std::size_t keep, LineEnds ends)
    : source_(source), cap_(std::max<std::size_t>(buffer_size, kLeastRead)), keep_(keep),
      at_start_(ends == LineEnds::undecided) {
    rule_.set(ends);
    // Not value-initialised: only the padding is read before it is written.
    buf_.reset(new char[cap_ + kLinePad]);
    std::memset(buf_.get() + cap_, 0, kLinePad);
}

bool LineReader::fill() {
    if (done_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == cap_) return false;
    const std::size_t n = at_start_ ? read_log_start(source_, buf_.get() + end_, cap_ - end_)
                                    : source_.read(buf_.get() + end_, cap_ - end_);
    at_start_ = false;
    if (n == 0) {
        done_ = true;
        if (source_.stopped_by() != 0) {
            stopped_ = true;
            end_ = pos_;
        }
        return false;
    }
    end_ += cut_at_end_of_log(buf_.get() + end_, n, done_);
    return true;
}

bool LineReader::at_end() {
    for (;;) {
        if (pos_ < end_) {
            if (!skip_lf_) return false;
            skip_lf_ = false;
            const char* b = buf_.get();
            pos_ = static_cast<std::size_t>(past_lf_of_cr(b + pos_, b + end_) - b);
            continue;
        }
        if (!fill() && pos_ == end_) return true;
    }
}

std::string_view LineReader::next() {
    if (at_end()) return {};
    std::size_t scanned = pos_;  // no line end in [pos_, scanned)
    for (;;) {
        const char* b = buf_.get();
        if (const char* at = rule_.find(b + scanned, b + end_)) return end_line_at(at);
        scanned = end_ - pos_;  // fill() moves the line to the front
        if (pos_ == 0 && end_ == cap_) return read_long_line();
        if (!fill()) {
            if (stopped_) return {};
            // The end of the source ends the last line.
            const std::size_t start = pos_;
            line_length_ = end_ - start;
            pos_ = end_;
            return {buf_.get() + start, std::min<std::size_t>(end_ - start, keep_)};
        }
    }
}

// The buffer is full and holds no line end: gather what is kept of the line
// from buffer after buffer.
std::string_view LineReader::read_long_line() {
    const char* b = buf_.get();
    long_line_.assign(b, kept_of_piece(0, end_, keep_));
    std::uint64_t total = end_;
    pos_ = end_;
    for (;;) {
        pos_ = end_ = 0;
        if (!fill()) break;
        const char* at = rule_.find(b, b + end_);
        const std::size_t chunk = at ? static_cast<std::size_t>(at - b) : end_;
        if (const std::size_t add = kept_of_piece(long_line_.size(), chunk, keep_)) {
            // Room for the padding grows with the line, so adding it at the
            // end never copies a line of many megabytes.
            long_line_.reserve(long_line_.size() + add + kLinePad);
            long_line_.append(b, add);
        }
        total += chunk;
        if (at) {
            end_line_at(at);
            break;
        }
    }
    if (stopped_) return {};
    line_length_ = total;
    const std::size_t kept = long_line_.size();
    long_line_.append(kLinePad, '\0');
    return {long_line_.data(), kept};
}

}  // namespace korvel
