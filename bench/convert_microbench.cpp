// The per-line path: cutting, exchange handling and record writing over an
// in-memory log, without file system costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/run/loop.hpp"

namespace {

// Each line opens with a band code, so each one should yield a record, and the exchange text
// starts at the 54th character.
const char* const kLines[] = {
    " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX",
    " 40SSB 05-Jan-03 12:35  143  Q2XYZ/P         59   59 14  EU -- X",
    "160CW  06-Jan-03 01:02    7  Q3QQ           599  599 001",
    "70CFM  06-Jan-03 01:03   11  Q4AB            59   57 BERT        RIVERSIDE",
};

// Cycles through the samples, so 6 lines use entries 0, 1, 2, 3, 0, 1; the 4 must match the size
// of kLines.
std::string make_log(int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i) log += std::string(kLines[i % 4]) + "\r\n";
    return log;
}

class RepeatSource : public korvel::ByteSource {
public:
    // Keeps a reference, not a copy: the string must outlive the source.
    explicit RepeatSource(const std::string& text) : text_(text) {}
    std::size_t read(char* buf, std::size_t n) override {
        // At the end of the text this becomes 0, which read returns as the end of input.
        std::size_t k = std::min(n, text_.size() - pos_);
        std::memcpy(buf, text_.data() + pos_, k);
        pos_ += k;
        return k;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

class NullSink : public korvel::ByteSink {
public:
    void write(const char*, std::size_t n) override { bytes += n; }
    std::size_t bytes = 0;
};

void BM_ConvertLines(benchmark::State& state, korvel::Mode mode) {
    // Built before the timed loop, so its cost stays out of the result.
    const std::string log = make_log(static_cast<int>(state.range(0)));
    korvel::ExchangeSettings settings;
    settings.contest_id = "DX-TEST";
    // Counting from 1, four characters at 54 are "ANNA" in the first sample.
    settings.column1 = {54, 4, "<name:"};
    for (auto _ : state) {
        // A used source stays at its end, so each iteration needs a new one.
        RepeatSource in(log);
        NullSink out;
        std::int64_t counter = 1;
        korvel::convert(in, out, mode, settings, counter, nullptr);
        benchmark::DoNotOptimize(out.bytes);
    }
    // One item is one log line, making the item rate lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}

// Arg becomes state.range(0), the line count.
BENCHMARK_CAPTURE(BM_ConvertLines, automatic, korvel::Mode::automatic)->Arg(100000);
BENCHMARK_CAPTURE(BM_ConvertLines, contest_id, korvel::Mode::contest_id)->Arg(100000);
BENCHMARK_CAPTURE(BM_ConvertLines, extra_column, korvel::Mode::extra_column)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
