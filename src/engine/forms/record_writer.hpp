// The output file: its header and one record line per QSO, in a form (the
// classic ADIF 1.6 bytes, or ADIF 3 for today's readers). The field order
// of every record shape is data, read by the writer and by the report alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/cut.hpp"
#include "engine/log/exchange.hpp"
#include "io/files.hpp"
#include "engine/forms/contests.hpp"
#include "engine/forms/data_specifier.hpp"

namespace korvel {

// Opt-in forms of the output. The defaults write exactly the classic bytes.
struct WriterOptions {
    bool adif3 = false;             // the ADIF 3 form (adif3_text.hpp)
    // Read the log as today's readers need it (band codes of today's band
    // plan, month names in any case) without the ADIF 3 form: for Cabrillo.
    bool todays_rules = false;
    std::string created_timestamp;  // "YYYYMMDD HHMMSS" UTC, for the ADIF 3 header
    // Added to every record when not empty; checked by whoever sets them.
    std::string station_callsign;
    std::string operator_call;
    std::string my_gridsquare;
    // ADIF 3 with -c naming a contest of the table: its CONTEST_ID spelling,
    // and the received exchange in the template's typed fields.
    const Contest* contest = nullptr;
};

// The station fields as one run of data specifiers, upper case.
std::string station_fields_text(const WriterOptions& options);

// ---- What a record holds, in which order ----

// The fields after the date and the two times, which open every record.
enum class RecordField : std::uint8_t {
    mode,
    band,
    stx,
    call,
    name,
    qth,
    rst_sent,
    rst_rcvd,
    comment,
    contest_id,
    column1,
    column2,
};

// A field with an empty value is written with length 0, or left out.
enum class WhenEmpty : std::uint8_t { zero_length, left_out };

struct Place {
    RecordField field;
    WhenEmpty empty;
};

struct RecordOrder {
    std::array<Place, 10> places;
    std::size_t size;
};

namespace record_order_detail {
using enum RecordField;
inline constexpr WhenEmpty Z = WhenEmpty::zero_length, L = WhenEmpty::left_out;
inline constexpr std::array<RecordOrder, 5> kOrders = {{
    // name/QTH: the only fields that stand before the signal reports
    {{{{mode, Z},
       {band, Z},
       {stx, Z},
       {call, Z},
       {name, L},
       {qth, L},
       {rst_sent, Z},
       {rst_rcvd, Z}}},
     8},
    // comment
    {{{{mode, Z}, {band, Z}, {stx, Z}, {call, Z}, {rst_sent, Z}, {rst_rcvd, Z}, {comment, L}}}, 7},
    // contest-id
    {{{{mode, Z}, {band, Z}, {stx, Z}, {call, Z}, {rst_sent, Z}, {rst_rcvd, Z}, {contest_id, Z}}},
     7},
    // one column
    {{{{mode, Z}, {band, Z}, {stx, Z}, {call, Z}, {rst_sent, Z}, {rst_rcvd, Z}, {column1, Z}}}, 7},
    // two columns
    {{{{mode, Z},
       {band, Z},
       {stx, Z},
       {call, Z},
       {rst_sent, Z},
       {rst_rcvd, Z},
       {column1, Z},
       {column2, Z}}},
     8},
}};
}  // namespace record_order_detail

constexpr const RecordOrder& record_order(Shape shape) {
    return record_order_detail::kOrders[static_cast<std::size_t>(shape)];
}

// The value a record writes for a field, as the cut and the exchange gave it.
constexpr std::string_view value_of(RecordField field, const QsoFields& f, const Exchange& x) {
    switch (field) {
        case RecordField::mode:
            return f.mode;
        case RecordField::band:
            return f.band_value;
        case RecordField::stx:
            return f.stx;
        case RecordField::call:
            return f.call;
        case RecordField::name:
            return x.name;
        case RecordField::qth:
            return x.qth;
        case RecordField::rst_sent:
            return f.rst_sent;
        case RecordField::rst_rcvd:
            return f.rst_rcvd;
        case RecordField::comment:
            return x.comment;
        case RecordField::contest_id:
            return x.contest_id;
        case RecordField::column1:
            return x.value1;
        case RecordField::column2:
            return x.value2;
    }
    return {};
}

// The opening of a field's data specifier: "<mode:", or the chosen column's.
constexpr std::string_view tag_of(RecordField field, const Exchange& x) {
    constexpr std::array<std::string_view, 10> kTags = {
        "<mode:", "<band:",     "<stx:",      "<call:",    "<name:",
        "<qth:",  "<rst_sent:", "<rst_rcvd:", "<comment:", "<contest_id:"};
    if (field == RecordField::column1) return x.tag1;
    if (field == RecordField::column2) return x.tag2;
    return kTags[static_cast<std::size_t>(field)];
}

// The field's name as the report gives it ("mode", "age").
std::string_view field_name(RecordField field, const Exchange& x);

// ---- The writer ----

// Appends the header and the records to one buffer and hands it to the sink
// a block at a time, and on flush(). The writes end on multiples of the
// block size in the output, which a file system with large folios takes
// markedly faster than writes of ragged sizes.
class AdifWriter {
  public:
    explicit AdifWriter(ByteSink& sink, std::size_t buffer_size = 1 << 20);
    AdifWriter(ByteSink& sink, const WriterOptions& options, std::size_t buffer_size = 1 << 20);
    void write_header();
    // The values are followed by kValuePad readable bytes, as the cutter and
    // the exchange handler leave them.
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
    bool classic() const { return !adif3_; }
    // What is buffered and not yet handed over; drop_buffered() forgets it.
    // A conversion in chunks keeps a chunk's records here until their turn.
    std::string_view buffered() const { return {buf_.get(), used_}; }
    void drop_buffered() { used_ = 0; }

  private:
    char* room_for(std::size_t n);  // a place for n more bytes
    void write_classic(const QsoFields& f, const Exchange& x);
    template <Shape S>
    void write_shape(const QsoFields& f, const Exchange& x);
    void write_adif3(const QsoFields& f, const Exchange& x);
    void commit(const char* end) {
        used_ = static_cast<std::size_t>(end - buf_.get());
        if (used_ >= block_) [[unlikely]]
            flush_blocks();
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
    const Contest* contest_ = nullptr;
    std::vector<TypedField> typed_;
    std::array<std::string, 14> scratch_;  // ADIF 3 values that had to change
};

}  // namespace korvel
