// The Cabrillo file of a run, written while the conversion goes, from what
// the conversion observer sees of each record (its line, fields and
// exchange): the same records, in the same order, as the ADIF would hold.
// It passes everything on to the observer it wraps (the report), so a run
// still has one observer; a conversion in chunks gets one per chunk from
// fresh(), whose lines are written when the chunk is absorbed, in order.
#pragma once

#include <cstdint>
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

    void write_header();
    // END-OF-LOG: after everything buffered; the sink gets it all.
    void finish();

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
    CabrilloOutput(const CabrilloOutput& whole, std::unique_ptr<ConversionObserver> inner);
    void write_blocks();

    ByteSink* sink_;  // null for a chunk's
    CabrilloOptions options_;
    Mode mode_;
    ExchangeSettings settings_;
    CabrilloForm form_;
    ConversionObserver* inner_;
    std::unique_ptr<ConversionObserver> own_inner_;  // a chunk's part of the wrapped observer
    std::string buffer_;
    std::uint64_t x_qso_count_ = 0;
};

}  // namespace korvel
