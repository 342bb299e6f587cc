// The help loader on any file, with and without word wrap, with the default
// budget and with budgets so small that the memory guard trips. The table
// holds the file's lines (or their 74-character pieces) in order from entry
// 2, nothing past its end, and the marker exactly when loading stopped early.
//
// Input: flags (word wrap, small budget), two budget bytes, then the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "help/help_loader.hpp"

using namespace korvel;

namespace {

// One in-memory file for the whole run, rewritten for every input.
const std::string& file_with(std::string_view data) {
    static int fd = ::memfd_create("korvel-help", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) fuzz::fail("memfd");
    if (!data.empty() &&
        ::pwrite(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
        fuzz::fail("memfd write");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) return 0;
    const bool word_wrap = bytes[0] & 1;
    const std::size_t budget = (bytes[0] & 2)
                                   ? kHelpMemoryThreshold + (bytes[1] * 256u + bytes[2]) % 6000
                                   : kHelpMemoryBudget;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    const std::string& path = file_with(data);

    // The entries a complete load gives.
    std::vector<std::string_view> want;
    std::vector<std::size_t> line_size;  // of the line each entry comes from
    for (std::string_view line : fuzz::log_lines(data, false)) {
        if (!word_wrap) {
            want.push_back(line);
            line_size.push_back(line.size());
            continue;
        }
        if (line.empty()) line = " ";
        for (std::size_t i = 0; i < line.size(); i += kHelpPieceWidth) {
            want.push_back(line.substr(i, kHelpPieceWidth));
            line_size.push_back(line.size());
        }
    }

    HelpText text;
    load_help_file(text, path, word_wrap, budget);
    fuzz::check(text.lines.size() == kHelpLastEntry + 1u, "a table of 32001 entries");
    fuzz::check(text.last_line >= 1 && text.last_line <= kHelpLastEntry,
                "last line inside the table");
    fuzz::check(text.lines[0].empty() && text.lines[1].empty(), "entries 0 and 1 unused");
    for (std::size_t i = static_cast<std::size_t>(text.last_line) + 1; i < text.lines.size(); ++i)
        fuzz::check(text.lines[i].empty(), "nothing after the last line", i);

    const std::size_t stored =
        static_cast<std::size_t>(text.last_line) - 1 - (text.truncated ? 1 : 0);
    if (text.truncated) {
        fuzz::check(text.lines[text.last_line] == kTruncationMarker,
                    "the marker closes a cut text");
        // Only the guard or the table's end stops a load early. While a line
        // is being cut, what is left of it counts as held too.
        std::size_t held = 0;
        for (std::size_t i = 0; i < stored; ++i) held += text.lines[2 + i].size();
        if (word_wrap && stored > 0 && stored <= line_size.size()) held += line_size[stored - 1];
        const bool table_end = text.last_line == kHelpLastEntry;
        fuzz::check(table_end || held + kHelpMemoryThreshold > budget,
                    "cut short only by the guard or the table's end");
    } else {
        fuzz::check(stored == want.size(), "every line loaded");
        std::size_t held = 0;
        for (std::size_t i = 0; i < stored; ++i) held += text.lines[2 + i].size();
        fuzz::check(held + kHelpMemoryThreshold <= budget, "the guard trips when memory is short");
    }
    fuzz::check(stored <= want.size(), "no more entries than the file gives");
    for (std::size_t i = 0; i < stored; ++i) {
        const std::string& got = text.lines[2 + i];
        if (i + 1 == stored && text.truncated && !word_wrap) {
            // A line longer than the whole budget is kept only that far.
            fuzz::check(want[i].substr(0, got.size()) == got, "a cut last line is the line's start",
                        i);
        } else {
            fuzz::check(got == want[i], "entry in file order", i);
        }
        if (word_wrap) fuzz::check(!got.empty() && got.size() <= kHelpPieceWidth, "piece width", i);
    }
    return 0;
}
