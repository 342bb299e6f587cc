// The report's judging runs once per record beside the writer, so the common
// case (a clean line, the mode and date of the line before) must cost a few
// compares: a word-wide scan of the line and caches of the last values.
#include "convert/conversion_report.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "convert/adif3_form.hpp"
#include "convert/adif_checks.hpp"

namespace korvel {

namespace {

// A byte constant times kOnes repeats that byte in all eight lanes of a word, so 0x20 * kOnes is
// eight spaces; kHighs picks out the top bit of each lane.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Every byte from 32 to 126. Eight bytes at a time: a byte below 32 or
// above 126 sets its high bit in one of the two sums (a false alarm only
// ever follows a true one, and then the slow checks decide).
bool all_plain(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t bad = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        // Copied rather than read through a cast pointer, since a view may start at any alignment.
        // Byte order does not matter, because the answer is the same whichever lane holds the bad
        // byte.
        std::memcpy(&w, p, 8);
        // One term per kind of bad byte. A tab gives 0x09 - 0x20 = 0xE9, top bit set; 0x7F + 1
        // gives 0x80; a byte such as 0xE9 has the bit already. A letter such as 0x41 gives 0x21,
        // 0x42 and 0x41 and sets nothing. The bits gather in bad, so the loop needs no branch.
        bad |= ((w - 0x20 * kOnes) & ~w) | (w + kOnes) | w;
    }
    if (bad & kHighs) return false;
    // The last 0 to 7 bytes, or the whole of a short value, are too few for a word read and go one
    // at a time.
    for (; n > 0; ++p, --n) {
        auto b = static_cast<unsigned char>(*p);
        if (b < 32 || b > 126) return false;
    }
    return true;
}

// Whether inner is a piece of outer's own memory, by address and not by content. std::less_equal
// gives pointers into unrelated buffers a defined order, which a bare <= does not.
bool within(std::string_view outer, std::string_view inner) {
    std::less_equal<const char*> le;
    return le(outer.data(), inner.data()) &&
           le(inner.data() + inner.size(), outer.data() + outer.size());
}

// Each end is stripped only when its mark is there, so a bare name passes through and an empty tag
// stays empty.
std::string_view tag_field(std::string_view tag) {  // "<age:" -> "age"
    if (!tag.empty() && tag.front() == '<') tag.remove_prefix(1);
    if (!tag.empty() && tag.back() == ':') tag.remove_suffix(1);
    return tag;
}

// No check of the characters or of overflow: call it only after is_calendar_date or is_hhmm has
// accepted the text.
std::uint64_t digits_value(std::string_view s) {
    std::uint64_t v = 0;
    for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

std::string number(std::uint64_t n) {
    return std::to_string(n);
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return number(n) + " " + std::string(n == 1 ? one : many);
}

// What the ADIF 3 form writes for a field's value.
std::string written_value(std::string_view field, std::string_view value) {
    std::string scratch;
    std::string_view t = adif3_text(value, scratch);
    if (field == "mode") {
        Adif3Mode m = adif3_mode(t);
        std::string s(m.mode);
        // The quotes here are deliberately unbalanced: reason() puts the whole result between
        // quotes, so a mode A with submode B reads "A" with submode "B".
        if (!m.submode.empty()) s += "\" with submode \"" + std::string(m.submode);
        return s;
    }
    if (field == "band") return std::string(adif3_band(t));
    return std::string(t);
}

// Builds the text from the kept raw value when the report is printed, so a conversion pays nothing
// for wording. The cleaned or suggested form is worked out again here.
std::string reason(const Finding& f) {
    std::string q = quoted_for_report(f.value);
    std::string head = f.field + " " + q + " ";
    switch (f.kind) {
        case FindingKind::empty_required:
            return f.field + " empty: readers need it";
        case FindingKind::mode_not_listed: {
            std::string s = head + "not in the ADIF mode list";
            std::string_view likely = likely_mode(f.value);
            if (!likely.empty()) s += " (likely " + std::string(likely) + ")";
            return s;
        }
        case FindingKind::band_not_listed:
            return head + "not in the ADIF band list";
        case FindingKind::bad_date:
            return head + "not a calendar date YYYYMMDD";
        case FindingKind::bad_time:
            return head + "not a time HHMM from 0000 to 2359";
        case FindingKind::call_with_space:
            return head + "holds a space";
        case FindingKind::control_bytes:
            return head + "holds a tab or control byte";
        case FindingKind::non_ascii:
            return head + "holds bytes outside ASCII (code-page text)";
        case FindingKind::not_whole_number:
            return head + "not a whole number";
        case FindingKind::wrong_type: {
            std::string scratch;
            return head + std::string(typed_field_problem(f.field, adif3_text(f.value, scratch)));
        }
        case FindingKind::empty_before_field:
            return f.field + " empty: some readers lose the field after it";
        case FindingKind::written_otherwise: {
            std::string w = written_value(f.field, f.value);
            // A value that had bytes but cleans to nothing gives no field at all in the ADIF 3
            // form, so there is no new spelling to show.
            if (w.empty()) return head + "left out";
            return head + "written as \"" + w + "\"";
        }
    }
    return head;
}

// The key is the date times 10000 plus the time, so 198506011230 becomes 1985-06-01 12:30. A year
// below 1000 loses its leading zeros in the number; the key is then not 12 digits long and is
// returned bare instead of being cut in the wrong places.
std::string date_time_text(std::uint64_t key) {  // YYYYMMDDHHMM
    std::string d = number(key);
    if (d.size() != 12) return d;
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) +
           ":" + d.substr(10, 2);
}

// Indexed by index() of a Verdict, like records_with_, so the order here must follow that
// numbering: refused, altered, changed.
constexpr std::string_view kSectionTitles[3] = {
    "Records ADIF readers will refuse",
    "Records some ADIF readers alter",
    "Values the ADIF 3 form wrote otherwise",
};

}  // namespace

// The one place that ties a kind to its section and count. The default makes a newly added kind
// count as refused until it gets a case of its own.
Verdict verdict_of(FindingKind kind) {
    switch (kind) {
        case FindingKind::empty_before_field:
            return Verdict::altered;
        case FindingKind::written_otherwise:
            return Verdict::changed;
        default:
            return Verdict::refused;
    }
}

// Turns arbitrary log bytes into printable ASCII. Quotes and backslashes are escaped too, so the
// closing quote stays unambiguous.
std::string quoted_for_report(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : value) {
        // Through unsigned char, because a plain char may be signed: byte 0xE9 would be negative,
        // and the shift would index before kHex. As 233 it gives digits 14 and 9, printed as \xe9.
        auto b = static_cast<unsigned char>(c);
        switch (b) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (b < 32 || b > 126) {
                    out += "\\x";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

ConversionReport::ConversionReport(bool adif3) : adif3_(adif3) {}

// Carries the same form over, since absorb() refuses a report judged by the other one.
std::unique_ptr<ConversionObserver> ConversionReport::fresh() const {
    return std::make_unique<ConversionReport>(adif3_);
}

void ConversionReport::line_skipped(std::uint64_t line_number, std::string_view line) {
    ++skipped_;
    // Only spaces count as blank, and an empty line does too. Blank lines are in both counters but
    // not in the list, which is why text() subtracts them before saying how many lines it did not
    // show.
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        ++blank_skipped_;
        return;
    }
    if (skipped_list_.size() < kKeep) {
        // Up to the call sign: enough to find the line and see what is wrong.
        std::string_view start = line.substr(0, 41);
        while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
        // A copy, because the view of the line ends with this call.
        skipped_list_.push_back({line_number, std::string(start)});
    }
}

// The counter stays exact while the list stops at kKeep, so a badly damaged log cannot fill
// memory. The list therefore holds the first findings of its kind, in input order.
void ConversionReport::add(std::uint64_t line, FindingKind kind, std::string_view field,
                           std::string_view value) {
    auto k = static_cast<std::size_t>(kind);
    ++finding_counts_[k];
    // A flag and not a count: a record with three refusing findings still adds one to the refused
    // records.
    this_record_[index(verdict_of(kind))] = true;
    if (findings_[k].size() < kKeep)
        findings_[k].push_back({line, kind, std::string(field), std::string(value)});
}

void ConversionReport::record_converted(std::uint64_t line_number, std::string_view line,
                                        const QsoFields& f, const Exchange& x) {
    ++records_;
    // The flags belong to one record; left over from the previous one, they would count this
    // record under its verdicts as well.
    this_record_ = {};
    bool date_ok = false, time_ok = false;
    // Must run before the judging: judge_classic() reads the last_band_ok_ set in here, and both
    // forms use the two flags it returns.
    count_qso(f.band_value, f.mode, f.date, f.time, date_ok, time_ok);
    if (adif3_) {
        judge_adif3(line_number, f, x, date_ok, time_ok);
    } else {
        if (!date_ok) add(line_number, FindingKind::bad_date, "qso_date", f.date);
        if (!time_ok) add(line_number, FindingKind::bad_time, "time_on", f.time);
        judge_classic(line_number, line, f, x);
    }
    // Turns the flags into counts of records. A record can fall under more than one verdict and is
    // then counted in each.
    for (std::size_t v = 0; v < 3; ++v) records_with_[v] += this_record_[v] ? 1 : 0;
}

void ConversionReport::count_qso(std::string_view band, std::string_view mode,
                                 std::string_view date, std::string_view time, bool& date_ok,
                                 bool& time_ok) {
    // Neighbouring records mostly share band and mode, so the two searches run only on a change.
    // The have_last_cell_ flag is needed because the remembered strings start out empty and would
    // match an empty mode or band without any cell behind them.
    if (!have_last_cell_ || band != last_band_ || mode != last_mode_) {
        auto band_at = std::find(bands_.begin(), bands_.end(), band);
        last_band_index_ = static_cast<std::size_t>(band_at - bands_.begin());
        if (band_at == bands_.end()) {
            // bands_ and counts_ grow together, so a band's index is also its row. The index taken
            // above equals the old size, which is where the new entry lands.
            bands_.emplace_back(band);
            counts_.emplace_back();
        }
        auto mode_at = std::find(modes_.begin(), modes_.end(), mode);
        last_mode_index_ = static_cast<std::size_t>(mode_at - modes_.begin());
        if (mode_at == modes_.end()) modes_.emplace_back(mode);
        std::vector<std::uint64_t>& row = counts_[last_band_index_];
        // Rows grow only as far as the modes met on that band: if the third known mode is the
        // first one used here, the row gets three cells, two of them zero. Rows differ in length,
        // so readers must check a mode index against the row's size.
        if (row.size() <= last_mode_index_) row.resize(last_mode_index_ + 1);
        last_band_.assign(band);
        last_mode_.assign(mode);
        last_band_ok_ = in_band_enumeration(band);
        have_last_cell_ = true;
    }
    ++counts_[last_band_index_][last_mode_index_];

    // The length is compared before memcmp, which would otherwise read past a short date. Only
    // dates of 8 bytes are remembered; others are checked afresh on each record.
    if (!date_seen_valid_ || date.size() != 8 || std::memcmp(date.data(), date_seen_, 8) != 0) {
        date_seen_ok_ = is_calendar_date(date);
        date_seen_valid_ = date.size() == 8;
        if (date_seen_valid_) std::memcpy(date_seen_, date.data(), 8);
        date_seen_number_ = date_seen_ok_ ? digits_value(date) : 0;
    }
    date_ok = date_seen_ok_;
    time_ok = is_hhmm(time);
    if (date_ok && time_ok) {
        // Date and time as one number that sorts by time: 20240315 and 1230 give 202403151230.
        // Records with a bad date or time stay out of the range but are still in the table.
        std::uint64_t key = date_seen_number_ * 10000 + digits_value(time);
        // Zero means no dated QSO yet, so it must not win as the earliest. The log need not be in
        // time order, hence both ends are compared.
        if (first_qso_ == 0 || key < first_qso_) first_qso_ = key;
        if (key > last_qso_) last_qso_ = key;
    }
}

// One finding at most: control bytes take precedence when a value holds both sorts.
void ConversionReport::judge_bytes(std::uint64_t line, std::string_view field,
                                   std::string_view value) {
    if (has_control_byte(value))
        add(line, FindingKind::control_bytes, field, value);
    else if (has_non_ascii_byte(value))
        add(line, FindingKind::non_ascii, field, value);
}

void ConversionReport::judge_mode(std::uint64_t line, std::string_view mode) {
    // Only a good mode is skipped on repetition. A bad one is judged again on each record, since
    // each such record needs its own finding and flag.
    if (mode_seen_valid_ && mode_seen_ok_ && mode == mode_seen_) return;
    bool ok = in_mode_enumeration(mode);
    mode_seen_.assign(mode);
    mode_seen_valid_ = true;
    mode_seen_ok_ = ok;
    if (ok) return;
    // From the plainest cause to the least: a value that is empty or holds odd bytes is reported
    // as that, and not also as missing from the list.
    if (mode.empty())
        add(line, FindingKind::empty_required, "mode", mode);
    else if (!all_plain(mode))
        judge_bytes(line, "mode", mode);
    else
        add(line, FindingKind::mode_not_listed, "mode", mode);
}

// The classic record as written: every value byte for byte, zero-length
// fields included.
void ConversionReport::judge_classic(std::uint64_t n, std::string_view line, const QsoFields& f,
                                     const Exchange& x) {
    const bool clean = all_plain(line);
    // A value cut from a clean line needs no second look at its bytes; the
    // others (the contest identifier, the additional comment) do.
    auto bytes_ok = [&](std::string_view field, std::string_view v) {
        // The address test spares a second scan for values cut from a clean line. On a line with a
        // bad byte elsewhere, the value's own bytes are scanned, so a tab in the comment is not
        // charged to the call sign.
        if ((clean && within(line, v)) || all_plain(v)) return true;
        // The lambda reports as well as tests, so in the chains below a value with bad bytes gets
        // that finding and skips the content check behind &&.
        judge_bytes(n, field, v);
        return false;
    };
    judge_mode(n, f.mode);
    // The answer was cached by count_qso() for this very band value.
    if (!last_band_ok_) add(n, FindingKind::band_not_listed, "band", f.band_value);

    if (f.stx.empty())
        add(n, FindingKind::empty_before_field, "stx", f.stx);
    else if (bytes_ok("stx", f.stx) && !is_whole_number(f.stx))
        add(n, FindingKind::not_whole_number, "stx", f.stx);

    if (f.call.empty())
        add(n, FindingKind::empty_required, "call", f.call);
    else if (bytes_ok("call", f.call) && std::memchr(f.call.data(), ' ', f.call.size()))
        add(n, FindingKind::call_with_space, "call", f.call);

    // The writer leaves out an empty name or QTH, so no zero-length field arises and nothing is
    // reported.
    if (x.shape == Shape::name_qth) {
        if (!x.name.empty()) bytes_ok("name", x.name);
        if (!x.qth.empty()) bytes_ok("qth", x.qth);
    }
    // The received report is written straight after this field in every shape, so an empty value
    // here has a field behind it.
    if (f.rst_sent.empty())
        add(n, FindingKind::empty_before_field, "rst_sent", f.rst_sent);
    else
        bytes_ok("rst_sent", f.rst_sent);
    // What the writer puts after the received report: the contest identifier and the columns even
    // when empty, the comment only when it has text. Name and QTH go before the reports and so do
    // not count.
    const bool more_after_rst = x.shape == Shape::contest_id || x.shape == Shape::one_column ||
                                x.shape == Shape::two_column ||
                                (x.shape == Shape::comment && !x.comment.empty());
    if (f.rst_rcvd.empty()) {
        if (more_after_rst) add(n, FindingKind::empty_before_field, "rst_rcvd", f.rst_rcvd);
    } else {
        bytes_ok("rst_rcvd", f.rst_rcvd);
    }
    // An empty column matters only with another field after it: of two columns the first is
    // reported when empty, the second is not.
    auto column = [&](std::string_view tag, std::string_view v, bool more_after) {
        std::string_view field = tag_field(tag);
        if (v.empty()) {
            if (more_after) add(n, FindingKind::empty_before_field, field, v);
        } else if (bytes_ok(field, v) && !typed_field_problem(field, v).empty()) {
            add(n, FindingKind::wrong_type, field, v);
        }
    };
    switch (x.shape) {
        case Shape::name_qth:
            break;
        case Shape::comment:
            if (!x.comment.empty()) bytes_ok("comment", x.comment);
            break;
        case Shape::contest_id:
            if (!x.contest_id.empty()) bytes_ok("contest_id", x.contest_id);
            break;
        case Shape::one_column:
            column(x.tag1, x.value1, false);
            break;
        case Shape::two_column:
            column(x.tag1, x.value1, true);
            column(x.tag2, x.value2, false);
            break;
    }
}

// The record as the ADIF 3 form writes it: values in ASCII and trimmed,
// modes and bands in the enumeration's spelling, empty fields left out.
void ConversionReport::judge_adif3(std::uint64_t n, const QsoFields& f, const Exchange& x,
                                   bool date_ok, bool time_ok) {
    // One buffer serves all the cleaned values, and the views from adif3_text may point into it.
    // Each view has to be used up before the next call with s, which is why the checks sit in
    // separate blocks.
    std::string& s = scratch_;
    {
        Adif3Mode m = adif3_mode(adif3_text(f.mode, s));
        // At most one finding per mode: a missing or unlisted mode outweighs a mere change of
        // spelling. A submode counts as a change even if the mode itself is unchanged.
        if (m.mode.empty())
            add(n, FindingKind::empty_required, "mode", f.mode);
        else if (!in_mode_enumeration(m.mode))
            add(n, FindingKind::mode_not_listed, "mode", f.mode);
        else if (m.mode != f.mode || !m.submode.empty())
            add(n, FindingKind::written_otherwise, "mode", f.mode);
    }
    {
        std::string_view b = adif3_band(f.band_value);
        if (!in_band_enumeration(b))
            add(n, FindingKind::band_not_listed, "band", f.band_value);
        else if (b != f.band_value)
            add(n, FindingKind::written_otherwise, "band", f.band_value);
    }
    // Only a raw date that failed is looked at again. If cleaning makes it valid, as when spaces
    // around it go, the record is changed rather than refused, though count_qso() has already left
    // it out of the first and last QSO.
    if (!date_ok) {
        std::string_view d = adif3_text(f.date, s);
        if (!is_calendar_date(d))
            add(n, FindingKind::bad_date, "qso_date", f.date);
        else
            add(n, FindingKind::written_otherwise, "qso_date", f.date);
    }
    if (!time_ok) {
        std::string_view t = adif3_text(f.time, s);
        if (!is_hhmm(t))
            add(n, FindingKind::bad_time, "time_on", f.time);
        else
            add(n, FindingKind::written_otherwise, "time_on", f.time);
    }
    {
        std::string_view t = adif3_text(f.stx, s);
        // An empty number is no fault here, since the form drops the field. One that only becomes
        // empty by cleaning differs from the raw value and is reported as left out.
        if (!t.empty() && !is_whole_number(t))
            add(n, FindingKind::not_whole_number, "stx", f.stx);
        else if (t != f.stx)
            add(n, FindingKind::written_otherwise, "stx", f.stx);
    }
    {
        // Judged after trimming, so a space found here lies inside the call sign.
        std::string_view t = adif3_text(f.call, s);
        if (t.empty())
            add(n, FindingKind::empty_required, "call", f.call);
        else if (t.find(' ') != std::string_view::npos)
            add(n, FindingKind::call_with_space, "call", f.call);
        else if (t != f.call)
            add(n, FindingKind::written_otherwise, "call", f.call);
    }
    // The two checks are independent: a value can be rewritten and still be of the wrong type, and
    // then yields two findings under two verdicts.
    auto text = [&](std::string_view field, std::string_view v) {
        std::string_view t = adif3_text(v, s);
        if (t != v) add(n, FindingKind::written_otherwise, field, v);
        if (!typed_field_problem(field, t).empty()) add(n, FindingKind::wrong_type, field, v);
    };
    if (x.shape == Shape::name_qth) {
        text("name", x.name);
        text("qth", x.qth);
    }
    text("rst_sent", f.rst_sent);
    text("rst_rcvd", f.rst_rcvd);
    switch (x.shape) {
        case Shape::name_qth:
            break;
        case Shape::comment:
            text("comment", x.comment);
            break;
        case Shape::contest_id:
            text("contest_id", x.contest_id);
            break;
        case Shape::one_column:
            text(tag_field(x.tag1), x.value1);
            break;
        case Shape::two_column:
            text(tag_field(x.tag1), x.value1);
            text(tag_field(x.tag2), x.value2);
            break;
    }
}

// Chunks must be absorbed in input order: the lists are appended up to kKeep and not sorted, so
// another order would keep later lines in place of the first ones.
void ConversionReport::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<ConversionReport*>(&later_observer);
    // Tested before anything is added, so a throw leaves this report as it was. Mixing the two
    // forms would add up findings judged by different rules.
    if (!later || later->adif3_ != adif3_)
        throw std::invalid_argument("a conversion report absorbs only its own kind");
    records_ += later->records_;
    skipped_ += later->skipped_;
    blank_skipped_ += later->blank_skipped_;
    for (const SkippedLine& l : later->skipped_list_) {
        if (skipped_list_.size() >= kKeep) break;
        skipped_list_.push_back({l.line + lines_before, l.start});
    }
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        finding_counts_[k] += later->finding_counts_[k];
        for (const Finding& f : later->findings_[k]) {
            if (findings_[k].size() >= kKeep) break;
            findings_[k].push_back({f.line + lines_before, f.kind, f.field, f.value});
        }
    }
    for (std::size_t v = 0; v < 3; ++v) records_with_[v] += later->records_with_[v];
    for (std::size_t b = 0; b < later->bands_.size(); ++b) {
        for (std::size_t m = 0; m < later->counts_[b].size(); ++m) {
            std::uint64_t c = later->counts_[b][m];
            // Zero cells are only padding of a row, so they are passed over and add no band or
            // mode to the lists.
            if (c == 0) continue;
            // Each report numbers bands and modes in the order it met them, so cells are matched
            // by name and not by index: the 20m row may be 0 in one chunk and 3 here.
            auto band_at = std::find(bands_.begin(), bands_.end(), later->bands_[b]);
            std::size_t bi = static_cast<std::size_t>(band_at - bands_.begin());
            if (band_at == bands_.end()) {
                bands_.push_back(later->bands_[b]);
                counts_.emplace_back();
            }
            auto mode_at = std::find(modes_.begin(), modes_.end(), later->modes_[m]);
            std::size_t mi = static_cast<std::size_t>(mode_at - modes_.begin());
            if (mode_at == modes_.end()) modes_.push_back(later->modes_[m]);
            if (counts_[bi].size() <= mi) counts_[bi].resize(mi + 1);
            counts_[bi][mi] += c;
        }
    }
    // A chunk without any dated QSO has 0 here, which would otherwise pass for the earliest. The
    // latest needs no such guard, as 0 loses to any real key.
    if (later->first_qso_ != 0 && (first_qso_ == 0 || later->first_qso_ < first_qso_))
        first_qso_ = later->first_qso_;
    last_qso_ = std::max(last_qso_, later->last_qso_);
    have_last_cell_ = false;  // the indexes may have moved
}

// Drawn from the kept findings, at most kKeep per kind, so in a bad log this can hold fewer lines
// than records_with() counts.
std::vector<std::uint64_t> ConversionReport::lines_with(Verdict v) const {
    std::vector<std::uint64_t> lines;
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        if (verdict_of(static_cast<FindingKind>(k)) != v) continue;
        for (const Finding& f : findings_[k]) lines.push_back(f.line);
    }
    std::sort(lines.begin(), lines.end());
    // A record with several findings appears once for each; unique() drops only neighbours, hence
    // the sort first: 7, 9, 7 becomes 7, 9.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::string ConversionReport::summary() const {
    std::string s = plural(records_, "QSO", "QSOs") + " converted, " +
                    plural(skipped_, "line", "lines") + " skipped, " +
                    plural(records_with(Verdict::refused), "record", "records") +
                    " ADIF readers will refuse";
    // The second count follows the form: judge_classic() adds no changed findings and
    // judge_adif3() no altered ones, so the other count would be zero.
    if (adif3_)
        s += ", " + plural(records_with(Verdict::changed), "record", "records") +
             " written otherwise for ADIF 3";
    else
        s += ", " + plural(records_with(Verdict::altered), "record", "records") +
             " some readers alter";
    return s;
}

// per_kind limits the lines shown for each kind of finding; 0 shows all that were kept, still at
// most kKeep.
std::string ConversionReport::text(std::size_t per_kind) const {
    std::string out = summary() + "\n";
    auto more = [&](std::uint64_t total, std::size_t shown) {
        // The total includes findings that were not kept. The comparison also guards the unsigned
        // subtraction.
        if (total > shown) out += "  ... and " + number(total - shown) + " more\n";
    };
    if (skipped_ > 0) {
        out += "Lines skipped (band code not in the table): " + number(skipped_);
        if (blank_skipped_ > 0) out += ", " + number(blank_skipped_) + " of them blank";
        out += "\n";
        std::size_t shown = 0;
        for (const SkippedLine& l : skipped_list_) {
            if (per_kind != 0 && shown == per_kind) break;
            out += "  line " + number(l.line) + ": band code " +
                   quoted_for_report(std::string_view(l.start).substr(0, 3)) +
                   " not converted: " + quoted_for_report(l.start) + "\n";
            ++shown;
        }
        // With 12 lines skipped, 4 of them blank, and per_kind 5, this says 3 more.
        more(skipped_ - blank_skipped_, shown);
    }
    for (std::size_t v = 0; v < 3; ++v) {
        if (records_with_[v] == 0) continue;
        out += std::string(kSectionTitles[v]) + ": " + number(records_with_[v]) + "\n";
        for (std::size_t k = 0; k < kFindingKinds; ++k) {
            // Walks all kinds and takes those of this section, so the kinds appear in the order of
            // their numbering within it.
            if (index(verdict_of(static_cast<FindingKind>(k))) != v) continue;
            std::size_t shown = 0;
            for (const Finding& f : findings_[k]) {
                if (per_kind != 0 && shown == per_kind) break;
                out += "  line " + number(f.line) + ": " + reason(f) + "\n";
                ++shown;
            }
            // This counts findings, while the section heading counts records: one record with two
            // empty fields gives two lines here, so the lines can outnumber the heading.
            more(finding_counts_[k], shown);
        }
    }
    out += table_text();
    return out;
}

std::string ConversionReport::table_text() const {
    if (records_ == 0) return {};
    // Bands in the order of frequency, modes by their number of QSOs.
    std::vector<std::size_t> rows(bands_.size()), cols(modes_.size());
    // Only these index lists are sorted. bands_, modes_ and counts_ stay put, so the cells remain
    // reachable by their original indexes.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (std::size_t i = 0; i < cols.size(); ++i) cols[i] = i;
    auto wavelength = [](std::string_view band) {  // "160m", "2m", "70Cm" -> metres
        double v = 0;
        std::size_t i = 0;
        while (i < band.size() && band[i] >= '0' && band[i] <= '9') v = v * 10 + (band[i++] - '0');
        // 70Cm gives 70 / 100 = 0.7 and sorts below 2m. A name with no leading digit gives 0 and
        // lands at the end.
        if (i < band.size() && (band[i] == 'C' || band[i] == 'c')) v /= 100;
        return v;
    };
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        double wa = wavelength(bands_[a]), wb = wavelength(bands_[b]);
        // Longest wave first. The names break ties, so the table does not depend on the order in
        // which bands were met.
        return wa != wb ? wa > wb : bands_[a] < bands_[b];
    });
    std::vector<std::uint64_t> mode_total(modes_.size(), 0), band_total(bands_.size(), 0);
    for (std::size_t b = 0; b < bands_.size(); ++b)
        for (std::size_t m = 0; m < counts_[b].size(); ++m) {
            mode_total[m] += counts_[b][m];
            band_total[b] += counts_[b][m];
        }
    std::sort(cols.begin(), cols.end(), [&](std::size_t a, std::size_t b) {
        return mode_total[a] != mode_total[b] ? mode_total[a] > mode_total[b]
                                              : modes_[a] < modes_[b];
    });
    // A damaged log may hold many odd modes: the rarest share one column.
    constexpr std::size_t kModeColumns = 8;
    bool other = cols.size() > kModeColumns;
    // Eight modes fill eight columns; with nine, seven keep their own and the other two share the
    // last, so the table gets no wider.
    if (other) cols.resize(kModeColumns - 1);

    std::vector<std::string> head = {"band"};
    // The quoting is used for its escapes alone and its outer quotes are cut off, so an odd byte
    // in a mode cannot upset the terminal or the column widths.
    for (std::size_t m : cols)
        head.push_back(modes_[m].empty() ? std::string("(none)")
                                         : quoted_for_report(modes_[m]).substr(
                                               1, quoted_for_report(modes_[m]).size() - 2));
    if (other) head.push_back("other");
    head.push_back("total");
    std::vector<std::vector<std::string>> table = {head};
    auto row_of = [&](std::string label, auto count_of, std::uint64_t total) {
        std::vector<std::string> r = {std::move(label)};
        std::uint64_t shown = 0;
        for (std::size_t m : cols) {
            std::uint64_t c = count_of(m);
            shown += c;
            r.push_back(number(c));
        }
        // The rest of the row by subtraction. It cannot wrap, since the shown cells are part of
        // the total; for the last row that total is records_, to which count_qso() added exactly
        // one cell each.
        if (other) r.push_back(number(total - shown));
        r.push_back(number(total));
        table.push_back(std::move(r));
    };
    // A short row has no cell for modes met later on other bands, so a missing cell reads as 0.
    for (std::size_t b : rows)
        row_of(
            quoted_for_report(bands_[b]).substr(1, quoted_for_report(bands_[b]).size() - 2),
            [&](std::size_t m) { return m < counts_[b].size() ? counts_[b][m] : 0; },
            band_total[b]);
    row_of(
        "total", [&](std::size_t m) { return mode_total[m]; }, records_);

    // Sized by the heading, since each row has the same columns: label, modes, perhaps other,
    // total. Lengths in bytes are widths on screen because the labels are escaped to ASCII.
    std::vector<std::size_t> width(head.size(), 0);
    for (const auto& r : table)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    std::string out = "QSOs by band and mode:\n";
    for (const auto& r : table) {
        // The label is padded on its right and the numbers on their left, so the digits line up.
        std::string line = "  " + r[0] + std::string(width[0] - r[0].size(), ' ');
        for (std::size_t i = 1; i < r.size(); ++i)
            line += "  " + std::string(width[i] - r[i].size(), ' ') + r[i];
        out += line + "\n";
    }
    // Left out when no record had both a valid date and a valid time.
    if (first_qso_ != 0)
        out += "  first QSO " + date_time_text(first_qso_) + ", last QSO " +
               date_time_text(last_qso_) + "\n";
    return out;
}

}  // namespace korvel
