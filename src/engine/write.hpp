// The ADIF file: the two header lines and one record line per QSO.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/tags.hpp"
#include "engine/exchange.hpp"
#include "engine/run/files.hpp"
#include "engine/cut.hpp"

namespace korvel {

// Opt-in forms of the output. The defaults write exactly the classic bytes.
struct WriterOptions {
    bool adif3 = false;             // the ADIF 3 form (adif3_form.hpp)
    std::string created_timestamp;  // "YYYYMMDD HHMMSS" UTC, for the ADIF 3 header
    // Added to every record when not empty; checked by whoever sets them.
    std::string station_callsign;
    std::string operator_call;
    std::string my_gridsquare;
};

// The station fields as one run of data specifiers, upper case.
std::string station_fields_text(const WriterOptions& options);

// Appends the header and the records to one buffer and hands it to the sink
// a block at a time, and on flush(): that buffer is the only one between the
// records and the file. The writes end on multiples of the block size in the
// output, which a file system with large folios takes markedly faster than
// writes of ragged sizes. The values of the fields and of
// the exchange are followed by kValuePad readable bytes (as the cutter and
// the exchange handler leave them), so they are copied in whole blocks.
class AdifWriter {
  public:
    explicit AdifWriter(ByteSink& sink, std::size_t buffer_size = 1 << 20);
    AdifWriter(ByteSink& sink, const WriterOptions& options, std::size_t buffer_size = 1 << 20);
    void write_header();
    void write_record(const QsoFields& f, const Exchange& x);
    // Hands everything buffered to the sink. The buffer counts as handed over
    // even when the sink throws, so a later flush never repeats it.
    void flush();
    // The same when a run has failed: the output keeps what was converted
    // before the failure, and that failure, not a second one, is reported.
    void flush_after_failure() noexcept {
        try {
            flush();
        } catch (...) {
        }
    }
    // For a caller that writes the specifiers of a classic record itself:
    // room for n bytes of them (block-copy slack included), and the record
    // ended behind them with the station fields and "<eor>".
    bool classic() const { return !adif3_; }
    char* record_room(std::size_t n) {
        n += station_.size();
        // room_for's own first test, inline for the record that fits.
        if (size_ - used_ >= n) [[likely]] return buf_.get() + used_;
        return room_for(n);
    }
    void end_record(char* p) {
        p = put_bytes(p, station_);
        commit(put_literal(p, "<eor>\r\n"));
    }
    // What is buffered and not yet handed over; drop_buffered() forgets it.
    // A conversion in chunks keeps a chunk's records here until their turn.
    std::string_view buffered() const { return {buf_.get(), used_}; }
    void drop_buffered() { used_ = 0; }

  private:
    char* room_for(std::size_t n);                                   // a place for n more bytes
    void write_record_adif3(const QsoFields& f, const Exchange& x);  // in adif3_record.cpp
    void commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buf_.get());
        if (used_ >= block_) [[unlikely]] flush_blocks();
    }
    void flush_blocks();  // hands over the whole blocks, keeps the rest

    ByteSink& sink_;
    std::unique_ptr<char[]> buf_;  // not value-initialised: only written bytes are read
    std::size_t block_;            // the sink gets writes that end on multiples of this
    std::size_t size_;             // a block and room for the record that crosses its end
    std::size_t used_ = 0;
    std::uint64_t handed_ = 0;  // bytes handed to the sink so far
    bool adif3_ = false;
    std::string header_adif3_;
    std::string station_;                  // written before "<eor>" of every record
    std::array<std::string, 12> scratch_;  // ADIF 3 values that had to change
};

}  // namespace korvel
