// The conversion loop.
#include "convert/conversion.hpp"

namespace korvel {

void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress) {
    ExchangeHandler exchange(mode, settings);
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, 1 << 20, exchange.last_position());
    FieldCutter cutter;
    AdifWriter writer(out);
    QsoFields fields;
    Exchange x;
    try {
        writer.write_header();
        while (!reader.at_end()) {
            std::string_view line = reader.next();
            if (progress) progress->line_read(qso_counter);
            if (!band_check(line)) continue;
            cutter.cut(line, fields);
            exchange.handle(line, x);
            writer.write_record(fields, x);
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
