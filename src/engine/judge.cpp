/*
 * Judges one log record and reports to a FindingSink what is wrong with it or was written
 * otherwise. The entry point first settles three facts that the later steps read from members:
 * whether the line is plain bytes, whether the date is valid, and whether the time is valid. It
 * then takes one of two paths: the classic path tests values as they stand, through code generated
 * per record shape, while the ADIF 3 path respells the values in a run-time loop and tests the
 * result. Both walk the writer's field order and share the mapping from field to check. Answers on
 * dates, bands and modes are kept between records, so a judge carries state from one call to the
 * next.
 */
#include "engine/judge.hpp"

#include <cstring>

#include "engine/adif3_text.hpp"
#include "engine/checks.hpp"

namespace korvel {

// The default carries the refused kinds, so a kind added to the enum without a case here counts as
// refused.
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

namespace {

// Every byte from 32 to 126, eight at a time: a byte below 32 borrows in
// the subtraction, one above 126 sets its top bit in the sum (a carry
// between bytes comes only from a byte that is outside already).
bool plain(std::string_view s) {
    // Worked bytes: 9 - 32 wraps to 0xE9, top bit set; 126 + 1 is 127, top bit clear; 127 + 1 is
    // 128, top bit set. A byte of 200 is caught by w itself.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t outside = 0;
    for (; n >= 8; p += 8, n -= 8) {
        // memcpy reads eight bytes at any alignment. Byte order does not matter, since the final
        // test asks whether some top bit is set and not which one.
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        outside |= ((w - 32 * kOnes) & ~w) | w | (w + kOnes);
    }
    for (; n > 0; ++p, --n) {
        const auto b = static_cast<unsigned char>(*p);
        // The tail of up to seven bytes reports through the same top bits, so one test at the end
        // covers both loops. Ten bytes take one word and two single steps.
        outside |= (b < 32 || b > 126) ? kTops : 0;
    }
    return (outside & kTops) == 0;
}

// True for an empty text. judge_place returns on an empty value before it gets here, so an empty
// number yields no finding.
bool digits_only(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// What a field's value is checked for beyond its bytes.
enum class Check : std::uint8_t { text, typed, mode, band, number, call };

// One mapping for both forms: judge_place evaluates it at compile time and drops the branches that
// do not apply, judge_adif3 calls it for each place at run time.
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
        case RecordField::column1:
        case RecordField::column2:
            return Check::typed;  // the chosen field may be narrower than text (age, cqz ...)
        default:
            return Check::text;
    }
}

// The values that are bytes of the line itself, or a subset of them.
constexpr bool of_the_line(RecordField field) {
    // A field may be listed as true only if its value is cut from the line, because judge_place
    // then skips the byte scan on a plain line. A new field whose text comes from a table or the
    // settings belongs with the false cases.
    switch (field) {
        case RecordField::band:  // the table's
        case RecordField::contest_id:
        case RecordField::column1:  // the additional comment may stand in front
        case RecordField::column2:
            return false;
        default:
            return true;
    }
}

// Readers refuse a record without these.
constexpr bool required(RecordField field) {
    return field == RecordField::mode || field == RecordField::call;
}

// At most one finding per value: with both a control byte and a non-ASCII byte, the control byte
// is the one reported.
void bytes_finding(std::string_view field, std::string_view v, FindingSink& out) {
    if (has_control_byte(v))
        out.add(FindingKind::control_bytes, field, v);
    else if (has_non_ascii_byte(v))
        out.add(FindingKind::non_ascii, field, v);
}

// Whether a place after I writes a field at all.
template <RecordOrder O, std::size_t I>
bool written_after(const QsoFields& f, const Exchange& x) {
    // Past the last place nothing more is written, which ends the compile-time recursion.
    if constexpr (I >= O.size) {
        return false;
    } else if constexpr (O.places[I].empty == WhenEmpty::zero_length) {
        // Such a place is written even when empty, so its value need not be looked at.
        return true;
    } else {
        // A place of another kind counts only if it holds something; otherwise the search moves on
        // to the next.
        return !value_of(O.places[I].field, f, x).empty() || written_after<O, I + 1>(f, x);
    }
}

}  // namespace

// One place of the classic record: its emptiness, its bytes, its check.
template <RecordOrder O, std::size_t I>
[[gnu::always_inline]] inline void RecordJudge::judge_place(const QsoFields& f, const Exchange& x,
                                                            FindingSink& out) {
    // Taken from the template argument, so the tests on P below are settled at compile time and
    // leave only the code this place needs.
    constexpr Place P = O.places[I];
    const std::string_view v = value_of(P.field, f, x);
    auto name = [&] { return field_name(P.field, x); };
    if (v.empty()) {
        if constexpr (required(P.field)) {
            out.add(FindingKind::empty_required, name(), v);
        } else if constexpr (P.empty == WhenEmpty::zero_length) {
            // A zero-length field before another is what some readers run into the next.
            if (written_after<O, I + 1>(f, x)) out.add(FindingKind::empty_before_field, name(), v);
        }
        // An empty value has no bytes to scan and no content to check.
        return;
    }
    // On a line of plain bytes every value cut from it is plain.
    if (!(line_plain_ && of_the_line(P.field)) && !plain(v)) [[unlikely]] {
        bytes_finding(name(), v, out);
        // A value with bytes outside the plain range is not checked further, so a mode with a tab
        // in it is reported for its bytes and not also as unlisted.
        return;
    }
    constexpr Check check = check_of(P.field);
    if constexpr (check == Check::mode) {
        if (!mode_listed(v)) out.add(FindingKind::mode_not_listed, name(), v);
    } else if constexpr (check == Check::band) {
        if (!band_listed(f)) out.add(FindingKind::band_not_listed, name(), v);
    } else if constexpr (check == Check::number) {
        if (!digits_only(v)) out.add(FindingKind::not_whole_number, name(), v);
    } else if constexpr (check == Check::call) {
        if (v.find(' ') != std::string_view::npos) out.add(FindingKind::call_with_space, name(), v);
    } else if constexpr (check == Check::typed) {
        if (!typed_field_problem(name(), v).empty()) out.add(FindingKind::wrong_type, name(), v);
    }
}

// Unfolds judge_place over the places of one shape. The comma fold runs left to right, so findings
// come in the order the fields are written.
template <Shape S>
void RecordJudge::judge_shape(const QsoFields& f, const Exchange& x, FindingSink& out) {
    constexpr RecordOrder order = record_order(S);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (judge_place<order, I>(f, x, out), ...);
    }
    (std::make_index_sequence<order.size>{});
}

// Without a band entry there is no slot to remember the answer in, so the enumeration is asked
// each time.
bool RecordJudge::band_listed(const QsoFields& f) {
    if (!f.band) return in_band_enumeration(f.band_value);
    // The slot holds -1 for not asked yet, 0 for not listed and 1 for listed; the reference lets
    // the next line fill it in place.
    signed char& known = band_listed_[band_number(*f.band)];
    if (known < 0) known = in_band_enumeration(f.band_value) ? 1 : 0;
    return known == 1;
}

// A mode is at most three bytes: its bytes and length are the key of a
// small table of the modes seen.
bool RecordJudge::mode_listed(std::string_view mode) {
    // Longer texts bypass the table, since the key is meant for three bytes at most.
    if (mode.size() > 3) return in_mode_enumeration(mode);
    const std::uint32_t key = short_text_key(mode);
    for (std::size_t i = 0; i < modes_seen_; ++i)
        if (mode_keys_[i] == key) return mode_listed_[i];
    const bool listed = in_mode_enumeration(mode);
    // Nothing is evicted: once 16 modes are held, a 17th is still answered correctly but looked up
    // anew each time.
    if (modes_seen_ < mode_keys_.size()) {
        mode_keys_[modes_seen_] = key;
        mode_listed_[modes_seen_++] = listed;
    }
    return listed;
}

namespace {}  // namespace

bool RecordJudge::calendar_date(std::string_view date) {
    // The length is tested first, so memcmp never reads past a shorter date.
    if (date.size() == 8 && std::memcmp(date.data(), last_date_, 8) == 0) return last_date_ok_;
    const bool ok = is_calendar_date(date);
    // A date of another length leaves the remembered one in place.
    if (date.size() == 8) {
        std::memcpy(last_date_, date.data(), 8);
        last_date_ok_ = ok;
    }
    return ok;
}

void RecordJudge::judge(std::string_view line, const QsoFields& f, const Exchange& x,
                        FindingSink& out) {
    // The comment of the identifier-as-comment mode is the settings' text.
    line_plain_ = mode_ != Mode::id_as_comment && plain(line);
    // These must be set before either path runs, as both read them. They test the fields as cut,
    // so a date that passes only after respelling still leaves dated_ false.
    date_ok_ = calendar_date(f.date);
    time_ok_ = is_hhmm(f.time);
    dated_ = date_ok_ && time_ok_;
    if (adif3_)
        judge_adif3(f, x, out);
    else
        judge_classic(f, x, out);
}

// The classic record as written: every value byte for byte, zero-length
// fields included.
void RecordJudge::judge_classic(const QsoFields& f, const Exchange& x, FindingSink& out) {
    if (!date_ok_) out.add(FindingKind::bad_date, "qso_date", f.date);
    if (!time_ok_) out.add(FindingKind::bad_time, "time_on", f.time);
    if (f.month_from == MonthFrom::carried)
        out.add(FindingKind::month_carried, "month", f.month_name);
    // Turns the run-time shape into a template argument, so a new shape needs its own case here.
    switch (x.shape) {
        case Shape::name_qth:
            return judge_shape<Shape::name_qth>(f, x, out);
        case Shape::comment:
            return judge_shape<Shape::comment>(f, x, out);
        case Shape::contest_id:
            return judge_shape<Shape::contest_id>(f, x, out);
        case Shape::one_column:
            return judge_shape<Shape::one_column>(f, x, out);
        case Shape::two_column:
            return judge_shape<Shape::two_column>(f, x, out);
    }
}

// The record as the ADIF 3 form writes it: what it spelled otherwise, and
// what readers still refuse.
void RecordJudge::judge_adif3(const QsoFields& f, const Exchange& x, FindingSink& out) {
    // One buffer serves all the adif3_text calls below; each result is used up before the next
    // call.
    std::string& s = scratch_;
    // A carried month lands here as month_unknown, a refusal, where the classic form reports
    // month_carried, a guess. The date itself is then not judged.
    if (f.month_from != MonthFrom::name) {
        out.add(FindingKind::month_unknown, "month", f.month_name);
    } else if (!date_ok_) {
        if (is_calendar_date(adif3_text(f.date, s)))
            out.add(FindingKind::written_otherwise, "qso_date", f.date);
        else
            out.add(FindingKind::bad_date, "qso_date", f.date);
    }
    if (!time_ok_) {
        // A time that fails as cut but passes once respelled is a change, not a refusal.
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
                // The tests run from worst to mildest and stop at the first hit. A submode counts
                // as a change even if the mode text stayed the same. The finding shows the
                // original value.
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
                // Listing is tested on the respelled band. A band outside the classic table is
                // reported by its code, not its value.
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
                // A number that is empty after respelling is not an error, but if the original
                // held something the change is still reported.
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
            case Check::text:
            case Check::typed: {
                const std::string_view t = adif3_text(v, s);
                if (t != v) out.add(FindingKind::written_otherwise, name, v);
                // Independent of the test above, so one value can yield two findings: written
                // otherwise, and still of the wrong type after respelling.
                if (check_of(field) == Check::typed && !typed_field_problem(name, t).empty())
                    out.add(FindingKind::wrong_type, name, v);
                break;
            }
        }
    }
}

}  // namespace korvel
