// The conversion report: lines that were skipped, records that ADIF readers
// will refuse or alter (or, in the ADIF 3 form, values that were changed so
// that they take them), and a table of QSOs per band and mode. Gathered by
// watching the conversion, so it costs no second pass; the judging of each
// record is the judge's, the report only counts, lists, merges and prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/judge.hpp"
#include "engine/run/loop.hpp"

namespace korvel {

struct Finding {
    std::uint64_t line = 0;
    FindingKind kind = FindingKind::empty_required;
    std::string field;   // "mode", "call", "age" ...
    std::string value;   // the bytes as the classic record holds them
    std::string detail;  // what the record holds instead, where that is part of the finding
};

struct SkippedLine {
    std::uint64_t line = 0;
    std::string start;  // the line's first columns
};

// A value as plain ASCII between double quotes: tab, CR and LF as \t \r \n,
// other control bytes and bytes above 126 as \xHH, and \" and \\.
std::string quoted_for_report(std::string_view value);

class ConversionReport : public ConversionObserver, private FindingSink {
  public:
    // `adif3`: judge the records as the ADIF 3 form writes them. `mode`: the
    // conversion mode.
    explicit ConversionReport(bool adif3 = false, Mode mode = Mode::automatic);

    void line_skipped(std::uint64_t line_number, std::string_view line) override;
    void record_converted(std::uint64_t line_number, std::string_view line, const QsoFields& fields,
                          const Exchange& exchange) override;
    std::unique_ptr<ConversionObserver> fresh() const override;
    void absorb(ConversionObserver& later, std::uint64_t lines_before) override;
    void log_ended(LineEnds ends) override { ends_ = ends; }

    std::uint64_t records() const { return records_; }
    std::uint64_t skipped_lines() const { return skipped_; }  // blank ones included
    std::uint64_t blank_skipped_lines() const { return blank_skipped_; }
    std::uint64_t records_with(Verdict v) const { return records_with_[index(v)]; }
    // Every finding of a kind, in input order (the first kKeep of them).
    const std::vector<Finding>& findings(FindingKind kind) const {
        return findings_[static_cast<std::size_t>(kind)];
    }
    std::uint64_t finding_count(FindingKind kind) const {
        return finding_counts_[static_cast<std::size_t>(kind)];
    }
    const std::vector<SkippedLine>& listed_skipped_lines() const { return skipped_list_; }
    // The lines of the records that hold a finding of this verdict, ascending.
    std::vector<std::uint64_t> lines_with(Verdict v) const;
    LineEnds line_ends() const { return ends_; }

    // The one-line summary of counts (no line end).
    std::string summary() const;
    // The whole report; at most `per_kind` lines of each kind when not 0.
    std::string text(std::size_t per_kind = 0) const;

    // Details kept per kind; the counts go on beyond.
    static constexpr std::size_t kKeep = 2000;

  private:
    static std::size_t index(Verdict v) { return static_cast<std::size_t>(v); }
    void add(FindingKind kind, std::string_view field, std::string_view value) override;
    std::size_t band_index(std::string_view band);
    std::size_t mode_index(std::string_view mode);
    std::size_t mode_column(std::string_view mode);
    void count(std::size_t band, std::size_t mode, std::uint64_t n);
    std::string table_text() const;

    bool adif3_;
    Mode mode_;
    RecordJudge judge_;
    std::uint64_t records_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t blank_skipped_ = 0;
    std::vector<SkippedLine> skipped_list_;
    std::array<std::vector<Finding>, kFindingKinds> findings_;
    std::array<std::uint64_t, kFindingKinds> finding_counts_{};
    std::array<std::uint64_t, kVerdicts> records_with_{};
    // How many of each list this report keeps: kKeep, less for a chunk's
    // report made by fresh() (what the report it goes into has room for).
    std::size_t keep_skipped_ = kKeep;
    std::array<std::size_t, kFindingKinds> keep_ = make_keep();
    static constexpr std::array<std::size_t, kFindingKinds> make_keep() {
        std::array<std::size_t, kFindingKinds> a{};
        for (std::size_t& n : a) n = kKeep;
        return a;
    }
    // The record being judged.
    std::uint64_t line_ = 0;
    unsigned verdicts_ = 0;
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
    // The first and the last record with a good date and time, in input
    // order: "YYYYMMDDHHMM", while dated_.
    char first_[12] = {}, last_[12] = {};
    bool dated_ = false;
    LineEnds ends_ = LineEnds::undecided;
};

}  // namespace korvel
