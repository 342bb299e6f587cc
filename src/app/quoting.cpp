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

// The bytes of `text` from `i` on that make one printable character, or 0
// when the byte at `i` is a control, a non-printable or an invalid byte.
std::size_t printable_length(std::string_view text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return (c >= 0x20 && c < 0x7F) ? 1 : 0;
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
    return std::iswprint(static_cast<wint_t>(wc)) ? n : 0;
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

}  // namespace korvel
