// The conversion report: lines that were skipped, records that ADIF readers
// will refuse or alter (or, in the ADIF 3 form, values that were changed so
// that they take them), and a table of QSOs per band and mode. Gathered by
// watching the conversion, so it costs no second pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/loop.hpp"

namespace korvel {

// What a finding means for the record that holds it.
enum class Verdict {
    refused,  // readers refuse the record (award uploads, strict importers)
    altered,  // some readers take the record but lose or change a field
    changed,  // the ADIF 3 form wrote the value otherwise, so that readers take it
};

enum class FindingKind {
    // refused
    empty_required,    // mode or call empty
    mode_not_listed,   // not in the ADIF mode enumeration
    band_not_listed,   // not in the ADIF band enumeration
    bad_date,          // not a calendar date YYYYMMDD
    bad_time,          // not HHMM from 0000 to 2359
    call_with_space,   // a call with a space inside
    control_bytes,     // a tab or another control byte
    non_ascii,         // a byte above 127: code-page text
    not_whole_number,  // stx that is not digits alone
    wrong_type,        // an extra column's field of a narrower type (age, cqz ...)
    // altered
    empty_before_field,  // a zero-length field that some readers run into the next
    // changed (ADIF 3 form)
    written_otherwise,
};
inline constexpr std::size_t kFindingKinds = 12;
Verdict verdict_of(FindingKind kind);

struct Finding {
    std::uint64_t line = 0;
    FindingKind kind = FindingKind::empty_required;
    std::string field;  // "mode", "call", "age" ...
    std::string value;  // the bytes as the classic record holds them
};

struct SkippedLine {
    std::uint64_t line = 0;
    std::string start;  // the line's first columns
};

// A value as plain ASCII between double quotes: tab, CR and LF as \t \r \n,
// other control bytes and bytes above 126 as \xHH, and \" and \\.
std::string quoted_for_report(std::string_view value);

class ConversionReport : public ConversionObserver {
  public:
    // `adif3`: judge the records as the ADIF 3 form writes them. `mode`: the
    // conversion mode, which tells whether a comment comes from the line or
    // from the run's settings.
    explicit ConversionReport(bool adif3 = false, Mode mode = Mode::automatic);

    void line_skipped(std::uint64_t line_number, std::string_view line) override;
    void record_converted(std::uint64_t line_number, std::string_view line, const QsoFields& fields,
                          const Exchange& exchange) override;
    std::unique_ptr<ConversionObserver> fresh() const override;
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override;

    std::uint64_t records() const;
    std::uint64_t skipped_lines() const { return skipped_; }  // blank ones included
    std::uint64_t blank_skipped_lines() const { return blank_skipped_; }
    std::uint64_t records_with(Verdict v) const;
    // Every finding of a kind, in input order (the first kKeep of them).
    const std::vector<Finding>& findings(FindingKind kind) const {
        return findings_[static_cast<std::size_t>(kind)];
    }
    std::uint64_t finding_count(FindingKind kind) const;
    const std::vector<SkippedLine>& listed_skipped_lines() const { return skipped_list_; }
    // The lines of the records that hold a finding of this verdict, ascending.
    std::vector<std::uint64_t> lines_with(Verdict v) const;

    // The one-line summary of counts (no line end).
    std::string summary() const;
    // The whole report; at most `per_kind` lines of each kind when not 0.
    std::string text(std::size_t per_kind = 0) const;

    // Details kept per kind; the counts go on beyond.
    static constexpr std::size_t kKeep = 2000;

  private:
    static std::size_t index(Verdict v) { return static_cast<std::size_t>(v); }
    // One band and mode, found by the first six columns of the line that
    // hold them; the QSOs counted there are added to the table when read.
    // Valid only where keys_ holds its key, so that a report starts without
    // writing the whole table (a pipeline makes one per chunk).
    struct Cell {
        std::size_t band, mode;  // in bands_ and modes_
        bool band_ok, mode_ok;
        // What the band and mode always give, so that the quick look can
        // take records with an odd mode too (a log of RTT): at most two
        // findings, the mode's first, and a bit per verdict they give.
        std::uint8_t noted;
        std::uint8_t verdicts;
        FindingKind kinds[2];
        bool on_band[2];
        // Of the QSOs counted in its slot, those whose findings are counted
        // already; the findings of the others are the noted ones, counted
        // when read (the quick look takes a record of a cell whose finding
        // lists are full without a word).
        std::uint64_t counted;
        // Its key as the quick look finds it when the band and mode need no
        // judging of the line's bytes (with kNoted while they give findings
        // of their own that a list has room for), else 0.
        std::uint64_t quick;
    };
    static constexpr std::uint64_t kNoted = 1;
    // A 16-byte block of the line as the quick look tests it: per byte the
    // least value it takes and the span above that.
    struct Block {
        alignas(16) unsigned char least[16];
        alignas(16) unsigned char span[16];
    };
    // The quick look's blocks and masks, kept in the report so that it finds
    // them from the report's own address: columns 7-22 (the date's columns
    // and the hour's first digit, set while a date is known, and the rest
    // of the time), columns 23-38 per serial number length, columns 39-54
    // (the reports), and per call length the bytes where no space may stand.
    struct QuickTables {
        Block date;
        Block serial[6];
        Block reports;
        alignas(16) unsigned char call[13][16];
    };
    static constexpr std::size_t kCells = 256;  // open addressing, never more than half full

    bool quick_fields(const char* line, std::size_t size, const QsoFields& f) const;
    [[gnu::noinline]] void look_again(std::uint64_t line_number, std::string_view line,
                                      const QsoFields& f, const Exchange& x);
    void add_noted(std::uint64_t line_number, std::size_t at, const QsoFields& f);
    bool room_for_noted(const Cell& cell) const;
    // QSOs of a cell whose findings are the noted ones, not counted yet.
    std::uint64_t uncounted(std::size_t at) const { return qsos_[at] - cells_[at].counted; }
    // The quick look takes records only while the last QSO's date is known.
    void quick_on(std::string_view line, bool time_ok);
    void quick_off();
    void note_band_and_mode(Cell& cell, const QsoFields& f, bool& quick);
    std::size_t cell_for(std::uint64_t key, const QsoFields& f);  // kCells: none
    std::size_t band_index(std::string_view band);
    std::size_t mode_index(std::string_view mode);
    std::vector<std::vector<std::uint64_t>> table() const;

    void add(std::uint64_t line, FindingKind kind, std::string_view field, std::string_view value);
    void take_date(std::string_view date);
    [[gnu::noinline]] void judge(std::uint64_t line_number, std::string_view line,
                                 const QsoFields& f, const Exchange& x);
    void judge_classic(std::uint64_t line_number, bool clean, const Cell* cell, const QsoFields& f,
                       const Exchange& x);
    void judge_adif3(std::uint64_t line_number, const QsoFields& f, const Exchange& x, bool date_ok,
                     bool time_ok);
    void judge_bytes(std::uint64_t line, std::string_view field, std::string_view value);
    void judge_mode(std::uint64_t line, std::string_view mode);
    bool settings_text_ok(std::string_view v);
    std::string table_text() const;

    bool adif3_;
    Mode mode_;
    std::uint64_t skipped_ = 0;
    std::uint64_t blank_skipped_ = 0;
    std::vector<SkippedLine> skipped_list_;
    std::array<std::vector<Finding>, kFindingKinds> findings_;
    // How many of each list this report keeps: kKeep, less for a chunk's
    // report made by fresh() (what the report it goes into has room for).
    std::size_t keep_skipped_ = kKeep;
    std::array<std::size_t, kFindingKinds> keep_ = make_keep();
    static constexpr std::array<std::size_t, kFindingKinds> make_keep() {
        std::array<std::size_t, kFindingKinds> a{};
        for (std::size_t& n : a) n = kKeep;
        return a;
    }
    std::array<std::uint64_t, kFindingKinds> finding_counts_{};
    std::array<std::uint64_t, 3> records_with_{};
    unsigned record_verdicts_ = 0;  // bit per verdict, for the record being judged

    // QSOs per band and mode: names in first-seen order, counts[band][mode]
    // of what no cell holds. Each record is counted once, in its cell's
    // slot or here.
    std::vector<std::string> bands_, modes_;
    std::vector<std::vector<std::uint64_t>> counts_;
    // What the quick look reads of a cell, by its slot: its quick key while
    // the quick look is on (else 0), and its QSOs.
    std::array<std::uint64_t, kCells> quick_keys_{};
    std::array<std::uint64_t, kCells> qsos_{};
    std::array<std::uint64_t, kCells> keys_{};  // a cell's key, 0 for a free one
    std::array<Cell, kCells> cells_;
    std::array<std::uint8_t, kCells / 2> used_;  // the cells in use, in the order made
    std::size_t cells_used_ = 0;
    // The first and the last record with a good date and time, in input
    // order: the date's digits as a number (0: none) and the eight bytes of
    // the line from column 18 on ("HH:MM" first).
    std::uint64_t first_date_ = 0, last_date_ = 0;
    std::uint64_t first_time_ = 0, last_time_ = 0;

    // The date of the record before, which most records repeat.
    char date_seen_[8] = {};
    bool date_seen_valid_ = false, date_seen_ok_ = false;
    std::uint64_t date_seen_number_ = 0;
    bool quick_on_ = false;
    // The date's columns in quick_.date are those of a line whose date is a
    // calendar date and already the last QSO's, while the quick look is on
    // (with the month's name there, equal bytes give the same date); the
    // hour's first digit is that line's while it is one a time takes.
    QuickTables quick_;
    // A text of the settings (contest identifier) found clean, by its place.
    const char* settings_text_ = nullptr;
    std::size_t settings_text_size_ = 0;
    std::string scratch_;
};

}  // namespace korvel
