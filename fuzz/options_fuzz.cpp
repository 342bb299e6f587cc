// Any command line: the words are the input split at NUL bytes. It is
// either a usage error whose message holds no raw control byte, or settings
// a run can take: a mode that agrees with what was given, and columns that
// passed the position rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/quoting.hpp"
#include "columns/positions.hpp"
#include "fuzz_support.hpp"

using namespace korvel;

namespace {

bool printable_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

void check_column(const ChosenColumn& c) {
    fuzz::check(start_fault(c.start) == PositionFault::none, "column start in range");
    fuzz::check(c.length > Number(1) && c.length <= Number(24), "column 2 to 24 wide");
    fuzz::check(c.tag.size() > 2 && c.tag.front() == '<' && c.tag.back() == ':', "tag text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> words = {"korvel"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(bytes[i]);
        }
    }
    if (size > 0) words.push_back(word);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const ParsedCommandLine parsed = parse_command_line(static_cast<int>(words.size()), argv.data());
    if (!parsed.usage_error.empty()) {
        // No locale is set, so every byte outside printable ASCII is escaped.
        fuzz::check(printable_ascii(parsed.usage_error), "usage error without raw bytes");
        return 0;
    }
    const CommandLine& cl = parsed.command_line;
    if (cl.action != CommandLine::Action::convert) {
        fuzz::check(cl.bases.empty(), "the menu, help and version take no names");
        return 0;
    }
    fuzz::check(!cl.bases.empty(), "a conversion has a name");
    const RunSettings& s = cl.settings;
    fuzz::check(s.contest_id_length == static_cast<int>(s.contest_id.size()), "identifier length");
    const bool columns = s.mode == Mode::extra_column || s.mode == Mode::extra_column_comment;
    fuzz::check(columns == !s.column1.tag.empty(), "columns exactly in the column modes");
    fuzz::check(s.contest_id.empty() || s.mode == Mode::contest_id || s.mode == Mode::id_as_comment,
                "an identifier only in the identifier modes");
    if (columns) {
        check_column(s.column1);
        if (s.second_column) check_column(s.column2);
    }
    if (s.mode == Mode::extra_column_comment)
        fuzz::check(s.comment_column == Number(1) || s.comment_column == Number(2),
                    "comment column");
    fuzz::check(s.output_name.empty() || cl.bases.size() == 1, "one output for one input");
    for (const std::string& b : cl.bases)
        fuzz::check(printable_ascii(quote_name(b)), "a name quoted without raw bytes");
    return 0;
}
