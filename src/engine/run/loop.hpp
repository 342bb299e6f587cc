// The conversion engine: contest log lines in, ADIF records out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/log/cut.hpp"
#include "engine/log/exchange.hpp"
#include "engine/log/lines.hpp"
#include "io/files.hpp"
#include "engine/conversion_mode.hpp"
#include "engine/forms/record_writer.hpp"

namespace korvel {

// Called once per line read, before the band check, with the QSO counter.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void line_read(std::int64_t qso_counter) = 0;
    // A conversion in chunks reports a chunk's lines at once, before any of
    // its records is written: `lines` lines were read while the counter took
    // every value from first to last (each at least once).
    virtual void lines_read(std::int64_t first, std::int64_t last, std::uint64_t lines) {
        for (std::int64_t c = first; c <= last; ++c) line_read(c);
        const auto distinct = static_cast<std::uint64_t>(last - first + 1);
        for (std::uint64_t n = distinct; n < lines; ++n) line_read(last);
    }
};

// Watches a conversion line by line, beside the progress sink, so that a
// report is gathered while converting and never by a second pass. Line
// numbers are 1-based input lines. The views are valid only during the call.
class ConversionObserver {
  public:
    virtual ~ConversionObserver() = default;
    // A line that was read and not converted (its band code is not known).
    virtual void line_skipped(std::uint64_t line_number, std::string_view line) = 0;
    // A line that became a record, with the fields and exchange it was
    // written from and the record's bytes as the writer wrote them.
    virtual void record_converted(std::uint64_t line_number, std::string_view line,
                                  std::string_view written, const QsoFields& fields,
                                  const Exchange& exchange) = 0;
    // For a conversion split in chunks: an empty observer of the same kind
    // that watches one chunk with chunk-relative line numbers, and the
    // taking-in of such an observer's findings, in input order, with the
    // number of input lines before that chunk.
    virtual std::unique_ptr<ConversionObserver> fresh() const = 0;
    virtual void absorb(ConversionObserver& later, std::uint64_t lines_before) = 0;
    // At the end of the log: which line ends it was read with.
    virtual void log_ended(LineEnds) {}
    // What a form found of the record just converted that its own rules
    // decide (a Cabrillo line the contest's robot would misread, or one
    // written as X-QSO: for a band the contest does not use): for the report.
    struct FormNote {
        bool x_qso = false;
        std::uint8_t reason = 0;  // an X-QSO:'s reason
        std::string_view field, value, text;
    };
    virtual void record_noted(std::uint64_t /*line_number*/, const FormNote& /*note*/) {}
    // Why the record just converted is an X-QSO: line by its fields alone
    // (an XQsoReason), when this observer judged that: the form then need
    // not ask the rule again.
    virtual std::optional<std::uint8_t> x_qso_of_fields() const { return std::nullopt; }
};

// The sizes of the conversion's buffers; small ones reach the buffer-end
// paths that a big log reaches only now and then.
struct ConversionBuffers {
    std::size_t input = 1 << 20;
    std::size_t output = 1 << 20;
};

// About how many bytes the records of `input_size` bytes of log take, a
// little more than usual logs need; for the output's reservation.
std::uint64_t expected_output_size(std::uint64_t input_size, const WriterOptions& form);

// How a conversion that nothing failed ended: the log read to its end, or
// stopped by a signal that ended the source's reading or a write of the
// sink. A stopped one has handed the sink the records of the lines read
// whole before the stop; the line the stop cut is not converted.
struct ConversionEnd {
    int signal = 0;  // 0: finished
    bool stopped() const { return signal != 0; }
};

// The conversion loop: header, then one record per accepted line. Adds 1 to
// qso_counter per record; flushes the writer before returning. Errors of the
// source or the sink (IoError) and whatever the progress sink throws pass
// through, after what was converted up to then has been handed to the sink.
// The writer options choose an opt-in output form; the default is classic.
ConversionEnd convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
                      std::int64_t& qso_counter, ProgressSink* progress,
                      ConversionObserver* observer = nullptr, const ConversionBuffers& buffers = {},
                      const WriterOptions& form = {});

// Whether the source or the sink stopped, the source's signal first.
ConversionEnd ended_by(const ByteSource& in, const ByteSink& out);

// The rules of the cut that a form asks for: the ADIF 3 form (and Cabrillo)
// takes today's band plan and month names in any case.
CutRules cut_rules_for(const WriterOptions& form);

// One line of the conversion loop after the progress step: the band check,
// and for an accepted line the cut, the exchange and the record. The line is
// followed by kLinePad readable bytes. True when a record was written.
class LineConverter {
  public:
    LineConverter(Mode mode, const ExchangeSettings& settings, CutRules rules = {})
        : exchange_(mode, settings), cutter_(rules) {}
    bool convert_line(std::string_view line, std::uint64_t line_number, AdifWriter& writer,
                      ConversionObserver* observer) {
        if (!cutter_.cut(line, fields_)) {
            if (observer) observer->line_skipped(line_number, line);
            return false;
        }
        exchange_.handle(line, fields_.bytes, x_);
        const std::string_view written = writer.write_record(fields_, x_);
        if (observer) observer->record_converted(line_number, line, written, fields_, x_);
        return true;
    }
    std::size_t last_position() const { return exchange_.last_position(); }
    FieldCutter& cutter() { return cutter_; }

  private:
    ExchangeHandler exchange_;
    FieldCutter cutter_;
    QsoFields fields_;
    Exchange x_;
};

}  // namespace korvel
