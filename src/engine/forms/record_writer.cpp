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

// The mode as the ADIF 3 form spells it, worked out once per mode of the
// run: a mode is at most three bytes, its bytes and length the key.
Adif3Mode AdifWriter::adif3_mode_of(std::string_view text) {
    if (text.size() > 3) return adif3_mode(text);
    std::uint32_t key = static_cast<std::uint32_t>(text.size()) << 24;
    for (std::size_t i = 0; i < text.size(); ++i)
        key |= std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
    for (std::size_t i = 0; i < modes_seen_; ++i)
        if (mode_keys_[i] == key)
            return mode_same_[i] ? Adif3Mode{text, {}} : mode_forms_[i];
    const Adif3Mode m = adif3_mode(text);
    if (modes_seen_ < mode_keys_.size()) {
        // A mode written as logged is the record's own bytes, not the table's.
        mode_keys_[modes_seen_] = key;
        mode_same_[modes_seen_] = m.mode.data() == text.data();
        mode_forms_[modes_seen_++] = m;
    }
    return m;
}

// The band's spelling, once per band of the run (the band table's and the
// enumeration's texts both outlive the run).
std::string_view AdifWriter::adif3_band_of(const QsoFields& f, std::string_view text) {
    if (!f.band || text.data() != f.band_value.data()) return adif3_band(text);
    std::string_view& b = band_forms_[band_number(*f.band)];
    if (b.empty()) b = adif3_band(text);
    return b;
}

namespace {

// One specifier of an ADIF 3 record, gathered before the room is known.
// Left uninitialised: only those gathered are read.
struct Spelled {
    const TagText* tag;       // a tag known when compiling, or null
    std::string_view chosen;  // else the chosen column's (padded) or a contest's
    std::string_view value;
    bool padded;  // the value lies in one followed by kValuePad readable bytes
};

// Whether t lies within v, whose padding then follows it too.
bool within(std::string_view t, std::string_view v) {
    return t.data() >= v.data() && t.data() + t.size() <= v.data() + v.size();
}

}  // namespace

struct AdifWriter::Gathered {
    Spelled out[16];
    std::size_t n = 0, room = 0;
    void add(const TagText* tag, std::string_view chosen, std::string_view value, bool padded) {
        if (value.empty() || n == 16) return;
        out[n++] = {tag, chosen, value, padded};
        room += (tag ? tag->size : chosen.size()) + value.size() + kSpecifierOverhead;
    }
};

namespace {

constexpr TagText kTimeOn(kTimeOnOpening), kTimeOff(kTimeOffOpening), kSubmode("<submode:");

// Bytes with nothing readable behind them (a table's spelling): up to 16
// in two overlapping fixed-width copies.
[[gnu::always_inline]] inline char* put_short(char* p, std::string_view s) {
    const std::size_t n = s.size();
    const char* q = s.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(p, q, 8);
        std::memcpy(p + n - 8, q + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, q, 4);
        std::memcpy(p + n - 4, q + n - 4, 4);
    } else if (n > 0 && n < 4) {
        p[0] = q[0];
        p[n / 2] = q[n / 2];
        p[n - 1] = q[n - 1];
    } else {
        return put_bytes(p, s);
    }
    return p + n;
}

[[gnu::always_inline]] inline char* put_spelled(char* p, const Spelled& s) {
    if (s.tag) {
        std::memcpy(p, s.tag->text, 16);
        p += s.tag->size;
    } else {
        p = put_bytes(p, s.chosen);
    }
    p = put_decimal(p, s.value.size());
    *p++ = '>';
    return s.padded ? put_padded(p, s.value) : put_short(p, s.value);
}

}  // namespace

// One field of an ADIF 3 record, spelled and gathered: one function per
// field, which every shape's record calls in its order.
template <RecordField F>
[[gnu::noinline]] void AdifWriter::spell_adif3(Gathered& g, const QsoFields& f, const Exchange& x,
                                               std::string& scratch) {
    static constexpr TagText kTag(tag_of(F, Exchange{}));
    const TagText* tag = kTag.size ? &kTag : nullptr;
    const std::string_view v = value_of<F>(f, x);
    const std::string_view text =
        plain_text_value<F>(f, x) ? adif3_plain_text(v) : adif3_text(v, scratch);
    if constexpr (F == RecordField::mode) {
        const Adif3Mode m = adif3_mode_of(text);
        g.add(tag, {}, m.mode, within(m.mode, v));
        g.add(&kSubmode, {}, m.submode, false);
    } else if constexpr (F == RecordField::band) {
        g.add(tag, {}, adif3_band_of(f, text), false);
    } else if constexpr (F == RecordField::contest_id) {
        if (contest_)
            g.add(tag, {}, contest_->adif, false);
        else
            g.add(tag, {}, text, within(text, v));
    } else {
        g.add(tag, tag ? std::string_view() : tag_of(F, x), text, within(text, v));
    }
}

// Every value as ADIF 3 text, the mode and band as their enumerations spell
// them, empty fields left out, unrolled from the shape's field order as the
// classic record is. The room is counted from what is written.
template <Shape S>
char* AdifWriter::write_adif3_shape(const QsoFields& f, const Exchange& x) {
    constexpr RecordOrder order = record_order(S);
    Gathered g;
    g.room = kRecordOverhead + station_.size();
    const bool plain = f.bytes.plain_text();
    // Without a month name known in any case the record has no date.
    const std::string_view date = f.month_from != MonthFrom::name
                                      ? std::string_view()
                                      : adif3_text(f.date, plain, scratch_[0]);
    const std::string_view time = adif3_text(f.time, plain, scratch_[1]);
    g.add(&kTimeOn, {}, time, within(time, f.time));
    g.add(&kTimeOff, {}, time, within(time, f.time));
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (spell_adif3<order.places[I].field>(g, f, x, scratch_[2 + I]), ...);
    }(std::make_index_sequence<order.size>{});
    if constexpr (S == Shape::contest_id) {
        if (contest_) {
            typed_received(*contest_, adif3_text(x.area, scratch_[2 + order.size]), typed_);
            for (const TypedField& t : typed_) g.add(nullptr, t.tag, t.value, false);
        }
    }
    char* p = room_for(g.room + date.size());
    if (!date.empty()) p = put_date_field(p, date, within(date, f.date));
    for (std::size_t i = 0; i < g.n; ++i) p = put_spelled(p, g.out[i]);
    p = put_bytes(p, station_);
    return put_bytes(p, "<eor>\r\n");
}

char* AdifWriter::write_adif3(const QsoFields& f, const Exchange& x) {
    switch (x.shape) {
        case Shape::name_qth:
            return write_adif3_shape<Shape::name_qth>(f, x);
        case Shape::comment:
            return write_adif3_shape<Shape::comment>(f, x);
        case Shape::contest_id:
            return write_adif3_shape<Shape::contest_id>(f, x);
        case Shape::one_column:
            return write_adif3_shape<Shape::one_column>(f, x);
        case Shape::two_column:
            return write_adif3_shape<Shape::two_column>(f, x);
    }
    return buf_.get() + used_;
}

}  // namespace korvel
