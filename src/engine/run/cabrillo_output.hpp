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
    // memory; the lines' places stay in memory.
    void spill();
    void append_line(std::string& out, std::size_t offset, std::size_t size);
    void write_log(bool with_end);
    bool log_written_ = false;
    static constexpr std::size_t kMemory = 1 << 20;
    // A line of the file: where its text stands in the buffer, its time
    // (YYYYMMDDHHMM; a line without one stays behind the line before).
    struct Entry {
        std::uint64_t at = 0;
        std::uint64_t line = 0;
        std::uint64_t offset = 0;  // in the spilled file, then in the buffer
        std::uint32_t size = 0;
        bool inherits = false;  // no time of its own and none before it in the chunk
    };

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
    std::vector<Entry> entries_;
    std::uint64_t last_at_ = 0;
    bool has_at_ = false;
    std::vector<std::string> bands_;  // of the QSO: lines, as ADIF names them
    ModeSet modes_ = 0;
    std::uint64_t x_qso_count_ = 0;
    std::uint64_t moved_ = 0, first_moved_ = 0;
    std::string band_category_, mode_category_;
};

}  // namespace korvel
