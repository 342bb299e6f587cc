/*
 * Describes contests as data and checks exchanges against that data. A contest's sent and received
 * exchanges are strings of keys, which template_words() turns into word kinds; word_value() then
 * decides what a given word is for its kind. On this rest the check of the user's sent exchange,
 * the fitting of a received one to Cabrillo columns and its division into ADIF fields. The tables
 * are constant and live as long as the program, so pointers to their rows stay valid and no call
 * depends on an earlier one.
 */
#include "engine/forms/contests.hpp"

#include <array>
#include <charconv>

#include "engine/forms/adif3_checks.hpp"
#include "engine/forms/field_tags.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

// In order: the key used in templates, the name shown to users, the value tried first, the value
// tried when that fails, an example word, and whether the log can supply the word. Only the report
// and the serial have the last one true, which lets sent_exchange() accept an exchange without
// them. The examples are joined into messages, so each should be a word its own kind accepts.
constexpr std::array<WordKind, 16> kWordKinds = {{
    {"rst", "RST", WordValue::rst, WordValue::none, "599", true},
    {"serial", "SERIAL", WordValue::serial, WordValue::none, "#", true},
    {"zone", "ZONE", WordValue::cq_zone, WordValue::none, "14", false},
    // IARU HF: an ITU zone, or a society's abbreviation from its HQ station.
    {"itu", "ITU-ZONE-OR-HQ", WordValue::itu_zone, WordValue::text, "28", false},
    {"state", "STATE", WordValue::state, WordValue::none, "CT", false},
    // A state, a province, or what stations elsewhere send (a prefix, DX).
    {"loc", "LOCATION", WordValue::state, WordValue::text, "CT", false},
    {"section", "SECTION", WordValue::section, WordValue::none, "CT", false},
    {"state/power", "STATE-OR-POWER", WordValue::state, WordValue::power, "CT", false},
    {"state/serial", "STATE-OR-SERIAL", WordValue::state, WordValue::serial, "CT", false},
    {"section/dx", "SECTION-OR-DX", WordValue::section, WordValue::dx, "CT", false},
    {"name", "NAME", WordValue::name, WordValue::none, "ANNA", false},
    {"prec", "PRECEDENCE", WordValue::precedence, WordValue::none, "A", false},
    {"check", "CHECK", WordValue::check, WordValue::none, "99", false},
    {"class", "CLASS", WordValue::fd_class, WordValue::none, "1D", false},
    {"grid", "GRID", WordValue::grid, WordValue::none, "FN31", false},
    {"exch", "EXCH", WordValue::text, WordValue::none, "X", false},
}};

// Bands as the contests' rules give them.
constexpr std::string_view kHf6 = "160m 80m 40m 20m 15m 10m";
// Band lists are names with one space between, as contest_band() cuts them at single spaces. This
// one is kHf6 without 160m.
constexpr std::string_view kHf5 = "80m 40m 20m 15m 10m";
constexpr std::string_view kSprint = "80m 40m 20m";
constexpr std::string_view kVhf = "6m 2m 1.25m 70cm 33cm 23cm 13cm 9cm 6cm 3cm";
constexpr std::string_view kUhf = "1.25m 70cm 33cm 23cm 13cm 9cm 6cm 3cm";
constexpr std::string_view kFieldDay =
    "160m 80m 40m 20m 15m 10m 6m 2m 1.25m 70cm 33cm 23cm 13cm 9cm 6cm 3cm";
constexpr std::string_view kParty = "160m 80m 40m 20m 15m 10m 6m 2m";

// A phone contest takes FM as well as PH, so its rows use this set and not kPh alone.
constexpr ModeSet kPhone = kPh | kFm;
// Covers both RY and the DG bit. A row with only kDg, as CQ-M has, refuses a mode given as RY.
constexpr ModeSet kDigital = kRy | kDg;

// Where the templates come from: the contest's published rules (its
// Cabrillo template), and TrustedQSL's contest list for the call's word.
constexpr std::string_view kRules = "rules";
constexpr std::string_view kRulesTqsl = "rules; call word as TrustedQSL's list";
constexpr std::string_view kTqsl = "TrustedQSL's list (call word); rules";
// The call's word as TrustedQSL's list has it; the words before it the
// contest's usual ones, as far as known without its rules at hand.
constexpr std::string_view kTqslShape = "TrustedQSL's list (call word); words as usual";
// More than a label: sent_exchange() compares a contest's source with it and then accepts whatever
// words are given. A row of the table with this source would lose the check of its template.
constexpr std::string_view kGenericSource = "generic";

// The state QSO parties share one shape: the report and the county, state
// or province.
constexpr std::string_view kPartyWords = "rst loc";

// Short names that keep the rows of the table below narrow.
constexpr Frequencies H = Frequencies::hf, V = Frequencies::vhf;

// Each row starts with the CONTEST: name, which find_contest() looks up, and then the ADIF contest
// id. The first name must be unique, as the first match wins; the ADIF id need not be:
// FL-QSO-PARTY and FCG-FQP share one. A template key missing from kWordKinds is dropped without an
// error and makes the exchange a word shorter, so a new key has to be added there first.
constexpr Contest kContests[] = {
    // CQ
    {"CQ-WW-CW", "CQ-WW-CW", H, kCw, kHf6, "rst zone", "rst zone", kRulesTqsl},
    {"CQ-WW-SSB", "CQ-WW-SSB", H, kPhone, kHf6, "rst zone", "rst zone", kRulesTqsl},
    {"CQ-WW-RTTY", "CQ-WW-RTTY", H, kDigital, kHf5, "rst zone loc", "rst zone loc", kRulesTqsl},
    {"CQ-WPX-CW", "CQ-WPX-CW", H, kCw, kHf6, "rst serial", "rst serial", kRulesTqsl},
    {"CQ-WPX-SSB", "CQ-WPX-SSB", H, kPhone, kHf6, "rst serial", "rst serial", kRulesTqsl},
    {"CQ-WPX-RTTY", "CQ-WPX-RTTY", H, kDigital, kHf5, "rst serial", "rst serial", kRulesTqsl},
    // Stations in the US and Canada send their state or province, others their CQ zone.
    {"CQ-160-CW", "CQ-160-CW", H, kCw, "160m", "rst exch", "rst exch", kRulesTqsl},
    {"CQ-160-SSB", "CQ-160-SSB", H, kPhone, "160m", "rst exch", "rst exch", kRulesTqsl},
    {"CQ-M", "CQ-M", H, kCw | kPhone | kDg, kHf6, "rst serial", "rst serial", kRulesTqsl},
    {"CQ-VHF", "CQ-VHF", V, kAllModes, "6m 2m", "grid", "grid", kRulesTqsl},
    // ARRL
    {"ARRL-DX-CW", "ARRL-DX-CW", H, kCw, kHf6, "rst state/power", "rst state/power", kRulesTqsl},
    {"ARRL-DX-SSB", "ARRL-DX-SSB", H, kPhone, kHf6, "rst state/power", "rst state/power",
     kRulesTqsl},
    {"ARRL-SS-CW", "ARRL-SS-CW", H, kCw, kHf6, "serial prec check section",
     "serial prec check section", kRulesTqsl},
    {"ARRL-SS-SSB", "ARRL-SS-SSB", H, kPhone, kHf6, "serial prec check section",
     "serial prec check section", kRulesTqsl},
    // The US and Canada send their state or province, the others a serial.
    {"ARRL-10", "ARRL-10", H, kCw | kPhone, "10m", "rst state/serial", "rst state/serial",
     kRulesTqsl},
    {"ARRL-160", "ARRL-160", H, kCw, "160m", "rst section/dx", "rst section/dx", kRulesTqsl},
    {"ARRL-RTTY", "ARRL-RTTY", H, kDigital, "80m 40m 20m 15m 10m", "rst state/serial",
     "rst state/serial", kRulesTqsl},
    {"ARRL-VHF-JAN", "ARRL-VHF-JAN", V, kAllModes, kVhf, "grid", "grid", kRulesTqsl},
    {"ARRL-VHF-JUN", "ARRL-VHF-JUN", V, kAllModes, kVhf, "grid", "grid", kRulesTqsl},
    {"ARRL-VHF-SEP", "ARRL-VHF-SEP", V, kAllModes, kVhf, "grid", "grid", kRulesTqsl},
    {"ARRL-UHF-AUG", "ARRL-UHF-AUG", V, kAllModes, kUhf, "grid", "grid", kRulesTqsl},
    {"ARRL-FD", "ARRL-FIELD-DAY", H, kAllModes, kFieldDay, "class section", "class section",
     kRules},
    {"WFD", "WFD", H, kAllModes, kFieldDay, "class section", "class section", kRules},
    {"ARRL-SCR", "ARRL-SCR", H, kAllModes, kFieldDay, "rst exch loc", "rst exch loc", kTqsl},
    // IARU and the national contests of North America
    {"IARU-HF", "IARU-HF", H, kCw | kPhone, kHf6, "rst itu", "rst itu", kRulesTqsl},
    {"NAQP-CW", "NAQP-CW", H, kCw, kHf6, "name loc", "name loc", kRulesTqsl},
    {"NAQP-SSB", "NAQP-SSB", H, kPhone, kHf6, "name loc", "name loc", kRulesTqsl},
    {"NAQP-RTTY", "NAQP-RTTY", H, kDigital, kHf6, "name loc", "name loc", kRulesTqsl},
    {"NA-SPRINT-CW", "NA-SPRINT-CW", H, kCw, kSprint, "serial name loc", "serial name loc",
     kRulesTqsl},
    {"NA-SPRINT-SSB", "NA-SPRINT-SSB", H, kPhone, kSprint, "serial name loc", "serial name loc",
     kRulesTqsl},
    // Europe
    {"DARC-WAEDC-CW", "DARC-WAEDC-CW", H, kCw, kHf5, "rst serial", "rst serial", kRulesTqsl},
    {"DARC-WAEDC-SSB", "DARC-WAEDC-SSB", H, kPhone, kHf5, "rst serial", "rst serial", kRulesTqsl},
    {"DARC-WAEDC-RTTY", "DARC-WAEDC-RTTY", H, kDigital, kHf5, "rst serial", "rst serial",
     kRulesTqsl},
    // Russian stations send their oblast, the others a serial.
    {"RDXC", "RDXC", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"OK-OM-DX", "OK-OM-DX", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"UBA-DX-CW", "UBA-DX-CW", H, kCw, kHf5, "rst serial exch", "rst serial exch", kTqsl},
    {"UBA-DX-SSB", "UBA-DX-SSB", H, kPhone, kHf5, "rst serial", "rst serial", kTqsl},
    {"HELVETIA", "HELVETIA", H, kCw | kPhone | kDg, kHf6, "rst serial exch", "rst serial exch",
     kTqsl},
    {"EU-HF", "EU-HF", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"REF-CW", "REF-CW", H, kCw, kHf5, "rst exch", "rst exch", kRulesTqsl},
    {"REF-SSB", "REF-SSB", H, kPhone, kHf5, "rst exch", "rst exch", kRulesTqsl},
    {"ARI-DX", "ARI-DX", H, kCw | kPhone | kDigital, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"PACC", "PACC", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"SAC-CW", "SAC-CW", H, kCw, kHf5, "rst serial", "rst serial", kRulesTqsl},
    {"SAC-SSB", "SAC-SSB", H, kPhone, kHf5, "rst serial", "rst serial", kRulesTqsl},
    {"RSGB-IOTA", "RSGB-IOTA", H, kCw | kPhone, kHf5, "rst serial exch", "rst serial exch",
     kRulesTqsl},
    {"BARTG-RTTY", "BARTG-RTTY", H, kDigital, kHf5, "rst serial exch", "rst serial exch",
     kRulesTqsl},
    {"BARTG-SPRINT", "BARTG-SPRINT", H, kDigital, kHf5, "serial", "serial", kRulesTqsl},
    {"SARTG-RTTY", "SARTG-RTTY", H, kDigital, kHf5, "rst serial", "rst serial", kRulesTqsl},
    {"JARTS-WW_RTTY", "JARTS-WW-RTTY", H, kDigital, kHf5, "rst exch", "rst exch", kRulesTqsl},
    // Asia and Oceania
    {"AADX-CW", "ALL-ASIAN-DX-CW", H, kCw, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"AADX-SSB", "ALL-ASIAN-DX-PHONE", H, kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"JIDX-CW", "JIDX-CW", H, kCw, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"JIDX-SSB", "JIDX-SSB", H, kPhone, kHf6, "rst exch", "rst exch", kRulesTqsl},
    {"OCEANIA-DX-CW", "OCEANIA-DX-CW", H, kCw, kHf6, "rst serial", "rst serial", kRulesTqsl},
    {"OCEANIA-DX-SSB", "OCEANIA-DX-SSB", H, kPhone, kHf6, "rst serial", "rst serial",
     kRulesTqsl},
    {"AP-SPRINT", "AP-SPRINT", H, kCw | kPhone, kSprint, "rst serial", "rst serial", kRulesTqsl},
    // The state QSO parties
    {"7QP", "7QP", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"AZQP", "AZ-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"DE_QSO-PARTY", "DE-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"FL-QSO-PARTY", "FL-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"IN-QSO-PARTY", "IN-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"MI-QSO-PARTY", "MI-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"NEQP", "NEQP", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"NY-QSO-PARTY", "NY-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"SC-QSO-PARTY", "SC-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"VA-QSO-PARTY", "VA-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kRulesTqsl},
    {"NCCC-CQP", "CA-QSO-PARTY", H, kAllModes, kParty, "serial loc", "serial loc", kRulesTqsl},
    {"FCG-FQP", "FL-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kTqsl},
    {"IN QSO Party", "IN-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kTqsl},
    {"IL QSO Party", "IL QSO Party", H, kAllModes, kParty, "rst serial loc", "rst serial loc",
     kTqslShape},
    {"MRRC-OhQP", "OH-QSO-PARTY", H, kAllModes, kParty, "serial loc", "serial loc", kTqsl},
    {"State QSO Party - GA", "GA-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords,
     kTqsl},
    {"Virginia QSO Party", "VA-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords, kTqsl},
    {"Wisconsin QSO Party", "WI-QSO-PARTY", H, kAllModes, kParty, kPartyWords, kPartyWords,
     kTqsl},
    // The rest of TrustedQSL's list
    {"CW-Ops", "CWOPS-CWT", H, kCw, kHf6, "name exch", "name exch", kTqsl},
    {"CWOPS-Open", "CWOPS-CW-OPEN", H, kCw, kHf6, "serial name", "serial name", kTqsl},
    {"EU Sprint", "EU Sprint", H, kCw | kPhone, kSprint, "serial name exch", "serial name exch",
     kTqslShape},
    {"EUHFC", "EU-HF", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kTqsl},
    {"NRAU-BALTIC-CW", "NRAU-BALTIC-CW", H, kCw, "80m", "rst serial", "rst serial", kTqslShape},
    {"NRAU-BALTIC-SSB", "NRAU-BALTIC-SSB", H, kPhone, "80m", "rst serial", "rst serial",
     kTqslShape},
    // The US and Canada send their state or province, the others a serial.
    {"RAC CANADA DAY", "RAC-CANADA-DAY", H, kCw | kPhone, kParty, "rst state/serial",
     "rst state/serial", kTqsl},
    {"RAC CANADA WINTER", "RAC-CANADA-WINTER", H, kCw | kPhone, kParty, "rst state/serial",
     "rst state/serial", kTqsl},
    {"RADIO-WW-RTTY", "RADIO-WW-RTTY", H, kDigital, kHf5, "rst exch", "rst exch", kTqslShape},
    {"RAEM", "RAEM", H, kCw, kHf6, "serial exch", "serial exch", kTqslShape},
    {"RDAC", "RDAC", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kTqsl},
    {"REF-160M", "REF-160M", H, kCw, "160m", "rst exch", "rst exch", kTqsl},
    {"RSGB-160", "RSGB-160", H, kCw, "160m", "rst serial exch", "rst serial exch", kTqsl},
    {"RSGB-21/28", "RSGB-21/28", H, kCw | kPhone, "15m 10m", "rst serial exch",
     "rst serial exch", kTqsl},
    {"RSGB-80M-CC", "RSGB-80M-CC", H, kCw | kPhone | kDigital, "80m", "rst serial",
     "rst serial", kTqsl},
    {"RSGB-80M-SPRINT", "RSGB-80M-SPRINT", H, kCw | kPhone | kDigital, "80m", "rst serial",
     "rst serial", kTqslShape},
    {"RSGB-AFS-CW", "RSGB-AFS-CW", H, kCw, "80m 40m", "rst serial", "rst serial", kTqsl},
    {"RSGB-AFS-SSB", "RSGB-AFS-SSB", H, kPhone, "80m 40m", "rst serial", "rst serial", kTqsl},
    {"RSGB-CLUB-CALLS", "RSGB-CLUB-CALLS", H, kCw | kPhone, "80m", "rst serial", "rst serial",
     kTqslShape},
    {"RSGB-COMMONWEALTH", "RSGB-COMMONWEALTH", H, kCw, kHf5, "rst serial exch",
     "rst serial exch", kTqsl},
    {"RSGB-LOW-POWER", "RSGB-LOW-POWER", H, kCw, "160m 80m 40m", "rst serial exch",
     "rst serial exch", kTqsl},
    {"RSGB-NFD", "RSGB-NFD", H, kCw, kHf6, "rst serial", "rst serial", kTqsl},
    {"RSGB-ROPOCO", "RSGB-ROPOCO", H, kCw | kPhone, "80m", "serial exch", "serial exch",
     kTqslShape},
    {"RSGB-SSB-FD", "RSGB-SSB-FD", H, kPhone, kHf6, "rst serial exch", "rst serial exch",
     kTqslShape},
    {"SCC RTTY", "SCC-RTTY", H, kDigital, kHf6, "rst exch", "rst exch", kTqsl},
    {"SP-DX-RTTY", "SP-DX-RTTY", H, kDigital, kHf5, "rst exch", "rst exch", kTqsl},
    // Polish stations send their province, the others a serial.
    {"SPDXContest", "SPDXContest", H, kCw | kPhone, kHf6, "rst exch", "rst exch", kTqsl},
    {"STEW-PERRY", "STEW-PERRY", H, kCw, "160m", "exch grid", "exch grid", kTqslShape},
    {"TARA-RTTY", "TARA-RTTY", H, kDigital, kHf6, "rst serial exch", "rst serial exch",
     kTqslShape},
    {"TMC-RTTY", "TMC-RTTY", H, kDigital, kHf5, "rst serial", "rst serial", kTqslShape},
    // A serial and the CQ zone.
    {"VOLTA-RTTY", "VOLTA-RTTY", H, kDigital, kHf5, "rst serial zone", "rst serial zone", kTqsl},
    {"XE-RTTY", "XE-INTL-RTTY", H, kDigital, kHf5, "rst exch", "rst exch", kTqsl},
};

// The fifty states, DC and the Canadian provinces and territories. The size must equal the number
// of entries: spare ones would be empty strings, and listed() would then find an empty word in the
// table.
constexpr std::array<std::string_view, 64> kStates = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
    "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
    "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
    "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "DC", "NB",
    "NS", "PE", "NL", "QC", "ON", "MB", "SK", "AB", "BC", "YT", "NT", "NU"};

// Not interchangeable with the states: CT is in both tables, but MA is only a state, its sections
// being EMA and WMA. The size has to match the entries here too.
constexpr std::array<std::string_view, 85> kSections = {
    "CT",  "EMA", "ME",  "NH",  "RI",  "VT",  "WMA", "ENY", "NLI", "NNJ", "NNY", "SNJ",
    "WNY", "DE",  "EPA", "MDC", "WPA", "AL",  "GA",  "KY",  "NC",  "NFL", "PR",  "SC",
    "SFL", "TN",  "VA",  "VI",  "WCF", "AR",  "LA",  "MS",  "NM",  "NTX", "OK",  "STX",
    "WTX", "EB",  "LAX", "ORG", "PAC", "SB",  "SCV", "SDG", "SF",  "SJV", "SV",  "AK",
    "AZ",  "EWA", "ID",  "MT",  "NV",  "OR",  "UT",  "WWA", "WY",  "MI",  "OH",  "WV",
    "IL",  "IN",  "WI",  "CO",  "IA",  "KS",  "MN",  "MO",  "ND",  "NE",  "SD",  "AB",
    "BC",  "GH",  "MB",  "NB",  "NL",  "NS",  "ONE", "ONN", "ONS", "PE",  "QC",  "SK",
    "TER"};


// ASCII digits alone, no sign and no space. The false for an empty string matters to callers,
// which use it as part of their guard before they index the word.
bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// ASCII letters alone, so a name with a digit, a dash or an accented letter is refused.
bool letters(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Compares whole entries, ignoring case: "ct" is found in kStates, "C" is not. N is deduced, so
// that tables of different sizes share the code.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view w) {
    for (std::string_view s : list)
        if (same_ignoring_case(s, w)) return true;
    return false;
}

// Contest exchanges give 4 or 6 characters of a locator.
bool is_grid(std::string_view w) {
    return (w.size() == 4 || w.size() == 6) && is_locator(w);
}

// Words split at spaces.
std::vector<std::string_view> split(std::string_view s) {
    // The words are views into `s` and stay valid only as long as its text does. Runs of spaces
    // and spaces at either end give no empty words: "  599  14 " gives "599" and "14". A tab is
    // part of a word.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Declared ahead because adif_takes() needs it and its definition stands further down. Both are in
// the unnamed namespace, so they are the same function.
std::string_view received_field_of(WordValue v);

// Whether the ADIF field that takes a word of the value takes this one, by
// the strict readers' check of the field's type: a word written into a
// typed field is always one of its values.
bool adif_takes(WordValue v, std::string_view w) {
    const std::string_view field = received_field_of(v);
    // Zero-filled, and the loop stops one byte short of the end, so the name is always terminated.
    // The longest names received_field_of() gives have 10 characters; one above 15 would be cut
    // and checked as another field.
    char lower[16] = {};
    for (std::size_t i = 0; i < field.size() && i < sizeof lower - 1; ++i)
        lower[i] = ascii_lower(field[i]);
    return typed_field_problem(lower, w).empty();
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return ascii_equal_ci(a, b);
}

// A view of the static table in its own order; nothing is copied and the caller owns nothing.
std::span<const Contest> contests() {
    return kContests;
}

// Only the CONTEST: name is compared, not the ADIF id: "arrl-fd" finds the row, "ARRL-FIELD-DAY"
// gives null. The whole name must match, the spaces inside such names as "EU Sprint" included.
const Contest* find_contest(std::string_view name) {
    for (const Contest& c : kContests)
        if (same_ignoring_case(c.cabrillo, name)) return &c;
    return nullptr;
}

// The same row is returned for every name. Its own name is empty, which messages turn into "the
// contest"; its empty band list makes contest_band() accept any band, and its source lifts the
// template check in sent_exchange().
const Contest& generic_contest(std::string_view) {
    static constexpr Contest kGeneric{
        "", "", Frequencies::hf, kAllModes, "", "rst serial", "rst exch", kGenericSource};
    return kGeneric;
}

// Keys are compared exactly, case included, as they come from the templates and not from a user.
// Null for an unknown key.
const WordKind* find_word_kind(std::string_view key) {
    for (const WordKind& k : kWordKinds)
        if (k.key == key) return &k;
    return nullptr;
}

// Keeps the order of the keys, on which the place of each word in an exchange depends. The
// pointers lead into kWordKinds, so they outlive `keys`.
std::vector<const WordKind*> template_words(std::string_view keys) {
    std::vector<const WordKind*> out;
    for (std::string_view k : split(keys))
        if (const WordKind* w = find_word_kind(k)) out.push_back(w);
    return out;
}

bool contest_band(const Contest& c, std::string_view band) {
    // An empty list means no limit, not that no band is allowed.
    if (c.bands.empty()) return true;
    // Asked of every record: the names are walked in place.
    for (std::string_view rest = c.bands; !rest.empty();) {
        // With "80m 40m 20m" and the band "40M", the first pass compares 80m and cuts it off, the
        // second finds 40m. For the last name `space` is npos, so substr() takes the rest and the
        // name is compared before the loop ends.
        const std::size_t space = rest.find(' ');
        if (same_ignoring_case(rest.substr(0, space), band)) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

bool contest_mode(const Contest& c, std::string_view m) {
    // The mode is expected as an upper-case group name. Anything other than the four names tested
    // counts as digital, an unknown or empty mode included, so it passes wherever kDg is set.
    const ModeSet bit = m == "CW"   ? kCw
                        : m == "PH" ? kPh
                        : m == "FM" ? kFm
                        : m == "RY" ? kRy
                                    : kDg;
    return (c.modes & bit) != 0;
}

// Judges one word by its value alone, without the contest. An empty word fits no value, and each
// case checks the length before it reads a character by its index.
bool word_fits(WordValue v, std::string_view w) {
    switch (v) {
        case WordValue::none:
            return false;
        case WordValue::rst:
            // Two or three digits, the first 1 to 5 and the second not 0: "59" and "599" fit,
            // "699" and "509" do not. The third digit is free.
            return digits(w) && (w.size() == 2 || w.size() == 3) && w[0] >= '1' && w[0] <= '5' &&
                   w[1] >= '1';
        case WordValue::serial:
            // The digits and the length are tested first, then the ADIF field's own check has the
            // last word, since typed_received() writes the word into that field.
            return digits(w) && w.size() <= 6 && adif_takes(v, w);
        case WordValue::cq_zone:
        case WordValue::itu_zone:
            // The shape alone would admit 00 to 99; any narrower range comes from the check of the
            // field, CQZ or ITUZ according to `v`.
            return digits(w) && w.size() <= 2 && adif_takes(v, w);
        case WordValue::state:
            return listed(kStates, w);
        case WordValue::section:
            return listed(kSections, w);
        case WordValue::power:
            // Up to four digits, or K or KW for a kilowatt, which typed_received() turns into a
            // number.
            return (digits(w) && w.size() <= 4) || same_ignoring_case(w, "K") || same_ignoring_case(w, "KW");
        case WordValue::name:
            return letters(w);
        case WordValue::precedence:
            // The length is tested first, so w[0] exists; lower case is accepted.
            return w.size() == 1 && std::string_view("QABUMS").find(ascii_upper(w[0])) != std::string_view::npos;
        case WordValue::check:
            return digits(w) && w.size() == 2;
        case WordValue::fd_class: {
            // One or two digits and then a letter: "1D" and "12A" have the right shape, "D" is too
            // short and "100A" too long. The length test also keeps substr() and back() away from
            // an empty word.
            if (w.size() < 2 || w.size() > 3 || !digits(w.substr(0, w.size() - 1))) return false;
            const char c = ascii_upper(w.back());
            return std::string_view("ABCDEFHIOM").find(c) != std::string_view::npos;
        }
        case WordValue::grid:
            return is_grid(w);
        case WordValue::dx:
            return same_ignoring_case(w, "DX");
        case WordValue::text:
            // Any word will do except "-", which fit_received() writes where a word is missing; a
            // placeholder must not count as an exchange.
            return !w.empty() && w != "-";
    }
    return false;
}

// The order of the two tests decides words that fit both. For "loc", CT is a state and DL, not in
// the table, falls to text; with text first, no word would ever be a state. For "state/serial",
// "CT" is a state and "123" a serial. None means that neither fits.
WordValue word_value(const WordKind& k, std::string_view w) {
    if (word_fits(k.first, w)) return k.first;
    if (k.second != WordValue::none && word_fits(k.second, w)) return k.second;
    return WordValue::none;
}

// The public way to the function below. The two names differ because the unnamed namespace is
// visible here, and the same name in both would make the call ambiguous.
std::string_view received_field(WordValue v) {
    return received_field_of(v);
}

namespace {
// adif_takes() asks this for the field to check and typed_received() for the field to write, so a
// word is checked against the very field it ends up in.
std::string_view received_field_of(WordValue v) {
    switch (v) {
        case WordValue::rst:
            return "RST_RCVD";
        case WordValue::serial:
            return "SRX";
        case WordValue::cq_zone:
            return "CQZ";
        case WordValue::itu_zone:
            return "ITUZ";
        case WordValue::state:
            return "STATE";
        case WordValue::section:
            return "ARRL_SECT";
        case WordValue::power:
            return "RX_PWR";
        case WordValue::name:
            return "NAME";
        case WordValue::precedence:
            return "PRECEDENCE";
        case WordValue::check:
            return "CHECK";
        case WordValue::fd_class:
            return "CLASS";
        case WordValue::grid:
            return "GRIDSQUARE";
        case WordValue::none:
        case WordValue::dx:
        case WordValue::text:
            break;
    }
    // Values without a field of their own share the free-text one.
    return "SRX_STRING";
}
}  // namespace

// Phrases that fit_received() puts in brackets after the name of the word wanted, so they are
// written to be read there. The ranges in them are text only; the test itself is in word_fits().
std::string_view value_text(WordValue v) {
    switch (v) {
        case WordValue::none:
            return "nothing";
        case WordValue::rst:
            return "a report";
        case WordValue::serial:
            return "a serial number";
        case WordValue::cq_zone:
            return "a CQ zone, 1-40";
        case WordValue::itu_zone:
            return "an ITU zone, 1-90";
        case WordValue::state:
            return "a state or province";
        case WordValue::section:
            return "an ARRL or RAC section";
        case WordValue::power:
            return "a power";
        case WordValue::name:
            return "a name";
        case WordValue::precedence:
            return "a precedence: Q A B U M S";
        case WordValue::check:
            return "a check: two digits";
        case WordValue::fd_class:
            return "a class such as 1D";
        case WordValue::grid:
            return "a grid square";
        case WordValue::dx:
            return "DX";
        case WordValue::text:
            return "a word";
    }
    return "";
}

// For ARRL-DX-CW this gives: RST STATE-OR-POWER (such as '599 CT'). It shows the sent template, so
// it does not suit messages about a received exchange.
std::string template_shown(const Contest& c) {
    std::string words, example;
    for (const WordKind* k : template_words(c.sent)) {
        // The comma makes both appends one statement under the if, so the names and the examples
        // get their spaces together.
        if (!words.empty()) words += ' ', example += ' ';
        words += k->shown;
        example += k->example;
    }
    return words + " (such as '" + example + "')";
}

// Returns the exchange as a template for all QSO lines, RST and # standing for what each line
// supplies, or nothing with the reason in `why`, which may be null. For CQ-WW-CW both "14" and
// "RST 14" give "RST 14", while "599 14" stays as it is. CQ-WPX-CW needs no words of its own, so
// an empty text gives "RST #".
std::optional<std::string> sent_exchange(const Contest& c, std::string_view given,
                                         std::string* why) {
    const std::vector<const WordKind*> kinds = template_words(c.sent);
    const std::vector<std::string_view> words = split(given);
    // A contest the table does not hold: whatever words its rules want.
    if (c.source == kGenericSource && !words.empty()) {
        // The words are not judged here, only joined again with single spaces. An empty text does
        // not come this way and goes through the count below.
        std::string out;
        for (std::string_view w : words) out.append(out.empty() ? "" : " ").append(w);
        return out;
    }
    std::size_t own = 0;  // the words the log cannot give
    // Adds 1 for each kind the log cannot supply: 1 for "rst zone", 0 for "rst serial", 3 for
    // "serial prec check section".
    for (const WordKind* k : kinds) own += !k->from_log;
    const std::string name = c.cabrillo.empty() ? std::string("the contest") : std::string(c.cabrillo);
    auto fail = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // The whole exchange, or only the words the log cannot give: the
    // report and the serial then come from each line.
    const bool whole = words.size() == kinds.size();
    // Just two counts are accepted. For "rst zone loc" these are 3 (whole) and 2 (without the
    // report); one word, or four, is refused, as it could not be told which place a word belongs
    // to.
    if (!whole && words.size() != own) {
        if (!given.empty())
            return fail(name + "'s sent exchange is " + template_shown(c) + ", not " +
                        std::to_string(words.size()) + (words.size() == 1 ? " word" : " words"));
        // Reached with an empty text only, and then `own` is at least 1, because with 0 the empty
        // text would have been accepted. The message thus names at least one word, "ZONE LOCATION"
        // with "14 CT" for CQ-WW-RTTY.
        std::string needed, example;
        for (const WordKind* k : kinds) {
            if (k->from_log) continue;
            if (!needed.empty()) needed += ' ', example += ' ';
            needed += k->shown;
            example += k->example;
        }
        return fail(name + " needs --exchange-sent with its " + needed + " (such as --exchange-sent='" +
                    example + "'), or the whole " + template_shown(c));
    }
    std::string out;
    // Counts the given words and moves only when one is used. The counts checked above keep it in
    // range: one word for each kind, or one for each kind that is not from the log.
    std::size_t w = 0;
    for (const WordKind* k : kinds) {
        if (!out.empty()) out += ' ';
        if (!whole && k->from_log) {
            // The word was left out, so its placeholder goes in at the same place and the order of
            // the template is kept.
            out += k->first == WordValue::rst ? "RST" : "#";
            continue;
        }
        const std::string_view word = words[w++];
        // The placeholders are tested by themselves, as word_value() refuses both: neither "#" nor
        // "RST" is made of digits. Each is accepted only at the place of its own kind.
        const bool ok = (k->first == WordValue::serial && word == "#") ||
                        (k->first == WordValue::rst && word == "RST") ||
                        word_value(*k, word) != WordValue::none;
        if (!ok)
            return fail(name + "'s sent exchange is " + template_shown(c) + ": \"" +
                        std::string(word) + "\" is not " + std::string(k->shown));
        out += word;
    }
    return out;
}

// For single calls: the template is taken apart and a work vector made each time. A caller that
// fits many records passes both to the overload below instead.
ExchangeFit fit_received(const Contest& c, std::string_view rst, std::string_view words,
                         std::vector<std::string>& out) {
    const std::vector<const WordKind*> kinds = template_words(c.received);
    std::vector<std::string_view> given;
    return fit_received(c, kinds, rst, words, out, given);
}

// Fills `out` with one word for each kind, in the template's order, and says whether they fit.
// `kinds` must be those of c.received, as `c` itself only supplies the name for the message.
// `given` is work space; afterwards it holds views into `words`, valid as long as that text.
ExchangeFit fit_received(const Contest& c, std::span<const WordKind* const> kinds,
                         std::string_view rst, std::string_view words,
                         std::vector<std::string>& out, std::vector<std::string_view>& given) {
    // Cuts at spaces just as split() does, but into the caller's vector, whose storage is used
    // again from call to call.
    given.clear();
    for (std::size_t i = 0; i < words.size();) {
        while (i < words.size() && words[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < words.size() && words[i] != ' ') ++i;
        if (i > start) given.push_back(words.substr(start, i - start));
    }
    std::size_t wanted = 0;
    // The report comes separately in `rst`, so it is not counted among the words: "rst serial
    // exch" wants 2.
    for (const WordKind* k : kinds) wanted += k->first != WordValue::rst;
    const std::string_view name = c.cabrillo.empty() ? std::string_view("the contest") : c.cabrillo;
    ExchangeFit fit;
    // Entries that already exist keep their storage, and assign() below overwrites whatever they
    // held.
    out.resize(kinds.size());
    // `g` is the next given word, `at` the next place in `out`. They part at a report, which fills
    // a place without using a word.
    std::size_t g = 0, at = 0;
    for (const WordKind* k : kinds) {
        std::string_view w;
        if (k->first == WordValue::rst) {
            w = rst;
        } else if (g < given.size()) {
            w = given[g++];
        }
        // An absent word or report becomes "-", so the columns after it keep their places. With
        // "rst zone" and no words, `out` is the report and "-".
        out[at++].assign(w.empty() ? std::string_view("-") : w);
        // Words are judged only when their number is right; otherwise they may stand in the wrong
        // places and the count is the better reason. The first misfit is reported and later ones
        // are passed over, though they are still copied to `out`.
        if (fit.fits && given.size() == wanted && k->first != WordValue::rst &&
            word_value(*k, w) == WordValue::none) {
            fit.fits = false;
            // The word is quoted only when there are several to tell apart. A lone "ABC" for
            // CQ-WW-CW gives: is not CQ-WW-CW's ZONE (a CQ zone, 1-40).
            if (given.size() > 1) fit.why.assign("\"").append(w).append("\" ");
            fit.why.append("is not ").append(name).append("'s ").append(k->shown);
            fit.why.append(" (").append(value_text(k->first)).append(")");
        }
    }
    // A wrong count overrides the fit. `reshaped` tells the caller that `out` does not hold the
    // given words one for one: places were filled with "-", or words beyond the template are not
    // in it.
    if (given.size() != wanted) {
        fit.fits = false;
        fit.reshaped = true;
        // Room for the 20 digits of the largest 64-bit number. to_chars() writes no terminating
        // zero, so each append ends at the pointer it returns, and the buffer can serve both
        // numbers. One word for ARRL-SS-CW gives: has 1 word, ARRL-SS-CW's 4 (SERIAL PRECEDENCE
        // CHECK SECTION).
        char count[24];
        fit.why.assign("has ");
        fit.why.append(count, std::to_chars(count, count + sizeof count, given.size()).ptr);
        fit.why.append(given.size() == 1 ? " word" : " words")
            .append(", ")
            .append(name)
            .append("'s ");
        fit.why.append(count, std::to_chars(count, count + sizeof count, wanted).ptr).append(" (");
        bool first = true;
        for (const WordKind* k : kinds) {
            if (k->first == WordValue::rst) continue;
            if (!first) fit.why += ' ';
            fit.why += k->shown;
            first = false;
        }
        fit.why += ")";
    }
    return fit;
}

// Builds a plain text table: a heading, then one line for each row of kContests in the order of
// the table.
std::string contests_listing() {
    auto shown = [](std::string_view keys) {
        std::string out;
        for (const WordKind* k : template_words(keys)) {
            if (!out.empty()) out += ' ';
            out += k->shown;
        }
        return out;
    };
    auto column = [](std::string& line, std::string_view text, std::size_t width) {
        line += text;
        // At least two spaces follow a text, so a long one pushes the rest to the right instead of
        // running into it. The test also keeps the subtraction from wrapping below zero: a text of
        // 7 in a column of 22 gets 15 spaces, one of 25 gets 2.
        line.append(text.size() + 2 > width ? 2 : width - text.size(), ' ');
    };
    std::string out;
    std::string line;
    column(line, "CONTEST", 22);
    column(line, "ADIF CONTEST_ID", 20);
    column(line, "FREQ", 6);
    column(line, "CALL", 6);
    column(line, "SENT", 34);
    // The last column is added without column(), so that lines do not end in spaces.
    line += "RECEIVED";
    out += line + "\n";
    for (const Contest& c : kContests) {
        line.clear();
        column(line, c.cabrillo, 22);
        column(line, c.adif, 20);
        column(line, c.frequencies == Frequencies::hf ? "HF" : "VHF", 6);
        column(line, std::to_string(call_word(c)), 6);
        column(line, shown(c.sent), 34);
        line += shown(c.received);
        out += line + "\n";
    }
    return out;
}

// Divides a received exchange into ADIF fields; `out` is emptied first and is left empty when
// there are no words. No word is dropped: what has no typed field is gathered in `rest`. For
// ARRL-SS-CW, "123 A 72 ct" gives SRX 123, PRECEDENCE A, CHECK 72 and ARRL_SECT CT.
void typed_received(const Contest& c, std::string_view words, std::vector<TypedField>& out) {
    out.clear();
    std::string rest;
    const std::vector<std::string_view> given = split(words);
    std::size_t g = 0;
    for (const WordKind* k : template_words(c.received)) {
        // A report in the template uses up no word, since `words` does not contain it. Once the
        // words run out, the remaining kinds give no field.
        if (k->first == WordValue::rst || g >= given.size()) continue;
        const std::string_view w = given[g++];
        const WordValue v = word_value(*k, w);
        // A word that does not fit its kind goes the same way as free text, so a typed field never
        // gets a value that its check refused.
        if (v == WordValue::none || v == WordValue::text || v == WordValue::dx) {
            if (!rest.empty()) rest += ' ';
            rest += w;
            continue;
        }
        TypedField f;
        f.tag = specifier_opening(ascii_lower(received_field(v)));
        // The field takes a number, and K and KW are the only powers word_fits() accepts that are
        // not digits; both mean 1000 watts.
        if (v == WordValue::power && !digits(w)) {
            f.value = "1000";  // K, KW
        } else {
            // A name keeps the case it was logged in; codes are written in capitals, so "ct"
            // becomes CT and "fn31" becomes FN31.
            for (char ch : w) f.value += v == WordValue::name ? ch : ascii_upper(ch);
        }
        out.push_back(std::move(f));
    }
    // Words beyond the template follow those already gathered, in their order in the log. "14 QRP"
    // for CQ-WW-CW gives CQZ 14 and leaves QRP here.
    for (; g < given.size(); ++g) {
        if (!rest.empty()) rest += ' ';
        rest += given[g];
    }
    // One field takes all the gathered words, after the typed ones, and it is left out when there
    // are none.
    if (!rest.empty()) out.push_back({specifier_opening("srx_string"), rest});
}

}  // namespace korvel
