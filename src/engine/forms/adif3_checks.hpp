// What today's ADIF readers accept in a field: the mode and band
// enumerations, dates, times, call signs, locators and the typed fields an
// extra column may fill. Enumerations compare without regard to case, as
// ADIF says; everything else byte for byte.
#pragma once

#include <string_view>

#include "engine/log/call_sign.hpp"  // is_call_sign

namespace korvel {

// The enumeration's own spelling of a mode ("CW" for "cw"), or empty when the
// mode is not in it.
std::string_view mode_entry(std::string_view mode);
inline bool in_mode_enumeration(std::string_view mode) {
    return !mode_entry(mode).empty();
}
// The mode a contest logger most likely meant by a value outside the
// enumeration, as the logged modes' table guesses it; empty when there is
// no guess.
std::string_view likely_mode(std::string_view mode);

// The same for bands ("70cm" for "70Cm").
std::string_view band_entry(std::string_view band);
inline bool in_band_enumeration(std::string_view band) {
    return !band_entry(band).empty();
}

// YYYYMMDD, a real calendar date from 1930 on.
bool is_calendar_date(std::string_view date);
// HHMM from 0000 to 2359.
bool is_hhmm(std::string_view time);

// Every byte printable ASCII (32 to 126).
bool is_printable_ascii(std::string_view s);
// A byte below 32 or 127 (tab included).
bool has_control_byte(std::string_view s);
// A byte above 127.
bool has_non_ascii_byte(std::string_view s);

// Digits only, at least one: a whole number of zero or more.
bool is_whole_number(std::string_view s);

// A Maidenhead locator of 4, 6 or 8 characters (case does not matter).
bool is_locator(std::string_view locator);

// For a field that ADIF types more narrowly than text (age, cqz, srx,
// gridsquare ...): a short reason when the value is not of that type, else
// empty. The field name is in lower case, as the tag text holds it.
std::string_view typed_field_problem(std::string_view field, std::string_view value);

// Whether strict readers take this value of a chosen column's field
// whatever its bytes: tcadif reads ARRL_SECT as an enumeration it holds no
// list of, so long as the value is as many characters as bytes (it reads
// UTF-8, and a length counts bytes).
bool strict_takes_any_bytes(std::string_view field, std::string_view value);

}  // namespace korvel
