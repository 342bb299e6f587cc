// The whole conversion in every mode. The first bytes choose the mode and the
// run settings, the rest is the contest log. The output must have the ADIF
// form, hold one record per line with a band code, and be the same whether
// the log arrives in one piece or in pieces of any size; a stopped run and a
// full sink leave a prefix of it. Each input makes one of those three
// checks, as its piece pattern chooses.
//
// Input: mode, column 1 start and length, column 2 start and length, flags
// (second column, comment column, tags), piece pattern, then the contest
// identifier and the additional comment (a length byte, then the bytes),
// then the log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/loop.hpp"
#include "engine/log/cut.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace korvel;

constexpr std::string_view kTags[8] = {
    "<age:", "<name:", "<state:", "<comment:", "<cqz:", "<srx:", "<qth:", "<gridsquare:"};

// Mostly positions of the exchange area; now and then a value no screen
// would hand over, which the engine must survive (the rounding of a typed
// position holds it within 10^15).
long position_from(std::uint8_t b, long base) {
    if (b < 224) return base + (b % 64) / 2;
    constexpr long kLimit = 1000000000000000L;
    // clang-format off
    static constexpr long kOdd[32] = {-kLimit, -kLimit + 1, -4, -1, 0, 1, 2, 3,
                                      23, 24, 25, 53, 54, 55, 76, 77,
                                      78, 100, 1000000, 4000000000L, -4000000000L, kLimit - 1, kLimit, 0,
                                      1, 2, 3, 22, 23, 24, 54, 77};
    // clang-format on
    return kOdd[b - 224u];
}

std::string settings_text(std::string_view& data) {
    if (data.empty()) return {};
    std::size_t n = static_cast<std::uint8_t>(data[0]) % 16;
    data.remove_prefix(1);
    n = std::min(n, data.size());
    std::string s(data.substr(0, n));
    data.remove_prefix(n);
    // Typed answers never hold the Enter that ended them.
    for (char& c : s)
        if (c == '\r') c = ' ';
    return s;
}

// Small buffers reach the paths at a buffer's end within a short input, and
// cost nothing to set up per input.
constexpr ConversionBuffers kBuffers{4096, 4096};

std::string convert_all(std::string_view log, Mode mode, const ExchangeSettings& settings,
                        std::vector<std::size_t> sizes, std::int64_t& counter) {
    fuzz::PieceSource in(log, std::move(sizes));
    fuzz::StringSink out;
    counter = 1;
    convert(in, out, mode, settings, counter, nullptr, nullptr, kBuffers);
    return std::move(out.text);
}

// Stops the conversion at the n-th line read, as a failure of the screen
// would.
struct Interrupted {};
class StopAtLine : public ProgressSink {
  public:
    explicit StopAtLine(std::int64_t n) : left_(n) {}
    void line_read(std::int64_t) override {
        if (--left_ == 0) throw Interrupted{};
    }

  private:
    std::int64_t left_;
};

// Fails like a full disk once `room` bytes have been written.
class FullSink : public ByteSink {
  public:
    explicit FullSink(std::size_t room) : room_(room) {}
    void write(const char* data, std::size_t n) override {
        if (n > room_) throw IoError(kDiskFull, "full");
        text.append(data, n);
        room_ -= n;
    }
    std::string text;

  private:
    std::size_t room_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    if (data.size() < 7) return 0;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };

    static constexpr Mode kModes[5] = {Mode::automatic, Mode::contest_id, Mode::id_as_comment,
                                       Mode::extra_column, Mode::extra_column_comment};
    const Mode mode = kModes[b(0) % 5];
    ExchangeSettings settings;
    settings.column1 = {position_from(b(1), 54), position_from(b(2), 0),
                        std::string(kTags[b(5) >> 5])};
    settings.column2 = {position_from(b(3), 54), position_from(b(4), 0),
                        std::string(kTags[(b(5) >> 2) & 7])};
    settings.second_column = (b(5) & 1) != 0;
    settings.comment_column = (b(5) >> 1) & 1 ? 1 + (b(6) & 1) : 0;
    const unsigned pattern = b(6) >> 1;
    data.remove_prefix(7);
    settings.contest_id = settings_text(data);
    settings.additional_comment = settings_text(data);
    const std::string_view log = data;

    std::int64_t whole_counter = 0;
    const std::string whole = convert_all(log, mode, settings, {}, whole_counter);
    const std::vector<fuzz::Record> records = fuzz::check_conversion(log, whole, whole_counter - 1);

    // One more conversion per input, the pattern choosing which.
    switch (pattern % 3) {
        case 0: {
            std::int64_t piece_counter = 0;
            const std::string pieces =
                convert_all(log, mode, settings, fuzz::piece_sizes(log, pattern), piece_counter);
            fuzz::check(pieces == whole, "the same output whatever the pieces");
            fuzz::check(piece_counter == whole_counter, "the same count whatever the pieces");
            break;
        }
        case 1: {
            // Stopped at a line: what was handed over is a prefix of the
            // whole output, ends at a record's end and holds the lines
            // before the stop.
            const std::vector<std::string_view> lines = fuzz::log_lines(log);
            if (lines.empty()) break;
            const std::size_t stop = 1 + (pattern / 3) % lines.size();
            fuzz::PieceSource in(log, {});
            fuzz::StringSink out;
            StopAtLine progress(static_cast<std::int64_t>(stop));
            std::int64_t counter = 1;
            bool stopped = false;
            try {
                convert(in, out, mode, settings, counter, &progress, nullptr, kBuffers);
            } catch (const Interrupted&) {
                stopped = true;
            }
            fuzz::check(stopped, "the stop passes through");
            fuzz::check(whole.compare(0, out.text.size(), out.text) == 0,
                        "a stopped output is a prefix");
            std::size_t before = 0;
            for (std::size_t i = 0; i + 1 < stop; ++i) before += !fuzz::band_of(lines[i]).empty();
            fuzz::check(fuzz::parse_adif(out.text).size() == before,
                        "records of the lines before the stop");
            fuzz::check(counter - 1 == static_cast<std::int64_t>(before),
                        "counted before the stop");
            break;
        }
        case 2: {
            // A sink that fills up: the failure passes through, never a success.
            const std::size_t room = whole.size() > 0 ? (pattern * 7919u) % whole.size() : 0;
            fuzz::PieceSource in(log, {});
            FullSink out(room);
            std::int64_t counter = 1;
            bool failed = false;
            try {
                convert(in, out, mode, settings, counter, nullptr, nullptr, kBuffers);
            } catch (const IoError& e) {
                failed = e.code() == kDiskFull;
            }
            fuzz::check(failed, "a full sink fails the conversion");
            fuzz::check(whole.compare(0, out.text.size(), out.text) == 0,
                        "what fitted is a prefix");
            break;
        }
    }

    // What each mode puts after the reports.
    // The accepted lines, in the order of their records.
    std::vector<std::string_view> accepted;
    if (mode == Mode::automatic || mode == Mode::extra_column ||
        mode == Mode::extra_column_comment) {
        for (std::string_view line : fuzz::log_lines(log))
            if (!fuzz::band_of(line).empty()) accepted.push_back(line);
    }
    // An extra column's value the plain way: the cut, the comment in front.
    auto column_value = [&](std::string_view line, const ExtraColumn& col, int number) {
        std::string v(cut_column(line, col.start, col.length));
        if (settings.comment_column == number) v = settings.additional_comment + " " + v;
        return v;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const fuzz::Record& r = records[i];
        const std::size_t rst = [&] {
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].name == "rst_rcvd") return i;
            return r.size();
        }();
        const std::size_t after = r.size() - rst - 1;
        switch (mode) {
            case Mode::contest_id:
                fuzz::check(after == 1 && r.back().name == "contest_id" &&
                                r.back().value == settings.contest_id,
                            "contest identifier last");
                break;
            case Mode::id_as_comment:
                fuzz::check(after <= 1, "at most the comment after the reports");
                break;
            case Mode::extra_column:
            case Mode::extra_column_comment:
                fuzz::check(after == (settings.second_column ? 2u : 1u), "the extra columns last");
                fuzz::check(r[rst + 1].value == column_value(accepted[i], settings.column1, 1),
                            "column 1's value", i);
                if (settings.second_column)
                    fuzz::check(r[rst + 2].value == column_value(accepted[i], settings.column2, 2),
                                "column 2's value", i);
                break;
            case Mode::automatic:
                fuzz::check(after <= 1, "at most the comment after the reports");
                // The record's comment is the text normalised the plain way.
                if (const fuzz::Specifier* c = fuzz::find_field(r, "comment")) {
                    const std::string_view line = accepted[i];
                    const std::string_view text =
                        line.size() > 53 ? line.substr(53, 22) : std::string_view();
                    fuzz::check(c->value == normalise_comment(text), "the normalised comment", i);
                } else {
                    // Name and QTH: trimmed, and left out when empty.
                    const std::string_view line = accepted[i];
                    const std::string_view name = trim_spaces(field_at(line, 54, 11));
                    const std::string_view qth = trim_spaces(field_at(line, 66, 11));
                    const fuzz::Specifier* n = fuzz::find_field(r, "name");
                    const fuzz::Specifier* q = fuzz::find_field(r, "qth");
                    fuzz::check(name.empty() ? !n : n && n->value == name, "the name", i);
                    fuzz::check(qth.empty() ? !q : q && q->value == qth, "the QTH", i);
                }
                break;
        }
    }
    return 0;
}
