// The conversion of a large log on several threads: a reader splits the log
// into chunks at line ends, workers convert chunks, and the calling thread
// writes them in order. The output, the QSO counter, the progress and the
// observer's findings are those of convert().
#pragma once

#include <cstddef>

#include "engine/run/loop.hpp"

namespace korvel {

struct PipelineShape {
    std::size_t chunk = 128 << 10;  // bytes of log per chunk (a longer line is cut to what is kept)
    unsigned workers = 2;
    // The records go nowhere (a check, or the Cabrillo log written from
    // what the observer sees): a chunk's writer holds one record at a time,
    // for the observer to read, instead of the chunk's.
    bool records_dropped = false;
};

// The number of workers worth starting on this machine for the form (1 to
// 3, to 5 for the forms whose records cost the workers more).
unsigned default_pipeline_workers(const WriterOptions& form = {});
// The workers and the chunk size for the form, within the same memory.
PipelineShape pipeline_shape_for(const WriterOptions& form = {});

// As convert(). The progress sink hears of each chunk once (lines_read), on
// the calling thread, before the chunk's records are written, so whatever it
// throws stops the run between whole chunks; an error of the source or the
// sink passes through after the records before it have been handed over,
// and so does a stop of either: the chunks read before it are written.
ConversionEnd convert_in_pipeline(ByteSource& in, ByteSink& out, Mode mode,
                                  const ExchangeSettings& settings, std::int64_t& qso_counter,
                                  ProgressSink* progress, ConversionObserver* observer = nullptr,
                                  const PipelineShape& shape = {}, const WriterOptions& form = {});

}  // namespace korvel
