// The line reader against an independent reading of the log's line rules,
// with buffers from one byte up and any cut of what is kept of a line, the
// data arriving in pieces of sizes taken from the data.
//
// Input: buffer size, kept length, piece pattern, then the log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log/lines.hpp"
#include "fuzz_support.hpp"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    if (data.size() < 3) return 0;
    static constexpr std::size_t kBuffers[8] = {1, 2, 3, 5, 16, 77, 256, 1 << 20};
    const auto b0 = static_cast<std::uint8_t>(data[0]);
    const auto b1 = static_cast<std::uint8_t>(data[1]);
    const unsigned pattern = static_cast<std::uint8_t>(data[2]);
    const std::size_t buffer = (b0 & 0x80) ? 1 + (b0 & 0x7F) : kBuffers[b0 & 7];
    const std::size_t keep = b1 == 255 ? LineReader::kWholeLine : b1;
    data.remove_prefix(3);

    const std::vector<std::string_view> expected = fuzz::log_lines(data);
    fuzz::PieceSource source(data, fuzz::piece_sizes(data, pattern));
    LineReader reader(source, buffer, keep);
    std::size_t n = 0;
    while (!reader.at_end()) {
        fuzz::check(n < expected.size(), "no more lines than the log holds", n);
        const std::string_view line = reader.next();
        const std::string_view want = expected[n];
        fuzz::check(reader.line_length() == want.size(), "full length of the line", n);
        fuzz::check(line == want.substr(0, keep), "the kept part of the line", n);
        ++n;
    }
    fuzz::check(n == expected.size(), "every line of the log", n);
    fuzz::check(reader.at_end() && reader.next().empty(), "the end stays the end");
    return 0;
}
