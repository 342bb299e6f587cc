// The Cabrillo 3.0 form of a log, for contest sponsors' robots: a header of
// tagged lines, one QSO: line per record, END-OF-LOG: last. Plain ASCII,
// lines ending in CR LF.
//
// A record's line is made from the same cut (QsoFields, Exchange) that the
// ADIF record is made from, so both files tell the same QSO:
//
//   QSO: freq  mo date       time call          rst exch   call          rst exch
//   QSO: 14000 CW 2003-01-05 1201 Q1XYZ         599 1      Q5MYX         599 146
//
// The columns are those of the 3.0 templates; a value wider than its
// column pushes the rest to the right, one space always between. Every
// field is one word, as readers split the line at spaces and find the call
// worked by its place: an empty report or serial is written "-", spaces
// inside a report or serial are dropped. A record that cannot stand as a
// QSO (no call, a call with a space inside, no mode, a band without a
// frequency, a date or a time that is not one) is written as X-QSO:, which robots keep but do not
// score.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/contests.hpp"
#include "engine/log/cut.hpp"
#include "engine/log/exchange.hpp"
#include "engine/conversion_mode.hpp"

namespace korvel {

struct CabrilloOptions {
    std::string contest;    // CONTEST: ("CQ-WW-CW")
    std::string callsign;   // CALLSIGN:, and the call sent on every QSO line
    std::string operators;  // OPERATORS:, left out when empty
    std::string grid;       // GRID-LOCATOR:, left out when empty
    // Further header lines, "TAG: value", as cabrillo_header_line() gave them.
    std::vector<std::string> extra_headers;
    // The sent exchange when not the log's report and serial: words, "#"
    // standing for the serial number ("599 #", "599 14").
    std::string exchange_sent;
    std::string version = std::string(kProgramVersion);  // CREATED-BY: KORVEL <version>
};

// The header, "START-OF-LOG: 3.0" to the last extra line, each ending CR LF;
// CATEGORY-BAND: and CATEGORY-MODE: as given, when the extra lines do not
// hold them.
std::string cabrillo_header(const CabrilloOptions& options, std::string_view band_category = {},
                            std::string_view mode_category = {});
inline constexpr std::string_view kCabrilloEnd = "END-OF-LOG:\r\n";

// A header line as the user gives it, "CATEGORY-OPERATOR: SINGLE-OP": a tag
// of capitals and dashes, a colon, a value of printable ASCII. The line as
// written ("TAG: value", one space after the colon), or nothing when it is
// not one or names a tag that the form writes itself (START-OF-LOG,
// CREATED-BY, CONTEST, CALLSIGN, QSO, X-QSO, END-OF-LOG); `why` says which.
std::optional<std::string> cabrillo_header_line(std::string_view text, std::string* why = nullptr);

// The words of a sent exchange's template, single spaces between, or
// nothing when it holds no word or a byte that is not printable ASCII.
std::optional<std::string> cabrillo_exchange_template(std::string_view text);

// The contest's name as CONTEST: takes it: one word of printable ASCII.
bool is_cabrillo_contest(std::string_view contest);

// The mode category of a log's mode, as the logged modes' table gives it
// (logged_modes.hpp); empty for an empty mode.
std::string_view cabrillo_mode(std::string_view mode);

// The frequency field of a band: kHz at the band's low edge up to 10 m
// ("14000"), the band's name in MHz above ("50", "144", "432", "1.2G").
// Empty for a band without one.
std::string_view cabrillo_frequency(std::string_view band_value);
// The same of a band of the log's table, found by its place in it.
std::string_view cabrillo_frequency(const Band& band);

enum class CabrilloLine { qso, x_qso };
// Why a record became an X-QSO: line.
enum class XQsoReason {
    none,
    no_call,
    call_with_space,
    no_mode,
    no_band,
    bad_date,
    bad_time,
    off_contest_band,  // a band the contest does not use
};
std::string_view x_qso_reason_text(XQsoReason reason);  // "no call", "date not a date" ...
// Why a record cannot stand as a QSO: line, the first reason in the order
// above; none when it can. `scratch` is overwritten.
XQsoReason x_qso_reason(const QsoFields& f, std::string& scratch);
// The same, and off_contest_band for a band the contest does not use.
XQsoReason x_qso_reason(const QsoFields& f, const Contest& contest, std::string& scratch);

// The contest a CONTEST: name stands for: the table's row, or the generic
// template (a report and one word) named so.
struct ContestChoice {
    const Contest* row = nullptr;  // null: not in the table
    Contest contest;
};
// The generic one is named by a view of `name`, valid while it is.
ContestChoice choose_contest(std::string_view name);

// What a robot would misread of a QSO: line, besides what LoTW refuses.
struct RobotNote {
    std::string field, value, text;
};

// Writes the lines of one conversion. The mode and the settings tell which
// part of the exchange is the received exchange: in the extra-column modes
// the chosen columns (without the additional comment, which is the
// operator's text), else the words of the line's exchange area, whatever
// the ADIF makes of them.
class CabrilloForm {
  public:
    CabrilloForm(const CabrilloOptions& options, Mode mode, const ExchangeSettings& settings);
    // The contest's name points into the form's own copy of it.
    CabrilloForm(const CabrilloForm&) = delete;
    CabrilloForm& operator=(const CabrilloForm&) = delete;

    const std::string& header() const { return header_; }
    static std::string_view end() { return kCabrilloEnd; }

    // Appends the QSO: or X-QSO: line of one record, CR LF included. `line`
    // is the log line the fields were cut from; `reason`, when known, what
    // x_qso_reason(f) says.
    CabrilloLine append_record(std::string& out, std::string_view line, const QsoFields& f,
                               const Exchange& x, std::optional<XQsoReason> reason = {});
    // Why the last record appended was an X-QSO: line (none for a QSO: line).
    XQsoReason last_reason() const { return reason_; }
    // What the robot would misread of it.
    std::span<const RobotNote> last_notes() const { return {notes_.data(), note_count_}; }
    const Contest& contest() const { return choice_.contest; }
    bool contest_known() const { return choice_.row != nullptr; }

  private:
    void append_received(std::string& out, std::string_view line, const Exchange& x);
    bool band_used(const QsoFields& f);
    void append_column(std::string& out, std::string_view value, bool with_comment);

    std::string header_;
    std::string contest_name_;  // a contest not in the table: its name as given
    ContestChoice choice_;
    // The notes keep their storage from record to record: the first
    // note_count_ are the last record's.
    std::vector<RobotNote> notes_;
    std::size_t note_count_ = 0;
    void note(std::string_view field, std::string_view value, std::string_view text);
    std::string mode_note_;  // "not a mode CQ-WW-CW counts"
    std::string received_text_;
    // The fit of a received exchange depends on its report and its words
    // alone (the contest is the form's), and logs repeat a few exchanges:
    // each distinct one is fitted once while it stays in a small table by
    // hash (a form lives for a chunk of the log, so the table is kept small).
    struct FitMemo {
        std::string key;  // the report, a space, the words (a report has no space)
        bool filled = false;
        ExchangeFit fit;  // its why the robot note's whole text
        std::vector<std::string> words;
    };
    static constexpr std::size_t kFitMemoSlots = 32;
    std::vector<FitMemo> fit_memo_ = std::vector<FitMemo>(kFitMemoSlots);
    std::string fit_key_;
    const FitMemo& fit_of(std::string_view rst);
    std::vector<const WordKind*> received_kinds_;  // the template's, taken apart once
    std::vector<std::string_view> given_;
    std::string call_;  // the station's call, as sent
    // The template cut where "#" stands: text, serial, text, serial ...
    std::vector<std::string> template_parts_;
    std::size_t template_chars_ = 0, template_serials_ = 0;  // their bytes, their "#"s
    Mode mode_;
    std::size_t comment_prefix_ = 0;  // the additional comment and its space
    int comment_column_ = 0;          // the column the comment stands in front of
    XQsoReason reason_ = XQsoReason::none;
    // Whether the contest uses each band of the log's table (-1 not yet asked).
    std::array<signed char, kBands.size()> band_used_ = unasked();
    static constexpr std::array<signed char, kBands.size()> unasked() {
        std::array<signed char, kBands.size()> a{};
        for (signed char& c : a) c = -1;
        return a;
    }
    // Reused from record to record.
    std::string scratch_, word_, call_word_, date_, time_, serial_;
};

}  // namespace korvel
