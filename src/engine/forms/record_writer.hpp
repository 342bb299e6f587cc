// The output file: its header and one record line per QSO, in a form (the
// classic ADIF 1.6 bytes, or ADIF 3 for today's readers). A row per field
// (its tag, value, checks and ADIF 3 spelling) and the field order of every
// record shape are data, read by the writer, the judge and the report.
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
#include "engine/forms/adif3_text.hpp"
#include "engine/forms/field_tags.hpp"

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
    // ADIF 3 for a contest of the table: its CONTEST_ID spelling,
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
    count  // not a field: how many there are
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

// What a field's value is checked for beyond its bytes.
enum class FieldCheck : std::uint8_t { text, typed, mode, band, number, call };

// How the ADIF 3 form spells a field's value: as ASCII text, or as the
// mode (and submode) or the band of its enumerations.
enum class Adif3Spelling : std::uint8_t { text, mode, band };

// One field of a record: everything the writer, the judge and the report
// know of it.
struct FieldRow {
    RecordField field;
    // The opening of its data specifier; empty for a chosen column, whose
    // tag the exchange holds.
    std::string_view tag;
    // The value, as the cut (of the fields) or the exchange gave it.
    std::string_view QsoFields::* of_fields;
    std::string_view Exchange::* of_exchange;
    FieldCheck check;
    // Its value is bytes of the line itself, a subset of them, or the band
    // table's (plain ASCII): plain when the line is.
    bool of_the_line;
    bool required;  // readers refuse a record without it
    Adif3Spelling adif3;
};

namespace field_rows_detail {
using enum RecordField;
using Q = QsoFields;
using X = Exchange;
inline constexpr Adif3Spelling T = Adif3Spelling::text;
inline constexpr std::string_view Q::* kNotQ = nullptr;
inline constexpr std::string_view X::* kNotX = nullptr;
inline constexpr std::array<FieldRow, static_cast<std::size_t>(count)> kRows = {{
    {mode, "<mode:", &Q::mode, kNotX, FieldCheck::mode, true, true, Adif3Spelling::mode},
    {band, "<band:", &Q::band_value, kNotX, FieldCheck::band, true, false, Adif3Spelling::band},
    {stx, "<stx:", &Q::stx, kNotX, FieldCheck::number, true, false, T},
    {call, "<call:", &Q::call, kNotX, FieldCheck::call, true, true, T},
    {name, "<name:", kNotQ, &X::name, FieldCheck::text, true, false, T},
    {qth, "<qth:", kNotQ, &X::qth, FieldCheck::text, true, false, T},
    {rst_sent, "<rst_sent:", &Q::rst_sent, kNotX, FieldCheck::text, true, false, T},
    {rst_rcvd, "<rst_rcvd:", &Q::rst_rcvd, kNotX, FieldCheck::text, true, false, T},
    {comment, "<comment:", kNotQ, &X::comment, FieldCheck::text, true, false, T},
    // The settings' text, not the line's.
    {contest_id, "<contest_id:", kNotQ, &X::contest_id, FieldCheck::text, false, false, T},
    // The chosen field may be narrower than text (age, cqz ...), and the
    // additional comment may stand in front of the column's bytes.
    {column1, "", kNotQ, &X::value1, FieldCheck::typed, false, false, T},
    {column2, "", kNotQ, &X::value2, FieldCheck::typed, false, false, T},
}};
constexpr bool rows_in_field_order() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].field) != i) return false;
    return true;
}
static_assert(rows_in_field_order(), "one row per field, in the fields' order");
constexpr bool rows_hold_openings() {
    for (const FieldRow& row : kRows)
        if (!row.tag.empty() && !is_specifier_opening(row.tag)) return false;
    return true;
}
static_assert(rows_hold_openings(), "a row's tag is a data specifier's opening");
}  // namespace field_rows_detail

constexpr const FieldRow& field_row(RecordField field) {
    return field_rows_detail::kRows[static_cast<std::size_t>(field)];
}

constexpr std::string_view value_of(const FieldRow& row, const QsoFields& f, const Exchange& x) {
    return row.of_fields ? f.*row.of_fields : x.*row.of_exchange;
}
constexpr std::string_view value_of(RecordField field, const QsoFields& f, const Exchange& x) {
    return value_of(field_row(field), f, x);
}
// The same for a field known when compiling.
template <RecordField F>
[[gnu::always_inline]] inline std::string_view value_of(const QsoFields& f, const Exchange& x) {
    constexpr FieldRow row = field_row(F);
    if constexpr (row.of_fields != nullptr)
        return f.*row.of_fields;
    else
        return x.*row.of_exchange;
}

// Whether a field's value is known to be ADIF 3 text but for spaces at its
// ends: bytes of the line's own (or the band table's), the line plain text.
constexpr bool plain_text_value(const FieldRow& row, const QsoFields& f, const Exchange& x) {
    return row.of_the_line && f.bytes.plain_text() &&
           !(row.field == RecordField::comment && x.comment_of_settings);
}
template <RecordField F>
[[gnu::always_inline]] inline bool plain_text_value(const QsoFields& f, const Exchange& x) {
    return plain_text_value(field_row(F), f, x);
}

// The opening of a field's data specifier: "<mode:", or the chosen column's.
constexpr std::string_view tag_of(RecordField field, const Exchange& x) {
    if (field == RecordField::column1) return x.tag1;
    if (field == RecordField::column2) return x.tag2;
    return field_row(field).tag;
}

// The row of the field a record writes under this name ("mode"), or null
// for a chosen column's and the date's and times'.
const FieldRow* field_row_named(std::string_view name);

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
    // the exchange handler leave them. Returns the record's bytes as
    // written, valid until the writer is next used.
    std::string_view write_record(const QsoFields& f, const Exchange& x);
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
    char* write_classic(const QsoFields& f, const Exchange& x);
    template <Shape S>
    char* write_shape(const QsoFields& f, const Exchange& x);
    char* write_adif3(const QsoFields& f, const Exchange& x);
    template <Shape S>
    char* write_adif3_shape(const QsoFields& f, const Exchange& x);
    struct Gathered;
    template <RecordField F>
    void spell_adif3(Gathered& g, const QsoFields& f, const Exchange& x, std::string& scratch);
    Adif3Mode adif3_mode_of(std::string_view text);
    std::string_view adif3_band_of(const QsoFields& f, std::string_view text);
    // The whole blocks are handed over before the next record, so that the
    // last record stays in the buffer for whoever judges it.
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
    void hand_over_blocks() {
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
    std::string header_;  // of the form
    bool adif3_ = false;
    std::string station_;                  // written before "<eor>" of every record
    const Contest* contest_ = nullptr;
    std::vector<TypedField> typed_;
    std::array<std::string, 14> scratch_;  // ADIF 3 values that had to change
    // The ADIF 3 spellings of the modes and bands seen: a log has few.
    std::array<std::uint32_t, 8> mode_keys_{};
    std::array<Adif3Mode, 8> mode_forms_{};
    std::array<bool, 8> mode_same_{};
    std::size_t modes_seen_ = 0;
    std::array<std::string_view, kBands.size()> band_forms_{};
};

}  // namespace korvel
