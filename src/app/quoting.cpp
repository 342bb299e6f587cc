// Printability follows the locale's character type, as the terminal will
// show the text: under UTF-8 "Müller" stays, under C its bytes are escaped.
#include "app/quoting.hpp"

#include <cwchar>
#include <cwctype>

namespace korvel {

namespace {

// Characters that mean something to a shell wherever they stand, and the
// colon, which would blur where "korvel: NAME: reason" puts the name.
bool shell_special(char c) {
    switch (c) {
        case ':':
        case ' ':
        case '!':
        case '"':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '[':
        case '\\':
        case '^':
        case '`':
        case '|':
            return true;
        default:
            return false;
    }
}

// Characters that the locale may call printable but that show nothing or
// change how the text around them shows: Unicode's format characters
// (bidirectional controls, zero-width characters, the BOM, soft hyphen ...),
// its other default-ignorable ones (fillers, variation selectors) and the
// line and paragraph separators. "rtl\u202eTXT" would show its end
// reversed, so these are escaped as the control characters are.
bool invisible(char32_t c) {
    static constexpr struct {
        char32_t first, last;
    } kRanges[] = {
        {0x00AD, 0x00AD},    // soft hyphen
        {0x034F, 0x034F},    // combining grapheme joiner
        {0x0600, 0x0605},    // Arabic number signs
        {0x061C, 0x061C},    // Arabic letter mark
        {0x06DD, 0x06DD},    // Arabic end of ayah
        {0x070F, 0x070F},    // Syriac abbreviation mark
        {0x0890, 0x0891},    // Arabic pound and piastre marks above
        {0x08E2, 0x08E2},    // Arabic disputed end of ayah
        {0x115F, 0x1160},    // Hangul fillers
        {0x17B4, 0x17B5},    // Khmer inherent vowels
        {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
        {0x200B, 0x200F},    // zero width space, non-joiner, joiner; LRM, RLM
        {0x2028, 0x202E},    // line and paragraph separators; LRE RLE PDF LRO RLO
        {0x2060, 0x206F},    // word joiner, invisible operators; LRI RLI FSI PDI; deprecated
        {0x3164, 0x3164},    // Hangul filler
        {0xFE00, 0xFE0F},    // variation selectors
        {0xFEFF, 0xFEFF},    // zero width no-break space (BOM)
        {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
        {0xFFF0, 0xFFFB},    // reserved; interlinear annotation
        {0x110BD, 0x110BD},  // Kaithi number sign
        {0x110CD, 0x110CD},  // Kaithi number sign above
        {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
        {0x1BCA0, 0x1BCA3},  // shorthand format controls
        {0x1D173, 0x1D17A},  // musical symbol format controls
        {0xE0000, 0xE0FFF},  // tags and variation selectors supplement
    };
    for (const auto& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// The bytes of `text` from `i` on that make one printable character, or 0
// when the byte at `i` is a control, a non-printable, an invisible or an
// invalid byte.
std::size_t printable_length(std::string_view text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return (c >= 0x20 && c < 0x7F) ? 1 : 0;
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
    if (!std::iswprint(static_cast<wint_t>(wc)) || invisible(static_cast<char32_t>(wc))) return 0;
    return n;
}

void append_escape(std::string& out, unsigned char c) {
    out += '\\';
    switch (c) {
        case '\a':
            out += 'a';
            return;
        case '\b':
            out += 'b';
            return;
        case '\f':
            out += 'f';
            return;
        case '\n':
            out += 'n';
            return;
        case '\r':
            out += 'r';
            return;
        case '\t':
            out += 't';
            return;
        case '\v':
            out += 'v';
            return;
        default:
            break;
    }
    out += static_cast<char>('0' + (c >> 6));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

struct Scan {
    bool needs_quotes = false;
    bool has_single_quote = false;
    bool has_escapes = false;
    bool double_quote_safe = true;  // nothing that means more inside "..."
};

Scan scan(std::string_view text) {
    Scan s;
    if (text.empty()) s.needs_quotes = true;
    // "~" and "#" matter only first; a lone brace is shell syntax.
    if (!text.empty() && (text[0] == '~' || text[0] == '#')) s.needs_quotes = true;
    if (text == "{" || text == "}") s.needs_quotes = true;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = printable_length(text, i);
        if (n == 0) {
            s.needs_quotes = s.has_escapes = true;
            ++i;
            continue;
        }
        if (n == 1) {
            const char c = text[i];
            if (shell_special(c)) s.needs_quotes = true;
            if (c == '\'') s.has_single_quote = true;
            if (c == '$' || c == '`' || c == '\\' || c == '"' || c == '!')
                s.double_quote_safe = false;
        }
        i += n;
    }
    return s;
}

std::string quoted(std::string_view text, const Scan& s) {
    if (s.has_single_quote && !s.has_escapes && s.double_quote_safe) {
        std::string out(1, '"');
        out.append(text);
        out += '"';
        return out;
    }
    std::string out = "'";
    bool in_escape = false;  // inside a $'...' part
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = printable_length(text, i);
        if (n == 0) {
            if (!in_escape) out += "'$'";
            in_escape = true;
            append_escape(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (in_escape) {
            out += "''";
            in_escape = false;
        }
        if (n == 1 && text[i] == '\'')
            out += "'\\''";
        else
            out.append(text.substr(i, n));
        i += n;
    }
    out += '\'';
    return out;
}

}  // namespace

std::string quote_name(std::string_view name) {
    const Scan s = scan(name);
    return s.needs_quotes ? quoted(name, s) : std::string(name);
}

std::string quote_value(std::string_view value) {
    return quoted(value, scan(value));
}

std::string failure_text(std::string_view file, std::string_view reason, std::string_view other) {
    std::string line;
    if (!file.empty()) {
        line = quote_name(file);
        line += ": ";
    }
    line.append(reason);
    if (!other.empty()) {
        line += ' ';
        line += quote_name(other);
    }
    return line;
}

std::string help_not_found_reason(std::string_view reason,
                                  const std::vector<std::string>& elsewhere, bool korvel_help_set) {
    std::string text(reason);
    if (!elsewhere.empty()) {
        text += "; nor found at ";
        for (std::size_t i = 0; i < elsewhere.size(); ++i) {
            if (i > 0) text += i + 1 == elsewhere.size() ? " or " : ", ";
            text += quote_name(elsewhere[i]);
        }
    }
    if (!korvel_help_set) text += " (KORVEL_HELP can name the file)";
    return text;
}

}  // namespace korvel
