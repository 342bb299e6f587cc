// The enumerations are those of the current ADIF; the typed checks follow
// what strict readers test, so that a value judged fine here is taken there.
#include "engine/forms/adif3_checks.hpp"

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdint>

#include "engine/log/cut.hpp"
#include "text/ascii.hpp"
#include "engine/forms/band_plan.hpp"
#include "engine/forms/logged_modes.hpp"

namespace korvel {

namespace {

// Entries are in capitals, and a lookup returns this spelling whatever the case of the value. All
// but CONTESTI and DIGITALVOICE are short enough for the hash table of Enumeration.
constexpr std::array<std::string_view, 49> kModes = {
    "AM",      "ARDOP", "ATV",    "CHIP", "CLO",    "CONTESTI", "CW",    "DIGITALVOICE", "DOMINO",
    "DYNAMIC", "FAX",   "FM",     "FSK",  "FSK441", "FT8",      "HELL",  "ISCAT",        "JT4",
    "JT44",    "JT65",  "JT6M",   "JT9",  "MFSK",   "MSK144",   "MT63",  "MTONE",        "OFDM",
    "OLIVIA",  "OPERA", "PAC",    "PAX",  "PKT",    "PSK",      "PSK2K", "Q15",          "QRA64",
    "ROS",     "RTTY",  "RTTYM",  "SSB",  "SSTV",   "T10",      "THOR",  "THRB",         "TOR",
    "V4",      "VOI",   "WINMOR", "WSPR",
};

constexpr auto kAdifBands = band_plan_names();

// The DXCC entity codes tcadif 2.4 takes, sorted: its list of entities, the
// deleted ones among them; a code outside it is refused.
constexpr std::array<std::uint16_t, 403> kDxccCodes = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 74,
    75, 76, 77, 78, 79, 80, 81, 82, 84, 85, 86, 88, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99, 100,
    101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    120, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,
    179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197,
    198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
    217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235,
    236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254,
    255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273,
    274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 291, 292, 293,
    294, 295, 296, 297, 298, 299, 301, 302, 303, 304, 305, 306, 307, 308, 309, 312, 315, 318, 321,
    324, 327, 330, 333, 336, 339, 342, 344, 345, 348, 354, 363, 369, 370, 372, 375, 376, 378, 379,
    381, 382, 384, 386, 387, 390, 391, 400, 401, 402, 404, 406, 408, 409, 410, 411, 412, 414, 416,
    420, 422, 424, 428, 430, 432, 434, 436, 438, 440, 442, 444, 446, 450, 452, 453, 454, 456, 458,
    460, 462, 464, 466, 468, 470, 474, 478, 480, 482, 483, 488, 489, 490, 492, 493, 497, 499, 501,
    502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520,
    521, 522};


bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return ascii_equal_ci(a, b);
}

// Returns the list's own spelling, not the caller's. Empty means not found, so no list may hold an
// empty entry.
template <std::size_t N>
std::string_view entry_of(const std::array<std::string_view, N>& list, std::string_view value) {
    for (std::string_view e : list)
        if (equal_ignoring_case(value, e)) return e;
    return {};
}

// An enumeration looked up by its entries' first eight bytes in capitals,
// for the writer and the report, which ask for every record: a hash table
// of the short entries, the list itself for the rest.
template <std::size_t N>
class Enumeration {
  public:
    explicit constexpr Enumeration(const std::array<std::string_view, N>& list) : list_(list) {
        for (std::string_view e : list) {
            std::uint64_t k = key(e);
            // An entry too long for a key stays out of the table; find() gets the same key 0 for
            // such a value and scans the list instead.
            if (k == 0) continue;
            std::size_t i = slot(k);
            while (keys_[i] != 0) i = (i + 1) % kSlots;
            keys_[i] = k;
            entries_[i] = e;
        }
    }
    // A value and its entry get the same key in any case of letters. The key holds the size and
    // every byte, so equal keys mean equal text and no string compare has to follow.
    std::string_view find(std::string_view value) const {
        std::uint64_t k = key(value);
        if (k == 0) return entry_of(list_, value);
        // A free slot ends the search: inserting filled the first free one from the same start, so
        // the entry cannot lie behind it.
        for (std::size_t i = slot(k); keys_[i] != 0; i = (i + 1) % kSlots)
            if (keys_[i] == k) return entries_[i];
        return {};
    }

  private:
    // Four slots for each entry leave at least three quarters of the table free. That keeps the
    // probes short and makes both probing loops end.
    static constexpr std::size_t kSlots = 4 * N;
    // The bytes in capitals and the size; 0 for an empty or longer value.
    static constexpr std::uint64_t key(std::string_view s) {
        // Seven bytes and the size byte fill the 64 bits. "cw" becomes 0x574302: size 2, then "C",
        // then "W". As the size is never 0 here, a real key cannot be taken for a free slot.
        if (s.empty() || s.size() > 7) return 0;
        std::uint64_t k = s.size();
        for (std::size_t i = 0; i < s.size(); ++i)
            k |= std::uint64_t{static_cast<unsigned char>(ascii_upper(s[i]))} << (8 * (i + 1));
        return k;
    }
    static constexpr std::size_t slot(std::uint64_t k) {
        // The shift keeps the top 24 bits of the product, which depend on all bytes of the key;
        // the remainder brings them into the table.
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) % kSlots;
    }
    // Only a reference, so the list has to outlive this object; the two lists used here are
    // constants of the namespace.
    const std::array<std::string_view, N>& list_;
    std::array<std::uint64_t, kSlots> keys_{};
    std::array<std::string_view, kSlots> entries_{};
};

template <std::size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view value) {
    return !entry_of(list, value).empty();
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Tests nothing: the caller must have made sure that both positions exist and hold digits.
int two_digits(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Optional minus, digits, at most one point: ADIF's Number.
bool is_number(std::string_view s, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    bool any = false, point = false;
    double v = 0, scale = 1;
    for (; i < s.size(); ++i) {
        if (digit(s[i])) {
            any = true;
            if (point) {
                // "1.25" adds 2 * 0.1 and then 5 * 0.01 to the 1.
                scale /= 10;
                v += (s[i] - '0') * scale;
            } else {
                v = v * 10 + (s[i] - '0');
            }
        } else if (s[i] == '.' && !point) {
            // A second point falls to the branch below and fails the whole text, as does a sign
            // anywhere but in front.
            point = true;
        } else {
            return false;
        }
    }
    value = negative ? -v : v;
    // At least one digit is needed, so "", "-" and "." fail, while ".5" and "5." pass.
    return any;
}

bool whole_number_in(std::string_view s, long low, long high) {
    // Nine digits at most, so the sum fits even a long of 32 bits. Leading zeros are taken: "05"
    // is 5.
    if (!is_whole_number(s) || s.size() > 9) return false;
    long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v >= low && v <= high;
}

// tcadif's reading of a power: "K" or "KW" for 1000 and the letters of cut
// numbers for their digits (T 0, A 1, U 2, V 3, E 5, G 7, D 8, N 9, any
// case), then ADIF's Number.
bool tcadif_power(std::string_view value, double& v) {
    // Only the bare letters count as 1000. "5K" goes on to the digits below and fails there,
    // because K stands for no digit.
    if (ascii_equal_ci(value, "k") || ascii_equal_ci(value, "kw")) {
        v = 1000;
        return true;
    }
    // The position of a letter is its digit, and "?" fills 4 and 6, which have none. "5NN" becomes
    // "599" and "1TT" becomes "100".
    static constexpr std::string_view kCut = "TAUV?E?GDN";
    std::string digits(value);
    // A "?" in the value itself is found in the table too; the second test leaves it as it is, and
    // is_number() then refuses it.
    for (char& c : digits)
        if (const std::size_t at = kCut.find(ascii_upper(c)); at != std::string_view::npos &&
                                                             kCut[at] != '?')
            c = static_cast<char>('0' + at);
    return is_number(digits, v);
}

bool letter_in(char c, char first, char last) {
    c = ascii_upper(c);
    return c >= first && c <= last;
}

}  // namespace

std::string_view mode_entry(std::string_view mode) {
    // Built on the first call and kept, so later calls only pay for the lookup.
    static const Enumeration<kModes.size()> modes(kModes);
    return modes.find(mode);
}

std::string_view likely_mode(std::string_view mode) {
    mode = trim_spaces(mode);
    // Rows whose meaning is `own` are passed over, so such a mode is answered by the enumeration
    // at the end. The rows come first: where a row and the enumeration both know a name, the row
    // decides.
    for (const LoggedMode& m : logged_mode_rows())
        if (m.meaning != Adif3Meaning::own && equal_ignoring_case(mode, m.logged))
            return m.adif_mode;
    return mode_entry(mode);  // only spaces or the case were off
}

std::string_view band_entry(std::string_view band) {
    static const Enumeration<kAdifBands.size()> bands(kAdifBands);
    return bands.find(band);
}

// Every byte of a word a digit, all at once: a byte below '0' sets its top
// bit in the difference, one above '9' in the sum (a borrow or a carry
// between bytes comes only from a byte that fails already).
namespace {
template <typename Word>
bool digits_word(std::string_view s) {
    // The text must have at least as many bytes as the word. Both callers test the size first and
    // pick the word that covers the whole text.
    Word w;
    std::memcpy(&w, s.data(), sizeof w);
    constexpr Word ones = static_cast<Word>(0x0101010101010101u);
    // In the difference "/" gives 0x2F - 0x30 = 0xFF, in the sum ":" gives 0x3A + 0x46 = 0x80,
    // while "9" stays at 0x7F. Bytes from 0x80 up are caught by one of the two: 0x80 by the sum
    // (0xC6), 0xC0 by the difference (0x90).
    return (((w - '0' * ones) | (w + (0x7f - '9') * ones)) & (0x80 * ones)) == 0;
}
}  // namespace

bool is_calendar_date(std::string_view d) {
    // The size comes first, since the digit test reads eight bytes whatever the length;
    // two_digits() below relies on both.
    if (d.size() != 8 || !digits_word<std::uint64_t>(d)) return false;
    int year = two_digits(d, 0) * 100 + two_digits(d, 2);
    int month = two_digits(d, 4);
    int day = two_digits(d, 6);
    if (year < 1930 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 2100 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month is known to be 1 to 12 here, so the index is in range. "20240229" gets 28 + 1 = 29 and
    // passes, "20230229" gets 28 and fails.
    int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

// Takes "0000" to "2359"; "2400" fails. The size test must stay in front of the word test, which
// reads four bytes.
bool is_hhmm(std::string_view t) {
    return t.size() == 4 && digits_word<std::uint32_t>(t) && two_digits(t, 0) <= 23 &&
           two_digits(t, 2) <= 59;
}

bool is_printable_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        // char may be signed; without the cast a byte above 127 could turn negative and compare as
        // below 32.
        auto b = static_cast<unsigned char>(c);
        return b >= 32 && b <= 126;
    });
}

// Tab, CR, LF and NUL count, bytes above 127 do not; those are left to has_non_ascii_byte().
bool has_control_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 32 || b == 127;
    });
}

bool has_non_ascii_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 127; });
}

bool is_whole_number(std::string_view s) {
    // No sign is taken, and the empty text needs its own test because all_of() is true for it.
    return !s.empty() && std::all_of(s.begin(), s.end(), digit);
}

bool is_locator(std::string_view l) {
    // Settles the length before any character is read by index. "JN58", "JN58td" and "JN58td12"
    // have the right form, in either case of letters.
    if (l.size() != 4 && l.size() != 6 && l.size() != 8) return false;
    if (!letter_in(l[0], 'A', 'R') || !letter_in(l[1], 'A', 'R')) return false;
    if (!digit(l[2]) || !digit(l[3])) return false;
    if (l.size() >= 6 && (!letter_in(l[4], 'A', 'X') || !letter_in(l[5], 'A', 'X'))) return false;
    if (l.size() == 8 && (!digit(l[6]) || !digit(l[7]))) return false;
    return true;
}

// The answer is empty when nothing is wrong, else a phrase for the report. Field names are
// compared exactly, in lower case, and a field without a rule here is never a problem. The phrases
// are literals, so the view stays valid after the call.
std::string_view typed_field_problem(std::string_view field, std::string_view value) {
    // An empty value is no problem in any field, so the checks below can count on at least one
    // character.
    if (value.empty()) return {};
    double v = 0;
    if (field == "age")
        return is_number(value, v) && v >= 0 && v <= 120 ? "" : "not an age from 0 to 120";
    if (field == "rx_pwr") return tcadif_power(value, v) && v >= 0 ? "" : "not a power in watts";
    // tcadif reads "-0" as 0 (parseInt).
    if (field == "srx")
        return is_whole_number(value) || (value.size() > 1 && value[0] == '-' &&
                                          value.find_first_not_of('0', 1) == std::string_view::npos)
                   ? ""
                   : "not a whole number";
    // Refuses "0" and "000", but sets no upper limit, since the digits are never turned into a
    // number.
    if (field == "ten_ten")
        return is_whole_number(value) && value.find_first_not_of('0') != std::string_view::npos
                   ? ""
                   : "not a number from 1 on";
    if (field == "cqz") return whole_number_in(value, 1, 40) ? "" : "not a CQ zone from 1 to 40";
    if (field == "ituz") return whole_number_in(value, 1, 90) ? "" : "not an ITU zone from 1 to 90";
    // The tests run from left to right and stop at the first that fails, so stoi() sees only one
    // to three digits: it cannot throw, and the result fits 16 bits. "0" passes, "05" fails for
    // its zero, and "73" fails because the list lacks it. binary_search() needs the list to stay
    // sorted.
    if (field == "dxcc") {
        // As tcadif's list spells the codes: no leading zero.
        const bool ok = is_whole_number(value) && value.size() <= 3 &&
                        (value.size() == 1 || value[0] != '0') &&
                        std::binary_search(kDxccCodes.begin(), kDxccCodes.end(),
                                           static_cast<std::uint16_t>(std::stoi(std::string(value))));
        return ok ? "" : "not a DXCC entity code";
    }
    if (field == "gridsquare") {
        // The two-letter form is taken only here; is_locator() itself starts at four characters.
        bool ok = value.size() == 2 ? letter_in(value[0], 'A', 'R') && letter_in(value[1], 'A', 'R')
                                    : is_locator(value);
        return ok ? "" : "not a locator";
    }
    // Compared in capitals only: "eu" is refused here, though the continent of an IOTA reference
    // may be in small letters.
    if (field == "cont") {
        static constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU",
                                                                        "NA", "OC", "SA"};
        return std::find(kContinents.begin(), kContinents.end(), value) != kContinents.end()
                   ? ""
                   : "not a continent (AF AN AS EU NA OC SA)";
    }
    if (field == "prop_mode") {
        static constexpr std::array<std::string_view, 20> kPropagation = {
            "AS",       "AUE", "AUR", "BS",  "ECH", "EME", "ES", "F2",  "FAI", "GWAVE",
            "INTERNET", "ION", "IRL", "LOS", "MS",  "RPT", "RS", "SAT", "TEP", "TR"};
        return in_list(kPropagation, value) ? "" : "not a propagation mode";
    }
    if (field == "iota") {
        // Continent, "-", three digits other than 000.
        bool ok = value.size() == 6 && value[2] == '-' && digit(value[3]) && digit(value[4]) &&
                  digit(value[5]) && value.substr(3) != "000";
        // Only a value of the right form has its first two characters looked up, so "EU005" fails
        // before the list is read.
        if (ok) {
            static constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU",
                                                                            "NA", "OC", "SA"};
            ok = in_list(kContinents, value.substr(0, 2));
        }
        return ok ? "" : "not an IOTA reference (EU-005)";
    }
    return {};
}

// True only for an arrl_sect value without a pair of bytes that looks like the start of a UTF-8
// character. C3 A9 gives false; C3 41, or a C3 at the very end, gives true.
bool strict_takes_any_bytes(std::string_view field, std::string_view value) {
    if (field != "arrl_sect") return false;
    // A byte that may lead a UTF-8 sequence, followed by one that may go on
    // with it, can be one character of two bytes or more.
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
        const auto lead = static_cast<unsigned char>(value[i]);
        const auto next = static_cast<unsigned char>(value[i + 1]);
        if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) return false;
    }
    return true;
}

}  // namespace korvel
