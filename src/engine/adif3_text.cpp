#include "engine/adif3_text.hpp"

#include <array>

#include "engine/checks.hpp"
#include "engine/cut.hpp"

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

// written must be three capitals, because adif3_mode upper-cases a three-character value before it
// compares. An empty submode means that none is written.
struct SureMode {
    std::string_view written, mode, submode;
};
// Only where three columns of a contest log leave no doubt.
constexpr std::array<SureMode, 9> kSureModes = {{
    {"RTT", "RTTY", ""},
    {"USB", "SSB", "USB"},
    {"LSB", "SSB", "LSB"},
    {"SST", "SSTV", ""},
    {"HEL", "HELL", ""},
    {"OLI", "OLIVIA", ""},
    {"DOM", "DOMINO", ""},
    {"MFS", "MFSK", ""},
    {"CON", "CONTESTI", ""},
}};

// Being constexpr, it lets the static_assert below stop the build on a bad table entry. An empty
// spelling is refused too, since the character would vanish from the text.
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
bool plain(unsigned char b) {
    return b >= 32 && b <= 126 && b != '<' && b != '>';
}

// The length is counted in bytes and tells a reader where the value ends, so the value must be
// written exactly as it was measured.
void append_field(std::string& out, std::string_view tag, std::string_view value) {
    out += '<';
    out += tag;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += value;
}

}  // namespace

std::string adif3_header(std::string_view created_timestamp) {
    // An ADIF file that starts with "<" is read as having no header, so some text has to come
    // before the first tag.
    std::string h = "header ";
    append_field(h, "adif_ver", kAdif3Version);
    append_field(h, "programid", kProgramId);
    append_field(h, "programversion", kProgramVersion);
    if (!created_timestamp.empty()) append_field(h, "created_timestamp", created_timestamp);
    h += "\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n";
    return h;
}

std::string_view ascii_spelling(unsigned char byte) {
    // A byte below 128 gives an empty view, not its own character.
    return byte >= 128 ? kSpelling[byte - 128] : std::string_view();
}

std::string_view adif3_text(std::string_view value, std::string& scratch) {
    // Most values are plain already: one look at each byte, no copy.
    std::size_t i = 0;
    while (i < value.size() && plain(static_cast<unsigned char>(value[i]))) ++i;
    if (i == value.size()) {
        if (value.empty() || (value.front() != ' ' && value.back() != ' ')) return value;
        return trim_spaces(value);
    }
    scratch.assign(value.substr(0, i));
    for (; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (plain(b))
            scratch += value[i];
        else if (b >= 128)
            scratch += kSpelling[b - 128];
        else if (b == '<')
            scratch += '(';
        else if (b == '>')
            scratch += ')';
        else
            scratch += ' ';
    }
    return trim_spaces(scratch);
}

Adif3Mode adif3_mode(std::string_view ascii_mode) {
    // The enumeration is asked first, so a mode it knows is not reinterpreted by the table below.
    if (std::string_view e = mode_entry(ascii_mode); !e.empty()) return {e, {}};
    if (ascii_mode.size() == 3) {
        char up[3];
        for (std::size_t i = 0; i < 3; ++i) {
            char c = ascii_mode[i];
            // Upper-casing makes "usb" match as well, giving SSB with submode USB.
            up[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        for (const SureMode& m : kSureModes)
            if (std::string_view(up, 3) == m.written) return {m.mode, m.submode};
    }
    return {ascii_mode, {}};
}

std::string_view adif3_band(std::string_view band) {
    // This lookup takes a band value such as "70Cm"; the function of the same name in
    // record_layout.cpp is local to that file and takes a log line.
    std::string_view e = band_entry(band);
    return e.empty() ? band : e;
}

}  // namespace korvel
