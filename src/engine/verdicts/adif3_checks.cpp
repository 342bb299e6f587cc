// The enumerations are those of the current ADIF; the typed checks follow
// what strict readers test, so that a value judged fine here is taken there.
#include "engine/verdicts/adif3_checks.hpp"

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdint>

#include "engine/log/cut.hpp"
#include "engine/log/ascii.hpp"
#include "engine/forms/band_plan.hpp"
#include "engine/forms/logged_modes.hpp"

namespace korvel {

namespace {

// The array size must match the number of names: a larger one would leave empty entries behind
// them, and an empty view is what the lookups return for no match. Names absent here, such as FT4,
// are not found by mode_entry.
constexpr std::array<std::string_view, 49> kModes = {
    "AM",      "ARDOP", "ATV",    "CHIP", "CLO",    "CONTESTI", "CW",    "DIGITALVOICE", "DOMINO",
    "DYNAMIC", "FAX",   "FM",     "FSK",  "FSK441", "FT8",      "HELL",  "ISCAT",        "JT4",
    "JT44",    "JT65",  "JT6M",   "JT9",  "MFSK",   "MSK144",   "MT63",  "MTONE",        "OFDM",
    "OLIVIA",  "OPERA", "PAC",    "PAX",  "PKT",    "PSK",      "PSK2K", "Q15",          "QRA64",
    "ROS",     "RTTY",  "RTTYM",  "SSB",  "SSTV",   "T10",      "THOR",  "THRB",         "TOR",
    "V4",      "VOI",   "WINMOR", "WSPR",
};

constexpr auto kAdifBands = band_plan_names();


bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return ascii_equal_ci(a, b);
}

// Walks the list in order and returns the entry in the list's own spelling, not the caller's:
// "ft8" gives "FT8". An empty view means no match.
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
    // The list is held by reference and must outlive the object, as the namespace constants here
    // do.
    explicit constexpr Enumeration(const std::array<std::string_view, N>& list) : list_(list) {
        for (std::string_view e : list) {
            std::uint64_t k = key(e);
            // Key 0 marks a free slot, so an entry of more than seven bytes, such as CONTESTI or
            // DIGITALVOICE, cannot be stored and is left to the list search in find().
            if (k == 0) continue;
            std::size_t i = slot(k);
            while (keys_[i] != 0) i = (i + 1) % kSlots;
            keys_[i] = k;
            entries_[i] = e;
        }
    }
    std::string_view find(std::string_view value) const {
        std::uint64_t k = key(value);
        // An empty value also comes this way and matches nothing, as no entry is empty.
        if (k == 0) return entry_of(list_, value);
        // Probes from the home slot as the constructor did, so an entry displaced by a collision
        // is met before the first free slot. Equal keys mean equal size and equal capitals, hence
        // no comparison of the text.
        for (std::size_t i = slot(k); keys_[i] != 0; i = (i + 1) % kSlots)
            if (keys_[i] == k) return entries_[i];
        return {};
    }

  private:
    // At most a quarter of the slots are taken, 49 of 196 for the modes, so probing always reaches
    // a free slot and ends.
    static constexpr std::size_t kSlots = 4 * N;
    // The bytes in capitals and the size; 0 for an empty or longer value.
    static constexpr std::uint64_t key(std::string_view s) {
        if (s.empty() || s.size() > 7) return 0;
        // The size fills the lowest byte and the characters the seven above it: "cw" gives
        // 0x574302, that is 'W', 'C' and 2. A non-empty value therefore never yields 0.
        std::uint64_t k = s.size();
        for (std::size_t i = 0; i < s.size(); ++i)
            k |= std::uint64_t{static_cast<unsigned char>(ascii_upper(s[i]))} << (8 * (i + 1));
        return k;
    }
    static constexpr std::size_t slot(std::uint64_t k) {
        // The product wraps at 64 bits. The shift keeps its top 24 bits, which depend on all the
        // bytes of the key, before the remainder picks the slot.
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) % kSlots;
    }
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

// Checks nothing: the caller must have made sure that both positions exist and hold digits.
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
                // Each digit after the point weighs a tenth of the one before: "-12.5" builds 1,
                // 12, then 12 + 5 * 0.1, and the sign is applied at the end.
                scale /= 10;
                v += (s[i] - '0') * scale;
            } else {
                v = v * 10 + (s[i] - '0');
            }
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    value = negative ? -v : v;
    // Without a digit, as in "-" or ".", this is no number, while "5." and ".5" are. The caller
    // may use value only when the result is true.
    return any;
}

bool whole_number_in(std::string_view s, long low, long high) {
    // Nine digits at most keep v within a 32-bit long. Leading zeros count towards the nine, so
    // "05" is read as 5 but a ten-digit form of it is refused.
    if (!is_whole_number(s) || s.size() > 9) return false;
    long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v >= low && v <= high;
}

bool letter_in(char c, char first, char last) {
    c = ascii_upper(c);
    return c >= first && c <= last;
}

}  // namespace

std::string_view mode_entry(std::string_view mode) {
    // Built once and only read afterwards, so threads may share it.
    static const Enumeration<kModes.size()> modes(kModes);
    return modes.find(mode);
}

std::string_view likely_mode(std::string_view mode) {
    mode = trim_spaces(mode);
    // The logged names come before the enumeration: the first row that matches and does not mean
    // "own" decides, even if the trimmed name is also in kModes. With no match in either, the
    // result is empty.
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
    Word w;
    // Reads sizeof(Word) bytes whatever the view's size, so callers compare the size first. The
    // byte order does not matter, since every byte gets the same test.
    std::memcpy(&w, s.data(), sizeof w);
    constexpr Word ones = static_cast<Word>(0x0101010101010101u);
    // '9' + 0x46 is 0x7f, with the top bit clear, and ':' + 0x46 is 0x80, with it set. '/' - '0'
    // wraps to 0xff.
    return (((w - '0' * ones) | (w + (0x7f - '9') * ones)) & (0x80 * ones)) == 0;
}
}  // namespace

bool is_calendar_date(std::string_view d) {
    if (d.size() != 8 || !digits_word<std::uint64_t>(d)) return false;
    int year = two_digits(d, 0) * 100 + two_digits(d, 2);
    int month = two_digits(d, 4);
    int day = two_digits(d, 6);
    // The month must be in range before it indexes kDays.
    if (year < 1930 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 20240229 passes because 2024 is a leap year; 21000229 fails, as 2100 divides by 100 but not
    // by 400.
    int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

bool is_hhmm(std::string_view t) {
    return t.size() == 4 && digits_word<std::uint32_t>(t) && two_digits(t, 0) <= 23 &&
           two_digits(t, 2) <= 59;
}

bool is_printable_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Where char is signed, bytes above 127 would be negative, so they are compared as
        // unsigned.
        auto b = static_cast<unsigned char>(c);
        return b >= 32 && b <= 126;
    });
}

bool has_control_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        // Tab, CR and LF count as control bytes; bytes above 127 do not and are left to
        // has_non_ascii_byte.
        return b < 32 || b == 127;
    });
}

bool has_non_ascii_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 127; });
}

bool is_whole_number(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), digit);
}

bool is_locator(std::string_view l) {
    // The size is settled first, so the indexing below stays in bounds. Each longer form adds a
    // pair to the shorter: JO62, JO62QM, JO62QM15.
    if (l.size() != 4 && l.size() != 6 && l.size() != 8) return false;
    if (!letter_in(l[0], 'A', 'R') || !letter_in(l[1], 'A', 'R')) return false;
    if (!digit(l[2]) || !digit(l[3])) return false;
    if (l.size() >= 6 && (!letter_in(l[4], 'A', 'X') || !letter_in(l[5], 'A', 'X'))) return false;
    if (l.size() == 8 && (!digit(l[6]) || !digit(l[7]))) return false;
    return true;
}

// Returns a string literal that the caller may keep, or an empty view for no complaint. A field
// without a check here also gives an empty view, so empty does not mean that the value was
// examined. Field names must match exactly, in lower case.
std::string_view typed_field_problem(std::string_view field, std::string_view value) {
    if (value.empty()) return {};
    double v = 0;
    if (field == "age")
        return is_number(value, v) && v >= 0 && v <= 120 ? "" : "not an age from 0 to 120";
    if (field == "rx_pwr") return is_number(value, v) && v >= 0 ? "" : "not a power in watts";
    // No upper limit and no conversion, so a number of any length passes, here and for dxcc.
    if (field == "srx") return is_whole_number(value) ? "" : "not a whole number";
    if (field == "ten_ten")
        return whole_number_in(value, 1, 999999999) ? "" : "not a number from 1 on";
    if (field == "cqz") return whole_number_in(value, 1, 40) ? "" : "not a CQ zone from 1 to 40";
    if (field == "ituz") return whole_number_in(value, 1, 90) ? "" : "not an ITU zone from 1 to 90";
    if (field == "dxcc") return is_whole_number(value) ? "" : "not a DXCC entity number";
    if (field == "gridsquare") {
        // Two letters such as "JO" are accepted here although is_locator refuses them.
        bool ok = value.size() == 2 ? letter_in(value[0], 'A', 'R') && letter_in(value[1], 'A', 'R')
                                    : is_locator(value);
        return ok ? "" : "not a locator";
    }
    if (field == "cont") {
        static constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU",
                                                                        "NA", "OC", "SA"};
        // Compared exactly, so "eu" is refused here, while prop_mode and the continent within iota
        // ignore the case.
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
        if (ok) {
            static constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU",
                                                                            "NA", "OC", "SA"};
            ok = in_list(kContinents, value.substr(0, 2));
        }
        return ok ? "" : "not an IOTA reference (EU-005)";
    }
    return {};
}

}  // namespace korvel
