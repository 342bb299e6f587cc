// The report's judging runs once per record beside the writer, so the common
// case (a clean line, a band and mode seen before, the date of the line
// before) costs a few compares: one lookup by the line's first columns, and
// five 16-byte blocks of the line against the bytes their columns take.
#include "engine/report.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/adif3_text.hpp"
#include "engine/checks.hpp"

namespace korvel {

namespace {

// Every byte from 32 to 126, sixteen at a time where the text is that long
// (the last block overlaps the one before rather than reading past the end).
bool all_plain(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
#if defined(__SSE2__)
    if (n >= 16) {
        // b + 1 as a signed byte is above 32 exactly for 32 <= b <= 126.
        const __m128i one = _mm_set1_epi8(1), limit = _mm_set1_epi8(32);
        __m128i ok = _mm_set1_epi8(-1);
        auto block = [&](const char* q) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            ok = _mm_and_si128(ok, _mm_cmpgt_epi8(_mm_add_epi8(v, one), limit));
        };
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) block(p + i);
        if (i < n) block(p + n - 16);
        return _mm_movemask_epi8(ok) == 0xFFFF;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        if (b < 32 || b > 126) return false;
    }
    return true;
}

// Columns 1-6 (band code and mode) and their number, as one key; never 0.
std::uint64_t line_key(std::string_view line) {
    std::size_t n = std::min<std::size_t>(line.size(), 6);
    std::uint64_t k = 0;
    if (line.size() >= 8) {
        std::memcpy(&k, line.data(), 8);
        k &= 0x0000FFFFFFFFFFFFull;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            k |= std::uint64_t{static_cast<unsigned char>(line[i])} << (8 * i);
    }
    return k | (std::uint64_t{n + 1} << 48);
}

// The first slot of a key: by its first six bytes alone (the shift drops
// the length), so that the quick look, which knows the length, finds it
// from the line's first eight bytes by a shift. One of 256 slots.
std::size_t first_cell(std::uint64_t key) {
    return static_cast<std::size_t>(((key << 16) * 0x9E3779B97F4A7C15ull) >> 56);
}

// The key of a line of the quick look's length, as its slot holds it: the
// first six bytes, shifted up (the low bits are free for a flag).
std::uint64_t quick_key_of(const char* line) {
    std::uint64_t k;
    std::memcpy(&k, line, 8);
    return k << 16;
}

// HHMM from 0000 to 2359, tested on the four bytes as one word; `order`
// (the digits big-endian) then orders the time within its day.
bool time_of_day(std::string_view t, std::uint32_t& order) {
    if (t.size() != 4) return false;
    std::uint32_t w;
    std::memcpy(&w, t.data(), 4);
    // A byte outside '0'..'9' sets its high bit in one of the two sums.
    if (((w - 0x30303030u) | (w + 0x46464646u)) & 0x80808080u) return false;
    order = (w << 24) | ((w << 8) & 0x00FF0000u) | ((w >> 8) & 0x0000FF00u) | (w >> 24);
    return order <= 0x32333539u && ((order >> 8) & 0xFFu) <= '5';  // "2359", minutes 0-5x
}

// The quick look takes lines of this many bytes: the short fields lie in
// the first 52 at fixed columns and widths, and five 16-byte loads cover
// any length up to 80.
constexpr std::size_t kShortestQuick = 52, kLongestQuick = 80;

// Plain bytes are 32 to 126; a span of 255 takes anything (a separator, or
// spaces the cut trims off).
struct BlockMaker {
    unsigned char least[16] = {}, span[16] = {};
    constexpr void set(std::size_t i, unsigned char l, unsigned char s) {
        least[i] = l;
        span[i] = s;
    }
    constexpr void plain(std::size_t i) { set(i, 32, 94); }
    constexpr void any(std::size_t i) { set(i, 0, 255); }
};

struct QuickTablesMaker {
    BlockMaker date, serial[6], reports;
    unsigned char call[13][16] = {};
    constexpr QuickTablesMaker() {
        // Columns 7-17 (the date's) are set when a date is known; then the
        // time, its hours 00-09 until a line's good time gives another
        // first digit.
        for (std::size_t i = 0; i < 11; ++i) date.any(i);
        date.set(11, '0', 0);
        date.set(12, '0', 9);
        date.any(13);
        date.set(14, '0', 5);
        date.set(15, '0', 9);
        // Columns 23-38: the serial number's last n columns digits (its last
        // column one for an empty one too, which is a space there), the
        // call's first columns plain.
        for (std::size_t n = 0; n <= 5; ++n) {
            for (std::size_t i = 0; i < 5; ++i) {
                if (i + std::max<std::size_t>(n, 1) >= 5)
                    serial[n].set(i, '0', 9);
                else
                    serial[n].any(i);
            }
            serial[n].any(5);
            serial[n].any(6);
            for (std::size_t i = 7; i < 16; ++i) serial[n].plain(i);
        }
        // Columns 39-54: the call's last columns, both reports (each with
        // its middle column not a space, so that neither is empty) and the
        // first column of the exchange, plain.
        for (std::size_t i = 0; i < 16; ++i) reports.plain(i);
        for (std::size_t i : {3u, 4u, 5u, 9u, 10u, 14u}) reports.any(i);
        reports.set(7, 33, 93);
        reports.set(12, 33, 93);
        // The call's bytes, or for an empty call the first of its columns,
        // where the cut left it (a space), so that one compare finds both a
        // space inside and no call.
        call[0][0] = 255;
        for (std::size_t n = 1; n <= 12; ++n)
            for (std::size_t i = 0; i < n; ++i) call[n][i] = 255;
    }
};
constexpr QuickTablesMaker kQuickTables;

bool digits_only(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) - unsigned{'0'} > 9) return false;
    return true;
}

std::string_view tag_field(std::string_view tag) {  // "<age:" -> "age"
    if (!tag.empty() && tag.front() == '<') tag.remove_prefix(1);
    if (!tag.empty() && tag.back() == ':') tag.remove_suffix(1);
    return tag;
}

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
        if (!m.submode.empty()) s += "\" with submode \"" + std::string(m.submode);
        return s;
    }
    if (field == "band") return std::string(adif3_band(t));
    return std::string(t);
}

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
            if (w.empty()) return head + "left out";
            return head + "written as \"" + w + "\"";
        }
    }
    return head;
}

// A moment kept as the date's digits YYYYMMDD and the line's eight bytes
// from column 18 on ("HH:MM" first).
std::string date_time_text(std::uint64_t date, std::uint64_t time) {
    std::string d = number(date);
    char raw[8];
    std::memcpy(raw, &time, 8);
    const char t[4] = {raw[0], raw[1], raw[3], raw[4]};
    if (d.size() != 8) return d + " " + std::string(t, 4);
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + std::string(t, 2) +
           ":" + std::string(t + 2, 2);
}

constexpr std::string_view kSectionTitles[3] = {
    "Records ADIF readers will refuse",
    "Records some ADIF readers alter",
    "Values the ADIF 3 form wrote otherwise",
};

}  // namespace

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

std::string quoted_for_report(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : value) {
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

ConversionReport::ConversionReport(bool adif3, Mode mode) : adif3_(adif3), mode_(mode) {
    auto copy = [](Block& to, const BlockMaker& from) {
        std::memcpy(to.least, from.least, 16);
        std::memcpy(to.span, from.span, 16);
    };
    copy(quick_.date, kQuickTables.date);
    for (std::size_t n = 0; n <= 5; ++n) copy(quick_.serial[n], kQuickTables.serial[n]);
    copy(quick_.reports, kQuickTables.reports);
    std::memcpy(quick_.call, kQuickTables.call, sizeof quick_.call);
}

// A chunk's report keeps no more than this one still has room for: the lines
// it could add later are the first ones of the chunk, so nothing is lost, and
// once the lists are full the chunks keep nothing, which costs neither time
// nor memory.
std::unique_ptr<ConversionObserver> ConversionReport::fresh() const {
    // It knows the bands and modes seen so far, without their counts, so
    // that a chunk's first record of each is not judged again.
    auto later = std::make_unique<ConversionReport>(adif3_, mode_);
    later->keep_skipped_ = keep_skipped_ - std::min(keep_skipped_, skipped_list_.size());
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        later->keep_[k] = keep_[k] - std::min(keep_[k], findings_[k].size());
    later->bands_ = bands_;
    later->modes_ = modes_;
    later->counts_.resize(counts_.size());
    later->cells_used_ = cells_used_;
    later->used_ = used_;
    for (std::size_t u = 0; u < cells_used_; ++u) {
        const std::size_t i = used_[u];
        later->keys_[i] = keys_[i];
        later->cells_[i] = cells_[i];
        later->cells_[i].counted = 0;
    }
    return later;
}

void ConversionReport::line_skipped(std::uint64_t line_number, std::string_view line) {
    ++skipped_;
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        ++blank_skipped_;
        return;
    }
    if (skipped_list_.size() < keep_skipped_) {
        // Up to the call sign: enough to find the line and see what is wrong.
        std::string_view start = line.substr(0, 41);
        while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
        skipped_list_.push_back({line_number, std::string(start)});
    }
}

void ConversionReport::add(std::uint64_t line, FindingKind kind, std::string_view field,
                           std::string_view value) {
    auto k = static_cast<std::size_t>(kind);
    ++finding_counts_[k];
    record_verdicts_ |= 1u << index(verdict_of(kind));
    if (findings_[k].size() < keep_[k])
        findings_[k].push_back({line, kind, std::string(field), std::string(value)});
}

// Whether a record of a known band and mode needs no more judging than its
// cell gives: the date columns of the QSO before, the time HH:MM, a serial
// number of digits, a call without a space, both reports there and every
// byte of a value plain. Loads and compares only, no call and no loop, for
// a line of 52 to 80 bytes, whose fields the cut took at fixed columns and
// widths (columns 1-6 the cell gives, and no value stands in columns 1-6
// but the band and mode).
[[gnu::always_inline]] inline bool ConversionReport::quick_fields(const char* p, std::size_t n,
                                                                  const QsoFields& f) const {
#if defined(__SSE2__)
    auto load = [](const void* q) { return _mm_loadu_si128(static_cast<const __m128i*>(q)); };
    auto table = [](const unsigned char* t) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    };
    // Every doubt leaves a byte that is not 0.
    auto outside = [&](const char* at, const Block& b) {
        return _mm_subs_epu8(_mm_sub_epi8(load(at), table(b.least)), table(b.span));
    };
    __m128i doubts =
        _mm_or_si128(outside(p + 6, quick_.date), outside(p + 22, quick_.serial[f.stx.size()]));
    doubts = _mm_or_si128(doubts, outside(p + 38, quick_.reports));
    // The exchange plain: the line's last 32 bytes (the line reaches past
    // column 52, and the exchange ends before column 81).
    const __m128i c32 = _mm_set1_epi8(32);
    const __m128i high =
        _mm_max_epu8(_mm_sub_epi8(load(p + n - 32), c32), _mm_sub_epi8(load(p + n - 16), c32));
    doubts = _mm_or_si128(doubts, _mm_subs_epu8(high, _mm_set1_epi8(94)));
    // A space inside the call (trimmed), or no call.
    doubts =
        _mm_or_si128(doubts, _mm_and_si128(_mm_cmpeq_epi8(load(f.call.data()), _mm_set1_epi8(' ')),
                                           table(quick_.call[f.call.size()])));
    // A doubt sets the high bit of its byte.
    return _mm_movemask_epi8(_mm_adds_epu8(doubts, _mm_set1_epi8(127))) == 0;
#else
    (void)p, (void)n, (void)f;
    return false;  // the full judging decides
#endif
}

void ConversionReport::record_converted(std::uint64_t n, std::string_view line, const QsoFields& f,
                                        const Exchange& x) {
    // The quick look, for most records of most logs: the cell of a band and
    // mode seen before (in the ADIF 3 form: spelled as the enumerations
    // spell them) in its slot or the next, found by the line's first six
    // bytes, and a record that quick_fields() passes. Everything else goes
    // to look_again(), so that this costs no saving of registers.
    const char* p = line.data();
    const std::size_t size = line.size();
    if (size - kShortestQuick <= kLongestQuick - kShortestQuick) [[likely]] {
        const std::uint64_t key = quick_key_of(p);
        std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> 56;  // first_cell()
        if (quick_keys_[at] != key) at = (at + 1) % kCells;
        std::uint64_t time;
        std::memcpy(&time, p + 17, 8);
        if (quick_keys_[at] == key && quick_fields(p, size, f)) [[likely]] {
            ++qsos_[at];
            last_time_ = time;
            return;
        }
    }
    look_again(n, line, f, x);
}

// The quick look once more for a cell with findings of its own, then the
// full judging.
void ConversionReport::look_again(std::uint64_t n, std::string_view line, const QsoFields& f,
                                  const Exchange& x) {
    const std::size_t size = line.size();
    if (size - kShortestQuick <= kLongestQuick - kShortestQuick) {
        const std::uint64_t key = quick_key_of(line.data()) | kNoted;
        std::size_t at = first_cell(line_key(line));
        if (quick_keys_[at] != key) at = (at + 1) % kCells;
        std::uint64_t time;
        std::memcpy(&time, line.data() + 17, 8);
        if (quick_keys_[at] == key && quick_fields(line.data(), size, f)) {
            ++qsos_[at];
            last_time_ = time;
            add_noted(n, at, f);
            return;
        }
    }
    judge(n, line, f, x);
}

// The findings a cell always gives, for a record the quick look took while
// their lists have room; from then on they are counted when read.
void ConversionReport::add_noted(std::uint64_t n, std::size_t at, const QsoFields& f) {
    Cell& cell = cells_[at];
    ++cell.counted;
    for (std::uint8_t i = 0; i < cell.noted; ++i) {
        const auto k = static_cast<std::size_t>(cell.kinds[i]);
        ++finding_counts_[k];
        if (findings_[k].size() < keep_[k])
            findings_[k].push_back({n, cell.kinds[i], cell.on_band[i] ? "band" : "mode",
                                    std::string(cell.on_band[i] ? f.band_value : f.mode)});
    }
    for (std::size_t v = 0; v < 3; ++v) records_with_[v] += (cell.verdicts >> v) & 1u;
    if (!room_for_noted(cell)) {
        cell.quick &= ~kNoted;
        quick_keys_[at] = cell.quick;
    }
}

void ConversionReport::quick_on(std::string_view line, bool time_ok) {
    std::memcpy(quick_.date.least, line.data() + 6, 11);
    std::memset(quick_.date.span, 0, 11);
    // The hour's first digit as a good time's, and the second digit as far
    // as that hour goes: any line that passes has an hour from 00 to 23.
    if (time_ok) {
        quick_.date.least[11] = static_cast<unsigned char>(line[17]);
        quick_.date.span[12] = line[17] == '2' ? 3 : 9;
    }
    if (quick_on_) return;
    quick_on_ = true;
    for (std::size_t u = 0; u < cells_used_; ++u) quick_keys_[used_[u]] = cells_[used_[u]].quick;
}

void ConversionReport::quick_off() {
    if (!quick_on_) return;
    quick_on_ = false;
    for (std::size_t u = 0; u < cells_used_; ++u) quick_keys_[used_[u]] = 0;
}

bool ConversionReport::room_for_noted(const Cell& cell) const {
    for (std::uint8_t i = 0; i < cell.noted; ++i) {
        const auto k = static_cast<std::size_t>(cell.kinds[i]);
        if (findings_[k].size() < keep_[k]) return true;
    }
    return false;
}

std::uint64_t ConversionReport::finding_count(FindingKind kind) const {
    std::uint64_t n = finding_counts_[static_cast<std::size_t>(kind)];
    for (std::size_t u = 0; u < cells_used_; ++u) {
        const Cell& cell = cells_[used_[u]];
        for (std::uint8_t i = 0; i < cell.noted; ++i)
            if (cell.kinds[i] == kind) n += uncounted(used_[u]);
    }
    return n;
}

std::uint64_t ConversionReport::records_with(Verdict v) const {
    std::uint64_t n = records_with_[index(v)];
    for (std::size_t u = 0; u < cells_used_; ++u)
        if ((cells_[used_[u]].verdicts >> index(v)) & 1u) n += uncounted(used_[u]);
    return n;
}

// Every check on every value, for a record the quick look had a doubt on.
void ConversionReport::judge(std::uint64_t n, std::string_view line, const QsoFields& f,
                             const Exchange& x) {
    const std::uint64_t key = line_key(line);
    std::size_t at = first_cell(key);
    if (keys_[at] != key) at = cell_for(key, f);
    Cell* cell = at < kCells ? &cells_[at] : nullptr;
    if (cell) {
        ++qsos_[at];
        ++cell->counted;
    }
    if (f.date.size() != 8 || std::memcmp(f.date.data(), date_seen_, 8) != 0 || !date_seen_valid_)
        take_date(f.date);
    std::uint32_t order = 0;
    const bool time_ok = time_of_day(f.time, order);
    if (date_seen_ok_ && time_ok) {
        last_date_ = date_seen_number_;
        std::memcpy(&last_time_, line.data() + 17, 8);  // a good time: the line reaches column 22
        if (first_date_ == 0) {
            first_date_ = last_date_;
            first_time_ = last_time_;
        }
    }
    // The quick look takes these date columns from now on while the date is
    // the last QSO's: where they name the month, they give this date again.
    if (date_seen_ok_ && last_date_ == date_seen_number_ && line.size() >= 18 &&
        !month_digits(line.substr(10, 3)).empty())
        quick_on(line, time_ok);
    else
        quick_off();
    record_verdicts_ = 0;
    if (adif3_) {
        judge_adif3(n, f, x, date_seen_ok_, time_ok);
    } else {
        if (!date_seen_ok_) add(n, FindingKind::bad_date, "qso_date", f.date);
        if (!time_ok) add(n, FindingKind::bad_time, "time_on", f.time);
        judge_classic(n, all_plain(line), cell, f, x);
    }
    for (std::size_t v = 0; v < 3; ++v) records_with_[v] += (record_verdicts_ >> v) & 1u;
}

void ConversionReport::take_date(std::string_view date) {
    date_seen_ok_ = is_calendar_date(date);
    date_seen_valid_ = date.size() == 8;
    if (date_seen_valid_) std::memcpy(date_seen_, date.data(), 8);
    date_seen_number_ = date_seen_ok_ ? digits_value(date) : 0;
}

// The cell of a band and mode, made when first seen; none (kCells) when
// the table is full (a log of very many odd modes), and then the count goes
// to counts_.
std::size_t ConversionReport::cell_for(std::uint64_t key, const QsoFields& f) {
    std::size_t i = first_cell(key);
    for (; keys_[i] != 0; i = (i + 1) % kCells)
        if (keys_[i] == key) return i;
    std::size_t b = band_index(f.band_value), m = mode_index(f.mode);
    if (cells_used_ >= kCells / 2) {
        if (counts_[b].size() <= m) counts_[b].resize(m + 1);
        ++counts_[b][m];
        return kCells;
    }
    used_[cells_used_++] = static_cast<std::uint8_t>(i);
    keys_[i] = key;
    Cell& cell = cells_[i];
    cell = Cell{};
    cell.band = b;
    cell.mode = m;
    cell.band_ok = in_band_enumeration(f.band_value);
    cell.mode_ok = in_mode_enumeration(f.mode);
    bool quick = false;
    note_band_and_mode(cell, f, quick);
    // Only the automatic mode takes every value from the line (a name and
    // QTH or a comment), which the quick look needs.
    if (quick && mode_ == Mode::automatic && (key >> 48) == 7)
        cell.quick = (key << 16) | (room_for_noted(cell) ? kNoted : 0);
    if (quick_on_) quick_keys_[i] = cell.quick;
    return i;
}

// The findings of the band and the mode alone, as the full judging makes
// them for a clean line: the mode's, then the band's; `quick` when nothing
// else of them needs judging.
void ConversionReport::note_band_and_mode(Cell& cell, const QsoFields& f, bool& quick) {
    auto note = [&](FindingKind kind, bool on_band) {
        cell.kinds[cell.noted] = kind;
        cell.on_band[cell.noted] = on_band;
        cell.verdicts |= static_cast<std::uint8_t>(1u << index(verdict_of(kind)));
        ++cell.noted;
    };
    quick = true;
    if (adif3_) {
        std::string scratch;
        const Adif3Mode m = adif3_mode(adif3_text(f.mode, scratch));
        if (m.mode.empty())
            note(FindingKind::empty_required, false);
        else if (!in_mode_enumeration(m.mode))
            note(FindingKind::mode_not_listed, false);
        else if (m.mode != f.mode || !m.submode.empty())
            note(FindingKind::written_otherwise, false);
        const std::string_view band = adif3_band(f.band_value);
        if (!in_band_enumeration(band))
            note(FindingKind::band_not_listed, true);
        else if (band != f.band_value)
            note(FindingKind::written_otherwise, true);
        return;
    }
    if (!cell.mode_ok) {
        if (f.mode.empty())
            note(FindingKind::empty_required, false);
        else if (all_plain(f.mode))
            note(FindingKind::mode_not_listed, false);
        else
            quick = false;  // its bytes are judged with the line's
    }
    if (!cell.band_ok) note(FindingKind::band_not_listed, true);
}

std::size_t ConversionReport::band_index(std::string_view band) {
    auto at = std::find(bands_.begin(), bands_.end(), band);
    if (at != bands_.end()) return static_cast<std::size_t>(at - bands_.begin());
    bands_.emplace_back(band);
    counts_.emplace_back();
    return bands_.size() - 1;
}

std::size_t ConversionReport::mode_index(std::string_view mode) {
    auto at = std::find(modes_.begin(), modes_.end(), mode);
    if (at != modes_.end()) return static_cast<std::size_t>(at - modes_.begin());
    modes_.emplace_back(mode);
    return modes_.size() - 1;
}

std::vector<std::vector<std::uint64_t>> ConversionReport::table() const {
    std::vector<std::vector<std::uint64_t>> t(bands_.size(),
                                              std::vector<std::uint64_t>(modes_.size(), 0));
    for (std::size_t b = 0; b < counts_.size(); ++b)
        for (std::size_t m = 0; m < counts_[b].size(); ++m) t[b][m] += counts_[b][m];
    for (std::size_t u = 0; u < cells_used_; ++u) {
        const std::size_t i = used_[u];
        t[cells_[i].band][cells_[i].mode] += qsos_[i];
    }
    return t;
}

void ConversionReport::judge_bytes(std::uint64_t line, std::string_view field,
                                   std::string_view value) {
    if (has_control_byte(value))
        add(line, FindingKind::control_bytes, field, value);
    else if (has_non_ascii_byte(value))
        add(line, FindingKind::non_ascii, field, value);
}

void ConversionReport::judge_mode(std::uint64_t line, std::string_view mode) {
    if (mode.empty())
        add(line, FindingKind::empty_required, "mode", mode);
    else if (!all_plain(mode))
        judge_bytes(line, "mode", mode);
    else if (!in_mode_enumeration(mode))
        add(line, FindingKind::mode_not_listed, "mode", mode);
}

// A text the settings hold stays where it is for the whole conversion, so
// once found clean it is known by its place.
bool ConversionReport::settings_text_ok(std::string_view v) {
    if (v.data() == settings_text_ && v.size() == settings_text_size_) return true;
    if (!all_plain(v)) return false;
    settings_text_ = v.data();
    settings_text_size_ = v.size();
    return true;
}

// The classic record as written: every value byte for byte, zero-length
// fields included. On a clean line every value cut from it is clean.
void ConversionReport::judge_classic(std::uint64_t n, bool clean, const Cell* cell,
                                     const QsoFields& f, const Exchange& x) {
    if (!cell || !cell->mode_ok) judge_mode(n, f.mode);
    if (cell ? !cell->band_ok : !in_band_enumeration(f.band_value))
        add(n, FindingKind::band_not_listed, "band", f.band_value);

    auto bytes_ok = [&](std::string_view field, std::string_view v) {
        if (clean || all_plain(v)) return true;
        judge_bytes(n, field, v);
        return false;
    };
    auto settings_ok = [&](std::string_view field, std::string_view v) {
        if (settings_text_ok(v)) return;
        judge_bytes(n, field, v);
    };

    if (f.stx.empty())
        add(n, FindingKind::empty_before_field, "stx", f.stx);
    else if (!digits_only(f.stx) && bytes_ok("stx", f.stx))
        add(n, FindingKind::not_whole_number, "stx", f.stx);

    if (f.call.empty())
        add(n, FindingKind::empty_required, "call", f.call);
    else if (bytes_ok("call", f.call) && f.call.find(' ') != std::string_view::npos)
        add(n, FindingKind::call_with_space, "call", f.call);

    if (f.rst_sent.empty())
        add(n, FindingKind::empty_before_field, "rst_sent", f.rst_sent);
    else
        bytes_ok("rst_sent", f.rst_sent);
    if (f.rst_rcvd.empty()) {
        const bool more_after = x.shape == Shape::contest_id || x.shape == Shape::one_column ||
                                x.shape == Shape::two_column ||
                                (x.shape == Shape::comment && !x.comment.empty());
        if (more_after) add(n, FindingKind::empty_before_field, "rst_rcvd", f.rst_rcvd);
    } else {
        bytes_ok("rst_rcvd", f.rst_rcvd);
    }

    auto column = [&](std::string_view tag, std::string_view v, bool more_after) {
        std::string_view field = tag_field(tag);
        if (v.empty()) {
            if (more_after) add(n, FindingKind::empty_before_field, field, v);
        } else if (!all_plain(v)) {  // the additional comment may stand in front
            judge_bytes(n, field, v);
        } else if (!typed_field_problem(field, v).empty()) {
            add(n, FindingKind::wrong_type, field, v);
        }
    };
    switch (x.shape) {
        case Shape::name_qth:
            if (!x.name.empty()) bytes_ok("name", x.name);
            if (!x.qth.empty()) bytes_ok("qth", x.qth);
            break;
        case Shape::comment:
            if (x.comment.empty()) break;
            if (mode_ == Mode::id_as_comment)
                settings_ok("comment", x.comment);
            else
                bytes_ok("comment", x.comment);
            break;
        case Shape::contest_id:
            if (!x.contest_id.empty()) settings_ok("contest_id", x.contest_id);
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

void ConversionReport::judge_adif3(std::uint64_t n, const QsoFields& f, const Exchange& x,
                                   bool date_ok, bool time_ok) {
    std::string& s = scratch_;
    {
        Adif3Mode m = adif3_mode(adif3_text(f.mode, s));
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
        if (!t.empty() && !is_whole_number(t))
            add(n, FindingKind::not_whole_number, "stx", f.stx);
        else if (t != f.stx)
            add(n, FindingKind::written_otherwise, "stx", f.stx);
    }
    {
        std::string_view t = adif3_text(f.call, s);
        if (t.empty())
            add(n, FindingKind::empty_required, "call", f.call);
        else if (t.find(' ') != std::string_view::npos)
            add(n, FindingKind::call_with_space, "call", f.call);
        else if (t != f.call)
            add(n, FindingKind::written_otherwise, "call", f.call);
    }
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

void ConversionReport::absorb(ConversionObserver& later_observer, std::uint64_t lines_before) {
    auto* later = dynamic_cast<ConversionReport*>(&later_observer);
    if (!later || later->adif3_ != adif3_)
        throw std::invalid_argument("a conversion report absorbs only its own kind");
    // The last date may be another now: the next record here is judged.
    quick_off();
    skipped_ += later->skipped_;
    blank_skipped_ += later->blank_skipped_;
    for (const SkippedLine& l : later->skipped_list_) {
        if (skipped_list_.size() >= kKeep) break;
        skipped_list_.push_back({l.line + lines_before, l.start});
    }
    // The findings its cells gave without a word, then the rest.
    for (std::size_t u = 0; u < later->cells_used_; ++u) {
        const std::size_t i = later->used_[u];
        const Cell& c = later->cells_[i];
        const std::uint64_t quiet = later->uncounted(i);
        if (quiet == 0) continue;
        for (std::uint8_t j = 0; j < c.noted; ++j)
            finding_counts_[static_cast<std::size_t>(c.kinds[j])] += quiet;
        for (std::size_t v = 0; v < 3; ++v) records_with_[v] += ((c.verdicts >> v) & 1u) * quiet;
    }
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        finding_counts_[k] += later->finding_counts_[k];
        for (const Finding& f : later->findings_[k]) {
            if (findings_[k].size() >= kKeep) break;
            findings_[k].push_back({f.line + lines_before, f.kind, f.field, f.value});
        }
    }
    for (std::size_t v = 0; v < 3; ++v) records_with_[v] += later->records_with_[v];
    // The later cells join this report's, so that the reports made fresh
    // from now on know them; a key names one band and mode, so a cell of
    // the same key is the same wherever its names stand in the lists.
    auto add_count = [&](std::size_t b, std::size_t m, std::uint64_t c) {
        std::size_t bi = band_index(later->bands_[b]), mi = mode_index(later->modes_[m]);
        if (counts_[bi].size() <= mi) counts_[bi].resize(mi + 1);
        counts_[bi][mi] += c;
    };
    for (std::size_t u = 0; u < later->cells_used_; ++u) {
        const std::size_t i = later->used_[u];
        const std::uint64_t key = later->keys_[i];
        const Cell& c = later->cells_[i];
        const std::uint64_t count = later->qsos_[i];
        std::size_t at = first_cell(key);
        while (keys_[at] != 0 && keys_[at] != key) at = (at + 1) % kCells;
        if (keys_[at] == 0) {
            if (cells_used_ >= kCells / 2) {
                if (count != 0) add_count(c.band, c.mode, count);
                continue;
            }
            used_[cells_used_++] = static_cast<std::uint8_t>(at);
            keys_[at] = key;
            cells_[at] = c;
            cells_[at].counted = 0;
            cells_[at].band = band_index(later->bands_[c.band]);
            cells_[at].mode = mode_index(later->modes_[c.mode]);
        }
        qsos_[at] += count;
        cells_[at].counted += count;  // their findings are in finding_counts_ now
    }
    for (std::size_t b = 0; b < later->counts_.size(); ++b)
        for (std::size_t m = 0; m < later->counts_[b].size(); ++m)
            if (later->counts_[b][m] != 0) add_count(b, m, later->counts_[b][m]);
    if (first_date_ == 0) {
        first_date_ = later->first_date_;
        first_time_ = later->first_time_;
    }
    if (later->last_date_ != 0) {
        last_date_ = later->last_date_;
        last_time_ = later->last_time_;
    }
}

std::uint64_t ConversionReport::records() const {
    std::uint64_t n = 0;
    for (std::size_t u = 0; u < cells_used_; ++u) n += qsos_[used_[u]];
    for (const auto& row : counts_)
        for (std::uint64_t c : row) n += c;
    return n;
}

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
    return s;
}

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
        more(skipped_ - blank_skipped_, shown);
    }
    for (std::size_t v = 0; v < 3; ++v) {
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
                fields.push_back({});
            }
            for (const std::string& field : fields) {
                std::size_t shown = 0, total = 0;
                for (const Finding& f : list) {
                    if (!field.empty() && f.field != field) continue;
                    ++total;
                    if (per_kind != 0 && shown == per_kind) continue;
                    out += "  line " + number(f.line) + ": " + reason(f) + "\n";
                    ++shown;
                }
                more(total, shown);
            }
            more(finding_count(static_cast<FindingKind>(k)), list.size());  // beyond what was kept
        }
    }
    out += table_text();
    return out;
}

std::string ConversionReport::table_text() const {
    const std::uint64_t records = this->records();
    if (records == 0) return {};
    // Bands in the order of frequency, modes by their number of QSOs.
    std::vector<std::size_t> rows(bands_.size()), cols(modes_.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (std::size_t i = 0; i < cols.size(); ++i) cols[i] = i;
    auto wavelength = [](std::string_view band) {  // "160m", "2m", "70Cm" -> metres
        double v = 0;
        std::size_t i = 0;
        while (i < band.size() && band[i] >= '0' && band[i] <= '9') v = v * 10 + (band[i++] - '0');
        if (i < band.size() && (band[i] == 'C' || band[i] == 'c')) v /= 100;
        return v;
    };
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        double wa = wavelength(bands_[a]), wb = wavelength(bands_[b]);
        return wa != wb ? wa > wb : bands_[a] < bands_[b];
    });
    const auto counts = table();
    std::vector<std::uint64_t> mode_total(modes_.size(), 0), band_total(bands_.size(), 0);
    for (std::size_t b = 0; b < bands_.size(); ++b)
        for (std::size_t m = 0; m < modes_.size(); ++m) {
            mode_total[m] += counts[b][m];
            band_total[b] += counts[b][m];
        }
    std::sort(cols.begin(), cols.end(), [&](std::size_t a, std::size_t b) {
        return mode_total[a] != mode_total[b] ? mode_total[a] > mode_total[b]
                                              : modes_[a] < modes_[b];
    });
    // A damaged log may hold many odd modes: the rarest share one column.
    constexpr std::size_t kModeColumns = 8;
    bool other = cols.size() > kModeColumns;
    if (other) cols.resize(kModeColumns - 1);

    std::vector<std::string> head = {"band"};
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
        if (other) r.push_back(number(total - shown));
        r.push_back(number(total));
        table.push_back(std::move(r));
    };
    for (std::size_t b : rows)
        row_of(
            quoted_for_report(bands_[b]).substr(1, quoted_for_report(bands_[b]).size() - 2),
            [&](std::size_t m) { return counts[b][m]; }, band_total[b]);
    row_of(
        "total", [&](std::size_t m) { return mode_total[m]; }, records);

    std::vector<std::size_t> width(head.size(), 0);
    for (const auto& r : table)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    std::string out = "QSOs by band and mode:\n";
    for (const auto& r : table) {
        std::string line = "  " + r[0] + std::string(width[0] - r[0].size(), ' ');
        for (std::size_t i = 1; i < r.size(); ++i)
            line += "  " + std::string(width[i] - r[i].size(), ' ') + r[i];
        out += line + "\n";
    }
    if (first_date_ != 0)
        out += "  first QSO " + date_time_text(first_date_, first_time_) + ", last QSO " +
               date_time_text(last_date_, last_time_) + "\n";
    return out;
}

}  // namespace korvel
