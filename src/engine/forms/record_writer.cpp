// Record writing with plain pointer appends: one room check per record, then
// fixed-width copies of tags and values. The classic record is unrolled from
// the field order of its shape when compiling.
#include "engine/forms/record_writer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/forms/adif3_text.hpp"
#include "text/ascii.hpp"

namespace korvel {

static_assert(record_order(Shape::name_qth).places[4].field == RecordField::name &&
                  record_order(Shape::two_column).places[7].field == RecordField::column2,
              "the orders follow the shapes' order");

namespace {

constexpr std::string_view kClassicAdifVersion = "1.6";

std::string classic_header() {
    std::string h = "header ";
    append_specifier(h, "adif_ver", kClassicAdifVersion);
    h += "\r\n";
    h += kSignatureLine;
    return h;
}

// The times' openings: no row holds them, both are written from one value.
constexpr std::string_view kTimeOnOpening = "<time_on:", kTimeOffOpening = "<time_off:";

// The date and times, every specifier's overhead and "<eor>" CR LF fit in this.
constexpr std::size_t kRecordOverhead = 128 + 16 * kSpecifierOverhead;

// The date and the times declare their real length, which is 8 and 4 unless
// the line was cut short or no month was known yet.
char* put_date_and_times(char* p, const QsoFields& f) {
    static constexpr FixedSpecifier kDate(kDateOpening, 8, kDateType), kOn(kTimeOnOpening, 4),
        kOff(kTimeOffOpening, 4);
    if (f.date.size() == 8 && f.time.size() == 4) [[likely]] {
        std::memcpy(p, kDate.text, kDate.size);
        std::memcpy(p + kDate.size, f.date.data(), 8);
        p += kDate.size + 8;
        std::memcpy(p, kOn.text, kOn.size);
        std::memcpy(p + kOn.size, f.time.data(), 4);
        p += kOn.size + 4;
        std::memcpy(p, kOff.text, kOff.size);
        std::memcpy(p + kOff.size, f.time.data(), 4);
        return p + kOff.size + 4;
    }
    p = put_date_field(p, f.date, true);
    p = put_field(p, TagText(kTimeOnOpening), f.time);
    return put_field(p, TagText(kTimeOffOpening), f.time);
}

template <Place P>
[[gnu::always_inline]] inline char* put_place(char* p, const QsoFields& f, const Exchange& x) {
    const std::string_view v = value_of<P.field>(f, x);
    if constexpr (P.empty == WhenEmpty::left_out)
        if (v.empty()) return p;
    if constexpr (P.field == RecordField::column1 || P.field == RecordField::column2) {
        return put_field(p, tag_of(P.field, x), v);
    } else {
        static constexpr TagText kTag(tag_of(P.field, Exchange{}));
        // The band's value is a table's text, without padding behind it.
        if constexpr (P.field == RecordField::band) return put_field_unpadded(p, kTag.view(), v);
        return put_field(p, kTag, v);
    }
}

// The room a record of this shape may take, from the sizes of its values.
template <Shape S>
[[gnu::always_inline]] inline std::size_t classic_room(const QsoFields& f, const Exchange& x) {
    constexpr RecordOrder order = record_order(S);
    std::size_t n = f.date.size() + 2 * f.time.size();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((n += value_of<order.places[I].field>(f, x).size()), ...);
    }
    (std::make_index_sequence<order.size>{});
    if constexpr (S == Shape::one_column || S == Shape::two_column) n += x.tag1.size();
    if constexpr (S == Shape::two_column) n += x.tag2.size();
    return n;
}

template <Shape S>
[[gnu::always_inline]] inline char* put_classic(char* p, const QsoFields& f, const Exchange& x) {
    constexpr RecordOrder order = record_order(S);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((p = put_place<order.places[I]>(p, f, x)), ...);
    }
    (std::make_index_sequence<order.size>{});
    return p;
}

void append_field(std::string& out, std::string_view name, std::string_view value) {
    if (!value.empty()) append_specifier(out, name, ascii_upper(value));
}

}  // namespace

const FieldRow* field_row_named(std::string_view name) {
    for (const FieldRow& row : field_rows_detail::kRows)
        if (!row.tag.empty() && specifier_name(row.tag) == name) return &row;
    return nullptr;
}

std::string_view field_name(RecordField field, const Exchange& x) {
    return specifier_name(tag_of(field, x));
}

std::string station_fields_text(const WriterOptions& options) {
    std::string s;
    append_field(s, "station_callsign", options.station_callsign);
    append_field(s, "operator", options.operator_call);
    append_field(s, "my_gridsquare", options.my_gridsquare);
    return s;
}

// Beyond the block, room for a usual record; a bigger one flushes first.
constexpr std::size_t kBlockSlack = 4 * kRecordOverhead;

AdifWriter::AdifWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink),
      block_(std::max<std::size_t>(buffer_size, kRecordOverhead)),
      size_(block_ + kBlockSlack),
      header_(classic_header()) {
    buf_.reset(new char[size_]);
}

AdifWriter::AdifWriter(ByteSink& sink, const WriterOptions& options, std::size_t buffer_size)
    : AdifWriter(sink, buffer_size) {
    adif3_ = options.adif3;
    if (adif3_) header_ = adif3_header(options.created_timestamp);
    station_ = station_fields_text(options);
    if (adif3_) contest_ = options.contest;
}

char* AdifWriter::room_for(std::size_t n) {
    if (size_ - used_ < n) [[unlikely]] {
        flush();
        if (size_ < n) {
            buf_.reset(new char[n]);
            size_ = n;
        }
    }
    return buf_.get() + used_;
}

void AdifWriter::flush() {
    hand_over_blocks();
    std::size_t n = used_;
    used_ = 0;
    if (n > 0) {
        handed_ += n;
        sink_.write(buf_.get(), n);
    }
}

// The rest behind the last block's end is dropped with the blocks when the
// sink fails: nothing may follow a failed write.
void AdifWriter::flush_blocks() {
    const std::size_t cut = used_ - static_cast<std::size_t>((handed_ + used_) % block_);
    const std::size_t rest = used_ - cut;
    used_ = 0;
    handed_ += cut;
    sink_.write(buf_.get(), cut);
    std::memmove(buf_.get(), buf_.get() + cut, rest);
    used_ = rest;
}

void AdifWriter::write_header() {
    hand_over_blocks();
    commit(put_bytes(room_for(header_.size()), header_));
}

std::string_view AdifWriter::write_record(const QsoFields& f, const Exchange& x) {
    hand_over_blocks();
    const char* end = adif3_ ? write_adif3(f, x) : write_classic(f, x);
    const std::size_t start = used_;
    commit(end);
    return {buf_.get() + start, used_ - start};
}

template <Shape S>
char* AdifWriter::write_shape(const QsoFields& f, const Exchange& x) {
    char* p = room_for(kRecordOverhead + classic_room<S>(f, x) + station_.size());
    p = put_date_and_times(p, f);
    p = put_classic<S>(p, f, x);
    p = put_bytes(p, station_);
    return put_bytes(p, "<eor>\r\n");
}

char* AdifWriter::write_classic(const QsoFields& f, const Exchange& x) {
    switch (x.shape) {
        case Shape::name_qth:
            return write_shape<Shape::name_qth>(f, x);
        case Shape::comment:
            return write_shape<Shape::comment>(f, x);
        case Shape::contest_id:
            return write_shape<Shape::contest_id>(f, x);
        case Shape::one_column:
            return write_shape<Shape::one_column>(f, x);
        case Shape::two_column:
            return write_shape<Shape::two_column>(f, x);
    }
    return buf_.get() + used_;
}

// Every value as ADIF 3 text, the mode and band as their enumerations spell
// them, empty fields left out. The room is counted from what is written.
char* AdifWriter::write_adif3(const QsoFields& f, const Exchange& x) {
    struct Out {
        std::string_view tag, value;
    };
    std::array<Out, 16> out;
    std::size_t n = 0, room = kRecordOverhead + station_.size();
    auto add = [&](std::string_view tag, std::string_view value) {
        if (value.empty()) return;
        out[n++] = {tag, value};
        room += tag.size() + value.size() + kSpecifierOverhead;
    };
    // Without a month name known in any case the record has no date.
    const std::string_view date =
        f.month_from != MonthFrom::name ? std::string_view() : adif3_text(f.date, scratch_[0]);
    const std::string_view time = adif3_text(f.time, scratch_[1]);
    add("<time_on:", time);
    add("<time_off:", time);
    std::size_t s = 2;
    const RecordOrder& order = record_order(x.shape);
    for (std::size_t i = 0; i < order.size; ++i) {
        const RecordField field = order.places[i].field;
        const std::string_view tag = tag_of(field, x);
        const std::string_view text = adif3_text(value_of(field, f, x), scratch_[s++]);
        if (field == RecordField::mode) {
            const Adif3Mode m = adif3_mode(text);
            add(tag, m.mode);
            add("<submode:", m.submode);
        } else if (field == RecordField::band) {
            add(tag, adif3_band(text));
        } else if (field == RecordField::contest_id && contest_) {
            add(tag, contest_->adif);
        } else {
            add(tag, text);
        }
    }
    if (contest_ && x.shape == Shape::contest_id) {
        typed_received(*contest_, adif3_text(x.area, scratch_[s]), typed_);
        for (const TypedField& t : typed_)
            if (n < out.size()) add(t.tag, t.value);
    }
    room += date.size();
    char* p = room_for(room);
    if (!date.empty()) p = put_date_field(p, date, false);
    for (std::size_t i = 0; i < n; ++i) p = put_field_unpadded(p, out[i].tag, out[i].value);
    p = put_bytes(p, station_);
    return put_bytes(p, "<eor>\r\n");
}

}  // namespace korvel
