// What the fuzz targets (and the fault tests) share: a byte source that hands
// out its data in pieces of varying size, a string sink, an independent
// reading of the log's line rules and a checker of the ADIF output's form.
// The checks here are written from the file formats, not from the engine's
// code, so that a fault in the engine does not hide in its own reflection.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/files.hpp"

namespace korvel::fuzz {

// Stops the run with a message; libFuzzer records the input as a crash.
[[noreturn]] inline void fail(const char* what, std::size_t where = 0) {
    std::fprintf(stderr, "invariant broken: %s (at %zu)\n", what, where);
    std::abort();
}

inline void check(bool ok, const char* what, std::size_t where = 0) {
    if (!ok) fail(what, where);
}

// Hands out its data in pieces whose sizes are taken, in turn, from `sizes`
// (each 1 or more); an empty `sizes` hands out everything at once. With
// `stop_at` within the data or at its end, the reading stops there as a
// signal stops it (SIGINT).
class PieceSource : public ByteSource {
  public:
    PieceSource(std::string_view data, std::vector<std::size_t> sizes,
                std::size_t stop_at = static_cast<std::size_t>(-1))
        : data_(data), sizes_(std::move(sizes)), end_(std::min(stop_at, data.size())),
          stops_(stop_at <= data.size()) {}

    std::size_t read(char* buf, std::size_t n) override {
        std::size_t want = n;
        if (!sizes_.empty()) {
            want = std::min(want, std::max<std::size_t>(sizes_[next_++ % sizes_.size()], 1));
        }
        std::size_t k = std::min(want, end_ - pos_);
        if (k == 0 && stops_) stopped_by_ = SIGINT;
        std::memcpy(buf, data_.data() + pos_, k);
        pos_ += k;
        return k;
    }
    int stopped_by() const override { return stopped_by_; }

  private:
    std::string_view data_;
    std::vector<std::size_t> sizes_;
    std::size_t end_;
    bool stops_;
    int stopped_by_ = 0;
    std::size_t next_ = 0;
    std::size_t pos_ = 0;
};

// Piece sizes from the data itself: a pattern byte picks the scale (single bytes,
// short pieces, pieces around a small buffer's size) and the data's bytes
// pick the sizes within it.
inline std::vector<std::size_t> piece_sizes(std::string_view data, unsigned pattern) {
    static constexpr std::size_t kScale[8] = {1, 2, 3, 7, 16, 61, 256, 4099};
    const std::size_t scale = kScale[pattern % 8];
    std::vector<std::size_t> sizes;
    const std::size_t n = std::min<std::size_t>(data.size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        sizes.push_back(1 + (b ^ (pattern * 37u)) % scale);
    }
    if (sizes.empty()) sizes.push_back(1);
    return sizes;
}

class StringSink : public ByteSink {
  public:
    void write(const char* data, std::size_t n) override { text.append(data, n); }
    std::string text;
};

// The log's lines by its rules, read byte by byte: CR ends a line, an LF
// right after that CR belongs to it, 0x1A ends the input (and the line it
// stands in), the end of the data ends the last line. Nothing follows the
// last line end: a log "A\r" has one line, not two.
// `lf_may_end`: a first bare LF makes LF end lines (a log); false for the
// classic rule alone (the help file).
inline std::vector<std::string_view> log_lines(std::string_view data, bool lf_may_end = true) {
    // A UTF-8 byte-order mark that opens a log is no part of its first line
    // (a help file, read with CR line ends only, keeps it).
    if (lf_may_end && data.starts_with("\xef\xbb\xbf")) data.remove_prefix(3);
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\r')) + 1);
    // A first line end of an LF alone makes LF end lines too.
    const std::size_t first_end = data.substr(0, data.find('\x1a')).find_first_of("\r\n");
    const bool lf_ends =
        lf_may_end && first_end != std::string_view::npos && data[first_end] == '\n';
    std::size_t start = 0;
    std::size_t i = 0;
    for (;;) {
        if (i == data.size() || data[i] == '\x1a') {
            if (i > start) lines.push_back(data.substr(start, i - start));
            return lines;
        }
        if (data[i] == '\r' || (lf_ends && data[i] == '\n')) {
            lines.push_back(data.substr(start, i - start));
            ++i;
            if (data[i - 1] == '\r' && i < data.size() && data[i] == '\n') ++i;
            start = i;
            // The end right after a line end is no line of its own.
            if (i == data.size() || data[i] == '\x1a') return lines;
            continue;
        }
        ++i;
    }
}

// The band value a line's first three bytes give, or "" when they hold no
// band code.
inline std::string_view band_of(std::string_view line) {
    static constexpr std::string_view kCodes[11][2] = {
        {"160", "160m"}, {" 80", "80m"}, {" 40", "40m"},  {" 30", "30m"},
        {" 20", "20m"},  {" 17", "17m"}, {" 15", "15m"},  {" 12", "12m"},
        {" 10", "10m"},  {"  2", "2m"},  {"70C", "70Cm"},
    };
    if (line.size() < 3) return {};
    for (const auto& c : kCodes)
        if (line.substr(0, 3) == c[0]) return c[1];
    return {};
}

inline constexpr std::string_view kAdifHeader =
    "header <adif_ver:3>1.6\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n";

// One data specifier of a record.
struct Specifier {
    std::string_view name;
    std::string_view type;  // "" or the data type indicator
    std::string_view value;
};
using Record = std::vector<Specifier>;

// Reads an ADIF file as written by the converter and stops the run at the
// first departure from its form: the exact header; then records, each a run
// of data specifiers "<name:N>" or "<name:N:t>" followed by exactly N bytes,
// N in plain decimal (no sign, no leading zero), closed by "<eor>" CR LF;
// nothing between records and nothing after the last one.
inline std::vector<Record> parse_adif(std::string_view out) {
    check(out.substr(0, kAdifHeader.size()) == kAdifHeader, "header");
    std::vector<Record> records;
    std::size_t p = kAdifHeader.size();
    // Room for a record's usual specifiers at once: growing one by one
    // would cost the fuzzer a fifth of its executions.
    constexpr std::size_t kUsualSpecifiers = 16;
    Record rec;
    rec.reserve(kUsualSpecifiers);
    auto is_name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (p < out.size()) {
        check(out[p] == '<', "a specifier starts with <", p);
        if (out.compare(p, 7, "<eor>\r\n") == 0) {
            check(!rec.empty(), "a record holds specifiers", p);
            records.push_back(std::move(rec));
            rec = Record();
            rec.reserve(kUsualSpecifiers);
            p += 7;
            continue;
        }
        std::size_t q = p + 1;
        while (q < out.size() && is_name_char(out[q])) ++q;
        check(q > p + 1 && q < out.size() && out[q] == ':', "field name then :", p);
        Specifier s;
        s.name = out.substr(p + 1, q - p - 1);
        std::size_t d = ++q;
        std::uint64_t n = 0;
        while (q < out.size() && out[q] >= '0' && out[q] <= '9') {
            check(q - d < 18, "length digits", p);
            n = n * 10 + static_cast<std::uint64_t>(out[q] - '0');
            ++q;
        }
        check(q > d, "a length", p);
        check(out[d] != '0' || q == d + 1, "no leading zero in a length", p);
        check(q < out.size(), "specifier cut short", p);
        if (out[q] == ':') {
            std::size_t t = ++q;
            while (q < out.size() && out[q] >= 'a' && out[q] <= 'z') ++q;
            check(q > t, "a data type indicator", p);
            s.type = out.substr(t, q - t);
        }
        check(q < out.size() && out[q] == '>', "specifier closed by >", p);
        ++q;
        check(n <= out.size() - q, "declared length within the file", p);
        s.value = out.substr(q, n);
        rec.push_back(s);
        p = q + n;
    }
    check(rec.empty(), "the last record ends in <eor> CR LF", p);
    return records;
}

inline const Specifier* find_field(const Record& r, std::string_view name) {
    for (const Specifier& s : r)
        if (s.name == name) return &s;
    return nullptr;
}

// Checks the converter's output for a log: its form, one record per line
// with a band code and in their order, each record opening with the fixed
// fields and carrying its line's band.
inline std::vector<Record> check_conversion(std::string_view log, std::string_view out,
                                            std::int64_t records_counted) {
    std::vector<Record> records = parse_adif(out);
    std::vector<std::string_view> accepted;
    for (std::string_view line : log_lines(log))
        if (!band_of(line).empty()) accepted.push_back(line);
    check(records.size() == accepted.size(), "one record per line with a band code");
    check(static_cast<std::int64_t>(records.size()) == records_counted, "QSO counter");
    static constexpr std::string_view kFixed[] = {"qso_date", "time_on", "time_off", "mode",
                                                  "band",     "stx",     "call"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        check(r.size() >= 9, "fixed fields and the reports", i);
        for (std::size_t k = 0; k < 7; ++k) check(r[k].name == kFixed[k], "fixed field order", i);
        check(r[0].type == "d" && r[0].value.size() <= 8, "date", i);
        check(r[1].value.size() <= 4 && r[1].value == r[2].value, "times", i);
        check(r[4].value == band_of(accepted[i]), "band of its line", i);
        check(find_field(r, "rst_sent") && find_field(r, "rst_rcvd"), "reports", i);
        // What is cut from the line never holds the line's end.
        for (const Specifier& s : r)
            check(s.value.find('\r') == std::string_view::npos, "no CR in a value", i);
    }
    return records;
}

}  // namespace korvel::fuzz
