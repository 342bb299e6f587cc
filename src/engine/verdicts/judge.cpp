#include "engine/verdicts/judge.hpp"

#include <algorithm>
#include <cstring>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/cabrillo.hpp"
#include "engine/forms/adif3_checks.hpp"
#include "engine/verdicts/readers.hpp"
#include "text/ascii.hpp"

namespace korvel {


namespace {

// A "<" or a ">" anywhere in s.
bool has_bracket(std::string_view s) {
    return s.find_first_of("<>") != std::string_view::npos;
}

// Whether the spelling t of v is other text: most are v itself.
bool differs(std::string_view t, std::string_view v) {
    return !(t.data() == v.data() && t.size() == v.size()) && t != v;
}

bool digits_only(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The field's name as PyQSO keeps it (upper case), when it keeps it at all.
std::string pyqso_name(std::string_view name) {
    std::string n = ascii_upper(name);
    return pyqso_field(n) ? n : std::string();
}

// What PyQSO does with a field and this value of it, after its case
// change: -1 for a field it does not keep, 0 for a value it drops, 1 for
// one it keeps.
int pyqso_on(std::string_view name, std::string_view value) {
    const std::string n = ascii_upper(name);
    if (!pyqso_field(n)) return -1;
    return pyqso_keeps(n, pyqso_case(n, value)) ? 1 : 0;
}

// Whether PyQSO keeps the field and this value of it.
bool pyqso_takes(std::string_view name, std::string_view value) {
    return pyqso_on(name, value) == 1;
}

// PyQSO drops a value of a field it keeps that is not valid for its type.
Readers lenient_drops(std::string_view name, std::string_view value) {
    return !value.empty() && pyqso_on(name, value) == 0 ? kLenient : 0;
}

Readers date_readers_of(std::string_view d) {
    Readers who = 0;
    if (!is_calendar_date(d)) who |= kStrict;
    if (!lotw_takes_date(lotw_trimmed(d))) who |= kLotw;
    if (!pyqso_keeps("QSO_DATE", d)) who |= kLenient;
    return who;
}

Readers time_readers(std::string_view t) {
    if (is_hhmm(t)) return 0;  // every reader takes HHMM
    Readers who = kStrict;
    if (!lotw_takes_time(lotw_trimmed(t))) who |= kLotw;
    if (!pyqso_keeps("TIME_ON", t)) who |= kLenient;
    return who;
}

Readers band_readers(std::string_view b) {
    Readers who = 0;
    if (!in_band_enumeration(b)) who |= kStrict;
    if (!lotw_takes_band(b)) who |= kLotw;
    if (!pyqso_keeps("BAND", pyqso_case("BAND", b))) who |= kLenient;
    return who;
}

// The mode (and submode) as written.
Readers mode_readers(std::string_view mode, std::string_view submode) {
    Readers who = 0;
    if (!in_mode_enumeration(mode)) who |= kStrict;
    if (lotw_mode(mode, submode).empty()) who |= kLotw;
    if (!pyqso_keeps("MODE", pyqso_case("MODE", mode)) ||
        (!submode.empty() && !pyqso_keeps("SUBMODE", pyqso_case("SUBMODE", submode))))
        who |= kLenient;
    return who;
}

// `who`: the readers the bytes trouble.
void bytes_finding(std::string_view field, std::string_view v, Readers who, FindingSink& out) {
    if (who == 0) return;
    if (has_control_byte(v))
        out.add(FindingKind::control_bytes, who, field, v);
    else if (has_non_ascii_byte(v))
        out.add(FindingKind::non_ascii, who, field, v);
}

// PyQSO reads the file as UTF-8: a code-page byte in a field it keeps
// comes back as U+FFFD.
Readers lenient_on_bytes(std::string_view name, std::string_view v) {
    return has_non_ascii_byte(v) && !is_utf8_text(v) && pyqso_on(name, v) >= 0 ? kLenient : 0;
}

// Whether a place after I writes a field at all.
template <RecordOrder O, std::size_t I>
bool written_after(const QsoFields& f, const Exchange& x) {
    if constexpr (I >= O.size) {
        return false;
    } else if constexpr (O.places[I].empty == WhenEmpty::zero_length) {
        return true;
    } else {
        return !value_of<O.places[I].field>(f, x).empty() || written_after<O, I + 1>(f, x);
    }
}

}  // namespace

RecordJudge::RecordJudge(Form form, Mode mode, std::string_view settings_text,
                         const Contest* contest)
    : form_(form), mode_(mode), settings_brackets_(has_bracket(settings_text)), contest_(contest) {}

Readers RecordJudge::date_readers_slow(std::string_view date) {
    std::uint64_t d = 0;
    if (date.size() == 8) std::memcpy(&d, date.data(), 8);
    const Readers who = date_readers_of(date);
    if (date.size() == 8) {
        last_date_ = d;
        last_date_readers_ = who;
        has_last_date_ = true;
    }
    return who;
}

// A mode is at most three bytes: its bytes and length are the key of a
// small table of the modes seen.
RecordJudge::Verdicts RecordJudge::mode_verdicts_of(std::string_view mode) {
    auto compute = [&] {
        Verdicts v;
        if (form_ == Form::adif3) {
            const Adif3Mode m = adif3_mode(adif3_text(mode, scratch2_));
            v.who = mode_readers(m.mode, m.submode);
            v.changed = m.mode != mode || !m.submode.empty();
        } else {
            v.who = mode_readers(mode, {});
        }
        return v;
    };
    if (mode_slot_ >= 0) {
        if (!slot_known_[mode_slot_]) {
            slot_verdicts_[mode_slot_] = compute();
            slot_known_[mode_slot_] = true;
        }
        return slot_verdicts_[mode_slot_];
    }
    if (mode.size() > 3) return compute();
    std::uint32_t key = static_cast<std::uint32_t>(mode.size()) << 24;
    for (std::size_t i = 0; i < mode.size(); ++i)
        key |= std::uint32_t{static_cast<unsigned char>(mode[i])} << (8 * i);
    for (std::size_t i = 0; i < modes_seen_; ++i)
        if (mode_keys_[i] == key) return mode_verdicts_[i];
    const Verdicts v = compute();
    if (modes_seen_ < mode_keys_.size()) {
        mode_keys_[modes_seen_] = key;
        mode_verdicts_[modes_seen_++] = v;
    }
    return v;
}

RecordJudge::Verdicts RecordJudge::band_verdicts_of(const QsoFields& f) {
    Verdicts v;
    const std::string_view b = form_ == Form::adif3 ? adif3_band(f.band_value) : f.band_value;
    v.who = band_readers(b);
    v.changed = b != f.band_value;
    if (f.band) {
        const std::size_t i = band_number(*f.band);
        band_verdicts_[i] = v;
        band_known_[i] = 1;
    }
    return v;
}

// A chosen column's value: PyQSO's drop for its type, and LoTW's rules on
// the propagation mode and the satellite, each judged beside the other
// column of the record (as the ADIF 3 form spells it in that form).
Readers RecordJudge::column_readers(std::string_view name, std::string_view value,
                                    const Exchange& x) {
    Readers who = lenient_drops(name, value);
    if (name != "prop_mode" && name != "sat_name") return who;
    std::optional<std::string_view> prop_mode, sat_name;
    std::string spelt_prop_mode, spelt_sat_name;
    const bool adif3 = form_ == Form::adif3;
    for (const auto& [tag, v] : {std::pair{x.tag1, x.value1}, std::pair{x.tag2, x.value2}}) {
        if (tag == "<prop_mode:" && !prop_mode)
            prop_mode = adif3 ? adif3_text(v, spelt_prop_mode) : v;
        else if (tag == "<sat_name:" && !sat_name)
            sat_name = adif3 ? adif3_text(v, spelt_sat_name) : v;
    }
    (name == "prop_mode" ? prop_mode : sat_name) = value;
    if (lotw_propagation_problem(prop_mode, sat_name).field == name) who |= kLotw;
    return who;
}

// Most calls come again and again: the note that stays with the call says
// what the check said the first time (1 good, 2 refused).
bool RecordJudge::call_refused(std::string_view call) {
    if (call_note_ && *call_note_ != 0) return *call_note_ == 2;
    const bool refused = lotw_call(call) == LotwCall::bad;
    if (call_note_) *call_note_ = refused ? 2 : 1;
    return refused;
}

// One place of the classic record: its emptiness, its bytes, its check.
template <RecordOrder O, std::size_t I>
[[gnu::always_inline]] inline void RecordJudge::judge_place(const QsoFields& f, const Exchange& x,
                                                            FindingSink& out) {
    constexpr Place P = O.places[I];
    const std::string_view v = value_of<P.field>(f, x);
    auto name = [&] { return field_name(P.field, x); };
    if (v.empty()) {
        if constexpr (P.empty == WhenEmpty::zero_length) {
            // PyQSO runs an empty field into the next one: judge_lenient says.
            if (written_after<O, I + 1>(f, x)) empty_written_ = true;
        }
        if constexpr (field_row(P.field).required) out.add(FindingKind::empty_required, kRefusing, name(), v);
        return;
    }
    constexpr FieldCheck check = field_row(P.field).check;
    // On a line of plain bytes every value cut from it is plain.
    if (!(line_plain_ && field_row(P.field).of_the_line) && !printable_bytes(v)) [[unlikely]] {
        Readers also = 0;
        if constexpr (check == FieldCheck::mode) also = mode_verdicts(v).who & (kLotw | kLenient);
        if constexpr (check == FieldCheck::call)
            if (lotw_call(v) == LotwCall::bad) also |= kLotw;
        also |= lenient_drops(name(), v);  // a kept text with a line feed is dropped
        also |= lenient_on_bytes(name(), v);
        Readers strict = kStrict;
        if constexpr (check == FieldCheck::typed) {
            also |= column_readers(name(), v, x) & kLotw;
            if (strict_takes_any_bytes(name(), v)) strict = 0;
        }
        bytes_finding(name(), v, strict | also, out);
        return;
    }
    if constexpr (check == FieldCheck::mode) {
        if (const Readers who = mode_verdicts(v).who)
            out.add(FindingKind::mode_not_listed, who, name(), v);
    } else if constexpr (check == FieldCheck::band) {
        if (const Readers who = band_verdicts(f).who)
            out.add(FindingKind::band_not_listed, who, name(), v);
    } else if constexpr (check == FieldCheck::number) {
        if (!digits_only(v)) out.add(FindingKind::not_whole_number, kStrict, name(), v);
    } else if constexpr (check == FieldCheck::call) {
        if (call_refused(v)) out.add(FindingKind::not_call_sign, kLotw, name(), v);
    } else if constexpr (check == FieldCheck::typed) {
        Readers who = typed_field_problem(name(), v).empty() ? 0 : kStrict;
        who |= column_readers(name(), v, x);
        if (who) out.add(FindingKind::wrong_type, who, name(), v);
    }
}

template <Shape S>
void RecordJudge::judge_shape(const QsoFields& f, const Exchange& x, FindingSink& out) {
    constexpr RecordOrder order = record_order(S);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (judge_place<order, I>(f, x, out), ...);
    }
    (std::make_index_sequence<order.size>{});
}

void RecordJudge::judge(std::string_view /*line*/, std::string_view written, const QsoFields& f,
                        const Exchange& x, FindingSink& out, std::uint8_t* call_note,
                        int mode_slot) {
    call_note_ = call_note;
    mode_slot_ = mode_slot >= 0 && mode_slot < kModeSlots ? mode_slot : -1;
    const Readers date = date_readers(f.date);
    date_ok_ = (date & kStrict) == 0;
    time_ok_ = is_hhmm(f.time);
    dated_ = date_ok_ && time_ok_;
    switch (form_) {
        case Form::classic:
            return judge_classic(written, f, x, out);
        case Form::adif3:
            return judge_adif3(f, x, out);
        case Form::cabrillo:
            return judge_cabrillo(f, out);
    }
}

// The classic record as written: every value byte for byte, zero-length
// fields included.
void RecordJudge::judge_classic(std::string_view written, const QsoFields& f, const Exchange& x,
                                FindingSink& out) {
    // The comment of the identifier-as-comment mode is the settings' text.
    line_plain_ = mode_ != Mode::id_as_comment && f.bytes.plain;
    line_brackets_ = f.bytes.brackets;
    empty_written_ = false;
    if (const Readers who = date_ok_ ? 0 : date_readers(f.date))
        out.add(FindingKind::bad_date, who, kDateName, f.date);
    if (const Readers who = time_ok_ ? 0 : time_readers(f.time))
        out.add(FindingKind::bad_time, who, kTimeOnName, f.time);
    if (f.month_from == MonthFrom::carried)
        out.add(FindingKind::month_carried, 0, layout::month.name, f.month_name);
    switch (x.shape) {
        case Shape::name_qth:
            judge_shape<Shape::name_qth>(f, x, out);
            break;
        case Shape::comment:
            judge_shape<Shape::comment>(f, x, out);
            break;
        case Shape::contest_id:
            judge_shape<Shape::contest_id>(f, x, out);
            break;
        case Shape::one_column:
            judge_shape<Shape::one_column>(f, x, out);
            break;
        case Shape::two_column:
            judge_shape<Shape::two_column>(f, x, out);
            break;
    }
    if (line_brackets_ || settings_brackets_) [[unlikely]]
        judge_lenient(written, out);
    else if (empty_written_) [[unlikely]]
        judge_empty_fields(written, out);
}

namespace {

// The fields of a record as written, in their order.
struct Written {
    std::string_view name, value;
};
std::vector<Written> written_fields(std::string_view written) {
    std::vector<Written> out;
    WrittenField w;
    while (read_written_field(written, w)) out.push_back({w.name, w.value});
    return out;
}

}  // namespace

// A record without angle brackets whose zero-length fields are what PyQSO
// stumbles on: each takes the next field's text for its own (and keeps
// none of it), so the field after a run of empty ones is lost.
void RecordJudge::judge_empty_fields(std::string_view written, FindingSink& out) {
    const std::vector<Written> w = written_fields(written);
    const std::size_t n = w.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (w[i].value.empty() && !w[i + 1].value.empty() &&
            pyqso_takes(w[i + 1].name, w[i + 1].value))
            out.add(FindingKind::empty_before_field, kLenient, w[i].name, w[i].value);
}

// PyQSO's reading of the record as written, field by field against what
// was written: a value holding "<" ends there and the field after it is
// lost, an empty field takes the next one's text, "<eor>" splits the
// record, "<eoh>" fails the whole import. Only the fields PyQSO keeps
// count, and a value it drops for its type is the field's own finding.
void RecordJudge::judge_lenient(std::string_view written, FindingSink& out) {
    struct Field {
        std::string_view name, value;
        std::string kept = {};  // the name PyQSO keeps it under, or empty
    };
    std::vector<Field> fields;
    for (const Written& w : written_fields(written)) fields.push_back({w.name, w.value});
    const PyqsoRead read = pyqso_read(written);
    for (Field& w : fields) w.kept = pyqso_name(w.name);

    auto emit_on = [&](FindingKind kind, auto&& test) {
        for (const Field& w : fields)
            if (test(w.value)) {
                out.add(kind, kLenient, w.name, w.value);
                return true;
            }
        return false;
    };
    auto holds_lt = [](std::string_view v) { return v.find('<') != std::string_view::npos; };
    auto holds_any = [](std::string_view v) {
        return v.find_first_of("<>") != std::string_view::npos;
    };
    if (read.fails) {
        if (!emit_on(FindingKind::holds_eoh,
                     [](std::string_view v) { return ascii_contains_ci(v, "<eoh>"); }))
            if (!emit_on(FindingKind::holds_tag_fault, holds_lt))
                emit_on(FindingKind::holds_tag_fault, holds_any);
        return;
    }
    if (read.records.size() != 1) {
        if (!emit_on(FindingKind::holds_eor,
                     [](std::string_view v) { return ascii_contains_ci(v, "<eor>"); }))
            emit_on(FindingKind::holds_bracket, holds_any);
        return;
    }
    // What PyQSO should have read, against what it read.
    const auto& got = read.records[0];
    auto read_value = [&](const std::string& n) -> const std::string* {
        for (const auto& [name, value] : got)
            if (name == n) return &value;
        return nullptr;
    };
    std::vector<bool> altered(fields.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& n = fields[i].kept;
        if (n.empty()) continue;
        const std::string_view v = fields[i].value;
        if (v.empty() || lenient_drops(n, v))
            continue;  // nothing to lose, or dropped for its value
        const std::string want = pyqso_case(n, v);
        const std::string* have = read_value(n);
        if (!have || *have != want) altered[i] = any = true;
    }
    for (const auto& [name, value] : got) {
        if (value.empty()) continue;
        bool written_with_value = false;
        for (const Field& w : fields)
            if (!w.value.empty() && w.kept == name) written_with_value = true;
        if (!written_with_value) any = true;  // a value where none was written
    }
    if (!any) return;
    bool said = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view v = fields[i].value;
        if (holds_lt(v)) {
            out.add(FindingKind::holds_bracket, kLenient, fields[i].name, v);
            said = true;
        } else if (v.empty() && i + 1 < fields.size() && altered[i + 1]) {
            out.add(FindingKind::empty_before_field, kLenient, fields[i].name, v);
            said = true;
        }
    }
    if (!said && !emit_on(FindingKind::holds_bracket, holds_any))
        emit_on(FindingKind::empty_before_field, [](std::string_view v) { return v.empty(); });
}

// The record as the ADIF 3 form writes it: what it spelled otherwise, and
// which readers still refuse or alter what it wrote.
void RecordJudge::judge_adif3(const QsoFields& f, const Exchange& x, FindingSink& out) {
    std::string& s = scratch_;
    // The fields cut from a line of plain bytes are ADIF 3 text already.
    const bool plain = f.bytes.plain_text();
    if (f.month_from != MonthFrom::name) {
        out.add(FindingKind::month_unknown, kRefusing, layout::month.name, f.month_name);
    } else if (!date_ok_) {
        const std::string_view t = adif3_text(f.date, plain, s);
        if (t.empty())
            out.add(FindingKind::empty_required, kRefusing, kDateName, f.date);
        else if (const Readers who = date_readers_of(t))
            out.add(FindingKind::bad_date, who, kDateName, f.date);
        else
            out.add(FindingKind::written_otherwise, 0, kDateName, f.date);
    }
    if (!time_ok_) {
        const std::string_view t = adif3_text(f.time, plain, s);
        if (t.empty())
            out.add(FindingKind::empty_required, kRefusing, kTimeOnName, f.time);
        else if (const Readers who = time_readers(t))
            out.add(FindingKind::bad_time, who, kTimeOnName, f.time);
        else if (t != f.time)
            out.add(FindingKind::written_otherwise, 0, kTimeOnName, f.time);
    }
    // Unrolled from the shape's field order, as the writer writes it.
    auto place = [&]<RecordField field>() {
        constexpr FieldRow row = field_row(field);
        const std::string_view v = value_of(row, f, x);
        const bool plain_v = plain_text_value(row, f, x);
        struct Name {  // the field's name, only for a finding
            RecordField of;
            const Exchange& x;
            operator std::string_view() const { return field_name(of, x); }
        } const name{field, x};
        switch (row.check) {
            case FieldCheck::mode: {
                if (adif3_text(v, plain_v, s).empty()) {
                    out.add(FindingKind::empty_required, kRefusing, name, v);
                    break;
                }
                const Verdicts m = mode_verdicts(v);
                if (m.changed) out.add(FindingKind::written_otherwise, 0, name, v);
                if (m.who) out.add(FindingKind::mode_not_listed, m.who, name, v);
                break;
            }
            case FieldCheck::band: {
                const Verdicts b = band_verdicts(f);
                if (f.band && !f.band->classic)
                    out.add(FindingKind::band_beyond_table, 0, name, f.band->code);
                else if (b.changed)
                    out.add(FindingKind::written_otherwise, 0, name, v);
                if (b.who) out.add(FindingKind::band_not_listed, b.who, name, v);
                break;
            }
            case FieldCheck::number: {
                const std::string_view t = adif3_text(v, plain_v, s);
                if (differs(t, v)) out.add(FindingKind::written_otherwise, 0, name, v);
                if (!t.empty() && !is_whole_number(t))
                    out.add(FindingKind::not_whole_number, kStrict, name, v);
                break;
            }
            case FieldCheck::call: {
                const std::string_view t = adif3_text(v, plain_v, s);
                if (t.empty()) {
                    out.add(FindingKind::empty_required, kRefusing, name, v);
                    break;
                }
                if (differs(t, v)) out.add(FindingKind::written_otherwise, 0, name, v);
                // The note is the raw call's, which the ADIF 3 form spells otherwise.
                if (!differs(t, v) ? call_refused(t) : lotw_call(t) == LotwCall::bad)
                    out.add(FindingKind::not_call_sign, kLotw, name, v);
                break;
            }
            case FieldCheck::text:
            case FieldCheck::typed: {
                const std::string_view t = adif3_text(v, plain_v, s);
                if (differs(t, v)) out.add(FindingKind::written_otherwise, 0, name, v);
                if (field_row(field).check == FieldCheck::typed) {
                    Readers who = typed_field_problem(std::string_view(name), t).empty() ? 0 : kStrict;
                    who |= column_readers(std::string_view(name), t, x);
                    if (who) out.add(FindingKind::wrong_type, who, name, v);
                }
                break;
            }
        }
    };
    auto places = [&]<Shape S>() {
        constexpr RecordOrder order = record_order(S);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (place.template operator()<order.places[I].field>(), ...);
        }(std::make_index_sequence<order.size>{});
    };
    switch (x.shape) {
        case Shape::name_qth:
            return places.template operator()<Shape::name_qth>();
        case Shape::comment:
            return places.template operator()<Shape::comment>();
        case Shape::contest_id:
            return places.template operator()<Shape::contest_id>();
        case Shape::one_column:
            return places.template operator()<Shape::one_column>();
        case Shape::two_column:
            return places.template operator()<Shape::two_column>();
    }
}

// A Cabrillo QSO: line as LoTW's signer reads it. Its mode, band, date and
// time are written only when they are good (else the line is an X-QSO:,
// which the signer passes over, and the report lists apart); the call is
// the one thing left to refuse.
void RecordJudge::judge_cabrillo(const QsoFields& f, FindingSink& out) {
    if (f.month_from == MonthFrom::carried)
        out.add(FindingKind::month_carried, 0, layout::month.name, f.month_name);
    x_qso_ = contest_ ? x_qso_reason(f, *contest_, scratch_) : x_qso_reason(f, scratch_);
    if (x_qso_ != XQsoReason::none) return;  // the report lists it
    const std::string_view call = adif3_text(f.call, f.bytes.plain_text(), scratch_);
    if (call == f.call ? call_refused(call) : lotw_call(call) == LotwCall::bad)
        out.add(FindingKind::not_call_sign, kLotw, layout::call.name, f.call);
}

}  // namespace korvel
