// The conversion engine: contest log lines in, ADIF records out.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "convert/adif_writer.hpp"
#include "convert/exchange.hpp"
#include "convert/exchange_settings.hpp"
#include "convert/file_io.hpp"
#include "convert/line_reader.hpp"
#include "convert/record_layout.hpp"

namespace korvel {

// Called once per line read, before the band check, with the QSO counter.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void line_read(std::int64_t qso_counter) = 0;
};

// Watches a conversion line by line, beside the progress sink, so that a
// report is gathered while converting and never by a second pass. Line
// numbers are 1-based input lines. The views are valid only during the call.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // A line that was read and not converted (its band code is not known).
    virtual void line_skipped(std::uint64_t line_number, std::string_view line) = 0;
    // A line that became a record, with the fields and exchange it was written from.
    virtual void record_converted(std::uint64_t line_number, std::string_view line,
                                  const QsoFields& fields, const Exchange& exchange) = 0;
    // For a conversion split in chunks: an empty observer of the same kind
    // that watches one chunk with chunk-relative line numbers, and the
    // taking-in of such an observer's findings, in input order, with the
    // number of input lines before that chunk.
    virtual std::unique_ptr<ConversionObserver> fresh() const = 0;
    virtual void absorb(ConversionObserver& later, std::uint64_t lines_before) = 0;
};

// The conversion loop: header, then one record per accepted line. Adds 1 to
// qso_counter per record; flushes the writer before returning. Errors of the
// source or the sink (IoError) and whatever the progress sink throws pass
// through, after what was converted up to then has been handed to the sink.
// The writer options choose an opt-in output form; the default is classic.
void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress,
             ConversionObserver* observer = nullptr, const WriterOptions& form = {});

}  // namespace korvel
