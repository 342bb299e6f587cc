// Judging one record as a form writes it: which readers will refuse or
// alter it, and what the ADIF 3 form wrote otherwise so that they take it.
// The fields and their checks are the writer's field rows, and a lenient
// reader reads the record's bytes as written, so that what the report says
// of a record is what was written; the readers' own rules are those of
// readers.hpp (LoTW's upload signer, PyQSO) and adif3_checks.hpp (strict
// ADIF 3 readers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/forms/cabrillo.hpp"
#include "engine/forms/record_writer.hpp"

namespace korvel {

// Whom a finding concerns, as bits: readers that refuse the record, and
// readers that take it but lose or change a field.
using Readers = std::uint8_t;
inline constexpr Readers kLotw = 1;     // LoTW's upload signer refuses the record
inline constexpr Readers kStrict = 2;   // strict ADIF 3 readers refuse it
inline constexpr Readers kLenient = 4;  // lenient readers (PyQSO) alter it
inline constexpr Readers kRobot = 8;    // the contest's robot misreads or refuses the line
inline constexpr Readers kRefusing = kLotw | kStrict;

enum class FindingKind : std::uint8_t {
    // readers' findings
    empty_required,      // a field a record needs is empty
    mode_not_listed,     // not in the readers' mode lists
    band_not_listed,     // not in the readers' band lists
    bad_date,            // not a calendar date YYYYMMDD
    bad_time,            // not HHMM from 0000 to 2359
    not_call_sign,       // not the shape of a call sign
    control_bytes,       // a tab or another control byte
    non_ascii,           // a byte above 127: code-page or UTF-8 text
    not_whole_number,    // stx that is not digits alone
    wrong_type,          // an extra column's field of a narrower type (age, cqz ...)
    month_unknown,       // ADIF 3: no month name in any case; the date is left out
    empty_before_field,  // a zero-length field that lenient readers run into the next
    holds_eoh,           // a value holding "<eoh>": the whole import fails
    holds_eor,           // a value holding "<eor>": the record is read as two
    holds_tag_fault,     // a value holding "<" that fails the whole import
    holds_bracket,       // a value holding "<" (or ">") that lenient readers misread
    // no reader's: what the ADIF 3 form wrote otherwise
    written_otherwise,
    band_beyond_table,  // a band code of today's band plan, not of the classic table
    // no reader's: a value the log did not say
    month_carried,  // the month name is not one: the date took the month of the line before
    // the report's own, beside the judge's
    skipped,  // a line not converted: its band code is not in the table
    dupe,     // the same call, band and mode as an earlier QSO
    x_qso,    // written to the Cabrillo log as X-QSO:
    robot,    // a Cabrillo line the contest's robot misreads: the detail says why
};

// Takes the findings of a record as the judge makes them.
class FindingSink {
  public:
    virtual ~FindingSink() = default;
    virtual void add(FindingKind kind, Readers who, std::string_view field,
                     std::string_view value) = 0;
};

// The form a run writes, as the judge knows it.
enum class Form : std::uint8_t { classic, adif3, cabrillo };

class RecordJudge {
  public:
    // `settings_text`: what the mode's settings put into every record (the
    // contest identifier, the additional comment), for the angle brackets.
    // `contest`: the Cabrillo log's row of the table, whose bands decide
    // which records go out as X-QSO: lines (null: every band counts).
    RecordJudge(Form form, Mode mode, std::string_view settings_text = {},
                const Contest* contest = nullptr);
    // `line`: the line the record was cut from, `f` as the cutter cut it
    // (with what its bytes are); `written`: the record as the
    // writer wrote it, through "<eor>". `call_note`, when given: a
    // byte that stays with the record's call from record to record (0 the
    // first time), where the judge keeps what LoTW's check said of it.
    // `mode_slot`, when not negative: below kModeSlots, the same for every
    // record of the same mode and no other (the report's column of it).
    void judge(std::string_view line, std::string_view written, const QsoFields& f,
               const Exchange& x, FindingSink& out, std::uint8_t* call_note = nullptr,
               int mode_slot = -1);
    static constexpr int kModeSlots = 16;
    // Whether the record last judged holds a calendar date and an HHMM time.
    bool dated() const { return dated_; }
    // For the Cabrillo form: why the record last judged is an X-QSO: line
    // (the reasons of its fields alone; none for a QSO: line).
    XQsoReason x_qso() const { return x_qso_; }

  private:
    // What a memo says of a value: the readers it troubles.
    struct Verdicts {
        Readers who = 0;
        bool changed = false;  // the ADIF 3 form writes it otherwise
    };
    void judge_classic(std::string_view written, const QsoFields& f, const Exchange& x,
                       FindingSink& out);
    void judge_adif3(const QsoFields& f, const Exchange& x, FindingSink& out);
    void judge_cabrillo(const QsoFields& f, FindingSink& out);
    template <Shape S>
    void judge_shape(const QsoFields& f, const Exchange& x, FindingSink& out);
    template <RecordOrder O, std::size_t I>
    void judge_place(const QsoFields& f, const Exchange& x, FindingSink& out);
    // The memos first, inline: most records repeat the date, mode and band
    // of the one before.
    Readers date_readers(std::string_view date) {
        if (date.size() == 8 && has_last_date_) {
            std::uint64_t d;
            std::memcpy(&d, date.data(), 8);
            if (d == last_date_) return last_date_readers_;
        }
        return date_readers_slow(date);
    }
    Verdicts mode_verdicts(std::string_view mode) {
        if (mode_slot_ >= 0 && slot_known_[mode_slot_]) return slot_verdicts_[mode_slot_];
        return mode_verdicts_of(mode);
    }
    Verdicts band_verdicts(const QsoFields& f) {
        if (f.band && band_known_[band_number(*f.band)] > 0)
            return band_verdicts_[band_number(*f.band)];
        return band_verdicts_of(f);
    }
    Readers date_readers_slow(std::string_view date);
    Verdicts mode_verdicts_of(std::string_view mode);
    Verdicts band_verdicts_of(const QsoFields& f);
    Readers column_readers(std::string_view name, std::string_view value, const Exchange& x);
    bool call_refused(std::string_view call);  // by LoTW's check, the Q block apart
    // PyQSO's reading of a record that holds "<" or ">", and of one that
    // holds an empty field.
    void judge_lenient(std::string_view written, FindingSink& out);
    void judge_empty_fields(std::string_view written, FindingSink& out);

    Form form_;
    Mode mode_;
    bool settings_brackets_ = false;
    const Contest* contest_ = nullptr;
    bool dated_ = false;
    XQsoReason x_qso_ = XQsoReason::none;
    bool line_plain_ = false;
    bool line_brackets_ = false;
    bool empty_written_ = false;
    std::uint8_t* call_note_ = nullptr;
    int mode_slot_ = -1;
    std::array<Verdicts, kModeSlots> slot_verdicts_{};
    std::array<bool, kModeSlots> slot_known_{};
    std::string scratch_, scratch2_;
    // The date of the record before, which most records repeat.
    std::uint64_t last_date_ = 0;  // its eight bytes
    Readers last_date_readers_ = 0;
    bool has_last_date_ = false;
    bool date_ok_ = false, time_ok_ = false;
    // What the readers said of the bands and modes seen: a log has few.
    std::array<signed char, kBands.size()> band_known_ = make_unknown();
    std::array<Verdicts, kBands.size()> band_verdicts_{};
    static constexpr std::array<signed char, kBands.size()> make_unknown() {
        std::array<signed char, kBands.size()> a{};
        for (signed char& c : a) c = -1;
        return a;
    }
    std::array<std::uint32_t, 16> mode_keys_{};
    std::array<Verdicts, 16> mode_verdicts_{};
    std::size_t modes_seen_ = 0;
};


}  // namespace korvel
