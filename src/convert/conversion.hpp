// The conversion engine: contest log lines in, ADIF records out.
#pragma once

#include <cstdint>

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

// The conversion loop: header, then one record per accepted line. Adds 1 to
// qso_counter per record; flushes the writer before returning. Errors of the
// source or the sink (IoError) and whatever the progress sink throws pass
// through, after what was converted up to then has been handed to the sink.
void convert(ByteSource& in, ByteSink& out, Mode mode, const ExchangeSettings& settings,
             std::int64_t& qso_counter, ProgressSink* progress);

}  // namespace korvel
