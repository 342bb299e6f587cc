// The report keeps counts and lists; the judge decides what a record holds.
#include "engine/report.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/adif3_text.hpp"
#include "engine/checks.hpp"

namespace korvel {

namespace {

std::string number(std::uint64_t n) {
    return std::to_string(n);
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 lines" and 1 gives "1 line".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return number(n) + " " + std::string(n == 1 ? one : many);
}

// What the ADIF 3 form writes for a field's value.
std::string written_value(std::string_view field, std::string_view value) {
    // The scratch string has to live as long as the view t is used. The result is returned as a
    // string of its own, so no view leaves this scope.
    std::string scratch;
    std::string_view t = adif3_text(value, scratch);
    if (field == "mode") {
        Adif3Mode m = adif3_mode(t);
        std::string s(m.mode);
        // The two inner quote marks belong to the caller's: reason() puts one before and one after
        // the result, so mode X with submode Y reads "X" with submode "Y".
        if (!m.submode.empty()) s += "\" with submode \"" + std::string(m.submode);
        return s;
    }
    if (field == "band") return std::string(adif3_band(t));
    return std::string(t);
}

std::string reason(const Finding& f) {
    std::string q = quoted_for_report(f.value);
    // The cases below continue this head, which is why it ends in a space. The cases for empty
    // fields build their text from the field name alone, as a quoted empty value would tell
    // nothing.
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
            return head + (is_utf8_text(f.value) ? "holds bytes outside ASCII (UTF-8 text)"
                                                 : "holds bytes outside ASCII (code-page text)");
        case FindingKind::not_whole_number:
            return head + "not a whole number";
        // The braces keep scratch local to this case; without them the later case labels would
        // jump past its construction, which does not compile. The problem is looked up for the
        // ADIF 3 text of the value, while the head quotes the value as it was found.
        case FindingKind::wrong_type: {
            std::string scratch;
            return head + std::string(typed_field_problem(f.field, adif3_text(f.value, scratch)));
        }
        case FindingKind::empty_before_field:
            return f.field + " empty: some readers lose the field after it";
        case FindingKind::month_unknown:
            return head + "not a month name in any case: the date is left out";
        // The detail is the two month digits that add() took from the record's date, for instance
        // 05.
        case FindingKind::month_carried:
            return head + "not a month name: the date took " + f.detail + " from the line before";
        case FindingKind::band_beyond_table:
            return "band code " + q + " converted beyond the classic band table, as \"" + f.detail +
                   "\"";
        case FindingKind::written_otherwise: {
            std::string w = written_value(f.field, f.value);
            // An empty result means that the ADIF 3 form has no text for this value, so the line
            // says that instead of showing empty quotes.
            if (w.empty()) return head + "left out";
            return head + "written as \"" + w + "\"";
        }
    }
    return head;
}

// A moment kept as the date's digits YYYYMMDD and the line's eight bytes
// from column 18 on ("HH:MM" first).
// "YYYYMMDDHHMM" as "YYYY-MM-DD HH:MM".
std::string date_time_text(const char* stamp) {
    // The stamp carries no terminating zero, so its length is given here: 202405171230 becomes
    // 2024-05-17 12:30.
    const std::string t(stamp, 12);
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) +
           ":" + t.substr(10, 2);
}

// The position in this table is the verdict's number, by which text() picks the title; a verdict
// added or moved needs its title at the same place.
constexpr std::string_view kSectionTitles[kVerdicts] = {
    "Records ADIF readers will refuse",
    "Records some ADIF readers alter",
    "Values the ADIF 3 form wrote otherwise",
    "Records whose date took the month of the line before",
};

}  // namespace

// Keeps a value from a damaged log on one line of printable ASCII. The quote and the backslash are
// escaped as well, so that an escape in the output can be told from the same characters in the
// value. table_text() relies on the first and last character being the added quotes.
std::string quoted_for_report(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : value) {
        // Where char is signed, a byte of 128 or more would be negative and give a wrong index in
        // the hex digits. As unsigned, byte 233 becomes \xe9.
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

ConversionReport::ConversionReport(bool adif3, Mode mode)
    : adif3_(adif3), mode_(mode), judge_(adif3, mode) {}

// Makes an empty report for a later stretch of the log, to be merged back with absorb(). It is
// allowed to keep just what this one still has room for: a limit of 1000 with 300 entries held
// leaves 700. The min() stops the unsigned subtraction from wrapping when more is held than the
// limit.
std::unique_ptr<ConversionObserver> ConversionReport::fresh() const {
    auto later = std::make_unique<ConversionReport>(adif3_, mode_);
    later->keep_skipped_ = keep_skipped_ - std::min(keep_skipped_, skipped_list_.size());
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        later->keep_[k] = keep_[k] - std::min(keep_[k], findings_[k].size());
    return later;
}

// Blank lines are counted in both totals but never listed, so text() takes them off again before
// it says how many lines are not shown.
void ConversionReport::line_skipped(std::uint64_t line_number, std::string_view line) {
    ++skipped_;
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        ++blank_skipped_;
        return;
    }
    if (skipped_list_.size() < keep_skipped_) {
        // Position 41 is the last of the call field (30 to 41), so the excerpt shows the line up
        // to the call. Leading spaces stay, because text() reads the band code from the first
        // three characters. The excerpt may end up empty when the line's first other character
        // stands further right.
        std::string_view start = line.substr(0, 41);
        while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
        skipped_list_.push_back({line_number, std::string(start)});
    }
}

// The judge is handed this report by record_converted() and calls back here, so line_, fields_ and
// verdicts_ must already be set for the current record.
void ConversionReport::add(FindingKind kind, std::string_view field, std::string_view value) {
    const auto k = static_cast<std::size_t>(kind);
    // Counting comes before the limit is tested, so the counts and verdicts stay exact when the
    // finding itself is no longer kept.
    ++finding_counts_[k];
    verdicts_ |= 1u << index(verdict_of(kind));
    if (findings_[k].size() >= keep_[k]) return;
    Finding f{line_, kind, std::string(field), std::string(value), {}};
    // Characters 5 and 6 of YYYYMMDD are the month. The date must be filled in here, as substr()
    // throws on one shorter than four characters.
    if (kind == FindingKind::month_carried) f.detail = std::string(fields_->date.substr(4, 2));
    if (kind == FindingKind::band_beyond_table) f.detail = std::string(fields_->band_value);
    findings_[k].push_back(std::move(f));
}

void ConversionReport::record_converted(std::uint64_t n, std::string_view line, const QsoFields& f,
                                        const Exchange& x) {
    ++records_;
    line_ = n;
    // Points at the caller's fields and is good only during this call; add() reads it while the
    // judge runs.
    fields_ = &f;
    verdicts_ = 0;
    judge_.judge(line, f, x, *this);
    // Each verdict has one bit, so a record with three findings of one verdict still counts once
    // for it. With bits 0 and 2 set, the first and third counters go up by one.
    for (std::size_t v = 0; v < kVerdicts; ++v) records_with_[v] += (verdicts_ >> v) & 1u;

    std::size_t band;
    // Remembers the row per entry of the band table, which saves the text search after a band
    // code's first record. The band pointer must point into kBands, since band_number() works by
    // its distance from the start. Codes with the same band text, such as 33C and 33c, get the
    // same row from band_index().
    if (std::size_t& at = band_rows_[band_number(*f.band)]; at != kNone) {
        band = at;
    } else {
        band = at = band_index(f.band_value);
    }
    // A new mode widens the rows, but counts_ itself does not grow in mode_column(), so the
    // reference to this row stays valid.
    ++counts_[band][mode_column(f.mode)];

    // First and last mean the order of the log, not of time: the last stamp is overwritten by each
    // dated record and the first is set once. The copies need eight date digits and four time
    // digits.
    if (judge_.dated()) {
        std::memcpy(last_, f.date.data(), 8);
        std::memcpy(last_ + 8, f.time.data(), 4);
        if (!dated_) std::memcpy(first_, last_, 12);
        dated_ = true;
    }
}

// bands_ and counts_ grow together, so that a band's number is also its row. The new row starts
// with a zero for each mode known so far.
std::size_t ConversionReport::band_index(std::string_view band) {
    auto at = std::find(bands_.begin(), bands_.end(), band);
    if (at != bands_.end()) return static_cast<std::size_t>(at - bands_.begin());
    bands_.emplace_back(band);
    counts_.emplace_back(modes_.size(), 0);
    return bands_.size() - 1;
}

// A new mode adds a zero column to the existing rows, which keeps them as wide as the list of
// modes.
std::size_t ConversionReport::mode_index(std::string_view mode) {
    auto at = std::find(modes_.begin(), modes_.end(), mode);
    if (at != modes_.end()) return static_cast<std::size_t>(at - modes_.begin());
    modes_.emplace_back(mode);
    for (auto& row : counts_) row.resize(modes_.size(), 0);
    return modes_.size() - 1;
}

// A mode is at most three bytes: its bytes and length are the key of a
// small table of the columns of the modes seen.
std::size_t ConversionReport::mode_column(std::string_view mode) {
    // The key holds three bytes and the length, so two longer modes that differ from the fourth
    // byte on would share a key; they are searched by text instead.
    if (mode.size() > 3) return mode_index(mode);
    // CW gives 0x02005743: length 2 on top, then W and C.
    const std::uint32_t key = short_text_key(mode);
    for (std::size_t i = 0; i < mode_keys_seen_; ++i)
        if (mode_keys_[i] == key) return mode_columns_[i];
    const std::size_t column = mode_index(mode);
    // Once the small table is full, further modes are still counted correctly, through the search
    // in mode_index().
    if (mode_keys_seen_ < mode_keys_.size()) {
        mode_keys_[mode_keys_seen_] = key;
        mode_columns_[mode_keys_seen_++] = column;
    }
    return column;
}

void ConversionReport::count(std::size_t band, std::size_t mode, std::uint64_t n) {
    std::vector<std::uint64_t>& row = counts_[band];
    if (row.size() <= mode) row.resize(mode + 1, 0);
    row[mode] += n;
}

void ConversionReport::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<ConversionReport*>(&later_observer);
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
            findings_[k].push_back({f.line + lines_before, f.kind, f.field, f.value, f.detail});
        }
    }
    for (std::size_t v = 0; v < kVerdicts; ++v) records_with_[v] += later->records_with_[v];
    // Both reports number bands and modes in the order they met them, so the counts are carried
    // over by name and not by index.
    for (std::size_t b = 0; b < later->counts_.size(); ++b)
        for (std::size_t m = 0; m < later->counts_[b].size(); ++m)
            if (later->counts_[b][m] != 0)
                count(band_index(later->bands_[b]), mode_index(later->modes_[m]),
                      later->counts_[b][m]);
    // The later part's first stamp matters only if nothing before it was dated, while its last one
    // always replaces ours.
    if (later->dated_) {
        if (!dated_) std::memcpy(first_, later->first_, 12);
        std::memcpy(last_, later->last_, 12);
        dated_ = true;
    }
    if (later->ends_ != LineEnds::undecided) ends_ = later->ends_;
}

// Built from the kept findings, so it can hold fewer lines than records_with() counts. A record
// with several findings appears once: 7, 3, 7 becomes 3, 7.
std::vector<std::uint64_t> ConversionReport::lines_with(Verdict v) const {
    std::vector<std::uint64_t> lines;
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        if (verdict_of(static_cast<FindingKind>(k)) != v) continue;
        for (const Finding& f : findings_[k]) lines.push_back(f.line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::string ConversionReport::summary() const {
    std::string s = plural(records(), "QSO", "QSOs") + " converted, " +
                    plural(skipped_, "line", "lines") + " skipped, " +
                    plural(records_with(Verdict::refused), "record", "records") +
                    " ADIF readers will refuse";
    if (adif3_)
        s += ", " + plural(records_with(Verdict::changed), "record", "records") +
             " written otherwise for ADIF 3";
    else
        s += ", " + plural(records_with(Verdict::altered), "record", "records") +
             " some readers alter";
    // The other counts are given even when zero; this one is mentioned only when it happened.
    if (const std::uint64_t g = records_with(Verdict::guessed); g > 0)
        s += ", " + plural(g, "date", "dates") + " took the month of the line before";
    return s;
}

// A per_kind of 0 lists whatever was kept.
std::string ConversionReport::text(std::size_t per_kind) const {
    std::string out = summary() + "\n";
    auto more = [&](std::uint64_t total, std::size_t shown) {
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
        // Covers both the lines held back by per_kind and those that were never kept.
        more(skipped_ - blank_skipped_, shown);
    }
    for (std::size_t v = 0; v < kVerdicts; ++v) {
        const std::uint64_t with = records_with(static_cast<Verdict>(v));
        if (with == 0) continue;
        out += std::string(kSectionTitles[v]) + ": " + number(with) + "\n";
        for (std::size_t k = 0; k < kFindingKinds; ++k) {
            if (index(verdict_of(static_cast<FindingKind>(k))) != v) continue;
            const std::vector<Finding>& list = findings_[k];
            // Changes are listed per field, so that a change made on every
            // line (RTT -> RTTY) does not hide the rare ones.
            std::vector<std::string> fields;
            if (static_cast<FindingKind>(k) == FindingKind::written_otherwise) {
                for (const Finding& f : list)
                    if (std::find(fields.begin(), fields.end(), f.field) == fields.end())
                        fields.push_back(f.field);
            } else {
                // One empty name stands for all fields and switches off the field test below.
                fields.push_back({});
            }
            for (const std::string& field : fields) {
                std::size_t shown = 0, total = 0;
                for (const Finding& f : list) {
                    if (!field.empty() && f.field != field) continue;
                    ++total;
                    // Goes on instead of stopping, because total must still count the rest: 10
                    // kept with per_kind 3 ends in "and 7 more".
                    if (per_kind != 0 && shown == per_kind) continue;
                    out += "  line " + number(f.line) + ": " + reason(f) + "\n";
                    ++shown;
                }
                more(total, shown);
            }
            more(finding_count(static_cast<FindingKind>(k)), list.size());  // beyond what was kept
        }
    }
    if (ends_ == LineEnds::text) out += "Line ends: " + std::string(line_ends_text(ends_)) + "\n";
    out += table_text();
    return out;
}

std::string ConversionReport::table_text() const {
    const std::uint64_t records = this->records();
    if (records == 0) return {};
    // Bands in the order of frequency, modes by their number of QSOs.
    std::vector<std::size_t> rows(bands_.size()), cols(modes_.size());
    // Rows and columns are sorted as lists of indexes, so the counts stay where they are.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (std::size_t i = 0; i < cols.size(); ++i) cols[i] = i;
    auto wavelength = [](std::string_view band) {  // "160m", "2m", "70Cm" -> metres
        double v = 0;
        std::size_t i = 0;
        while (i < band.size() && band[i] >= '0' && band[i] <= '9') v = v * 10 + (band[i++] - '0');
        // 70Cm gives 0.7 and so sorts after 2m. 70Cm and 70cm tie, and the text compare then
        // settles their order.
        if (i < band.size() && (band[i] == 'C' || band[i] == 'c')) v /= 100;
        return v;
    };
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        double wa = wavelength(bands_[a]), wb = wavelength(bands_[b]);
        return wa != wb ? wa > wb : bands_[a] < bands_[b];
    });
    const auto& counts = counts_;
    std::vector<std::uint64_t> mode_total(modes_.size(), 0), band_total(bands_.size(), 0);
    for (std::size_t b = 0; b < bands_.size(); ++b)
        for (std::size_t m = 0; m < modes_.size(); ++m) {
            const std::uint64_t c = m < counts[b].size() ? counts[b][m] : 0;
            mode_total[m] += c;
            band_total[b] += c;
        }
    std::sort(cols.begin(), cols.end(), [&](std::size_t a, std::size_t b) {
        return mode_total[a] != mode_total[b] ? mode_total[a] > mode_total[b]
                                              : modes_[a] < modes_[b];
    });
    // A damaged log may hold many odd modes: the rarest share one column.
    constexpr std::size_t kModeColumns = 8;
    // Eight modes get a column each; with nine or more, the seven most used are shown and "other"
    // takes the eighth.
    bool other = cols.size() > kModeColumns;
    if (other) cols.resize(kModeColumns - 1);

    std::vector<std::string> head = {"band"};
    // The labels are escaped so that odd bytes cannot upset the table, and the outer quotes are
    // cut off again.
    for (std::size_t m : cols)
        head.push_back(modes_[m].empty() ? std::string("(none)")
                                         : quoted_for_report(modes_[m]).substr(
                                               1, quoted_for_report(modes_[m]).size() - 2));
    if (other) head.push_back("other");
    head.push_back("total");
    std::vector<std::vector<std::string>> table = {head};
    // The cells must follow the order of the heading. "Other" is what the shown modes leave of the
    // total: 120 with 117 shown gives 3.
    auto row_of = [&](std::string label, auto count_of, std::uint64_t total) {
        std::vector<std::string> r = {std::move(label)};
        std::uint64_t shown = 0;
        for (std::size_t m : cols) {
            std::uint64_t c = count_of(m);
            shown += c;
            r.push_back(number(c));
        }
        if (other) r.push_back(number(total - shown));
        r.push_back(number(total));
        table.push_back(std::move(r));
    };
    for (std::size_t b : rows)
        row_of(
            quoted_for_report(bands_[b]).substr(1, quoted_for_report(bands_[b]).size() - 2),
            [&](std::size_t m) { return m < counts[b].size() ? counts[b][m] : 0; }, band_total[b]);
    row_of(
        "total", [&](std::size_t m) { return mode_total[m]; }, records);

    std::vector<std::size_t> width(head.size(), 0);
    for (const auto& r : table)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    std::string out = "QSOs by band and mode:\n";
    for (const auto& r : table) {
        // Labels are padded on the right and numbers on the left. No width is smaller than a cell
        // in its column, so the subtractions cannot wrap.
        std::string line = "  " + r[0] + std::string(width[0] - r[0].size(), ' ');
        for (std::size_t i = 1; i < r.size(); ++i)
            line += "  " + std::string(width[i] - r[i].size(), ' ') + r[i];
        out += line + "\n";
    }
    // Without a dated record the two stamps were never filled.
    if (dated_)
        out +=
            "  first QSO " + date_time_text(first_) + ", last QSO " + date_time_text(last_) + "\n";
    return out;
}

}  // namespace korvel
