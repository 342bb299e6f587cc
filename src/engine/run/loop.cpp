// The conversion loop.
#include "engine/run/loop.hpp"

namespace korvel {

CutRules cut_rules_for(const WriterOptions& form) {
    if (!form.adif3 && !form.todays_rules) return {};
    return {BandPlan::today, MonthCase::any};
}

std::uint64_t expected_output_size(std::uint64_t input_size, const WriterOptions& form) {
    // A line of a usual log is 50 to 80 bytes and its record 2.2 to 2.3
    // times that; the ADIF 3 form and station fields add to every record.
    const std::uint64_t lines = input_size / 50;
    return input_size / 2 * 5 + lines * (station_fields_text(form).size() + (form.adif3 ? 24 : 0));
}

ConversionEnd ended_by(const ByteSource& in, const ByteSink& out) {
    return {in.stopped_by() != 0 ? in.stopped_by() : out.stopped_by()};
}

ConversionEnd convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
                      std::int64_t& qso_counter, ProgressSink* progress,
                      ConversionObserver* observer, const ConversionBuffers& buffers,
                      const WriterOptions& form) {
    LineConverter converter(mode, settings, cut_rules_for(form));
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, buffers.input, converter.last_position());
    AdifWriter writer(out, form, buffers.output);
    // Only once the buffers are had: an output is emptied when it is told.
    out.expect(expected_output_size(in.size_hint(), form));
    std::uint64_t line_number = 0;
    try {
        writer.write_header();
        std::string_view line;
        while (reader.next_line(line)) {
            ++line_number;
            if (progress) progress->line_read(qso_counter);
            if (converter.convert_line(line, line_number, writer, observer)) ++qso_counter;
        }
    } catch (...) {
        writer.flush_after_failure();
        throw;
    }
    writer.flush();
    const ConversionEnd end = ended_by(in, out);
    if (observer && !end.stopped()) observer->log_ended(reader.line_ends());
    return end;
}

}  // namespace korvel
