// Judging one record as a form writes it: what readers will refuse or
// alter, or what the ADIF 3 form wrote otherwise so that they take it. One
// rule per field, read from the writer's own field order, so that what the
// report says of a record is what was written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/write.hpp"

namespace korvel {

// What a finding means for the record that holds it.
enum class Verdict {
    refused,  // readers refuse the record (award uploads, strict importers)
    altered,  // some readers take the record but lose or change a field
    changed,  // the ADIF 3 form wrote the value otherwise, so that readers take it
    guessed,  // the record holds a value the log did not say: a month taken from the line before
};
inline constexpr std::size_t kVerdicts = 4;

enum class FindingKind {
    // refused
    empty_required,    // mode or call empty
    mode_not_listed,   // not in the ADIF mode enumeration
    band_not_listed,   // not in the ADIF band enumeration
    bad_date,          // not a calendar date YYYYMMDD
    bad_time,          // not HHMM from 0000 to 2359
    call_with_space,   // a call with a space inside
    control_bytes,     // a tab or another control byte
    non_ascii,         // a byte above 127: code-page or UTF-8 text
    not_whole_number,  // stx that is not digits alone
    wrong_type,        // an extra column's field of a narrower type (age, cqz ...)
    month_unknown,     // ADIF 3: no month name in any case; the date is left out
    // altered
    empty_before_field,  // a zero-length field that some readers run into the next
    // changed (ADIF 3 form)
    written_otherwise,
    band_beyond_table,  // a band code of today's band plan, not of the classic table
    // guessed
    month_carried,  // the month name is not one: the date took the month of the line before
};
inline constexpr std::size_t kFindingKinds = 15;
Verdict verdict_of(FindingKind kind);

// Takes the findings of a record as the judge makes them.
class FindingSink {
  public:
    virtual ~FindingSink() = default;
    virtual void add(FindingKind kind, std::string_view field, std::string_view value) = 0;
};

class RecordJudge {
  public:
    RecordJudge(bool adif3, Mode mode) : adif3_(adif3), mode_(mode) {}
    // `line`: the line the record was cut from.
    void judge(std::string_view line, const QsoFields& f, const Exchange& x, FindingSink& out);
    // Whether the record last judged holds a calendar date and an HHMM time.
    bool dated() const { return dated_; }

  private:
    void judge_classic(const QsoFields& f, const Exchange& x, FindingSink& out);
    void judge_adif3(const QsoFields& f, const Exchange& x, FindingSink& out);
    bool calendar_date(std::string_view date);
    bool band_listed(const QsoFields& f);
    bool mode_listed(std::string_view mode);
    template <Shape S>
    void judge_shape(const QsoFields& f, const Exchange& x, FindingSink& out);
    template <RecordOrder O, std::size_t I>
    void judge_place(const QsoFields& f, const Exchange& x, FindingSink& out);

    bool adif3_;
    Mode mode_;
    bool dated_ = false;
    bool line_plain_ = false;
    std::string scratch_;
    // The date of the record before, which most records repeat.
    char last_date_[8] = {};
    bool last_date_ok_ = false;
    bool date_ok_ = false, time_ok_ = false;
    // What the enumerations said of the bands and modes seen: a log has few.
    std::array<signed char, kBands.size()> band_listed_ = make_unknown();
    static constexpr std::array<signed char, kBands.size()> make_unknown() {
        std::array<signed char, kBands.size()> a{};
        for (signed char& c : a) c = -1;
        return a;
    }
    std::array<std::uint32_t, 16> mode_keys_{};
    std::array<bool, 16> mode_listed_{};
    std::size_t modes_seen_ = 0;
};


}  // namespace korvel
