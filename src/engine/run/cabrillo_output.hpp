// The Cabrillo file of a run, made while the conversion goes, from what the
// conversion observer sees of each record (its line, fields and exchange):
// the same records as the ADIF would hold, written at the end in time order
// (robots and TrustedQSL refuse a log that goes back in time), after a
// header whose categories the log's bands and modes fill.
// It passes everything on to the observer it wraps (the report), so a run
// still has one observer; a conversion in chunks gets one per chunk from
// fresh(), whose lines are written when the chunk is absorbed, in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/forms/cabrillo.hpp"
#include "io/files.hpp"
#include "engine/run/loop.hpp"

namespace korvel {

class CabrilloOutput : public ConversionObserver {
  public:
    // `inner` may be null.
    CabrilloOutput(ByteSink& sink, const CabrilloOptions& options, Mode mode,
                   const ExchangeSettings& settings, ConversionObserver* inner);
    ~CabrilloOutput() override;
    CabrilloOutput(const CabrilloOutput&) = delete;
    CabrilloOutput& operator=(const CabrilloOutput&) = delete;

    void write_header() {}
    // The header, the lines in time order and END-OF-LOG:; the sink gets it all.
    void finish();
    // The lines so far, without END-OF-LOG: what a run that ends early keeps.
    void flush_records();
    // How many lines went out before a line the log has ahead of them, and
    // the log's line of the first of them (0: none moved).
    std::uint64_t moved() const { return moved_; }
    std::uint64_t first_moved() const { return first_moved_; }
    // The categories the header was given from the log ("20M", "MIXED").
    const std::string& band_category() const { return band_category_; }
    const std::string& mode_category() const { return mode_category_; }
    const CabrilloForm& form() const { return form_; }
    const CabrilloOptions& options() const { return options_; }

    void line_skipped(std::uint64_t line_number, std::string_view line) override;
    void record_converted(std::uint64_t line_number, std::string_view line,
                          std::string_view written, const QsoFields& fields,
                          const Exchange& exchange) override;
    std::unique_ptr<ConversionObserver> fresh() const override;
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override;

    // How many records were written as X-QSO: lines.
    std::uint64_t x_qso_count() const { return x_qso_count_; }

  private:
    // A chunk's: buffers its lines until absorbed.
    CabrilloOutput(const CabrilloOutput& whole, std::unique_ptr<ConversionObserver> inner, bool);
    // The whole log's lines beyond kMemory go to a temporary file (unlinked
    // at once), so that a log of any size is put in time order in bounded
    // memory. Each line stands there behind a frame (its time, its line,
    // its size), and only the places where the times go back are kept: the
    // runs between them are merged at the end.
    void spill();
    void read_at(std::uint64_t offset, char* out, std::size_t size);
    // One line more of the whole log, at `offset` in the file and buffer.
    void note_line(std::uint64_t at, std::uint64_t line, std::uint64_t offset);
    template <class Emit>
    void merge(std::size_t first, std::size_t last, Emit emit);
    bool merge_pass();
    void write_runs(std::string& out);
    void write_log(bool with_end);
    bool log_written_ = false;
    static constexpr std::size_t kMemory = 1 << 20;
    // How many runs are merged at once; more (a log out of order throughout)
    // are merged that many at a time into a file of fewer runs first.
    static constexpr std::size_t kMaxRuns = 64;

    ByteSink* sink_;  // null for a chunk's
    CabrilloOptions options_;
    Mode mode_;
    ExchangeSettings settings_;
    CabrilloForm form_;
    ConversionObserver* inner_;
    std::unique_ptr<ConversionObserver> own_inner_;  // a chunk's part of the wrapped observer
    std::string buffer_;
    std::FILE* spill_ = nullptr;
    std::uint64_t spilled_ = 0;  // bytes in the file, before the buffer's
    bool spill_failed_ = false;  // no room there: the rest stays in memory
    std::vector<std::uint64_t> run_starts_;  // where each run's first frame stands
    std::uint64_t lines_ = 0;
    std::uint64_t previous_at_ = 0, latest_ = 0;
    // A chunk's first lines without a time: they take the time the log has
    // before the chunk, known once it is absorbed.
    std::uint64_t leading_ = 0;
    std::uint64_t last_at_ = 0;
    bool has_at_ = false;
    std::vector<std::string> bands_;  // of the QSO: lines, as ADIF names them
    ModeSet modes_ = 0;
    std::uint64_t x_qso_count_ = 0;
    std::uint64_t moved_ = 0, first_moved_ = 0;
    std::string band_category_, mode_category_;
};

}  // namespace korvel
