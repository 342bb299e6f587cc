/*
 * Collects a run's Cabrillo lines in a buffer, each behind a small frame, and sorts them by time
 * only when the log is written. record_converted adds a line, note_line marks where the times go
 * back, and spill moves a full buffer to a temporary file; a line's offset counts through the file
 * first, then the buffer. At the end write_log makes the header and write_runs merges the marked
 * runs into the sink. Objects from fresh() have no sink and hand their lines over through absorb,
 * which has to be called in log order.
 */
#include "engine/run/cabrillo_output.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/forms/adif3_checks.hpp"
#include "engine/forms/cabrillo_tags.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

// Output is gathered until it reaches this size and then written, so a block can exceed it by part
// of the last line.
constexpr std::size_t kBlock = 64 << 10;

// A line's frame: its time, its line in the log, its size; the text follows.
constexpr std::size_t kFrame = 8 + 8 + 4;
// What the merge's cursors read ahead, all of them together.
constexpr std::size_t kCursorMemory = 256 << 10;

// The struct may carry padding, so it is not copied whole: put_frame and frame_at move it field by
// field to and from exactly kFrame bytes.
struct Frame {
    std::uint64_t at = 0, line = 0;
    std::uint32_t size = 0;
};

// Copies with memcpy because a frame follows text of any length and may stand at an unaligned
// address. The numbers keep the machine's own byte order, which is enough for data read back by
// the same process.
Frame frame_at(const char* p) {
    Frame f;
    std::memcpy(&f.at, p, 8);
    std::memcpy(&f.line, p + 8, 8);
    std::memcpy(&f.size, p + 16, 4);
    return f;
}

void put_frame(char* p, const Frame& f) {
    std::memcpy(p, &f.at, 8);
    std::memcpy(p + 8, &f.line, 8);
    std::memcpy(p + 16, &f.size, 4);
}

[[noreturn]] void unreadable() {
    throw std::runtime_error("the Cabrillo log's temporary file cannot be read back");
}

// CATEGORY-BAND's value of an ADIF band, empty for one it has none of: the
// band's name up to 2 m ("20M"), its frequency above ("432", "1.2G"), as
// the tag's values hold them.
std::string band_category_of(std::string_view band) {
    const std::string upper = ascii_upper(band);
    for (std::string_view v : {std::string_view(upper), cabrillo_frequency(band)})
        if (!v.empty())
            if (std::optional<std::string> c = cabrillo_tag_value("CATEGORY-BAND", v, nullptr))
                return *c;
    return {};
}

// Anything but the four modes named here counts as kDg, an empty text too.
ModeSet mode_bit(std::string_view cabrillo_mode) {
    return cabrillo_mode == "CW"   ? kCw
           : cabrillo_mode == "PH" ? kPh
           : cabrillo_mode == "FM" ? kFm
           : cabrillo_mode == "RY" ? kRy
                                   : kDg;
}

// The switch compares the whole set, so a single-mode case matches only a log with nothing else in
// it: kCw alone gives "CW", kCw with kPh falls through to "MIXED". The empty set gives no
// category.
std::string_view mode_category_of(ModeSet modes) {
    switch (modes) {
        case 0:
            return {};
        case kCw:
            return "CW";
        case kPh:
            return "SSB";
        case kFm:
            return "FM";
        case kRy:
            return "RTTY";
        case kDg:
        case kRy | kDg:
            return "DIGI";
        default:
            return "MIXED";
    }
}

}  // namespace

CabrilloOutput::CabrilloOutput(ByteSink& sink, const CabrilloOptions& options, Mode mode,
                               const ExchangeSettings& settings, ConversionObserver* inner)
    : sink_(&sink),
      options_(options),
      mode_(mode),
      settings_(settings),
      form_(options, mode, settings),
      inner_(inner) {}

// A null sink marks a chunk: it neither spills nor writes a log. inner_ is declared before
// own_inner_ and so takes its pointer before the move empties the argument; swapping the two
// members would leave inner_ null.
CabrilloOutput::CabrilloOutput(const CabrilloOutput& whole,
                               std::unique_ptr<ConversionObserver> inner, bool)
    : sink_(nullptr),
      options_(whole.options_),
      mode_(whole.mode_),
      settings_(whole.settings_),
      form_(whole.options_, whole.mode_, whole.settings_),
      inner_(inner.get()),
      own_inner_(std::move(inner)) {}

CabrilloOutput::~CabrilloOutput() {
    if (spill_) std::fclose(spill_);
}

// Moves the whole buffer to the file once it holds kMemory bytes. On failure spilled_ and the
// buffer stay as they were, so every offset given out still finds its bytes, and no further write
// is tried.
void CabrilloOutput::spill() {
    if (!sink_ || spill_failed_ || buffer_.size() < kMemory) return;
    if (!spill_) spill_ = std::tmpfile();
    if (!spill_ || std::fwrite(buffer_.data(), 1, buffer_.size(), spill_) != buffer_.size()) {
        // Whatever part got there is not counted: the file is read by offset.
        spill_failed_ = true;
        if (spill_) std::fseek(spill_, static_cast<long>(spilled_), SEEK_SET);
        return;
    }
    spilled_ += buffer_.size();
    buffer_.clear();
}

// Reads from the file and buffer as if they were one piece; a range may begin in the file and end
// in the buffer. With 1000 bytes spilled, 50 bytes from offset 980 are 20 from the file and 30
// from the buffer's start. pread goes past stdio's buffer, so the file has to be flushed
// beforehand.
void CabrilloOutput::read_at(std::uint64_t offset, char* out, std::size_t size) {
    if (offset < spilled_) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, spilled_ - offset));
        for (std::size_t done = 0; done < n;) {
            const ssize_t got = ::pread(fileno(spill_), out + done, n - done,
                                        static_cast<off_t>(offset + done));
            if (got <= 0) unreadable();
            done += static_cast<std::size_t>(got);
        }
        offset += n;
        out += n;
        size -= n;
    }
    if (size == 0) return;
    if (offset - spilled_ + size > buffer_.size()) unreadable();
    std::memcpy(out, buffer_.data() + (offset - spilled_), size);
}

void CabrilloOutput::note_line(std::uint64_t at, std::uint64_t line, std::uint64_t offset) {
    // A run starts where a time is below the one just before it, but a line counts as moved when
    // it is below the highest time so far. Times 5, 9, 6, 7 make two runs, 5 9 and 6 7, and two
    // moved lines, 6 and 7. Equal times stay in the same run.
    if (lines_++ == 0 || at < previous_at_) run_starts_.push_back(offset);
    // Which lines a later time in the log stands before.
    if (at < latest_ && moved_++ == 0) first_moved_ = line;
    latest_ = std::max(latest_, at);
    previous_at_ = at;
}

void CabrilloOutput::finish() { write_log(true); }

// A run that ends early keeps one line for each record it counted, in time
// order, without END-OF-LOG: so that no robot takes it for a whole log.
void CabrilloOutput::flush_records() { write_log(false); }

void CabrilloOutput::write_log(bool with_end) {
    if (!sink_ || log_written_) return;
    // Set before anything is written, so a later finish or flush_records adds nothing, even if
    // this one throws.
    log_written_ = true;
    std::string band;
    if (bands_.size() == 1) band = band_category_of(bands_[0]);
    // No band at all leaves the category empty; several bands, or a single one without a category
    // of its own, give "ALL".
    band_category_ = bands_.empty() ? "" : band.empty() ? "ALL" : std::string(band);
    mode_category_ = mode_category_of(modes_);
    std::string out = cabrillo_header(options_, band_category_, mode_category_);
    // read_at uses the file descriptor, so bytes still in stdio's buffer would be invisible to it.
    if (spill_) std::fflush(spill_);
    write_runs(out);
    if (with_end) out += CabrilloForm::end();
    sink_->write(out.data(), out.size());
    buffer_.clear();
    run_starts_.clear();
}

// Runs first to last (each in time order) merged, the earlier run first
// where the times are equal: those lines sorted by time, stable. `emit`
// gets each frame and its text.
template <class Emit>
void CabrilloOutput::merge(std::size_t first, std::size_t last, Emit emit) {
    const std::uint64_t end = spilled_ + buffer_.size();
    struct Cursor {
        std::uint64_t pos = 0, end = 0;  // of the run
        std::uint64_t read_from = 0;     // where `ahead` starts
        std::string ahead;
        Frame frame;
        bool done = false;
    };
    const std::size_t runs = last - first;
    // The memory is shared out evenly: 2 runs get 128 KiB each, 64 runs get 4 KiB, which is also
    // the least. The inner max avoids a division by zero for an empty log.
    const std::size_t room = std::max<std::size_t>(4096, kCursorMemory / std::max<std::size_t>(runs, 1));
    std::vector<Cursor> cursors(runs);
    // The frame at the cursor's place, and its text, brought into `ahead`.
    auto ensure = [&](Cursor& c, std::size_t need) {
        if (c.pos + need <= c.read_from + c.ahead.size()) return;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(room, need), c.end - c.pos));
        // A run's end is a line's end, so fewer bytes than the frame promises mean damaged data.
        if (n < need) unreadable();
        c.ahead.resize(n);
        read_at(c.pos, c.ahead.data(), n);
        c.read_from = c.pos;
    };
    // The frame has to be in memory before the text's size is known, hence two calls of ensure.
    // The second may refill `ahead`, which then starts at the frame itself, so the text is located
    // afresh from pos and read_from afterwards.
    auto load = [&](Cursor& c) {
        if (c.pos >= c.end) {
            c.done = true;
            return;
        }
        ensure(c, kFrame);
        c.frame = frame_at(c.ahead.data() + (c.pos - c.read_from));
        ensure(c, kFrame + c.frame.size);
    };
    for (std::size_t i = 0; i < runs; ++i) {
        cursors[i].pos = run_starts_[first + i];
        // A run ends where the next one starts, and the last one where the data ends.
        cursors[i].end = first + i + 1 < run_starts_.size() ? run_starts_[first + i + 1] : end;
        load(cursors[i]);
    }
    for (;;) {
        Cursor* next = nullptr;
        for (Cursor& c : cursors)
            if (!c.done && (!next || c.frame.at < next->frame.at)) next = &c;
        if (!next) break;
        // The text pointer is good only during this call: loading the next line may overwrite
        // `ahead`.
        emit(next->frame, next->ahead.data() + (next->pos - next->read_from) + kFrame);
        next->pos += kFrame + next->frame.size;
        load(*next);
    }
}

// Each kMaxRuns runs merged into one, in a file that then takes the place
// of the lines' file and buffer; false if that file cannot be written.
bool CabrilloOutput::merge_pass() {
    std::FILE* merged = std::tmpfile();
    if (!merged) return false;
    std::vector<std::uint64_t> starts;
    std::string block;
    std::uint64_t written = 0;
    bool ok = true;
    auto write_block = [&] {
        if (ok && std::fwrite(block.data(), 1, block.size(), merged) != block.size()) ok = false;
        block.clear();
    };
    for (std::size_t first = 0; first < run_starts_.size() && ok; first += kMaxRuns) {
        // The run's offset in the new file, counting bytes that still wait in the block.
        starts.push_back(written + block.size());
        merge(first, std::min(first + kMaxRuns, run_starts_.size()),
              [&](const Frame& f, const char* text) {
                  const std::size_t at = block.size();
                  block.resize(at + kFrame);
                  put_frame(block.data() + at, f);
                  block.append(text, f.size);
                  if (block.size() >= kBlock) {
                      written += block.size();
                      write_block();
                  }
              });
    }
    written += block.size();
    write_block();
    // The flush makes the data visible to pread and brings out late write errors. Until it
    // succeeds the old file, buffer and run starts are untouched, so the caller can still sort
    // from them.
    if (!ok || std::fflush(merged) != 0) {
        std::fclose(merged);
        return false;
    }
    if (spill_) std::fclose(spill_);
    spill_ = merged;
    spilled_ = written;
    buffer_.clear();
    run_starts_ = std::move(starts);
    return true;
}

// Merges in passes until at most kMaxRuns runs are left: 5000 runs become 79, then 2, and these go
// straight to the output. `out` arrives with the header in it and returns with the unwritten rest,
// which write_log sends.
void CabrilloOutput::write_runs(std::string& out) {
    auto flush_out = [&] {
        if (out.size() >= kBlock) {
            sink_->write(out.data(), out.size());
            out.clear();
        }
    };
    bool merged = true;
    while (merged && run_starts_.size() > kMaxRuns) merged = merge_pass();
    if (merged) {
        merge(0, run_starts_.size(), [&](const Frame& f, const char* text) {
            out.append(text, f.size);
            flush_out();
        });
        return;
    }
    // No room for the merged runs: the lines sorted by their places in memory.
    const std::uint64_t end = spilled_ + buffer_.size();
    struct Entry {
        std::uint64_t at, offset;
    };
    // Only a time and an offset are held per line, while the text stays in place. Walking by
    // offset keeps lines of equal time in log order, even after an earlier pass that succeeded,
    // because each merge is stable too.
    std::vector<Entry> entries;
    entries.reserve(lines_);
    char head[kFrame];
    for (std::uint64_t at = 0; at < end;) {
        read_at(at, head, kFrame);
        const Frame f = frame_at(head);
        entries.push_back({f.at, at});
        at += kFrame + f.size;
    }
    // Stability matters here: equal times have to keep the log's order, as they do in the merge.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.at < b.at; });
    for (const Entry& e : entries) {
        read_at(e.offset, head, kFrame);
        const std::size_t size = frame_at(head).size;
        const std::size_t was = out.size();
        out.resize(was + size);
        read_at(e.offset + kFrame, out.data() + was, size);
        flush_out();
    }
}

void CabrilloOutput::line_skipped(std::uint64_t line_number, std::string_view line) {
    if (inner_) inner_->line_skipped(line_number, line);
}

void CabrilloOutput::record_converted(std::uint64_t line_number, std::string_view line,
                                      std::string_view written, const QsoFields& fields,
                                      const Exchange& exchange) {
    if (inner_) inner_->record_converted(line_number, line, written, fields, exchange);
    const std::size_t start = buffer_.size();
    // Room for the frame, filled in below once the text behind it has its final size.
    buffer_.append(kFrame, '\0');
    // The report's judge has asked the X-QSO: rule of the fields already.
    std::optional<XQsoReason> reason;
    if (inner_)
        if (const std::optional<std::uint8_t> r = inner_->x_qso_of_fields())
            reason = static_cast<XQsoReason>(*r);
    const CabrilloLine kind = form_.append_record(buffer_, line, fields, exchange, reason);
    std::string scratch;
    const bool plain = fields.bytes.plain_text();
    const std::string_view date = adif3_text(fields.date, plain, scratch);
    if (is_calendar_date(date)) {
        // Date and time become one number that sorts as time does: 20240315 and 0930 give
        // 202403150930. It is kept only if both are valid; otherwise the line takes the time of
        // the last valid one and so stays beside its neighbours.
        std::uint64_t at = 0;
        for (char c : date) at = at * 10 + static_cast<std::uint64_t>(c - '0');
        const std::string_view time = adif3_text(fields.time, plain, scratch);
        if (is_hhmm(time)) {
            for (char c : time) at = at * 10 + static_cast<std::uint64_t>(c - '0');
            last_at_ = at;
            has_at_ = true;
        }
    }
    if (!has_at_) ++leading_;
    put_frame(buffer_.data() + start,
              {last_at_, line_number, static_cast<std::uint32_t>(buffer_.size() - start - kFrame)});
    // A chunk's lines are not noted yet: their offsets and line numbers in the whole log are known
    // only in absorb.
    if (sink_) note_line(last_at_, line_number, spilled_ + start);

    if (kind == CabrilloLine::x_qso) {
        ++x_qso_count_;
        if (inner_ && form_.last_reason() == XQsoReason::off_contest_band)
            inner_->record_noted(line_number,
                                 {true, static_cast<std::uint8_t>(form_.last_reason()), "band",
                                  fields.band_value, form_.contest().cabrillo});
    } else {
        // Bands and modes are gathered from lines not written as X-QSO: alone, so an excluded
        // contact does not turn the header's category into "ALL" or "MIXED".
        const std::string band(adif3_band(fields.band_value));
        if (std::find(bands_.begin(), bands_.end(), band) == bands_.end()) bands_.push_back(band);
        modes_ |= mode_bit(cabrillo_mode(adif3_text(fields.mode, plain, scratch)));
    }
    if (inner_)
        for (const RobotNote& n : form_.last_notes())
            inner_->record_noted(line_number, {false, 0, n.field, n.value, n.text});
    // Comes last because `start` and the frame refer to the buffer, which this may empty.
    spill();
}

std::unique_ptr<ConversionObserver> CabrilloOutput::fresh() const {
    return std::unique_ptr<CabrilloOutput>(
        new CabrilloOutput(*this, inner_ ? inner_->fresh() : nullptr, true));
}

// Appends a chunk's lines as they are, then takes over its bands, modes and counts. The chunk is
// left without its text and should not be used for more records.
void CabrilloOutput::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<CabrilloOutput*>(&later_observer);
    if (!later) throw std::invalid_argument("a Cabrillo output absorbs only its own kind");
    if (inner_ && later->inner_) inner_->absorb(*later->inner_, lines_before);
    // Where the chunk's first byte will stand; taken before the text is appended.
    const std::uint64_t shift = spilled_ + buffer_.size();
    std::string& text = later->buffer_;
    std::uint64_t n = 0;
    for (std::size_t at = 0; at + kFrame <= text.size(); ++n) {
        Frame f = frame_at(text.data() + at);
        // These lines came before any valid time in the chunk. With two of them and 202403150930
        // as the last time here, both get 202403150930, and the third keeps its own.
        if (n < later->leading_) {
            f.at = last_at_;
            put_frame(text.data() + at, f);
        }
        note_line(f.at, f.line + lines_before, shift + at);
        at += kFrame + f.size;
    }
    buffer_ += text;
    text = {};
    later->run_starts_ = {};
    // Has to run before has_at_ changes: while no time is known here, the chunk's leading lines
    // lead this log as well.
    if (!has_at_) leading_ += later->leading_;
    if (later->has_at_) {
        last_at_ = later->last_at_;
        has_at_ = true;
    }
    for (const std::string& b : later->bands_)
        if (std::find(bands_.begin(), bands_.end(), b) == bands_.end()) bands_.push_back(b);
    modes_ |= later->modes_;
    x_qso_count_ += later->x_qso_count_;
    spill();
}

}  // namespace korvel
