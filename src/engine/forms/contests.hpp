// The contests as data: one row per contest, read by the Cabrillo form, the
// ADIF 3 form and the report alike, so that no contest's rule is written
// twice. A row names the contest as Cabrillo's CONTEST: and ADIF's
// CONTEST_ID spell it, how its QSO: lines give frequencies, the modes and
// bands it counts, and its QSO template: the words of the sent and the
// received exchange, each of a word kind that says what the word holds and
// which ADIF field takes it.
//
//   QSO: freq mo date time mycall [sent words] call [received words]
//
// so the call worked stands at word 6 + the sent words (QSO: being word 1
// after the tag, as contest robots and TrustedQSL count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// What a single word of an exchange can be. A word kind accepts one or two
// of these (a state or a power, a section or "DX").
enum class WordValue : std::uint8_t {
    none,
    rst,         // 2 or 3 digits: readability, strength, tone
    serial,      // a number
    cq_zone,     // 1-40
    itu_zone,    // 1-90
    state,       // a US state, DC or a Canadian province or territory
    section,     // an ARRL or RAC section
    power,       // watts, or K / KW
    name,        // letters
    precedence,  // Q A B U M S
    check,       // two digits: the year first licensed
    fd_class,    // transmitters and a class letter: "3A", "1H"
    grid,        // a 4- or 6-character Maidenhead locator
    dx,          // the word "DX"
    text,        // any one word
};

struct WordKind {
    std::string_view key;    // the template's spelling: "zone"
    std::string_view shown;  // in usage errors: "ZONE"
    WordValue first, second;
    std::string_view example;  // for usage errors: "14"
    // The log gives this word on every line: the report and the serial.
    bool from_log;
};

enum class Frequencies : std::uint8_t { hf, vhf };

// Modes as bits of their Cabrillo codes.
using ModeSet = std::uint8_t;
inline constexpr ModeSet kCw = 1, kPh = 2, kFm = 4, kRy = 8, kDg = 16;
inline constexpr ModeSet kAllModes = kCw | kPh | kFm | kRy | kDg;

struct Contest {
    std::string_view cabrillo;    // CONTEST:
    std::string_view adif;        // CONTEST_ID
    Frequencies frequencies;      // as TrustedQSL's contest list has it
    ModeSet modes;                // the modes the contest counts
    std::string_view bands;       // ADIF band names, spaces between; empty: any band
    std::string_view sent;        // word kind keys, spaces between
    std::string_view received;
    std::string_view source;      // where the template was taken from
};

// Whether a and b are the same letters in any case (ASCII).
bool same_ignoring_case(std::string_view a, std::string_view b);

// Every contest of the table, in the table's order.
std::span<const Contest> contests();
// The row whose Cabrillo name is `name` in any case, or null.
const Contest* find_contest(std::string_view name);
// The template of a contest the table does not hold: a report and one word.
const Contest& generic_contest(std::string_view name);

// The word kinds of a template, in order.
std::vector<const WordKind*> template_words(std::string_view keys);
const WordKind* find_word_kind(std::string_view key);

// The word at which TrustedQSL and the robots read the call worked.
inline std::size_t call_word(const Contest& c) {
    return 6 + template_words(c.sent).size();
}

// Whether the contest counts QSOs on the band ("20m", any case) and in the
// Cabrillo mode ("CW", "PH" ...).
bool contest_band(const Contest& c, std::string_view band);
bool contest_mode(const Contest& c, std::string_view cabrillo_mode);

// Whether `word` fits the value (case does not matter).
bool word_fits(WordValue v, std::string_view word);
// The value the word is taken as: the kind's first value that fits, or none.
WordValue word_value(const WordKind& k, std::string_view word);
// The ADIF field a received word of that value goes to: "CQZ", "SRX" ...
std::string_view received_field(WordValue v);
std::string_view value_text(WordValue v);  // "a CQ zone" ...

// A sent exchange checked against the template: the words, "#" standing
// for the serial and "RST" for the log's report sent. Nothing, and `why`
// naming the template's words, when it does not fit; a template of only
// a report and a serial needs no words (`given` empty).
std::optional<std::string> sent_exchange(const Contest& c, std::string_view given,
                                         std::string* why);
// The table as --contests lists it: a heading, then per contest its
// Cabrillo and ADIF names, HF or VHF, the call's word, the sent and the
// received words, columns two spaces or more apart.
std::string contests_listing();

// "RST ZONE (such as '599 14')"
std::string template_shown(const Contest& c);

// The received exchange of one record as the template's words. `words`: the
// log's words (the report received apart, in `rst`). Fills `out` with
// exactly the template's word count; a word the log lacks is "-".
struct ExchangeFit {
    bool fits = true;
    std::string why;  // "is not CQ-WW-CW's zone", "has 2 words, CQ-WW-CW's 1"
};
ExchangeFit fit_received(const Contest& c, std::string_view rst, std::string_view words,
                         std::vector<std::string>& out);
// The same with the template's received words taken apart once, and the
// storage of the log's words reused from record to record.
ExchangeFit fit_received(const Contest& c, std::span<const WordKind* const> kinds,
                         std::string_view rst, std::string_view words,
                         std::vector<std::string>& out, std::vector<std::string_view>& given);

// The received exchange's words (the report apart) as ADIF 3 fields: each
// word that fits its kind in the kind's typed field ("<cqz:", "14"); the
// words that fit none, and those beyond the template, in SRX_STRING.
struct TypedField {
    std::string tag;  // "<cqz:"
    std::string value;
};
void typed_received(const Contest& c, std::string_view words, std::vector<TypedField>& out);

}  // namespace korvel
