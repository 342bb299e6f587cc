/*
 * Turns logged values into what an ADIF 3 file can hold: plain ASCII text, enumerated modes and
 * bands, and a header that closes with the signature line. A value that is plain already is
 * trimmed and handed back as a view of itself. Any other is rebuilt in the caller's scratch
 * string, from Unicode characters when the whole value is valid UTF-8 and from code page 437 bytes
 * otherwise. Mode and band lookups work on text already in ASCII and fall back to the value they
 * were given.
 */
#include "engine/forms/adif3_text.hpp"

#include <array>

#include "engine/forms/adif3_checks.hpp"
#include "engine/log/cut.hpp"
#include "text/ascii.hpp"
#include "engine/forms/field_tags.hpp"
#include "engine/forms/logged_modes.hpp"

namespace korvel {

namespace {

// Code page 437, 128 to 255. Letters lose their marks; box drawing becomes
// the ASCII a typewriter would use; signs with no spelling become "?". No
// spelling holds "<" or ">": lenient readers take either for a tag's start
// or end, so the guillemets become quotes and the signs "ge" and "le".
constexpr std::array<std::string_view, 128> kSpelling = {
    "C", "u",  "e",  "a",  "a", "a", "a", "c", "e", "e",  "e", "i",   "i",   "i", "A",   "A",
    "E", "ae", "AE", "o",  "o", "o", "u", "u", "y", "O",  "U", "c",   "L",   "Y", "Pts", "f",
    "a", "i",  "o",  "u",  "n", "N", "a", "o", "?", "-",  "-", "1/2", "1/4", "!", "\"",  "\"",
    "#", "#",  "#",  "|",  "+", "+", "+", "+", "+", "+",  "|", "+",   "+",   "+", "+",   "+",
    "+", "+",  "+",  "+",  "-", "+", "+", "+", "+", "+",  "+", "+",   "+",   "=", "+",   "+",
    "+", "+",  "+",  "+",  "+", "+", "+", "+", "+", "+",  "+", "#",   "#",   "#", "#",   "#",
    "a", "ss", "G",  "p",  "S", "s", "u", "t", "F", "Th", "O", "d",   "?",   "f", "e",   "?",
    "=", "+-", "ge", "le", "?", "?", "/", "~", "o", ".",  ".", "?",   "n",   "2", "#",   " ",
};

// Runs when compiling. An entry left off the end of the table would be an empty view, so the test
// for emptiness also catches a list that is too short.
constexpr bool fits(const std::array<std::string_view, 128>& spellings) {
    for (std::string_view s : spellings) {
        if (s.empty() || s.size() > kLongestSpelling) return false;
        for (char c : s)
            if (c < 32 || c > 126 || c == '<' || c == '>') return false;
    }
    return true;
}
static_assert(fits(kSpelling),
              "every spelling: 1 to kLongestSpelling plain ASCII, no angle bracket");

// Kept as it is: printable ASCII but the angle brackets.
// Unicode letters and signs in ASCII, for UTF-8 text: U+00A0 to U+017F
// (Latin-1 and Latin Extended-A), then a few signs from further on.
constexpr std::array<std::string_view, 96> kLatin1 = {
    " ", "!",  "c", "L", "?", "Y", "|",  "S", "\"", "(c)", "a", "\"", "-",   "-",   "(R)", "-",
    "o", "+-", "2", "3", "'", "u", "P",  ".", ",",  "1",   "o", "\"", "1/4", "1/2", "3/4", "?",
    "A", "A",  "A", "A", "A", "A", "AE", "C", "E",  "E",   "E", "E",  "I",   "I",   "I",   "I",
    "D", "N",  "O", "O", "O", "O", "O",  "x", "O",  "U",   "U", "U",  "U",   "Y",   "Th",  "ss",
    "a", "a",  "a", "a", "a", "a", "ae", "c", "e",  "e",   "e", "e",  "i",   "i",   "i",   "i",
    "d", "n",  "o", "o", "o", "o", "o",  "/", "o",  "u",   "u", "u",  "u",   "y",   "th",  "y",
};
// The place in the table is the code point less 0x100, so an entry added or dropped in the middle
// would shift the spelling of the letters after it.
constexpr std::array<std::string_view, 128> kLatinExtendedA = {
    "A", "a", "A",  "a",  "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D", "d", "E",  "e",  "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G", "g", "G",  "g",  "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l", "L", "l",  "N",  "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S", "s", "T",  "t",  "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "U", "u", "U",  "u",  "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
struct OtherSpelling {
    char32_t code;
    std::string_view spelling;
};
// Searched from the top for code points outside the two tables. The order carries no meaning, as
// each code stands here once.
constexpr std::array<OtherSpelling, 12> kOtherSpellings = {{
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x2022, "*"},
    {0x2026, "..."},
    {0x20AC, "EUR"},
    {0x2122, "TM"},
    {0x2264, "le"},
    {0x2265, "ge"},
}};

// U+00DC is entry 0xDC - 0xA0 = 60 of kLatin1, "U". The codes 0x80 to 0x9F lie below both tables
// and end as "?", like other characters without a spelling.
std::string_view unicode_spelling(char32_t c) {
    if (c >= 0xA0 && c < 0x100) return kLatin1[c - 0xA0];
    if (c >= 0x100 && c < 0x180) return kLatinExtendedA[c - 0x100];
    for (const OtherSpelling& o : kOtherSpellings)
        if (o.code == c) return o.spelling;
    return "?";
}

// One character of valid UTF-8 at s[i], its code point; i moves past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // n counts the bytes after the first, and 0x3F >> n keeps the payload bits of the first. For
    // C3 9C, n is 1, C3 gives 3, and 3 * 64 + 0x1C is 0xDC. Nothing here checks bounds, so the
    // caller must have had is_utf8_text accept the string and must stand on a byte above 127.
    const std::size_t n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n + 1;
    return c;
}

bool plain(unsigned char b) {
    return b >= 32 && b <= 126 && b != '<' && b != '>';
}

}  // namespace

std::string adif3_header(std::string_view created_timestamp) {
    // ADIF takes a file that begins with "<" to have no header, so some text has to come before
    // the first tag.
    std::string h = "header ";
    append_specifier(h, "adif_ver", kAdif3Version);
    append_specifier(h, "programid", kProgramId);
    append_specifier(h, "programversion", kProgramVersion);
    if (!created_timestamp.empty()) append_specifier(h, "created_timestamp", created_timestamp);
    h += "\r\n";
    // The signature holds the <eoh>, so a further header field has to be appended before it.
    h += kSignatureLine;
    return h;
}

bool is_utf8_text(std::string_view s) {
    // Stays false for pure ASCII, which therefore does not count as UTF-8 text; adif3_text spells
    // such a value the same either way.
    bool high = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        high = true;
        // The number of bytes that must follow. 80 to C1 and F5 up give 0 and are refused: they
        // are continuation bytes, leads of overlong forms, or leads beyond U+10FFFF.
        const std::size_t n = b >= 0xF5 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        // The last byte of the sequence is s[i + n], so a sequence cut off by the end of the value
        // fails before it is read.
        if (n == 0 || i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
            (b == 0xF4 && b1 >= 0x90))
            return false;  // overlong, surrogate or beyond U+10FFFF
        i += n + 1;
    }
    return high;
}

std::string_view ascii_spelling(unsigned char byte) {
    // A byte below 128 gives an empty view, not its own character.
    return byte >= 128 ? kSpelling[byte - 128] : std::string_view();
}

std::string_view adif3_text(std::string_view value, std::string& scratch) {
    // Most values are plain already: one look at each byte, no copy.
    std::size_t i = 0;
    while (i < value.size() && plain(static_cast<unsigned char>(value[i]))) ++i;
    // Scratch is left untouched on this path, and the result points into the value.
    if (i == value.size()) return adif3_plain_text(value);
    // The value is still read after this, so it must not itself be a view of scratch. The result
    // lasts until scratch is next changed.
    scratch.assign(value.substr(0, i));
    // Text of today's systems is spelled from its characters, the code
    // page's from its bytes.
    const bool utf8 = is_utf8_text(value);
    // The choice holds for the whole value: C3 9C alone is "U", but with one stray high byte
    // elsewhere in the value the same two bytes are spelled "+L" from the code page.
    while (i < value.size()) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (utf8 && b >= 128) {
            scratch += unicode_spelling(next_code_point(value, i));
            continue;
        }
        ++i;
        if (plain(b))
            scratch += static_cast<char>(b);
        else if (b >= 128)
            scratch += kSpelling[b - 128];
        else if (b == '<')
            scratch += '(';
        else if (b == '>')
            scratch += ')';
        else
            scratch += ' ';
    }
    // Trimming comes last because a tab or control byte at either end has just become a space:
    // "\tCW" ends as "CW".
    return trim_spaces(scratch);
}

Adif3Mode adif3_mode(std::string_view ascii_mode) {
    // The enumeration goes first, so a mode it holds keeps its own name and gets no submode even
    // if the table has a row for it. Rows whose meaning is less than sure are passed over, and the
    // unchanged value is returned as a view of the argument.
    if (std::string_view e = mode_entry(ascii_mode); !e.empty()) return {e, {}};
    for (const LoggedMode& m : logged_mode_rows())
        if (m.meaning == Adif3Meaning::sure && ascii_equal_ci(ascii_mode, m.logged))
            return {m.adif_mode, m.adif_submode};
    return {ascii_mode, {}};
}

std::string_view adif3_band(std::string_view band) {
    std::string_view e = band_entry(band);
    return e.empty() ? band : e;
}

}  // namespace korvel
