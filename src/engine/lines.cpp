// Line reading over one big buffer: a line that lies inside the buffer is
// handed out in place; a line that crosses the buffer's end is moved to the
// front and the rest read behind it; only a line longer than the whole buffer
// is copied out.
#include "engine/lines.hpp"

#include <algorithm>
#include <cstring>

namespace korvel {

namespace {

constexpr char kLf = '\n';
constexpr char kEndOfFile = 0x1A;

// The buffer is padded behind its end.
const char* find_cr(const char* from, const char* to) {
    return find_cr_padded(from, to);
}

}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t buffer_size, std::size_t keep)
    : source_(source), cap_(std::max<std::size_t>(buffer_size, 1)), keep_(keep) {
    buf_.reset(new char[cap_ + kLinePad]);
    mark_end();
}

// Bytes from 0x1A on are cut off as soon as they arrive, so everything past
// this function sees that byte as the end of the source.
std::size_t LineReader::read_chunk(char* dst, std::size_t cap) {
    if (done_) return 0;
    std::size_t n = source_.read(dst, cap);
    if (n == 0) {
        done_ = true;
        return 0;
    }
    if (const void* sub = std::memchr(dst, kEndOfFile, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(sub) - dst);
        done_ = true;
    }
    return n;
}

bool LineReader::fill() {
    pos_ = 0;
    end_ = read_chunk(buf_.get(), cap_);
    mark_end();
    return end_ > 0;
}

bool LineReader::at_end_slow() {
    if (pos_ == end_ && !fill()) return true;
    if (skip_lf_) {
        skip_lf_ = false;
        if (buf_[pos_] == kLf && ++pos_ == end_ && !fill()) return true;
    }
    return false;
}

std::string_view LineReader::next_slow() {
    if (at_end()) return {};
    char* b = buf_.get();
    std::size_t scanned = pos_;  // no CR in [pos_, scanned)
    for (;;) {
        if (const char* cr = find_cr(b + scanned, b + end_)) {
            return end_line_at(static_cast<std::size_t>(cr - b));
        }
        if (pos_ > 0) {
            std::memmove(b, b + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
            mark_end();
        }
        scanned = end_;
        if (end_ == cap_) return read_long_line();
        std::size_t n = read_chunk(b + end_, cap_ - end_);
        end_ += n;
        mark_end();    // the read may have put a 0x1A where the mark was
        if (n == 0) {  // the source ends the last line
            line_length_ = end_;
            pos_ = end_;
            return {b, std::min<std::size_t>(end_, keep_)};
        }
    }
}

// The buffer is full and holds no CR: gather the line (what is kept of it)
// from buffer after buffer.
std::string_view LineReader::read_long_line() {
    const char* b = buf_.get();
    long_line_.reserve(std::min(end_, keep_) + kLinePad);
    long_line_.assign(b, std::min(end_, keep_));
    std::uint64_t total = end_;
    for (;;) {
        if (!fill()) break;
        const char* cr = find_cr(b, b + end_);
        std::size_t chunk = cr ? static_cast<std::size_t>(cr - b) : end_;
        if (long_line_.size() < keep_) {
            const std::size_t add = std::min(chunk, keep_ - long_line_.size());
            // Room for the padding grows with the line, so adding it at the
            // end never copies a line of many megabytes.
            long_line_.reserve(long_line_.size() + add + kLinePad);
            long_line_.append(b, add);
        }
        total += chunk;
        if (cr) {
            end_line_at(chunk);
            break;
        }
        pos_ = end_;
    }
    line_length_ = total;
    const std::size_t kept = long_line_.size();
    long_line_.append(kLinePad, '\0');
    return {long_line_.data(), kept};
}

}  // namespace korvel
