#include "engine/judge.hpp"

#include <cstring>

#include "engine/adif3_text.hpp"
#include "engine/checks.hpp"

namespace korvel {

Verdict verdict_of(FindingKind kind) {
    switch (kind) {
        case FindingKind::empty_before_field:
            return Verdict::altered;
        case FindingKind::written_otherwise:
        case FindingKind::band_beyond_table:
            return Verdict::changed;
        case FindingKind::month_carried:
            return Verdict::guessed;
        default:
            return Verdict::refused;
    }
}

bool is_utf8_text(std::string_view s) {
    bool high = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        high = true;
        const std::size_t n = b >= 0xF5 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        if (n == 0 || i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
            (b == 0xF4 && b1 >= 0x90))
            return false;  // overlong, surrogate or beyond U+10FFFF
        i += n + 1;
    }
    return high;
}

namespace {

// Every byte from 32 to 126.
bool plain(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126) return false;
    }
    return true;
}

bool digits_only(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// What a field's value is checked for beyond its bytes.
enum class Check : std::uint8_t { text, mode, band, number, call };

constexpr Check check_of(RecordField field) {
    switch (field) {
        case RecordField::mode:
            return Check::mode;
        case RecordField::band:
            return Check::band;
        case RecordField::stx:
            return Check::number;
        case RecordField::call:
            return Check::call;
        default:
            return Check::text;
    }
}

// Readers refuse a record without these.
constexpr bool required(RecordField field) {
    return field == RecordField::mode || field == RecordField::call;
}

void bytes_finding(std::string_view field, std::string_view v, FindingSink& out) {
    if (has_control_byte(v))
        out.add(FindingKind::control_bytes, field, v);
    else if (has_non_ascii_byte(v))
        out.add(FindingKind::non_ascii, field, v);
}

}  // namespace

bool RecordJudge::calendar_date(std::string_view date) {
    if (date.size() == 8 && std::memcmp(date.data(), last_date_, 8) == 0) return last_date_ok_;
    const bool ok = is_calendar_date(date);
    if (date.size() == 8) {
        std::memcpy(last_date_, date.data(), 8);
        last_date_ok_ = ok;
    }
    return ok;
}

void RecordJudge::judge(const QsoFields& f, const Exchange& x, FindingSink& out) {
    if (adif3_)
        judge_adif3(f, x, out);
    else
        judge_classic(f, x, out);
}

// The classic record as written: every value byte for byte, zero-length
// fields included.
void RecordJudge::judge_classic(const QsoFields& f, const Exchange& x, FindingSink& out) {
    if (!calendar_date(f.date)) out.add(FindingKind::bad_date, "qso_date", f.date);
    if (!is_hhmm(f.time)) out.add(FindingKind::bad_time, "time_on", f.time);
    if (f.month_from == MonthFrom::carried)
        out.add(FindingKind::month_carried, "month", f.month_name);
    const RecordOrder& order = record_order(x.shape);
    // Whether a field after place i is written: a zero-length field before
    // another is what some readers run into the next.
    bool later_written[11] = {};
    for (std::size_t i = order.size; i-- > 0;) {
        const Place& p = order.places[i];
        later_written[i] = later_written[i + 1] || p.empty == WhenEmpty::zero_length ||
                           !value_of(p.field, f, x).empty();
    }
    for (std::size_t i = 0; i < order.size; ++i) {
        const RecordField field = order.places[i].field;
        const std::string_view v = value_of(field, f, x);
        const std::string_view name = field_name(field, x);
        if (v.empty()) {
            if (required(field))
                out.add(FindingKind::empty_required, name, v);
            else if (order.places[i].empty == WhenEmpty::zero_length && later_written[i + 1])
                out.add(FindingKind::empty_before_field, name, v);
            continue;
        }
        if (!plain(v)) {
            bytes_finding(name, v, out);
            continue;
        }
        switch (check_of(field)) {
            case Check::mode:
                if (!in_mode_enumeration(v)) out.add(FindingKind::mode_not_listed, name, v);
                break;
            case Check::band:
                if (!in_band_enumeration(v)) out.add(FindingKind::band_not_listed, name, v);
                break;
            case Check::number:
                if (!digits_only(v)) out.add(FindingKind::not_whole_number, name, v);
                break;
            case Check::call:
                if (v.find(' ') != std::string_view::npos)
                    out.add(FindingKind::call_with_space, name, v);
                break;
            case Check::text:
                if (!typed_field_problem(name, v).empty())
                    out.add(FindingKind::wrong_type, name, v);
                break;
        }
    }
}

// The record as the ADIF 3 form writes it: what it spelled otherwise, and
// what readers still refuse.
void RecordJudge::judge_adif3(const QsoFields& f, const Exchange& x, FindingSink& out) {
    std::string& s = scratch_;
    if (f.month_from == MonthFrom::carried) {
        out.add(FindingKind::month_unknown, "month", f.month_name);
    } else if (!calendar_date(f.date)) {
        if (is_calendar_date(adif3_text(f.date, s)))
            out.add(FindingKind::written_otherwise, "qso_date", f.date);
        else
            out.add(FindingKind::bad_date, "qso_date", f.date);
    }
    if (!is_hhmm(f.time)) {
        if (is_hhmm(adif3_text(f.time, s)))
            out.add(FindingKind::written_otherwise, "time_on", f.time);
        else
            out.add(FindingKind::bad_time, "time_on", f.time);
    }
    const RecordOrder& order = record_order(x.shape);
    for (std::size_t i = 0; i < order.size; ++i) {
        const RecordField field = order.places[i].field;
        const std::string_view v = value_of(field, f, x);
        const std::string_view name = field_name(field, x);
        switch (check_of(field)) {
            case Check::mode: {
                const Adif3Mode m = adif3_mode(adif3_text(v, s));
                if (m.mode.empty())
                    out.add(FindingKind::empty_required, name, v);
                else if (!in_mode_enumeration(m.mode))
                    out.add(FindingKind::mode_not_listed, name, v);
                else if (m.mode != v || !m.submode.empty())
                    out.add(FindingKind::written_otherwise, name, v);
                break;
            }
            case Check::band: {
                const std::string_view b = adif3_band(v);
                if (!in_band_enumeration(b))
                    out.add(FindingKind::band_not_listed, name, v);
                else if (f.band && !f.band->classic)
                    out.add(FindingKind::band_beyond_table, name, f.band->code);
                else if (b != v)
                    out.add(FindingKind::written_otherwise, name, v);
                break;
            }
            case Check::number: {
                const std::string_view t = adif3_text(v, s);
                if (!t.empty() && !is_whole_number(t))
                    out.add(FindingKind::not_whole_number, name, v);
                else if (t != v)
                    out.add(FindingKind::written_otherwise, name, v);
                break;
            }
            case Check::call: {
                const std::string_view t = adif3_text(v, s);
                if (t.empty())
                    out.add(FindingKind::empty_required, name, v);
                else if (t.find(' ') != std::string_view::npos)
                    out.add(FindingKind::call_with_space, name, v);
                else if (t != v)
                    out.add(FindingKind::written_otherwise, name, v);
                break;
            }
            case Check::text: {
                const std::string_view t = adif3_text(v, s);
                if (t != v) out.add(FindingKind::written_otherwise, name, v);
                if (!typed_field_problem(name, t).empty())
                    out.add(FindingKind::wrong_type, name, v);
                break;
            }
        }
    }
}

}  // namespace korvel
