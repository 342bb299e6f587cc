// The pipeline against the single-threaded loop: for any log, settings,
// chunk size and number of workers the same output, the same count and the
// same observations, in the same order with the same line numbers.
//
// Input: mode, chunk size, workers and piece pattern, column start, column
// length, then the log.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run/pipeline.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace korvel;

// Every call with its line number, made absolute by absorb.
class RecordingObserver : public ConversionObserver {
  public:
    // The line is copied into a string, so the entry does not depend on what the view points at
    // later. The leading "S" keeps a skipped line apart from a converted one with the same text.
    void line_skipped(std::uint64_t n, std::string_view line) override {
        calls.push_back({n, "S" + std::string(line)});
    }
    void record_converted(std::uint64_t n, std::string_view line, std::string_view,
                          const QsoFields& f, const Exchange& x) override {
        // The fields are joined into one string, so comparing two call lists also compares the
        // date, time, call and exchange shape. The third view is left unnamed and takes no part in
        // the comparison.
        calls.push_back({n, "R" + std::string(line) + "|" + std::string(f.date) + "|" +
                                std::string(f.time) + "|" + std::string(f.call) + "|" +
                                std::to_string(static_cast<int>(x.shape))});
    }
    // Hands out an empty recorder of the same type, which is what lets absorb cast its argument
    // back with static_cast.
    std::unique_ptr<ConversionObserver> fresh() const override {
        return std::make_unique<RecordingObserver>();
    }
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override {
        for (auto& [n, c] : static_cast<RecordingObserver&>(later).calls)
            calls.push_back({n + lines_before, std::move(c)});
    }
    std::vector<std::pair<std::uint64_t, std::string>> calls;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    if (data.size() < 5) return 0;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
    static constexpr Mode kModes[5] = {Mode::automatic, Mode::contest_id, Mode::id_as_comment,
                                       Mode::extra_column, Mode::extra_column_comment};
    static constexpr std::size_t kChunks[16] = {1,  2,  3,  4,  5,   7,   16,   31,
                                                61, 77, 78, 79, 128, 257, 1024, 4096};
    const Mode mode = kModes[b(0) % 5];
    PipelineShape shape;
    // The top bit picks between a free size of 1 to 128 and the table: 0x85 gives 6, while 0x05
    // gives the table's 7. Neither way yields an empty chunk.
    shape.chunk = (b(1) & 0x80) ? 1 + (b(1) & 0x7F) : kChunks[b(1) & 15];
    // One byte serves two purposes: 200 gives 3 workers from the remainder and pattern 66 from the
    // quotient.
    shape.workers = 1 + b(2) % 3;
    const unsigned pattern = b(2) / 3;
    ExchangeSettings settings;
    settings.contest_id = "TEST";
    settings.additional_comment = "TNX";
    settings.comment_column = 1 + (b(3) & 1);
    // The start runs from 54 to 83 and the length from 1 to 30. Byte 4 also switches the second
    // column by its top bit, so 0x9D means length 8 with a second column.
    settings.column1 = {54 + b(3) % 30, 1 + b(4) % 30, "<age:"};
    settings.column2 = {60, 10, "<state:"};
    settings.second_column = (b(4) & 0x80) != 0;
    const std::size_t stop_seed = std::size_t{b(3)} << 8 | b(4);
    // The lambda `b` reads through `data` by reference, so every header byte has to be taken
    // before this point; afterwards b(0) would be the log's first byte.
    data.remove_prefix(5);
    const std::string_view log = data;

    fuzz::PieceSource loop_in(log, {});
    fuzz::StringSink loop_out;
    RecordingObserver loop_seen;
    std::int64_t loop_counter = 1;
    convert(loop_in, loop_out, mode, settings, loop_counter, nullptr, &loop_seen,
            ConversionBuffers{4096, 4096});

    // This source is cut into pieces by the pattern while the loop's is given no sizes, so the way
    // input arrives must not show in the result either.
    fuzz::PieceSource in(log, fuzz::piece_sizes(log, pattern));
    fuzz::StringSink out;
    RecordingObserver seen;
    std::int64_t counter = 1;
    convert_in_pipeline(in, out, mode, settings, counter, nullptr, &seen, shape);

    fuzz::check(out.text == loop_out.text, "the pipeline's output is the loop's");
    fuzz::check(counter == loop_counter, "the pipeline's count is the loop's");
    fuzz::check(seen.calls == loop_seen.calls, "the pipeline's observations are the loop's");

    // Both stopped by a signal at the same byte: the same records, count,
    // observations and end.
    const std::size_t stop_at = stop_seed % (log.size() + 2);
    // The remainder by size + 2 covers stops from byte 0 to one past the log's end and is defined
    // for an empty log too. With 10 bytes, seed 25 stops at 1.
    fuzz::PieceSource stop_loop_in(log, {}, stop_at);
    fuzz::StringSink stop_loop_out;
    RecordingObserver stop_loop_seen;
    std::int64_t stop_loop_counter = 1;
    const ConversionEnd loop_end =
        convert(stop_loop_in, stop_loop_out, mode, settings, stop_loop_counter, nullptr,
                &stop_loop_seen, ConversionBuffers{4096, 4096});
    fuzz::PieceSource stop_in(log, fuzz::piece_sizes(log, pattern), stop_at);
    fuzz::StringSink stop_out;
    RecordingObserver stop_seen;
    std::int64_t stop_counter = 1;
    const ConversionEnd end = convert_in_pipeline(stop_in, stop_out, mode, settings, stop_counter,
                                                  nullptr, &stop_seen, shape);
    fuzz::check(end.signal == loop_end.signal, "a stop ends the pipeline as it ends the loop");
    fuzz::check(stop_out.text == stop_loop_out.text, "a stopped pipeline's output is the loop's");
    fuzz::check(stop_counter == stop_loop_counter, "a stopped pipeline's count is the loop's");
    fuzz::check(stop_seen.calls == stop_loop_seen.calls,
                "a stopped pipeline's observations are the loop's");
    // compare cuts its range to the text there is, so a stopped output longer than the whole one
    // fails here too.
    fuzz::check(loop_out.text.compare(0, stop_loop_out.text.size(), stop_loop_out.text) == 0,
                "a stopped output is a prefix of the whole");
    return 0;
}
