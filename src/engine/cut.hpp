// The fixed-column layout of a contest log line: the band and month tables and
// the QSO fields common to every record.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/bytes.hpp"

namespace korvel {

// The substring at 1-based positions first .. first+width-1, cut short where
// the line ends; empty when the line ends before first.
std::string_view field_at(std::string_view line, std::size_t first, std::size_t width);

// Only the space character counts as a space.
std::string_view trim_spaces(std::string_view s);
std::string_view trim_leading_spaces(std::string_view s);
std::string_view trim_trailing_spaces(std::string_view s);

// The band value ("20m", "70Cm") of positions 1-3, or empty when they hold
// none of the eleven band codes exactly.
std::string_view band_value(std::string_view line);

// True when positions 1-3 hold one of the eleven band codes.
inline bool band_check(std::string_view line) {
    return !band_value(line).empty();
}

// The month digits of a three-letter month name ("Jan" -> "01"), or empty
// when it is not one of the twelve names exactly.
std::string_view month_digits(std::string_view name);

// "20" for a year below "80" in a plain text compare, else "19".
std::string_view century(std::string_view year);

// The QSO fields of one accepted line. The views point into the line or into
// the cutter that filled them; they are valid until the line or the next cut
// changes. Each is followed by kValuePad readable bytes.
struct QsoFields {
    std::string_view band_value;  // "20m", "70Cm"
    std::string_view mode;
    std::string_view date;  // 8 characters for a well-formed line
    std::string_view time;  // 4 characters for a well-formed line
    std::string_view stx;
    std::string_view call;
    std::string_view rst_sent;
    std::string_view rst_rcvd;
};

// Cuts the QSO fields of accepted lines. The month digits carry over from
// line to line, so one cutter serves one conversion.
class FieldCutter {
  public:
    // The line is followed by kLinePad readable bytes. False, and nothing
    // cut, for a line without a band code (the band check).
    bool cut(std::string_view line, QsoFields& out);

    // The month digits carried to the next line: empty until a line names a
    // known month. A conversion split in pieces hands them on.
    std::string_view month() const { return {month_, month_len_}; }
    void set_month(std::string_view digits);

  private:
    friend class LineConverter;  // its one-pass way keeps the month here too
    char month_[2] = {};
    std::size_t month_len_ = 0;
    char date_[8 + kValuePad] = {};
    char time_[4 + kValuePad] = {};
};

}  // namespace korvel
