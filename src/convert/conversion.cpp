// The conversion loop.
#include "convert/conversion.hpp"

namespace korvel {

void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress, ConversionObserver* observer,
             const WriterOptions& form) {
    ExchangeHandler exchange(mode, settings);
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, 1 << 20, exchange.last_position());
    FieldCutter cutter;
    AdifWriter writer(out, form);
    QsoFields fields;
    Exchange x;
    std::uint64_t line_number = 0;
    try {
        writer.write_header();
        while (!reader.at_end()) {
            std::string_view line = reader.next();
            ++line_number;
            if (progress) progress->line_read(qso_counter);
            if (!band_check(line)) {
                if (observer) observer->line_skipped(line_number, line);
                continue;
            }
            cutter.cut(line, fields);
            exchange.handle(line, x);
            writer.write_record(fields, x);
            if (observer) observer->record_converted(line_number, line, fields, x);
            ++qso_counter;
        }
    } catch (...) {
        // The output keeps what was converted before the failure.
        try {
            writer.flush();
        } catch (...) {
        }
        throw;
    }
    writer.flush();
}

}  // namespace korvel
