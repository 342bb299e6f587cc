// In-memory sources and sinks, and a line builder, for the engine's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "engine/run/loop.hpp"

namespace korvel::testing {

// Hands out the text at most `chunk` bytes per read.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string text, std::size_t chunk = static_cast<std::size_t>(-1))
        : text_(std::move(text)), chunk_(chunk) {}
    std::size_t read(char* buf, std::size_t n) override {
        std::size_t k = std::min({n, chunk_, text_.size() - pos_});
        std::memcpy(buf, text_.data() + pos_, k);
        pos_ += k;
        return k;
    }

  private:
    std::string text_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

class StringSink : public ByteSink {
  public:
    void write(const char* data, std::size_t n) override { text.append(data, n); }
    std::string text;
};

inline constexpr std::string_view kAdifHeader =
    "header <adif_ver:3>1.6\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n";

// The worked example: a line and the record the automatic mode makes of it.
inline const std::string kExampleLine =
    " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";
inline const std::string kExampleRecord =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n";

// A contest log line with each text at its 1-based position, spaces between.
inline std::string line_with(
    std::initializer_list<std::pair<std::size_t, std::string_view>> parts) {
    std::string line;
    for (const auto& [pos, text] : parts) {
        if (line.size() < pos - 1 + text.size()) line.resize(pos - 1 + text.size(), ' ');
        line.replace(pos - 1, text.size(), text);
    }
    return line;
}

// The whole conversion of a log in the automatic mode, in memory, header included.
inline std::string adif_of(const std::string& log) {
    MemorySource in(log);
    StringSink out;
    std::int64_t counter = 1;
    convert(in, out, Mode::automatic, {}, counter, nullptr);
    return out.text;
}

// Converts the text and returns what follows the header.
inline std::string convert_records(const std::string& input, Mode mode = Mode::automatic,
                                   const ExchangeSettings& settings = {},
                                   std::int64_t* counter = nullptr) {
    MemorySource in(input);
    StringSink out;
    std::int64_t qso = 1;
    convert(in, out, mode, settings, qso, nullptr);
    if (counter) *counter = qso;
    if (out.text.compare(0, kAdifHeader.size(), kAdifHeader) != 0)
        return "header missing: " + out.text;
    return out.text.substr(kAdifHeader.size());
}

}  // namespace korvel::testing
