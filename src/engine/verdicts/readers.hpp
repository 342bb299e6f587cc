// What the readers of our output do with a record, as measured on the real
// programs by the readers test (tests/readers): LoTW's upload signer
// (TrustedQSL 2.6.5, tqsllib 2.5, configuration 11.20), which refuses
// records, and PyQSO 1.1.0, a lenient reader that alters them instead.
// Strict ADIF 3 readers (tcadif 2.4) are adif3_checks.hpp's enumerations and
// types. The judge of a record asks these; nothing here writes or reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// ---- LoTW: the upload signer's record checks ----
//
// The signer reads the fields it knows (CALL, BAND, MODE, SUBMODE,
// QSO_DATE, TIME_ON, FREQ, and the station's own) by their declared
// lengths, removes white space at both ends of each and puts CALL, BAND and
// MODE in capitals. Every other field, the header and the bytes of a value
// (code-page letters, tabs, "<", ">") are never looked at.

// A value as the signer judges it: C white space (space, \t \n \v \f \r)
// removed at both ends.
std::string_view lotw_trimmed(std::string_view value);

// QSO_DATE (trimmed): eight characters, year 1-9999, month 1-12 and day
// 1-31, each read as C's atoi reads its part (so "2003 105" is taken), or
// Y-M-D with dashes. The days of the month are not checked: 31 April and
// 29 February 2003 are taken.
bool lotw_takes_date(std::string_view date);

// TIME_ON (trimmed): at least three characters, read as up to three pairs
// of digits, each followed by an optional ":" ("HMM" when there are three),
// stopping where fewer than two characters are left; every pair read must
// be two digits, the hour 0-23, the minute and second 0-59. So "2400" and
// "1260" are refused, "801", "12:3" (12:00) and "12345" (12:34) taken.
bool lotw_takes_time(std::string_view time);

// The LoTW mode of MODE and SUBMODE (trimmed, any case), empty when the
// signer refuses the pair ("Invalid MODE"). MODE%SUBMODE, then SUBMODE, then
// MODE is looked up in the configuration's ADIF map; a MODE found nowhere
// stands for itself. "USB" gives "SSB", "RTTY" "RTTY"; "FSK" and "RTT" are
// refused.
std::string_view lotw_mode(std::string_view mode, std::string_view submode = {});

// BAND (trimmed, any case: "70Cm" is taken) in the signer's band list.
bool lotw_takes_band(std::string_view band);

// CALL (trimmed, any case): the shape of is_call_sign (call_sign.hpp); a call
// of that shape beginning with "Q" is refused as well, a block that no
// country holds and test logs use.
enum class LotwCall { good, q_block, bad };
LotwCall lotw_call(std::string_view call);

// PROP_MODE and SAT_NAME (trimmed, case kept; empty as if not written): the
// propagation mode in the signer's list (no "RPT", "INTERNET", "LOS",
// "GWAVE", no "sat"), the satellite in its list ("AO-7", "QO-100"; no
// "ISS"), "SAT" only with a satellite and a satellite only with "SAT". The
// field at fault ("prop_mode", "sat_name"; empty when the signer takes the
// pair) and the signer's words for the refusal.
struct LotwPropagation {
    std::string_view field;
    std::string reason;
};
LotwPropagation lotw_propagation_problem(std::optional<std::string_view> prop_mode,
                                         std::optional<std::string_view> sat_name);

// The report's words for a PROP_MODE or SAT_NAME value the signer refuses
// (lower-case name): "not a propagation mode LoTW takes", "but no sat_name".
std::string_view lotw_propagation_words(std::string_view name, std::string_view value);

// The fields of one record the signer checks, as written (before trimming);
// nullopt for a field not written at all.
struct LotwFields {
    std::optional<std::string_view> call, band, mode, submode, qso_date, time_on;
    std::optional<std::string_view> prop_mode = {}, sat_name = {};
};

struct LotwVerdict {
    bool refused = false;  // refused for a reason other than the Q block
    bool q_block = false;  // the call begins with Q (refused for that alone)
    std::string reason;    // the signer's words for the refusal, as it shows them
};

// The signer's verdict on a record, its checks in its order: a declared
// length beyond its buffer (each field's, as the table of limits holds it:
// "ADIF field call data length overflow"), the date and the
// time ("Invalid date format", "Invalid time format"), a field missing
// ("Invalid contact - QSO does not specify a Callsign" ...), the call
// ("Invalid amateur CALL (Q1ABC/)"), the mode ("Invalid MODE (FSK)"), the
// band ("Invalid BAND (70C)"), the propagation mode and satellite. The Q block is flagged and the checks go on
// as if the call were granted, so that a Q call's other faults are named.
LotwVerdict lotw_verdict(const LotwFields& record);

// ---- PyQSO: what a lenient reader makes of a record ----
//
// PyQSO (pyqso.adif.ADIF.parse_adi) splits the whole file at every "<eor>"
// and "<eoh>" in any case, values included; it drops everything up to the
// first "<eoh>", then reads each piece's fields with the pattern
//   <(.*?):(\d*).*?>([^<]+)
// (findall, "." any character but a newline), keeping of each match the
// first `length` characters of its text. Only the fields of kPyqsoFields
// are kept, and only with a value valid for their type (see pyqso_keeps).
// So a value holding "<" ends there and takes the field after it with it,
// an empty field ("<stx:0>") makes the next field's text its own, an
// "<eor>" in a value splits the record in two, and an "<eoh>" in a value
// (a second one in the file) fails the whole import: PyQSO then imports
// nothing from the file. A ">" alone does no harm.

// The field names PyQSO keeps (upper case), each with its ADIF type letter.
struct PyqsoField {
    std::string_view name;
    char type;
};
const PyqsoField* pyqso_field(std::string_view upper_name);

// PyQSO's case change of a value it reads (upper-case name): BAND in small
// letters, CALL, MODE and SUBMODE in capitals, every other as written.
std::string pyqso_case(std::string_view upper_name, std::string_view value);

// Whether PyQSO keeps `value` for the field (upper-case name), after
// pyqso_case: an empty value always;
// a date YYYYMMDD from 1930 that is a real day; a time HHMM or HHMMSS;
// a number; MODE, SUBMODE and BAND in its lists (older than ADIF 3.1: no
// FSK, no 8m); any other text.
bool pyqso_keeps(std::string_view upper_name, std::string_view value);

// What PyQSO reads from one record's text as written (its fields through
// the closing "<eor>"): the records it makes of it (two when a value holds
// "<eor>"), each as the (name, value) pairs it keeps, or `fails` when the
// text makes the whole import fail (a value holding "<eoh>", or a "<...:"
// in a value followed by a length that is no number).
struct PyqsoRead {
    bool fails = false;
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
};
PyqsoRead pyqso_read(std::string_view record_text);

}  // namespace korvel
