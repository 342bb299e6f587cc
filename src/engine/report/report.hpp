// The conversion report: lines that were skipped, records that readers will
// refuse or alter (LoTW's upload, strict ADIF 3 readers, lenient readers),
// what the ADIF 3 form wrote otherwise, dupes, Cabrillo X-QSO: lines, and a
// table of QSOs per band and mode. Gathered by watching the conversion, so
// it costs no second pass; the judging of each record is the judge's, the
// report only counts, lists, merges and prints.
//
// Findings are listed the way a linter lists them, one per line in input
// order: `LOG.DAT:LINE: WHO: field "value" reason`. A run that prints only
// the short form keeps its first few; one that lists them all (the report
// file, the check alone) keeps every one, in memory up to a bound and in a temporary file
// beyond it, so that a log of any size is listed whole in bounded memory.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/forms/contests.hpp"
#include "engine/verdicts/dupes.hpp"
#include "engine/verdicts/judge.hpp"
#include "engine/run/loop.hpp"
#include "io/files.hpp"

namespace korvel {

struct Finding {
    std::uint64_t line = 0;
    FindingKind kind = FindingKind::empty_required;
    Readers who = 0;
    std::string field;        // "mode", "call", "age" ... (a dupe's call)
    std::string value;        // the bytes as the log holds them (a dupe's band)
    std::string detail;       // what the finding needs besides (a dupe's mode ...)
    std::uint64_t extra = 0;  // a dupe's first line, an X-QSO:'s reason
};

// A finding read in place from its list, valid during the call it is given to.
struct FindingView {
    std::uint64_t line = 0;
    FindingKind kind = FindingKind::empty_required;
    Readers who = 0;
    std::string_view field, value, detail;
    std::uint64_t extra = 0;
    std::string_view record;  // its bytes in the list, for another list to take in
};

// A value as plain ASCII between double quotes: tab, CR and LF as \t \r \n,
// other control bytes and bytes above 126 as \xHH, and \" and \\.
std::string quoted_for_report(std::string_view value);

// Findings in input order, as compact records: in memory up to a bound,
// then in a temporary file in TMPDIR or /tmp (unlinked at once); only
// the first `limit` are kept, all are counted. A file that cannot be made
// there, or read back whole, is an IoError naming it: the list never grows
// without bound, nor loses findings without a word.
class FindingList {
  public:
    explicit FindingList(std::uint64_t limit = kAll) : limit_(limit) {}
    ~FindingList();
    FindingList(const FindingList&) = delete;
    FindingList& operator=(const FindingList&) = delete;

    void add(const Finding& f) { add(f.line, f.kind, f.who, f.field, f.value, f.detail, f.extra); }
    void add(std::uint64_t line, FindingKind kind, Readers who, std::string_view field,
             std::string_view value, std::string_view detail = {}, std::uint64_t extra = 0);
    // A finding of another list, its record taken whole with its line and
    // extra set.
    void add_record(const FindingView& f, std::uint64_t line, std::uint64_t extra);
    void set_limit(std::uint64_t limit) { limit_ = limit; }
    // Each kept finding in order, while `f` (which may change the finding
    // it is given) returns nothing or true.
    template <class F>
    void each(F&& f) const;
    // The same as views, without a copy (`f` may change the view).
    template <class F>
    void each_view(F&& f) const;
    std::uint64_t kept() const { return kept_; }
    std::uint64_t count() const { return count_; }
    void count_more(std::uint64_t n) { count_ += n; }
    std::uint64_t limit() const { return limit_; }
    bool full() const { return kept_ >= limit_; }
    static constexpr std::uint64_t kAll = static_cast<std::uint64_t>(-1);
    // Beyond this much the records go to the temporary file.
    static constexpr std::size_t kMemory = 256 << 10;

  private:
    template <class F, class T>
    static bool call(F& f, T& finding) {
        if constexpr (std::is_same_v<decltype(f(finding)), bool>) {
            return f(finding);
        } else {
            f(finding);
            return true;
        }
    }
    void spill();
    void grow(std::size_t need);  // room for `need` more bytes in memory
    [[noreturn]] void read_failed(int err) const;
    static std::size_t record_size(const char* p);
    static void parse(const char* p, FindingView& out);
    static constexpr std::size_t kReadBlock = 64 << 10;

    std::uint64_t limit_;
    std::uint64_t kept_ = 0, count_ = 0;
    std::unique_ptr<char[]> memory_;  // the records after the file's
    std::size_t memory_size_ = 0, memory_room_ = 0;
    std::FILE* file_ = nullptr;    // the spilled part, oldest first
    std::string path_;             // its name before it was unlinked
    std::uint64_t file_size_ = 0;  // what the file holds whole
    bool file_failed_ = false;     // no (more) room there: the rest stays in memory
};

// What the report is of: the form the run writes, the conversion mode, and
// whether every finding is listed or only the first few.
struct ReportOptions {
    Form form = Form::classic;
    Mode mode = Mode::automatic;
    bool whole = false;                         // every finding, not the short form's few
    std::string settings_text;                  // the contest identifier, the additional comment
    std::string contest;                        // the Cabrillo log's contest, for its notes
    // ADIF 3 for a contest of the table: its exchanges judged as
    // the Cabrillo log's would be.
    const Contest* contest_row = nullptr;
    static constexpr std::uint64_t kShort = 3;  // findings the short form shows
};

class ConversionReport : public ConversionObserver, private FindingSink {
  public:
    explicit ConversionReport(ReportOptions options);

    void line_skipped(std::uint64_t line_number, std::string_view line) override;
    void record_converted(std::uint64_t line_number, std::string_view line,
                          std::string_view written, const QsoFields& fields,
                          const Exchange& exchange) override;
    std::unique_ptr<ConversionObserver> fresh() const override;
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override;
    void log_ended(LineEnds ends) override { ends_ = ends; }
    void record_noted(std::uint64_t line_number, const FormNote& note) override;
    std::optional<std::uint8_t> x_qso_of_fields() const override;
    // A note on the whole file that the run adds at its end (the lines the
    // Cabrillo log put in time order, the categories it filled in).
    void add_note(std::string note) { extra_notes_.push_back(std::move(note)); }

    const ReportOptions& options() const { return options_; }
    std::uint64_t records() const { return records_; }
    // Lines not converted: QSOs whose band code is not in the table (each a
    // finding), empty ones, and the lines that are not QSOs at all (the
    // log's title and last lines), which the notes name.
    std::uint64_t skipped_lines() const { return skipped_ - blank_skipped_ - text_lines_; }
    std::uint64_t blank_skipped_lines() const { return blank_skipped_; }
    std::uint64_t text_lines() const { return text_lines_; }
    // Records LoTW (strict readers) would refuse; records lenient readers alter.
    std::uint64_t records_for(Readers reader) const;
    // Whether LoTW, a strict reader or the contest's robot would refuse a record.
    bool refuses_any() const {
        return records_for(kLotw) + records_for(kStrict) + records_for(kRobot) > 0;
    }
    std::uint64_t records_changed() const { return changed_; }  // the ADIF 3 form wrote otherwise
    std::uint64_t records_guessed() const { return guessed_; }  // a month from the line before
    std::uint64_t dupes() const { return dupes_.count(); }
    std::uint64_t x_qsos() const { return x_qsos_; }
    // Every finding (the first few in the short form), and how many there were.
    std::vector<Finding> findings(std::size_t most = static_cast<std::size_t>(-1)) const;
    std::uint64_t finding_count() const { return list_.count(); }
    // The lines of the findings that concern a reader, ascending, once each.
    std::vector<std::uint64_t> lines_for(Readers reader) const;
    LineEnds line_ends() const { return ends_; }

    // The line of counts (no line end): "515 QSOs converted; LoTW would
    // refuse 135, ..."; "checked" for a run that writes nothing.
    std::string counts(bool checked = false) const;
    // One finding as a linter line, without its line end.
    static std::string linter_line(std::string_view log, const Finding& f);
    static void append_linter_line(std::string& out, std::string_view log, const Finding& f);
    // The notes on the whole file that stand beside the findings.
    std::vector<std::string> notes() const;
    // The table of QSOs per band and mode, with the earliest and the latest
    // QSO and the first line that goes back in time.
    std::string table_text() const;

    enum class Layout {
        file,   // counts, notes, findings, table: the report file
        check,  // findings, table, notes, counts: a check's standard output
    };
    // `checked`: the run wrote nothing ("QSOs checked"); a check's layout always is.
    void write(ByteSink& out, std::string_view log, Layout layout, bool checked = false) const;
    // The same as text, for tests and small logs.
    std::string text(std::string_view log = "LOG.DAT", Layout layout = Layout::file) const;

  private:
    void add(FindingKind kind, Readers who, std::string_view field,
             std::string_view value) override;
    // Each kept finding as listed: a dupe, kept as its key, spelled out.
    template <class F>
    void each_listed(F&& f) const {
        list_.each([&](Finding& finding) {
            if (finding.kind == FindingKind::dupe) {
                Dupe d;
                DupeFinder::spell(finding.value, d);
                finding.field = std::move(d.call);
                finding.value = std::move(d.band);
                finding.detail = std::move(d.mode);
            }
            return call_listed(f, finding);
        });
    }
    template <class F>
    static bool call_listed(F& f, Finding& finding) {
        if constexpr (std::is_same_v<decltype(f(finding)), bool>) {
            return f(finding);
        } else {
            f(finding);
            return true;
        }
    }
    std::size_t band_index(std::string_view band);
    std::size_t mode_index(std::string_view mode);
    std::size_t mode_column(std::string_view mode);
    void count(std::size_t band, std::size_t mode, std::uint64_t n);
    void dated(std::uint64_t line, std::uint64_t stamp);
    void judge_contest(std::uint64_t line, const QsoFields& f, const Exchange& x);

    ReportOptions options_;
    RecordJudge judge_;
    DupeFinder dupes_;
    FindingList list_;
    bool lines_stopped_ = false;  // the dupe finder keeps no more first lines
    std::string scratch_;
    std::uint64_t records_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t blank_skipped_ = 0;
    std::array<std::uint64_t, 3> for_reader_{};  // LoTW, strict, lenient
    std::uint64_t changed_ = 0, guessed_ = 0, x_qsos_ = 0;
    std::uint64_t robot_ = 0, robot_line_ = 0;  // records the robot misreads; the last one's line
    std::vector<std::string> extra_notes_;
    std::vector<std::string> contest_words_;
    std::string contest_text_;
    std::uint64_t first_strict_line_ = 0;  // 0: none
    std::uint64_t first_utf8_line_ = 0;    // the first record with UTF-8 text (classic form)
    // The lines that are not QSOs: how many, the first few, and the lines
    // of the first and the last record, which tell the title from the end.
    std::uint64_t text_lines_ = 0;
    std::vector<std::uint64_t> text_line_numbers_;
    static constexpr std::size_t kTextLinesNamed = 4;
    std::uint64_t first_record_line_ = 0, last_record_line_ = 0;
    // The record being judged.
    std::uint64_t line_ = 0;
    Readers who_ = 0;
    bool changed_here_ = false, guessed_here_ = false;
    const QsoFields* fields_ = nullptr;

    // QSOs per band and mode: names in first-seen order, counts[band][mode].
    std::vector<std::string> bands_, modes_;
    std::vector<std::vector<std::uint64_t>> counts_;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::array<std::size_t, kBands.size()> band_rows_ = make_rows();  // by band table entry
    static constexpr std::array<std::size_t, kBands.size()> make_rows() {
        std::array<std::size_t, kBands.size()> a{};
        for (std::size_t& r : a) r = kNone;
        return a;
    }
    std::array<std::uint32_t, 16> mode_keys_{};
    std::array<std::size_t, 16> mode_columns_{};
    std::size_t mode_keys_seen_ = 0;
    // Records with a good date and time, as the number YYYYMMDDHHMM: the
    // first and the last in input order, the earliest and the latest (with
    // their lines), and the first that goes back in time from the one before.
    struct Stamp {
        std::uint64_t at = 0;
        std::uint64_t line = 0;  // 0: none yet
    };
    Stamp first_, last_, earliest_, latest_, back_;
    std::uint64_t last_date_bytes_ = 0, last_date_value_ = 0;  // the date most records repeat
    LineEnds ends_ = LineEnds::undecided;
};

// ---- FindingList's records ----
//
// line (8), extra (8), kind, who, field size, detail size (1 each), value
// size (4), then the field, the value and the detail.
inline constexpr std::size_t kFindingHead = 24;

inline std::size_t FindingList::record_size(const char* p) {
    std::uint32_t value_size;
    std::memcpy(&value_size, p + 20, 4);
    return kFindingHead + static_cast<unsigned char>(p[18]) + value_size +
           static_cast<unsigned char>(p[19]);
}

inline void FindingList::parse(const char* p, FindingView& finding) {
    std::uint32_t value_size;
    std::memcpy(&finding.line, p, 8);
    std::memcpy(&finding.extra, p + 8, 8);
    finding.kind = static_cast<FindingKind>(p[16]);
    finding.who = static_cast<Readers>(p[17]);
    const auto field_size = static_cast<unsigned char>(p[18]);
    const auto detail_size = static_cast<unsigned char>(p[19]);
    std::memcpy(&value_size, p + 20, 4);
    p += kFindingHead;
    finding.field = {p, field_size};
    finding.value = {p + field_size, value_size};
    finding.detail = {p + field_size + value_size, detail_size};
}

template <class F>
void FindingList::each(F&& f) const {
    Finding finding;
    each_view([&](const FindingView& v) {
        finding.line = v.line;
        finding.kind = v.kind;
        finding.who = v.who;
        finding.field.assign(v.field);
        finding.value.assign(v.value);
        finding.detail.assign(v.detail);
        finding.extra = v.extra;
        return call(f, finding);
    });
}

template <class F>
void FindingList::each_view(F&& f) const {
    FindingView finding;
    if (file_) {
        std::fflush(file_);
        std::rewind(file_);
        std::uint64_t left = file_size_;
        // The file is read back in blocks; a record may cross a block's end.
        std::string block;
        std::size_t at = 0;
        auto have = [&](std::size_t want) {
            if (block.size() - at >= want) return true;
            block.erase(0, at);
            at = 0;
            const std::size_t more = static_cast<std::size_t>(
                std::min<std::uint64_t>(left, std::max(want - block.size(), kReadBlock)));
            const std::size_t old = block.size();
            block.resize(old + more);
            const std::size_t got = std::fread(block.data() + old, 1, more, file_);
            block.resize(old + got);
            left -= got;
            return block.size() >= want;
        };
        bool go_on = true;
        while (go_on && have(kFindingHead)) {
            const std::size_t size = record_size(block.data() + at);
            if (!have(size)) break;
            parse(block.data() + at, finding);
            finding.record = {block.data() + at, size};
            at += size;
            go_on = call(f, finding);
        }
        const int err = std::ferror(file_) ? errno : 0;
        std::fseek(file_, 0, SEEK_END);
        if (!go_on) return;
        if (left > 0 || at < block.size()) read_failed(err);
    }
    for (std::size_t at = 0; at < memory_size_;) {
        const char* p = memory_.get() + at;
        parse(p, finding);
        finding.record = {p, record_size(p)};
        at += finding.record.size();
        if (!call(f, finding)) return;
    }
}

}  // namespace korvel
