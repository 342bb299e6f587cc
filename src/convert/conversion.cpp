// The conversion loop.
#include "convert/conversion.hpp"

namespace korvel {

void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress, ConversionObserver* observer,
             const ConversionBuffers& buffers, const WriterOptions& form) {
    LineConverter converter(mode, settings);
    // Nothing past the last position the record reads matters, so a line is
    // kept only that far and a runaway line costs no memory.
    LineReader reader(in, buffers.input, converter.last_position());
    AdifWriter writer(out, form, buffers.output);
    std::uint64_t line_number = 0;
    try {
        writer.write_header();
        while (!reader.at_end()) {
            std::string_view line = reader.next();
            ++line_number;
            if (progress) progress->line_read(qso_counter);
            if (converter.convert_line(line, line_number, writer, observer)) ++qso_counter;
        }
    } catch (...) {
        writer.flush_after_failure();
        throw;
    }
    writer.flush();
}

}  // namespace korvel
