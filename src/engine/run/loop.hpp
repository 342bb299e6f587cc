// The conversion engine: contest log lines in, ADIF records out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/write.hpp"
#include "engine/exchange.hpp"
#include "engine/settings.hpp"
#include "engine/run/files.hpp"
#include "engine/lines.hpp"
#include "engine/cut.hpp"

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

// The sizes of the conversion's buffers; small ones reach the buffer-end
// paths that a big log reaches only now and then.
struct ConversionBuffers {
    std::size_t input = 1 << 20;
    std::size_t output = 1 << 20;
};

// About how many bytes the records of `input_size` bytes of log take, a
// little more than usual logs need; for the output's reservation.
std::uint64_t expected_output_size(std::uint64_t input_size, const WriterOptions& form);

// The conversion loop: header, then one record per accepted line. Adds 1 to
// qso_counter per record; flushes the writer before returning. Errors of the
// source or the sink (IoError) and whatever the progress sink throws pass
// through, after what was converted up to then has been handed to the sink.
// The writer options choose an opt-in output form; the default is classic.
void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress,
             ConversionObserver* observer = nullptr, const ConversionBuffers& buffers = {},
             const WriterOptions& form = {});

// convert() as built for any x86-64 processor, whichever the machine is:
// convert() runs a build for newer ones where it can, and the two must agree.
void convert_for_any_cpu(ByteSource& in, ByteSink& out, Mode mode,
                         const ExchangeSettings& settings, std::int64_t& qso_counter,
                         ProgressSink* progress, ConversionObserver* observer = nullptr,
                         const ConversionBuffers& buffers = {}, const WriterOptions& form = {});

// One line of the conversion loop after the progress step: the band check,
// and for an accepted line the cut, the exchange and the record. The line is
// followed by kLinePad readable bytes. True when a record was written.
class LineConverter {
public:
    LineConverter(Mode mode, const ExchangeSettings& settings)
        : exchange_(mode, settings), automatic_(mode == Mode::automatic) {
        whole_fields_.date = {date_, 8};
        whole_fields_.time = {time_, 4};
    }
    // The one-pass fields point into the converter itself.
    LineConverter(const LineConverter&) = delete;
    LineConverter& operator=(const LineConverter&) = delete;
    bool convert_line(std::string_view line, std::uint64_t line_number, AdifWriter& writer,
                      ConversionObserver* observer) {
        if (line.size() >= 52 && one_pass_for(writer)) [[likely]]
            return convert_whole(line, line_number, writer, observer);
        return convert_in_steps(line, line_number, writer, observer);
    }
    // Whether the one-pass way may serve lines for this writer, and
    // convert_line inlined into the conversion loop with that answer (it is
    // defined only there).
    bool one_pass_for(const AdifWriter& writer) const { return automatic_ && writer.classic(); }
    inline bool convert_line_in_loop(std::string_view line, std::uint64_t line_number,
                                     AdifWriter& writer, ConversionObserver* observer,
                                     bool one_pass);
    std::size_t last_position() const { return exchange_.last_position(); }
    FieldCutter& cutter() { return cutter_; }

private:
    // The usual line (every fixed field whole, the month known, the automatic
    // mode, the classic form) cut and written in one pass, its values going
    // from the line to the record without a stop in between.
    bool convert_whole(std::string_view line, std::uint64_t line_number, AdifWriter& writer,
                       ConversionObserver* observer);
    inline bool convert_whole_inline(std::string_view line, std::uint64_t line_number,
                                     AdifWriter& writer, ConversionObserver* observer);
    // Any line: the cutter, the exchange handler and the writer in turn.
    bool convert_in_steps(std::string_view line, std::uint64_t line_number, AdifWriter& writer,
                          ConversionObserver* observer);

    ExchangeHandler exchange_;
    FieldCutter cutter_;
    QsoFields fields_;
    QsoFields whole_fields_;  // the one-pass way's, its date and time always in date_ and time_
    Exchange x_;
    bool automatic_;
    // The date and the time of the one-pass way, and its comment when bytes
    // were dropped; the block copies read and write past them.
    char date_[8 + kValuePad] = {};
    char time_[4 + kValuePad] = {};
    char comment_[22 + 32] = {};
};

}  // namespace korvel
