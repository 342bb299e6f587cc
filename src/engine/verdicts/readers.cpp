// The tables are those of the readers measured (tests/readers prints their
// versions); a new version of a reader is a new table here, checked by the
// readers test against the program itself.
#include "engine/verdicts/readers.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/log/call_sign.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

// One row of the map lotw_map searches. The key is a bare name such as "LSB" or a pair such as
// "SSB%LSB", in capitals, and the other half must be a name in kLotwModes, because lotw_mode
// checks the result against that list.
struct ModeMapping {
    std::string_view adif, lotw;
};

// LoTW's modes (its own names), from the signer's configuration.
constexpr std::array<std::string_view, 62> kLotwModes = {
    "AM",     "AMTOR",  "ARDOP",        "ATV",    "C4FM",   "CHIP",   "CLOVER", "CONTESTI",
    "CW",     "DATA",   "DIGITALVOICE", "DOMINO", "DSTAR",  "FAX",    "FM",     "FSK31",
    "FSK441", "FST4",   "FT4",          "FT8",    "GTOR",   "HELL",   "HFSK",   "IMAGE",
    "ISCAT",  "JT4",    "JT65",         "JT6M",   "JT9",    "MFSK16", "MFSK8",  "MINIRTTY",
    "MSK144", "MT63",   "OLIVIA",       "OPERA",  "PACKET", "PACTOR", "PAX",    "PHONE",
    "PSK10",  "PSK125", "PSK2K",        "PSK31",  "PSK63",  "PSK63F", "PSKAM",  "PSKFEC31",
    "Q15",    "Q65",    "QRA64",        "ROS",    "RTTY",   "RTTYM",  "SSB",    "SSTV",
    "T10",    "THOR",   "THROB",        "VOI",    "WINMOR", "WSPR",
};

// The ADIF modes and MODE%SUBMODE pairs the signer maps onto its own, sorted.
constexpr std::array<ModeMapping, 255> kLotwAdifModes = {{
    {"AM", "AM"},
    {"AMTORFEC", "AMTOR"},
    {"ARDOP", "ARDOP"},
    {"ASCI", "RTTY"},
    {"ATV", "ATV"},
    {"BPSK125", "PSK125"},
    {"BPSK31", "PSK31"},
    {"BPSK63", "PSK63"},
    {"C4FM", "C4FM"},
    {"CHIP", "CHIP"},
    {"CHIP%CHIP128", "CHIP"},
    {"CHIP%CHIP64", "CHIP"},
    {"CHIP128", "CHIP"},
    {"CHIP64", "CHIP"},
    {"CLO", "CLOVER"},
    {"CONTESTI", "CONTESTI"},
    {"CW", "CW"},
    {"CW%PCW", "CW"},
    {"DIGITALVOICE", "DIGITALVOICE"},
    {"DOMINO", "DOMINO"},
    {"DOMINO%DOMINOEX", "DOMINO"},
    {"DOMINO%DOMINOF", "DOMINO"},
    {"DOMINOEX", "DOMINO"},
    {"DOMINOF", "DOMINO"},
    {"DSTAR", "DSTAR"},
    {"FAX", "FAX"},
    {"FM", "FM"},
    {"FMHELL", "HELL"},
    {"FSK31", "FSK31"},
    {"FSK441", "FSK441"},
    {"FSKHELL", "HELL"},
    {"FSQCALL", "DATA"},
    {"FST4", "FST4"},
    {"FT4", "FT4"},
    {"FT8", "FT8"},
    {"GTOR", "GTOR"},
    {"HELL", "HELL"},
    {"HELL%FMHELL", "HELL"},
    {"HELL%FSKHELL", "HELL"},
    {"HELL%HELL80", "HELL"},
    {"HELL%HFSK", "HFSK"},
    {"HELL%PSKHELL", "HELL"},
    {"HELL80", "HELL"},
    {"HFSK", "HFSK"},
    {"ISCAT", "ISCAT"},
    {"ISCAT%ISCAT-A", "ISCAT"},
    {"ISCAT%ISCAT-B", "ISCAT"},
    {"ISCAT-A", "ISCAT"},
    {"ISCAT-B", "ISCAT"},
    {"JS8", "DATA"},
    {"JT4", "JT4"},
    {"JT4%JT4A", "JT4"},
    {"JT4%JT4B", "JT4"},
    {"JT4%JT4C", "JT4"},
    {"JT4%JT4D", "JT4"},
    {"JT4%JT4E", "JT4"},
    {"JT4%JT4F", "JT4"},
    {"JT4%JT4G", "JT4"},
    {"JT4A", "JT4"},
    {"JT4B", "JT4"},
    {"JT4C", "JT4"},
    {"JT4D", "JT4"},
    {"JT4E", "JT4"},
    {"JT4F", "JT4"},
    {"JT4G", "JT4"},
    {"JT65", "JT65"},
    {"JT65%JT65A", "JT65"},
    {"JT65%JT65B", "JT65"},
    {"JT65%JT65B2", "JT65"},
    {"JT65%JT65C", "JT65"},
    {"JT65%JT65C2", "JT65"},
    {"JT65A", "JT65"},
    {"JT65B", "JT65"},
    {"JT65B2", "JT65"},
    {"JT65C", "JT65"},
    {"JT65C2", "JT65"},
    {"JT6M", "JT6M"},
    {"JT9", "JT9"},
    {"JT9%JT9-1", "JT9"},
    {"JT9%JT9-10", "JT9"},
    {"JT9%JT9-2", "JT9"},
    {"JT9%JT9-30", "JT9"},
    {"JT9%JT9-5", "JT9"},
    {"JT9%JT9A", "JT9"},
    {"JT9%JT9B", "JT9"},
    {"JT9%JT9C", "JT9"},
    {"JT9%JT9D", "JT9"},
    {"JT9%JT9E", "JT9"},
    {"JT9%JT9E FAST", "JT9"},
    {"JT9%JT9F", "JT9"},
    {"JT9%JT9F FAST", "JT9"},
    {"JT9%JT9G", "JT9"},
    {"JT9%JT9G FAST", "JT9"},
    {"JT9%JT9H", "JT9"},
    {"JT9%JT9H FAST", "JT9"},
    {"JT9-1", "JT9"},
    {"JT9-10", "JT9"},
    {"JT9-2", "JT9"},
    {"JT9-30", "JT9"},
    {"JT9-5", "JT9"},
    {"JT9A", "JT9"},
    {"JT9B", "JT9"},
    {"JT9C", "JT9"},
    {"JT9D", "JT9"},
    {"JT9E", "JT9"},
    {"JT9E FAST", "JT9"},
    {"JT9F", "JT9"},
    {"JT9F FAST", "JT9"},
    {"JT9G", "JT9"},
    {"JT9G FAST", "JT9"},
    {"JT9H", "JT9"},
    {"JT9H FAST", "JT9"},
    {"LSB", "SSB"},
    {"MFSK", "DATA"},
    {"MFSK%FSQCALL", "DATA"},
    {"MFSK%FST4", "FST4"},
    {"MFSK%FT4", "FT4"},
    {"MFSK%JS8", "DATA"},
    {"MFSK%MFSK11", "DATA"},
    {"MFSK%MFSK128", "DATA"},
    {"MFSK%MFSK16", "MFSK16"},
    {"MFSK%MFSK22", "DATA"},
    {"MFSK%MFSK31", "DATA"},
    {"MFSK%MFSK32", "DATA"},
    {"MFSK%MFSK4", "DATA"},
    {"MFSK%MFSK64", "DATA"},
    {"MFSK%MFSK8", "MFSK8"},
    {"MFSK%Q65", "Q65"},
    {"MFSK11", "DATA"},
    {"MFSK128", "DATA"},
    {"MFSK16", "MFSK16"},
    {"MFSK22", "DATA"},
    {"MFSK31", "DATA"},
    {"MFSK32", "DATA"},
    {"MFSK4", "DATA"},
    {"MFSK64", "DATA"},
    {"MFSK8", "MFSK8"},
    {"MSK144", "MSK144"},
    {"MT63", "MT63"},
    {"OLIVIA", "OLIVIA"},
    {"OLIVIA 16/1000", "OLIVIA"},
    {"OLIVIA 16/500", "OLIVIA"},
    {"OLIVIA 32/1000", "OLIVIA"},
    {"OLIVIA 4/125", "OLIVIA"},
    {"OLIVIA 4/250", "OLIVIA"},
    {"OLIVIA 8/250", "OLIVIA"},
    {"OLIVIA 8/500", "OLIVIA"},
    {"OLIVIA%OLIVIA 16/1000", "OLIVIA"},
    {"OLIVIA%OLIVIA 16/500", "OLIVIA"},
    {"OLIVIA%OLIVIA 32/1000", "OLIVIA"},
    {"OLIVIA%OLIVIA 4/125", "OLIVIA"},
    {"OLIVIA%OLIVIA 4/250", "OLIVIA"},
    {"OLIVIA%OLIVIA 8/250", "OLIVIA"},
    {"OLIVIA%OLIVIA 8/500", "OLIVIA"},
    {"OPERA", "OPERA"},
    {"OPERA%OPERA-BEACON", "OPERA"},
    {"OPERA%OPERA-QSO", "OPERA"},
    {"OPERA-BEACON", "OPERA"},
    {"OPERA-QSO", "OPERA"},
    {"PAC", "PACTOR"},
    {"PAC%PAC2", "PACTOR"},
    {"PAC%PAC3", "PACTOR"},
    {"PAC%PAC4", "PACTOR"},
    {"PAC2", "PACTOR"},
    {"PAC3", "PACTOR"},
    {"PAC4", "PACTOR"},
    {"PAX", "PAX"},
    {"PAX%PAX2", "PAX"},
    {"PAX2", "PAX"},
    {"PCW", "CW"},
    {"PKT", "PACKET"},
    {"PSK", "DATA"},
    {"PSK%BPSK125", "PSK125"},
    {"PSK%BPSK31", "PSK31"},
    {"PSK%BPSK63", "PSK63"},
    {"PSK%FSK31", "FSK31"},
    {"PSK%PSK10", "PSK10"},
    {"PSK%PSK1000", "DATA"},
    {"PSK%PSK125", "PSK125"},
    {"PSK%PSK250", "DATA"},
    {"PSK%PSK31", "PSK31"},
    {"PSK%PSK500", "DATA"},
    {"PSK%PSK63", "PSK63"},
    {"PSK%PSK63F", "PSK63F"},
    {"PSK%PSKAM10", "PSKAM"},
    {"PSK%PSKAM31", "PSKAM"},
    {"PSK%PSKAM50", "PSKAM"},
    {"PSK%PSKFEC31", "PSKFEC31"},
    {"PSK%QPSK125", "PSK125"},
    {"PSK%QPSK250", "DATA"},
    {"PSK%QPSK31", "PSK31"},
    {"PSK%QPSK500", "DATA"},
    {"PSK%QPSK63", "PSK63"},
    {"PSK%SIM31", "DATA"},
    {"PSK10", "PSK10"},
    {"PSK1000", "DATA"},
    {"PSK125", "PSK125"},
    {"PSK250", "DATA"},
    {"PSK2K", "PSK2K"},
    {"PSK2K%PSK2K", "PSK2K"},
    {"PSK31", "PSK31"},
    {"PSK500", "DATA"},
    {"PSK63", "PSK63"},
    {"PSK63F", "PSK63F"},
    {"PSKAM10", "PSKAM"},
    {"PSKAM31", "PSKAM"},
    {"PSKAM50", "PSKAM"},
    {"PSKFEC31", "PSKFEC31"},
    {"PSKHELL", "HELL"},
    {"Q15", "Q15"},
    {"Q65", "Q65"},
    {"QPSK125", "PSK125"},
    {"QPSK250", "DATA"},
    {"QPSK31", "PSK31"},
    {"QPSK500", "DATA"},
    {"QPSK63", "PSK63"},
    {"QRA64", "QRA64"},
    {"QRA64%QRA64A", "QRA64"},
    {"QRA64%QRA64B", "QRA64"},
    {"QRA64%QRA64C", "QRA64"},
    {"QRA64%QRA64D", "QRA64"},
    {"QRA64%QRA64E", "QRA64"},
    {"QRA64A", "QRA64"},
    {"QRA64B", "QRA64"},
    {"QRA64C", "QRA64"},
    {"QRA64D", "QRA64"},
    {"QRA64E", "QRA64"},
    {"ROS", "ROS"},
    {"ROS%ROS-EME", "ROS"},
    {"ROS%ROS-HF", "ROS"},
    {"ROS%ROS-MF", "ROS"},
    {"ROS-EME", "ROS"},
    {"ROS-HF", "ROS"},
    {"ROS-MF", "ROS"},
    {"RTTY", "RTTY"},
    {"RTTY%ASCI", "RTTY"},
    {"RTTYM", "RTTYM"},
    {"SIM31", "DATA"},
    {"SSB", "SSB"},
    {"SSB%LSB", "SSB"},
    {"SSB%USB", "SSB"},
    {"SSTV", "SSTV"},
    {"T10", "T10"},
    {"THOR", "THOR"},
    {"THRB", "THROB"},
    {"THRB%THRBX", "THROB"},
    {"THRBX", "THROB"},
    {"TOR", "AMTOR"},
    {"TOR%AMTORFEC", "AMTOR"},
    {"TOR%GTOR", "GTOR"},
    {"USB", "SSB"},
    {"V4", "DATA"},
    {"VOI", "VOI"},
    {"WINMOR", "WINMOR"},
    {"WSPR", "WSPR"},
}};

// PyQSO's mode and submode lists (it drops a MODE or SUBMODE outside them)
// and its bands, in its own case.
constexpr std::array<std::string_view, 82> kPyqsoModes = {
    "AM",       "AMTORFEC", "ASCI",         "ATV",    "CHIP",    "CHIP128", "CHIP64",  "CLO",
    "CONTESTI", "CW",       "DIGITALVOICE", "DOMINO", "DOMINOF", "DSTAR",   "FAX",     "FM",
    "FMHELL",   "FSK31",    "FSK441",       "FT8",    "GTOR",    "HELL",    "HELL80",  "HFSK",
    "ISCAT",    "JT4",      "JT44",         "JT4A",   "JT4B",    "JT4C",    "JT4D",    "JT4E",
    "JT4F",     "JT4G",     "JT65",         "JT65A",  "JT65B",   "JT65C",   "JT6M",    "JT9",
    "MFSK",     "MFSK16",   "MFSK8",        "MT63",   "OLIVIA",  "OPERA",   "PAC",     "PAC2",
    "PAC3",     "PAX",      "PAX2",         "PCW",    "PKT",     "PSK",     "PSK10",   "PSK125",
    "PSK2K",    "PSK31",    "PSK63",        "PSK63F", "PSKAM10", "PSKAM31", "PSKAM50", "PSKFEC31",
    "PSKHELL",  "Q15",      "QPSK125",      "QPSK31", "QPSK63",  "ROS",     "RTTY",    "RTTYM",
    "SSB",      "SSTV",     "THOR",         "THRB",   "THRBX",   "TOR",     "V4",      "VOI",
    "WINMOR",   "WSPR",
};
// Kept in byte order, as pyqso_keeps looks here by binary search: a space sorts before "-", "-"
// before digits and digits before letters. The size has to follow the entries; one too large
// leaves empty names at the end, which break the order.
constexpr std::array<std::string_view, 73> kPyqsoSubmodes = {
    "AMTORFEC",
    "ASCI",
    "CHIP128",
    "CHIP64",
    "DOMINOEX",
    "DOMINOF",
    "FMHELL",
    "FSK31",
    "FSKHELL",
    "GTOR",
    "HELL80",
    "HFSK",
    "ISCAT-A",
    "ISCAT-B",
    "JT4A",
    "JT4B",
    "JT4C",
    "JT4D",
    "JT4E",
    "JT4F",
    "JT4G",
    "JT65A",
    "JT65B",
    "JT65B2",
    "JT65C",
    "JT65C2",
    "LSB",
    "MFSK11",
    "MFSK128",
    "MFSK16",
    "MFSK22",
    "MFSK31",
    "MFSK32",
    "MFSK4",
    "MFSK64",
    "MFSK8",
    "OLIVIA 16/1000",
    "OLIVIA 16/500",
    "OLIVIA 32/1000",
    "OLIVIA 4/125",
    "OLIVIA 4/250",
    "OLIVIA 8/250",
    "OLIVIA 8/500",
    "OPERA-BEACON",
    "OPERA-QSO",
    "PAC2",
    "PAC3",
    "PAC4",
    "PAX2",
    "PCW",
    "PSK10",
    "PSK1000",
    "PSK125",
    "PSK250",
    "PSK31",
    "PSK500",
    "PSK63",
    "PSK63F",
    "PSKAM10",
    "PSKAM31",
    "PSKAM50",
    "PSKFEC31",
    "PSKHELL",
    "QPSK125",
    "QPSK250",
    "QPSK31",
    "QPSK500",
    "QPSK63",
    "ROS-EME",
    "ROS-HF",
    "ROS-MF",
    "THRBX",
    "USB",
};
// Ordered by wavelength and so searched with has, not sorted_has. The spellings are in small
// letters because pyqso_case lowers a BAND before the comparison.
constexpr std::array<std::string_view, 30> kPyqsoBands = {
    "2190m", "630m", "560m", "160m", "80m",    "60m", "40m",   "30m",   "20m",  "17m",
    "15m",   "12m",  "10m",  "6m",   "4m",     "2m",  "1.25m", "70cm",  "33cm", "23cm",
    "13cm",  "9cm",  "6cm",  "3cm",  "1.25cm", "6mm", "4mm",   "2.5mm", "2mm",  "1mm",
};

// The letter picks the test in pyqso_keeps: N a number, D a date, T a time, S text without a
// newline, E a list where one is held. M and C have no test there, so any value passes.
constexpr std::array<PyqsoField, 25> kPyqsoFields = {{
    {"CALL", 'S'},     {"QSO_DATE", 'D'}, {"TIME_ON", 'T'},    {"FREQ", 'N'},     {"BAND", 'E'},
    {"MODE", 'E'},     {"SUBMODE", 'E'},  {"PROP_MODE", 'E'},  {"TX_PWR", 'N'},   {"RST_SENT", 'S'},
    {"RST_RCVD", 'S'}, {"QSL_SENT", 'S'}, {"QSL_RCVD", 'S'},   {"NOTES", 'M'},    {"NAME", 'S'},
    {"ADDRESS", 'S'},  {"STATE", 'S'},    {"COUNTRY", 'S'},    {"DXCC", 'N'},     {"CQZ", 'N'},
    {"ITUZ", 'N'},     {"IOTA", 'C'},     {"GRIDSQUARE", 'S'}, {"SAT_NAME", 'S'}, {"SAT_MODE", 'S'},
}};

// In capitals, to match what lotw_takes_band makes of its argument, and by wavelength, so searched
// from end to end. The list differs from PyQSO's: "560m" is kept there and refused here, "submm"
// the other way round.
constexpr std::array<std::string_view, 30> kLotwBands = {
    "2190M", "630M", "160M", "80M",    "60M",   "40M", "30M",   "20M",  "17M",  "15M",
    "12M",   "10M",  "6M",   "4M",     "1.25M", "2M",  "70CM",  "33CM", "23CM", "13CM",
    "9CM",   "6CM",  "3CM",  "1.25CM", "6MM",   "4MM", "2.5MM", "2MM",  "1MM",  "SUBMM",
};

// The signer's propagation modes and satellites, as its configuration
// spells them (sorted).
constexpr std::array<std::string_view, 16> kLotwPropagation = {
    "AS", "AUE", "AUR", "BS", "ECH", "EME", "ES", "F2",
    "FAI", "ION", "IRL", "MS", "RS", "SAT", "TEP", "TR",
};
// Compared with case kept, so "Arsene" is found and "ARSENE" is not. A new name must be spelled
// exactly as the signer spells it.
constexpr std::array<std::string_view, 84> kLotwSatellites = {
    "AISAT1", "AO-10",  "AO-109", "AO-13",  "AO-16",  "AO-21",  "AO-27",  "AO-3",   "AO-4",
    "AO-40",  "AO-51",  "AO-6",   "AO-7",   "AO-73",  "AO-8",   "AO-85",  "AO-91",  "AO-92",
    "ARISS",  "Arsene", "BO-102", "BY70-1", "CAS-2T", "CAS-3H", "CAS-4A", "CAS-4B", "DO-64",
    "EO-79",  "EO-88",  "FO-12",  "FO-20",  "FO-29",  "FO-99",  "FS-3",   "HO-107", "HO-113",
    "HO-68",  "IO-86",  "JO-97",  "KEDR",   "LO-19",  "LO-78",  "LO-87",  "LO-90",  "MAYA-3",
    "MAYA-4", "MIREX",  "MO-112", "NO-103", "NO-104", "NO-44",  "NO-83",  "NO-84",  "PO-101",
    "QO-100", "RS-1",   "RS-10",  "RS-11",  "RS-12",  "RS-13",  "RS-15",  "RS-2",   "RS-44",
    "RS-5",   "RS-6",   "RS-7",   "RS-8",   "SAREX",  "SO-35",  "SO-41",  "SO-50",  "SO-67",
    "TAURUS", "TO-108", "UKUBE1", "UO-14",  "UVSQ",   "VO-52",  "XW-2A",  "XW-2B",  "XW-2C",
    "XW-2D",  "XW-2E",  "XW-2F",
};

// Written out instead of calling std::isspace, so that the answer does not hang on the locale and
// a negative char (a byte above 127 where char is signed) is simply not a space. The range from \t
// to \r covers \n, \v and \f.
bool c_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

std::string upper(std::string_view s) {
    return ascii_upper(s);
}

// Needs a table in ascending byte order; in any other order the binary search can miss a name that
// is there.
bool sorted_has(const auto& table, std::string_view s) {
    return std::binary_search(table.begin(), table.end(), s);
}

// A plain scan for tables whose order is not that of their bytes, such as the bands, where "80M"
// comes before "60M".
bool has(const auto& table, std::string_view s) {
    return std::find(table.begin(), table.end(), s) != table.end();
}

// Expects the key in capitals already. The result views the static table, not the argument, so
// callers may pass a temporary string. Empty means no entry, which is unambiguous because no row
// maps to an empty name.
std::string_view lotw_map(std::string_view adif) {
    auto it = std::lower_bound(kLotwAdifModes.begin(), kLotwAdifModes.end(), adif,
                               [](const ModeMapping& m, std::string_view s) { return m.adif < s; });
    // lower_bound stops at the first key not below the one sought, which may be another key: "FSK"
    // stops at "FSK31". Without the equality test it would be taken for FSK31.
    return it != kLotwAdifModes.end() && it->adif == adif ? it->lotw : std::string_view();
}

// C's atoi on a NUL-terminated copy: white space, a sign, digits.
long c_atoi(std::string_view s) {
    // Text without a leading number gives 0, which the date check refuses as year, month or day.
    // What follows the digits is ignored, so "05-12" gives 5.
    std::size_t i = 0;
    while (i < s.size() && c_space(s[i])) ++i;
    bool minus = false;
    // One sign at most is consumed: in "--5" the second "-" is no digit and the result is 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    long v = 0;
    // Stopping once v reaches 100000 keeps the product far inside a 32-bit long. "123456789" ends
    // as 123456, which is still beyond the largest year, so the cut never changes a verdict.
    for (; i < s.size() && digit(s[i]) && v < 100000; ++i) v = v * 10 + (s[i] - '0');
    return minus ? -v : v;
}

}  // namespace

// Narrows the view without copying, so the result lives only as long as the caller's text. A value
// of nothing but white space comes out empty.
std::string_view lotw_trimmed(std::string_view v) {
    while (!v.empty() && c_space(v.front())) v.remove_prefix(1);
    while (!v.empty() && c_space(v.back())) v.remove_suffix(1);
    return v;
}

bool lotw_takes_date(std::string_view d) {
    // A C string ends at its first NUL, so what follows is not judged. Without a NUL, find gives
    // npos and substr keeps the whole value.
    d = d.substr(0, d.find('\0'));
    long year, month, day;
    // The dash is tried before the length, since a dashed date can have eight characters too:
    // "2024-1-5" must be read as 2024, 1 and 5, not cut at fixed places.
    if (std::size_t dash = d.find('-'); dash != std::string_view::npos) {
        // c_atoi stops at the dash by itself. A value that begins with a dash, such as "-5-3-1",
        // gives the year -5 and fails the range below.
        year = c_atoi(d);
        std::string_view rest = d.substr(dash + 1);
        // For "2024-05-12" the rest is "05-12": the month reads 5 up to the second dash, and the
        // day is read from "12". A date with a single dash is refused.
        month = c_atoi(rest);
        std::size_t dash2 = rest.find('-');
        if (dash2 == std::string_view::npos) return false;
        day = c_atoi(rest.substr(dash2 + 1));
    } else if (d.size() == 8) {
        // Fixed columns, each read on its own: "2003 105" splits into "2003", " 1" and "05", which
        // gives 2003, 1 and 5.
        year = c_atoi(d.substr(0, 4));
        month = c_atoi(d.substr(4, 2));
        day = c_atoi(d.substr(6));
    } else {
        return false;
    }
    // The lower bounds also catch parts that held no number, as c_atoi made them 0: "2024ab01"
    // fails on its month.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool lotw_takes_time(std::string_view t) {
    t = t.substr(0, t.find('\0'));
    if (t.size() < 3) return false;
    // Pairs that are not written stay 0 and pass the ranges at the end, so "1234" is judged as
    // 12:34:00.
    int parts[3] = {0, 0, 0};
    std::size_t p = 0;
    for (int i = 0; i < 3; ++i) {
        // p never passes the end, because it moves over characters already known to be there; the
        // unsigned subtraction therefore cannot wrap. In "12:3" one character is left after the
        // colon, and the loop ends with 12:00:00.
        if (t.size() - p < 2) break;
        // Tested before the three-character case, so the second character must be a digit there
        // too: "8:1" is refused, and so is "8:01".
        if (!digit(t[p]) || !digit(t[p + 1])) return false;
        // With three characters the hour takes one digit, so that two are left for the minute:
        // "801" gives 8, then "01".
        if (i == 0 && t.size() == 3) {
            parts[i] = t[p] - '0';
            p += 1;
        } else {
            parts[i] = (t[p] - '0') * 10 + (t[p + 1] - '0');
            p += 2;
        }
        // The colon is skipped after each pair on its own, so "12:3456" and "12:34:56" read alike.
        // Text after the third pair is not looked at: "123456Z" passes as 12:34:56.
        if (p < t.size() && t[p] == ':') ++p;
    }
    return parts[0] <= 23 && parts[1] <= 59 && parts[2] <= 59;
}

// The submode outranks the mode: "SSB" with "FT8" has no entry as a pair, so "FT8" alone decides
// and gives "FT8". "SSB" with an unknown submode falls back to "SSB". The view returned points
// into the static tables and stays valid after the local strings are gone.
std::string_view lotw_mode(std::string_view mode, std::string_view submode) {
    const std::string m = upper(lotw_trimmed(mode)), s = upper(lotw_trimmed(submode));
    std::string_view mapped;
    if (!s.empty()) {
        mapped = lotw_map(m + "%" + s);
        if (mapped.empty()) mapped = lotw_map(s);
        if (mapped.empty()) mapped = lotw_map(m);
    } else {
        mapped = lotw_map(m);
    }
    // Some of LoTW's own names, such as "DATA" and "PHONE", are not keys of the map and are found
    // here. The table's entry is returned rather than m, which is destroyed on return. "FSK" stops
    // at "FSK31" and fails the comparison.
    if (mapped.empty()) {
        auto it = std::lower_bound(kLotwModes.begin(), kLotwModes.end(), std::string_view(m));
        return it != kLotwModes.end() && *it == m ? *it : std::string_view();
    }
    // A mapped name counts only if it is one of LoTW's modes, so a wrong target in the map shows
    // as a refusal and not as an unknown mode handed on.
    return sorted_has(kLotwModes, mapped) ? mapped : std::string_view();
}

// White space is removed at the ends alone, so "70 cm" becomes "70 CM" and is refused.
bool lotw_takes_band(std::string_view band) {
    return has(kLotwBands, upper(lotw_trimmed(band)));
}

LotwCall lotw_call(std::string_view call) {
    call = lotw_trimmed(call);
    // Must come before the first letter is read, since call[0] needs a view that is not empty. A
    // malformed call beginning with Q is therefore bad, not q_block.
    if (!is_call_sign(call)) return LotwCall::bad;
    return call[0] == 'Q' || call[0] == 'q' ? LotwCall::q_block : LotwCall::good;
}

LotwPropagation lotw_propagation_problem(std::optional<std::string_view> prop_mode,
                                         std::optional<std::string_view> sat_name) {
    // A field not written and a blank one both become empty here, so the checks below need to tell
    // just empty from filled.
    const std::string_view p = lotw_trimmed(prop_mode.value_or(""));
    const std::string_view s = lotw_trimmed(sat_name.value_or(""));
    // Each value is checked against its list before the two are compared, so an unknown name is
    // reported as such: "SAT" with "ISS" gives "Invalid SAT_NAME (ISS)".
    if (!p.empty() && !has(kLotwPropagation, p))
        return {"prop_mode", "Invalid PROP_MODE (" + std::string(p) + ")"};
    if (!s.empty() && !has(kLotwSatellites, s))
        return {"sat_name", "Invalid SAT_NAME (" + std::string(s) + ")"};
    if (p == "SAT" && s.empty()) return {"prop_mode", "PROP_MODE = 'SAT' but no SAT_NAME"};
    // Also reached when PROP_MODE is empty: "AO-7" alone is refused, with sat_name as the field at
    // fault.
    if (!s.empty() && p != "SAT") return {"sat_name", "SAT_NAME set but PROP_MODE is not 'SAT'"};
    // The empty field is the sign of acceptance, and lotw_verdict tests it rather than the reason.
    return {};
}

// Presumes the pair was refused already and does not check that. A listed value can then be at
// fault only through its partner, hence the "but" wording; an unlisted one is at fault itself.
// Other field names give empty words.
std::string_view lotw_propagation_words(std::string_view name, std::string_view value) {
    const std::string_view v = lotw_trimmed(value);
    if (name == "prop_mode")
        return has(kLotwPropagation, v) ? "but no sat_name" : "not a propagation mode LoTW takes";
    if (name == "sat_name")
        return has(kLotwSatellites, v) ? "but prop_mode is not \"SAT\""
                                       : "not a satellite LoTW knows";
    return {};
}

// Stops at the first refusal, so the order of the checks decides which message a record with
// several faults gets. A caller has to look at both flags, as a Q call without other faults comes
// back with refused false.
LotwVerdict lotw_verdict(const LotwFields& r) {
    LotwVerdict v;
    // Fills in v and returns a copy of it, so a q_block set earlier survives: a Q call with a bad
    // band comes back with both flags set.
    auto refuse = [&v](std::string reason) {
        v.refused = true;
        v.reason = std::move(reason);
        return v;
    };
    // The limits are held against the length as written, before trimming: a call of 18 letters and
    // 3 spaces counts 21 and overflows. The pointers refer to the fields of r, which outlives the
    // table.
    struct Limit {
        const std::optional<std::string_view>* field;
        std::string_view name;
        std::size_t most;
    } limits[] = {{&r.call, "call", 20},         {&r.band, "band", 6},
                  {&r.mode, "mode", 16},         {&r.submode, "submode", 16},
                  {&r.qso_date, "qso_date", 10}, {&r.time_on, "time_on", 10}};
    for (const Limit& l : limits)
        if (*l.field && (*l.field)->size() > l.most)
            return refuse("ADIF field " + std::string(l.name) + " data length overflow");
    // Both are read before either is judged; the last one read (TIME_ON is
    // written after QSO_DATE) gives the message.
    const bool bad_date = r.qso_date && !lotw_takes_date(lotw_trimmed(*r.qso_date));
    const bool bad_time = r.time_on && !lotw_takes_time(lotw_trimmed(*r.time_on));
    // A field not written is not bad here and is reported as missing further down. A blank date is
    // written but unreadable, so it gives "Invalid date format". These two checks outrank a
    // missing call.
    if (bad_time) return refuse("Invalid time format");
    if (bad_date) return refuse("Invalid date format");
    // From here to the time each field is confirmed present; the dereferences of call, mode and
    // band below depend on it.
    if (!r.call) return refuse("Invalid contact - QSO does not specify a Callsign");
    if (!r.band) return refuse("Invalid contact - QSO does not specify a band or frequency");
    if (!r.mode) return refuse("Invalid contact - QSO does not specify a mode");
    if (!r.qso_date) return refuse("Invalid contact - QSO does not specify a date");
    if (!r.time_on) return refuse("Invalid contact - QSO does not specify a time");
    // Capitals serve the message as well as the check: "k1abc/" is shown as "K1ABC/".
    const std::string call = upper(lotw_trimmed(*r.call));
    switch (lotw_call(call)) {
        case LotwCall::bad:
            return refuse("Invalid amateur CALL (" + call + ")");
        case LotwCall::q_block:
            v.q_block = true;
            break;
        case LotwCall::good:
            break;
    }
    // The message names the MODE alone, even when a SUBMODE took part in the lookup.
    if (lotw_mode(*r.mode, r.submode.value_or("")).empty())
        return refuse("Invalid MODE (" + upper(lotw_trimmed(*r.mode)) + ")");
    if (!lotw_takes_band(*r.band))
        return refuse("Invalid BAND (" + upper(lotw_trimmed(*r.band)) + ")");
    if (LotwPropagation p = lotw_propagation_problem(r.prop_mode, r.sat_name); !p.field.empty())
        return refuse(std::move(p.reason));
    return v;
}

// The comparison is exact, so a name in small letters finds nothing. The pointer leads into the
// static table and stays valid; null means that PyQSO drops the field.
const PyqsoField* pyqso_field(std::string_view upper_name) {
    for (const PyqsoField& f : kPyqsoFields)
        if (f.name == upper_name) return &f;
    return nullptr;
}

// Has to run before pyqso_keeps, whose lists are compared exactly: "70CM" is found only after it
// has become "70cm", and "ssb" only as "SSB".
std::string pyqso_case(std::string_view upper_name, std::string_view value) {
    if (upper_name == "BAND") return ascii_lower(value);
    if (upper_name == "CALL" || upper_name == "MODE" || upper_name == "SUBMODE")
        return ascii_upper(value);
    return std::string(value);
}

bool pyqso_keeps(std::string_view name, std::string_view value) {
    const PyqsoField* f = pyqso_field(name);
    if (!f) return false;
    // Also guards the number case below, where front() on an empty view would be undefined.
    if (value.empty()) return true;
    // True for an empty view as well, so the number case asks separately for at least one digit.
    auto all_digits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), digit); };
    switch (f->type) {
        case 'N': {
            // -?(([0-9]+\.?[0-9]*)|([0-9]*\.?[0-9]+)), the whole value
            std::string_view s = value;
            // A "-" alone leaves nothing, both halves come out empty and the value is refused. A
            // "+" is not removed and fails as a non-digit.
            if (s.front() == '-') s.remove_prefix(1);
            // Splits at the first dot: "5." and ".5" pass with one empty half, "." fails with two.
            // In "1.2.3" the second half is "2.3", whose dot is no digit.
            const std::size_t dot = s.find('.');
            const std::string_view a = s.substr(0, dot);
            const std::string_view b = dot == std::string_view::npos ? "" : s.substr(dot + 1);
            return all_digits(a) && all_digits(b) && (!a.empty() || !b.empty());
        }
        case 'D': {
            // Digits are confirmed first, so atoi cannot meet a sign or a space. This is stricter
            // than lotw_takes_date, which takes "2003 105".
            if (value.size() < 8 || !all_digits(value.substr(0, 8))) return false;
            const int year = std::atoi(std::string(value.substr(0, 4)).c_str());
            const int month = std::atoi(std::string(value.substr(4, 2)).c_str());
            const int day = std::atoi(std::string(value.substr(6, 2)).c_str());
            // The month must be in range before it is used as an index into kDays.
            if (year < 1930 || month < 1 || month > 12 || day < 1) return false;
            static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            // The bool adds the leap day: 29 February passes in 2024 (28 + 1) and fails in 2023
            // (28 + 0). Exactly eight characters are allowed, so digits after a good date fail it.
            return day <= kDays[month - 1] + (month == 2 && leap) && value.size() == 8;
        }
        case 'T': {
            if (value.size() < 4 || !all_digits(value.substr(0, 4))) return false;
            if ((value[0] - '0') * 10 + (value[1] - '0') > 23) return false;
            if ((value[2] - '0') * 10 + (value[3] - '0') > 59) return false;
            if (value.size() == 4) return true;
            // Four or six digits pass and five do not: "12345" is dropped here, though
            // lotw_takes_time accepts it.
            if (value.size() < 6 || !all_digits(value.substr(4, 2))) return false;
            return (value[4] - '0') * 10 + (value[5] - '0') <= 59 && value.size() == 6;
        }
        case 'S':
            // Matters for a declared length that reaches past the value into the line end: the
            // newline taken with it costs the whole field.
            return value.find('\n') == std::string_view::npos;
        case 'E':
            // Both lists are in capitals and sorted, the bands are neither, hence the two kinds of
            // search. PROP_MODE has no list here and passes with any value.
            if (name == "MODE") return sorted_has(kPyqsoModes, value);
            if (name == "SUBMODE") return sorted_has(kPyqsoSubmodes, value);
            if (name == "BAND") return has(kPyqsoBands, value);
            return true;
        default:
            return true;
    }
}

namespace {

// One match of <(.*?):(\d*).*?>([^<]+) from `from` on, as Python's re finds
// it: the leftmost start, then the shortest name, the longest length, the
// shortest rest of the tag; "." takes anything but a newline.
struct Match {
    // Index just past the text in the string searched, which is the next "<" or the end;
    // pyqso_read goes on from there. The other members are views into that same string.
    std::size_t end;
    std::string_view name, length, text;
};

std::optional<Match> pyqso_match(std::string_view s, std::size_t from) {
    for (std::size_t start = s.find('<', from); start != std::string_view::npos;
         start = s.find('<', start + 1)) {
        // The name may itself hold "<" or ">", since "." takes them: in "<b <CALL:5>K1ABC" the
        // match starts at the first "<" and the name is "b <CALL", so the CALL is lost as an
        // unknown field.
        for (std::size_t colon = start + 1; colon < s.size() && s[colon] != '\n'; ++colon) {
            if (s[colon] != ':') continue;
            // The run may be empty, as in "<CALL:>K1ABC". That still matches, and pyqso_read turns
            // the empty length into a failure.
            std::size_t digits_end = colon + 1;
            while (digits_end < s.size() && digit(s[digits_end])) ++digits_end;
            // A shorter run of digits only hands them to ".*?", which finds the
            // same ">" as the longest run does.
            for (std::size_t close = digits_end; close < s.size() && s[close] != '\n'; ++close) {
                if (s[close] != '>') continue;
                const std::size_t text = close + 1;
                // The pattern wants at least one character of text, so a tag followed at once by
                // "<" looks for a later ">". In "<NOTES:0><CALL:5>K1ABC" the match is NOTES with
                // length "0" and the text "K1ABC"; CALL is never seen as a field.
                if (text >= s.size() || s[text] == '<') continue;
                // Unlike the tag, the text may run over newlines; it ends at the next "<" whatever
                // the declared length says.
                std::size_t text_end = s.find('<', text);
                if (text_end == std::string_view::npos) text_end = s.size();
                return Match{text_end, s.substr(start + 1, colon - start - 1),
                             s.substr(colon + 1, digits_end - colon - 1),
                             s.substr(text, text_end - text)};
            }
        }
    }
    return std::nullopt;
}

// The first occurrence of "<eor>" or "<eoh>" in any case from `from` on.
std::size_t marker(std::string_view s, std::size_t from, bool& eoh) {
    for (std::size_t i = s.find('<', from); i != std::string_view::npos; i = s.find('<', i + 1)) {
        // Near the end the piece is shorter than five characters and equals neither marker. eoh is
        // written only on a hit, so the caller sets it beforehand.
        const std::string_view m = s.substr(i, 5);
        if (ascii_equal_ci(m, "<eor>") || ascii_equal_ci(m, "<eoh>")) {
            eoh = ascii_equal_ci(m, "<eoh>");
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// Cuts the text at the markers first and looks for fields within each piece, so no match can reach
// across a marker. Records read before a failure stay in the result, so fails has to be tested
// before they are used.
PyqsoRead pyqso_read(std::string_view text) {
    PyqsoRead out;
    std::size_t piece = 0;
    for (;;) {
        bool eoh = false;
        const std::size_t at = marker(text, piece, eoh);
        if (at == std::string_view::npos) break;  // the text after the last marker is dropped
        const std::string_view body = text.substr(piece, at - piece);
        std::vector<std::pair<std::string, std::string>> record;
        std::optional<Match> m;
        // Each match holds at least one character of text, so m->end lies beyond i and the loop
        // always advances.
        for (std::size_t i = 0; (m = pyqso_match(body, i)); i = m->end) {
            if (m->length.empty()) {
                out.fails = true;  // int("") raises
                return out;
            }
            std::string name = upper(m->name);
            std::size_t n = 0;  // the first `length` characters, however large the number
            // Capping at each digit keeps n from overflowing and gives the same result as capping
            // once at the end. "<CALL:3>K1ABC" yields "K1A"; a length of 12 before "K1ABC" and a
            // newline yields all six characters, and the newline then makes pyqso_keeps drop the
            // field.
            for (char c : m->length) n = std::min<std::size_t>(n * 10 + (c - '0'), m->text.size());
            std::string value(m->text.substr(0, n));
            value = pyqso_case(name, value);
            // A dropped value leaves an earlier one of the same name standing.
            if (!pyqso_keeps(name, value)) continue;
            // A repeated field overwrites the value and keeps its first place, so a name occurs
            // once in a record.
            auto same = std::find_if(record.begin(), record.end(),
                                     [&](const auto& f) { return f.first == name; });
            if (same != record.end())
                same->second = value;
            else
                record.emplace_back(std::move(name), std::move(value));
        }
        // Pushed even when no field was kept, so a bare "<eor>" yields an empty record.
        out.records.push_back(std::move(record));
        // The loop goes on after this, so the pieces that follow are still read into records.
        if (eoh) out.fails = true;  // one more record than "<eor>" marks: PyQSO's count fails
        // Both markers are five characters long.
        piece = at + 5;
    }
    return out;
}

}  // namespace korvel
