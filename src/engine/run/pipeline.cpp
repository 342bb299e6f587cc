// The pipeline. Chunks live in a ring of slots that go free -> filled ->
// converted -> free: the reader fills them in order, any worker converts the
// oldest filled one, the calling thread writes them in order and frees them.
// So memory stays at a few chunks whatever the log's size.
//
// The month digits carry from line to line. A worker does not know what the
// chunks before its own left, so it converts a chunk only from its first
// accepted line with a known month name on (that line sets the digits
// whatever came before); the lines before it are converted by the writing
// thread, which knows the digits by then. In a real log that prefix is empty.
// A chunk's records may take three times its size; the lines after that
// (only a log of very short lines gets there) are converted by the writing
// thread too, so that no log makes the memory grow.
#include "engine/run/pipeline.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel {

namespace {

constexpr char kCr = '\r';

// The lines of a chunk: every line ends in a line end of the log's rule
// (a CR's LF, if any, with it) except perhaps the last, which the chunk's
// end ends. A line is handed out up to `keep` bytes.
class ChunkLines {
  public:
    ChunkLines(const char* begin, const char* end, std::size_t keep, LineEnds ends)
        : p_(begin), end_(end), keep_(keep) {
        rule_.set(ends);
    }

    bool next(std::string_view& line) {
        if (p_ == end_) return false;
        const char* at = rule_.find(p_, end_);
        const char* stop = at ? at : end_;
        line = {p_, std::min<std::size_t>(stop - p_, keep_)};
        p_ = at ? past_line_end(at, end_).next : end_;
        return true;
    }
    const char* position() const { return p_; }

  private:
    const char* p_;
    const char* end_;
    std::size_t keep_;
    LineEndRule rule_;
};

// Collects what a chunk's writer hands over when its buffer fills (a chunk
// of very short lines); normally everything stays in the writer's buffer.
class ChunkSink : public ByteSink {
  public:
    void write(const char* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
    }
    std::vector<char> bytes;
};

struct Chunk {
    enum class State { free, filled, converted };
    State state = State::free;

    // From the reader: whole lines, then kLinePad bytes.
    std::vector<char> bytes;
    std::size_t size = 0;
    bool last = false;
    std::exception_ptr read_error;  // the log failed after the chunks before this one

    // From the worker.
    std::exception_ptr convert_error;
    std::uint64_t lines = 0;
    std::uint64_t records = 0;  // the prefix's included
    bool last_line_converted = false;
    std::size_t prefix_bytes = 0;  // the lines left to the writing thread
    std::uint64_t prefix_lines = 0;
    std::uint64_t prefix_records = 0;
    LineEnds ends = LineEnds::undecided;  // the log's rule, as far as it is decided
    bool month_seen = false;  // a known month name after the prefix: `month` is the carry
    MonthCarry month;
    // Where the worker stopped converting because the chunk's records filled
    // their share of memory (a chunk of very short lines): the lines from
    // there on are left to the writing thread, `month` holding the digits
    // at that point. The size when nothing is left.
    std::size_t tail_bytes = 0;
    std::uint64_t tail_first_line = 0;
    ChunkSink overflow;
    std::unique_ptr<AdifWriter> writer;
    std::unique_ptr<ConversionObserver> observer;
};

// Cuts the log into chunks of whole lines. A line longer than a chunk
// becomes a chunk of its own, of what is kept of it and a CR.
class ChunkReader {
  public:
    ChunkReader(ByteSource& in, std::size_t chunk, std::size_t keep)
        : in_(in), cap_(std::max(chunk, kLeastRead)), keep_(keep), carry_(cap_) {}

    void fill(Chunk& c);

  private:
    std::size_t read_some(char* dst, std::size_t cap);
    // The lines read whole before a failure or a stop end the log; the
    // line it cut is not converted, as the loop converts none.
    void end_at_last_whole_line(Chunk& c, const char* b, std::size_t n);

    ByteSource& in_;
    std::size_t cap_;
    std::size_t keep_;
    std::vector<char> carry_;  // the start of a line after the last CR of a chunk
    std::size_t carry_size_ = 0;
    bool pending_lf_ = false;  // a chunk ended in CR: an LF coming next belongs to it
    bool done_ = false;        // the source is exhausted or a 0x1A was seen
    bool stopped_ = false;     // the source's reading stopped
    bool at_start_ = true;     // nothing read yet
    LineEndRule rule_;
};

// Up to cap bytes; 0 only at the end, or once stopped. Bytes from 0x1A on are cut off as they
// arrive, and an LF that belongs to the CR ending the last chunk is dropped.
std::size_t ChunkReader::read_some(char* dst, std::size_t cap) {
    while (!done_) {
        std::size_t n = at_start_ ? read_log_start(in_, dst, cap) : in_.read(dst, cap);
        at_start_ = false;
        if (n == 0) {
            done_ = true;
            stopped_ = in_.stopped_by() != 0;
            break;
        }
        n = cut_at_end_of_log(dst, n, done_);
        if (pending_lf_ && n > 0) {
            pending_lf_ = false;
            if (past_lf_of_cr(dst, dst + n) != dst) {
                std::memmove(dst, dst + 1, --n);
                if (n == 0) continue;
            }
        }
        return n;
    }
    return 0;
}

void ChunkReader::end_at_last_whole_line(Chunk& c, const char* b, std::size_t n) {
    const char* found = rule_.find_last(b, b + n);
    c.ends = rule_.ends();
    c.size = found ? static_cast<std::size_t>(found - b) + 1 : 0;
    c.last = true;
}

void ChunkReader::fill(Chunk& c) {
    c.size = 0;
    if (c.bytes.size() < cap_ + kLinePad) c.bytes.resize(cap_ + kLinePad);
    char* b = c.bytes.data();
    std::size_t n = carry_size_;
    std::memcpy(b, carry_.data(), n);
    carry_size_ = 0;
    // A log from a pipe or a terminal may pause for long: what has come is
    // converted as soon as it holds a line end, not once a chunk is full.
    const bool streaming = in_.size_hint() == 0;
    try {
        while (n < cap_) {
            const std::size_t got = read_some(b + n, cap_ - n);
            if (got == 0) break;
            n += got;
            if (streaming && rule_.find(b + n - got, b + n)) break;
        }
    } catch (...) {
        end_at_last_whole_line(c, b, n);
        throw;
    }
    c.last = false;
    if (stopped_) return end_at_last_whole_line(c, b, n);
    if (done_) {               // the end of the log
        rule_.find(b, b + n);  // decides the rule, if no chunk before did
        c.ends = rule_.ends();
        c.size = n;
        c.last = true;
        return;
    }
    if (const char* found = rule_.find_last(b, b + n)) {
        c.ends = rule_.ends();
        const PastLineEnd past = past_line_end(found, b + n);
        const auto end = static_cast<std::size_t>(past.next - b);
        pending_lf_ = past.cr_last;
        carry_size_ = n - end;
        std::memcpy(carry_.data(), b + end, carry_size_);
        c.size = end;
        return;
    }
    // One line fills the chunk: keep what is kept of it, pass over the rest.
    std::size_t kept = kept_of_piece(0, n, keep_);
    char* scratch = carry_.data();
    for (;;) {
        const std::size_t got = read_some(scratch, cap_);
        if (got == 0 && stopped_) {  // the stop cut the line
            c.size = 0;
            c.last = true;
            return;
        }
        if (got == 0) break;  // the end of the log ends the line
        const char* cr = rule_.find(scratch, scratch + got);
        const std::size_t take = cr ? static_cast<std::size_t>(cr - scratch) : got;
        if (const std::size_t add = kept_of_piece(kept, take, keep_)) {
            if (c.bytes.size() < kept + add + 1 + kLinePad)
                c.bytes.resize(kept + add + 1 + kLinePad);
            std::memcpy(c.bytes.data() + kept, scratch, add);
            kept += add;
        }
        if (cr) {
            const PastLineEnd past = past_line_end(cr, scratch + got);
            const auto rest = static_cast<std::size_t>(past.next - scratch);
            pending_lf_ = past.cr_last;
            carry_size_ = got - rest;
            std::memmove(scratch, scratch + rest, carry_size_);
            break;
        }
    }
    c.bytes[kept] = kCr;
    c.size = kept + 1;
    // A line that never ends leaves the rule undecided: its added CR decides nothing.
    c.ends = rule_.ends() == LineEnds::undecided ? LineEnds::cr : rule_.ends();
}

// Converts a chunk from its first accepted line with a known month name on,
// until its records reach `room` bytes.
void convert_chunk(Chunk& c, LineConverter& converter, std::size_t keep, std::size_t room,
                   bool dropped) {
    c.overflow.bytes.clear();
    c.writer->drop_buffered();
    c.lines = c.records = c.prefix_lines = c.prefix_records = 0;
    c.last_line_converted = false;
    c.month_seen = false;
    const char* begin = c.bytes.data();
    ChunkLines lines(begin, begin + c.size, keep, c.ends);
    std::string_view line;
    const char* line_start = begin;
    bool in_prefix = true;
    bool in_tail = false;
    c.tail_bytes = c.size;
    FieldCutter& cutter = converter.cutter();
    cutter.carry() = {};
    while (lines.next(line)) {
        ++c.lines;
        if (in_tail) {
            const bool accepted = cutter.accepts(line);
            c.records += accepted;
            c.last_line_converted = accepted;
            continue;
        }
        if (in_prefix) {
            const bool accepted = cutter.accepts(line);
            if (!accepted ||
                month_digits(take(line, layout::month), cutter.rules().months).empty()) {
                c.records += accepted;
                c.last_line_converted = accepted;
                line_start = lines.position();
                continue;
            }
            in_prefix = false;
            c.prefix_bytes = static_cast<std::size_t>(line_start - begin);
            c.prefix_lines = c.lines - 1;
            c.prefix_records = c.records;
        }
        if (dropped) c.writer->drop_buffered();
        const bool converted = converter.convert_line(line, c.lines, *c.writer, c.observer.get());
        c.records += converted;
        c.last_line_converted = converted;
        if (c.writer->buffered().size() + c.overflow.bytes.size() >= room) {
            in_tail = true;
            c.tail_bytes = static_cast<std::size_t>(lines.position() - begin);
            c.tail_first_line = c.lines + 1;
            c.month = cutter.carry();
        }
    }
    if (in_prefix) {
        c.prefix_bytes = c.size;
        c.prefix_lines = c.lines;
        c.prefix_records = c.records;
    } else {
        c.month_seen = true;
        if (!in_tail) c.month = cutter.carry();
    }
}

// The chunks whose records wait for the next gathered write, at most.
constexpr std::size_t kHeldChunks = 3;
// Gathered writes end on multiples of this in the output, which a file
// system with large folios takes markedly faster than ragged writes.
constexpr std::uint64_t kGather = 512 << 10;

// Counts what is handed to the sink, so that the gathered writes know where
// in the output they stand.
class CountingSink : public ByteSink {
  public:
    explicit CountingSink(ByteSink& to) : to_(to) {}
    void write(const char* data, std::size_t n) override {
        count += n;
        to_.write(data, n);
    }
    void write_gathered(const ByteRange* ranges, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) count += ranges[i].size;
        to_.write_gathered(ranges, n);
    }
    std::uint64_t count = 0;

  private:
    ByteSink& to_;
};

// The records of the chunks, gathered without a copy into writes that end
// on multiples of kGather: the ranges point into chunks that the writing
// thread keeps from the reader until their bytes are written.
class GatheredOutput {
  public:
    explicit GatheredOutput(CountingSink& out) : out_(out) {}

    void add(std::string_view bytes) {
        if (bytes.empty()) return;
        ranges_.push_back({bytes.data(), bytes.size()});
        pending_ += bytes.size();
    }
    // The output's size once everything added is written.
    std::uint64_t end() const { return out_.count + pending_; }
    std::uint64_t written() const { return out_.count; }

    // Writes up to the last multiple of kGather; the rest stays.
    void write_blocks() {
        const std::uint64_t cut = end() - end() % kGather;
        if (cut > out_.count) write_up_to(static_cast<std::size_t>(cut - out_.count));
    }
    void write_all() { write_up_to(pending_); }
    void write_all_after_failure() noexcept {
        try {
            write_all();
        } catch (...) {
        }
    }

  private:
    // Nothing may follow a failed write, so the ranges are gone either way.
    void write_up_to(std::size_t n) {
        if (n == 0) return;
        std::size_t whole = 0;
        std::size_t sum = 0;
        while (whole < ranges_.size() && sum + ranges_[whole].size <= n)
            sum += ranges_[whole++].size;
        out_batch_.assign(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(whole));
        ranges_.erase(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(whole));
        if (sum < n) {  // the range that crosses the cut
            ByteRange& r = ranges_.front();
            const std::size_t part = n - sum;
            out_batch_.push_back({r.data, part});
            r.data += part;
            r.size -= part;
        }
        pending_ -= n;
        try {
            out_.write_gathered(out_batch_.data(), out_batch_.size());
        } catch (...) {
            ranges_.clear();
            pending_ = 0;
            throw;
        }
    }

    CountingSink& out_;
    std::vector<ByteRange> ranges_;
    std::vector<ByteRange> out_batch_;
    std::size_t pending_ = 0;
};

class Pipeline {
  public:
    Pipeline(ByteSource& in, Mode mode, const ExchangeSettings& settings, std::size_t keep,
             const PipelineShape& shape, ConversionObserver* observer, const WriterOptions& form)
        : reader_(in, std::max<std::size_t>(shape.chunk, 1), keep),
          mode_(mode),
          settings_(settings),
          rules_(cut_rules_for(form)),
          keep_(keep),
          room_(3 * std::max<std::size_t>(shape.chunk, 1)),
          dropped_(shape.records_dropped),
          // Records that go nowhere hold no chunk for a gathered write.
          slots_(std::max(shape.workers, 1u) + 3 + (shape.records_dropped ? 0 : kHeldChunks)) {
        // Every buffer and thread is had before the first byte is read, so
        // that a run which cannot have them still has its whole log.
        const std::size_t out = dropped_ ? kDroppedRoom : room_ + 4096;
        for (Chunk& c : slots_) {
            c.writer = std::make_unique<AdifWriter>(c.overflow, form, out);
            c.bytes.resize(std::max<std::size_t>(shape.chunk, 1) + kLinePad);
            if (observer) c.observer = observer->fresh();
        }
        // The threads start with the ending signals blocked, so that the
        // kernel always interrupts the writing thread's waits.
        SignalsStayWithThisThread signals_here;
        try {
            for (unsigned w = 0; w < std::max(shape.workers, 1u); ++w)
                threads_.emplace_back([this] { work(); });
            threads_.emplace_back([this] { read_all(); });  // the reading starts last
        } catch (...) {
            stop_and_join();
            throw;
        }
    }

    ~Pipeline() { stop_and_join(); }

    // The next chunk in order, once converted.
    Chunk& next_converted() {
        Chunk& c = slot(next_++);
        std::unique_lock<std::mutex> lock(m_);
        converted_cv_.wait(lock, [&] { return c.state == Chunk::State::converted; });
        return c;
    }

    // Gives the oldest chunk taken and not yet given back to the reader.
    void release(Chunk& c, ConversionObserver* observer) {
        if (observer) c.observer = observer->fresh();
        {
            std::lock_guard<std::mutex> lock(m_);
            c.state = Chunk::State::free;
        }
        free_cv_.notify_one();
    }

  private:
    void stop_and_join() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        free_cv_.notify_all();
        filled_cv_.notify_all();
        converted_cv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    Chunk& slot(std::uint64_t seq) { return slots_[seq % slots_.size()]; }

    void read_all() {
        for (std::uint64_t seq = 0;; ++seq) {
            Chunk& c = slot(seq);
            {
                std::unique_lock<std::mutex> lock(m_);
                free_cv_.wait(lock, [&] { return stop_ || c.state == Chunk::State::free; });
                if (stop_) return;
            }
            c.read_error = nullptr;
            try {
                reader_.fill(c);
            } catch (...) {
                c.read_error = std::current_exception();  // fill() kept the whole lines
                c.last = true;
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                c.state = Chunk::State::filled;
                ++filled_;
            }
            filled_cv_.notify_one();
            if (c.last) return;
        }
    }

    void work() {
        LineConverter converter(mode_, settings_, rules_);
        for (;;) {
            Chunk* c = nullptr;
            bool took_last = false;
            {
                std::unique_lock<std::mutex> lock(m_);
                filled_cv_.wait(lock, [&] { return stop_ || all_taken_ || taken_ < filled_; });
                if (stop_ || all_taken_) return;
                c = &slot(taken_++);
                took_last = all_taken_ = c->last;
            }
            // The other workers have nothing left to wait for.
            if (took_last) filled_cv_.notify_all();
            c->convert_error = nullptr;
            try {
                convert_chunk(*c, converter, keep_, room_, dropped_);
            } catch (...) {
                c->convert_error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                c->state = Chunk::State::converted;
            }
            converted_cv_.notify_one();  // only the writing thread waits here
        }
    }

    ChunkReader reader_;
    Mode mode_;
    const ExchangeSettings& settings_;
    CutRules rules_;
    std::size_t keep_;
    std::size_t room_;  // the records one chunk may hold: 3 bytes per byte of log
    bool dropped_;      // the records go nowhere: the writers hold one each
    // A record and more; a longer one gets a buffer of its size.
    static constexpr std::size_t kDroppedRoom = 8 << 10;
    std::vector<Chunk> slots_;
    std::mutex m_;
    // One for each kind of waiter, so that a change wakes only who needs it.
    std::condition_variable free_cv_;       // the reader
    std::condition_variable filled_cv_;     // the workers
    std::condition_variable converted_cv_;  // the writing thread
    bool stop_ = false;
    bool all_taken_ = false;
    std::uint64_t filled_ = 0;  // chunks the reader has filled
    std::uint64_t taken_ = 0;   // chunks a worker has taken
    std::uint64_t next_ = 0;    // chunks handed to the writing thread
    std::vector<std::thread> threads_;
};

}  // namespace

unsigned default_pipeline_workers(const WriterOptions& form) {
    return pipeline_shape_for(form).workers;
}

PipelineShape pipeline_shape_for(const WriterOptions& form) {
    // The classic ADIF waits on the writing thread with three workers, and
    // so does the listing on the calling thread: more would only hold more
    // chunks (about 0.5 MiB each). An ADIF 3 record costs a worker about
    // twice as much: four workers on chunks of three quarters the size,
    // which hold less than three on whole ones. The Cabrillo log's writing
    // thread gathers no chunks: five workers on chunks of half the size.
    const unsigned cores = std::thread::hardware_concurrency();
    PipelineShape shape;
    const unsigned most = form.todays_rules ? 5u : form.adif3 ? 4u : 3u;
    shape.workers = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, most);
    if (shape.workers > 3) shape.chunk = form.todays_rules ? shape.chunk / 2 : shape.chunk / 4 * 3;
    return shape;
}

ConversionEnd convert_in_pipeline(ByteSource& in, ByteSink& out, Mode mode,
                                  const ExchangeSettings& settings, std::int64_t& qso_counter,
                                  ProgressSink* progress, ConversionObserver* observer,
                                  const PipelineShape& shape, const WriterOptions& form) {
    // Without the threads or the memory of a pipeline, the loop converts
    // the log: nothing of it has been read yet.
    std::optional<Pipeline> pipeline;
    {
        LineConverter probe(mode, settings, cut_rules_for(form));
        try {
            pipeline.emplace(in, mode, settings, probe.last_position(), shape, observer, form);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    if (!pipeline)
        return convert(in, out, mode, settings, qso_counter, progress, observer, {}, form);
    out.expect(expected_output_size(in.size_hint(), form));
    // The writing thread's own converter, for the chunks' prefixes and tails;
    // its records go out only when nothing gathered waits before them.
    LineConverter converter(mode, settings, cut_rules_for(form));
    const std::size_t keep = converter.last_position();
    CountingSink counted(out);
    AdifWriter writer(counted, form, 64 << 10);
    GatheredOutput gathered(counted);
    std::uint64_t lines_before = 0;
    MonthCarry month;
    LineEnds ends = LineEnds::undecided;
    try {
        writer.write_header();
        writer.flush();
        // Chunks whose records are gathered, with the output's size once
        // they are written, oldest first.
        std::vector<std::pair<Chunk*, std::uint64_t>> held;
        auto release_written = [&] {
            std::size_t n = 0;
            while (n < held.size() && held[n].second <= gathered.written()) {
                pipeline->release(*held[n].first, observer);
                ++n;
            }
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
        };
        auto write_all = [&] {
            gathered.write_all();
            release_written();
        };
        // Lines [from, to) of a chunk, converted by the writing thread with
        // the month carried so far; their records go out at once.
        auto convert_here = [&](Chunk& c, std::size_t from, std::size_t to,
                                std::uint64_t first_line) {
            std::unique_ptr<ConversionObserver> seen = observer ? observer->fresh() : nullptr;
            converter.cutter().carry() = month;
            ChunkLines lines(c.bytes.data() + from, c.bytes.data() + to, keep, c.ends);
            std::string_view line;
            for (std::uint64_t n = first_line; lines.next(line); ++n)
                converter.convert_line(line, n, writer, seen.get());
            if (observer) observer->absorb(*seen, lines_before);
            writer.flush();
        };
        try {
            for (;;) {
                Chunk& c = pipeline->next_converted();
                if (c.convert_error) std::rethrow_exception(c.convert_error);
                const std::int64_t counter_before = qso_counter;
                if (c.prefix_records > 0 || (observer && c.prefix_lines > 0)) {
                    write_all();
                    convert_here(c, 0, c.prefix_bytes, 1);
                }
                if (!shape.records_dropped) {
                    gathered.add({c.overflow.bytes.data(), c.overflow.bytes.size()});
                    gathered.add(c.writer->buffered());
                }
                held.emplace_back(&c, gathered.end());
                if (observer && c.observer) observer->absorb(*c.observer, lines_before);
                if (c.month_seen) month = c.month;
                if (c.ends != LineEnds::undecided) ends = c.ends;
                if (c.tail_bytes < c.size) {
                    gathered.write_all();  // the chunk's lines are read below: it stays held
                    convert_here(c, c.tail_bytes, c.size, c.tail_first_line);
                    month = converter.cutter().carry();
                }
                qso_counter += static_cast<std::int64_t>(c.records);
                lines_before += c.lines;
                // After the chunk's records are gathered, so that a stop the
                // progress asks for (a failure of the screen) keeps them.
                if (c.lines > 0 && progress) {
                    const std::int64_t last = counter_before +
                                              static_cast<std::int64_t>(c.records) -
                                              (c.last_line_converted ? 1 : 0);
                    progress->lines_read(counter_before, last, c.lines);
                }
                if (c.read_error) std::rethrow_exception(c.read_error);
                const bool last = c.last;
                gathered.write_blocks();
                release_written();
                if (held.size() >= kHeldChunks) write_all();
                if (last) break;
            }
            write_all();
        } catch (...) {
            // What was converted before the failure reaches the output while
            // the chunks that hold it are still there.
            gathered.write_all_after_failure();
            throw;
        }
    } catch (...) {
        writer.flush_after_failure();
        throw;
    }
    writer.flush();
    const ConversionEnd end = ended_by(in, out);
    if (observer && !end.stopped()) observer->log_ended(ends);
    return end;
}

}  // namespace korvel
