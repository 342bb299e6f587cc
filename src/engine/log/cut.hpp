// Cutting an accepted contest log line into the QSO fields every record
// holds. One cutter serves every path: the loop, the pipeline's workers,
// the report and the tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/log/padded_text.hpp"
#include "engine/log/layout.hpp"

namespace korvel {

// Where a record's month digits came from.
enum class MonthFrom : unsigned char {
    name,     // the line's own month name
    carried,  // the line before's: the name is not in the table
    none,     // no line so far had a known name: the date has no month
};

// The month digits that carry from line to line: a name the table does not
// know takes the month of the line before. A conversion split in pieces
// hands the carry on.
struct MonthCarry {
    char digits[2] = {};
    bool known = false;
    std::string_view view() const {
        return known ? std::string_view(digits, 2) : std::string_view();
    }
    void set(std::string_view d) {
        known = d.size() == 2;
        if (known) digits[0] = d[0], digits[1] = d[1];
    }
};

// How a conversion reads the fixed fields: the classic tables, or (with the
// ADIF 3 form) today's band plan and month names in any case.
struct CutRules {
    BandPlan bands = BandPlan::classic;
    MonthCase months = MonthCase::exact;
};

// What the judge and the ADIF 3 spelling ask of a line's bytes, found in
// one pass: whether every byte is printable ASCII, and whether a "<" or a
// ">" is among them. A value of the line's own bytes is then known plain.
struct LineBytes {
    bool plain = false;
    bool brackets = false;
    bool plain_text() const { return plain && !brackets; }  // as ADIF 3 text already
    // Of the exchange text (layout::exchange_text as take() cuts it), when
    // `exchange_known`: whether it holds a digit, and whether two spaces or
    // two dashes stand in a row inside it once the spaces at its ends go.
    bool exchange_known = false;
    bool exchange_digit = false;
    bool exchange_doubled = false;
};
// The line is followed by kLinePad readable bytes.
LineBytes line_bytes(std::string_view line);
// Every byte from 32 to 126.
bool printable_bytes(std::string_view s);

// The QSO fields of one accepted line. The views point into the line or
// the cutter; valid until the line or the next cut changes. Each is
// followed by kValuePad readable bytes.
struct QsoFields {
    std::string_view band_value;  // "20m", "70Cm"
    std::string_view mode;
    std::string_view date;  // 8 characters for a well-formed line
    std::string_view time;  // 4 characters for a well-formed line
    std::string_view stx;
    std::string_view call;
    std::string_view rst_sent;
    std::string_view rst_rcvd;
    std::string_view month_name;  // the month's positions as they stand
    MonthFrom month_from = MonthFrom::none;
    const Band* band = nullptr;  // the table's entry of the line's band code
    LineBytes bytes;             // of the whole line the fields were cut from
};

class FieldCutter {
  public:
    explicit FieldCutter(CutRules rules = {}) : rules_(rules) {}

    // The band check: whether the line is converted at all.
    bool accepts(std::string_view line) const { return band_of(line, rules_.bands) != nullptr; }

    // The line is followed by kLinePad readable bytes. False, and nothing
    // cut, for a line the band check refuses.
    bool cut(std::string_view line, QsoFields& out);

    MonthCarry& carry() { return carry_; }
    const MonthCarry& carry() const { return carry_; }
    const CutRules& rules() const { return rules_; }

  private:
    CutRules rules_;
    MonthCarry carry_;
    char date_[8 + kValuePad] = {};
    char time_[4 + kValuePad] = {};
};

}  // namespace korvel
