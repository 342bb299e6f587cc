// Draws the screen model on a curses terminal: CP437 glyphs as Unicode (or
// line drawing and ASCII stand-ins without UTF-8), PC colours mapped to
// curses colours, escape sequences decoded to PC key codes.
#include "console/terminal_backend.hpp"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console/cp437.hpp"
#include "console/keys.hpp"
#include "console/plain_backend.hpp"

namespace korvel {

namespace {

// PC palette order (blue, green, cyan, red ...) differs from curses' (red,
// green, yellow, blue ...).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

chtype acs_for(std::uint8_t ch) {
    switch (ch) {
        case 196: case 205: return ACS_HLINE;
        case 179: case 186: return ACS_VLINE;
        case 218: case 201: case 213: case 214: return ACS_ULCORNER;
        case 191: case 187: case 184: case 183: return ACS_URCORNER;
        case 192: case 200: case 212: case 211: return ACS_LLCORNER;
        case 217: case 188: case 190: case 189: return ACS_LRCORNER;
        case 195: case 204: case 198: case 199: return ACS_LTEE;
        case 180: case 185: case 181: case 182: return ACS_RTEE;
        case 194: case 203: case 209: case 210: return ACS_TTEE;
        case 193: case 202: case 207: case 208: return ACS_BTEE;
        case 197: case 206: case 215: case 216: return ACS_PLUS;
        case 176: return ACS_BOARD;
        case 177: case 178: return ACS_CKBOARD;
        case 219: case 220: case 223: case 221: case 222: case 254: return ACS_BLOCK;
        case 24: case 30: return ACS_UARROW;
        case 25: case 31: return ACS_DARROW;
        case 26: case 16: return ACS_RARROW;
        case 27: case 17: return ACS_LARROW;
        case 7: case 249: case 250: return ACS_BULLET;
        case 4: return ACS_DIAMOND;
        case 248: return ACS_DEGREE;
        case 241: return ACS_PLMINUS;
        case 242: return ACS_GEQUAL;
        case 243: return ACS_LEQUAL;
        case 227: return ACS_PI;
        case 156: return ACS_STERLING;
        default: break;
    }
    if (ch >= 0x20 && ch < 0x7F) return ch;
    if (ch == 0) return ' ';
    return '?';
}

class TerminalBackend : public Backend {
public:
    TerminalBackend(SCREEN* scr, std::FILE* in, const TerminalOptions& options)
        : scr_(scr), in_(in) {
        const char* cs = nl_langinfo(CODESET);
        utf8_ = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        if (!std::getenv("ESCDELAY")) set_escdelay(25);
        setup_colours(options.colour);
        setup_keys();
    }

    ~TerminalBackend() override {
        if (!ended_) endwin();
        delscreen(scr_);
        if (in_ && in_ != stdin) std::fclose(in_);
    }

    void present(const Screen& screen) override {
        last_ = screen;
        have_last_ = true;
        draw(screen);
    }

    std::optional<Key> read_key(int timeout_ms) override {
        const std::int64_t deadline = timeout_ms < 0 ? -1 : monotonic_ms() + timeout_ms;
        for (;;) {
            int slice = 500;
            if (deadline >= 0) {
                std::int64_t left = deadline - monotonic_ms();
                if (left < 0) left = 0;
                if (left < slice) slice = static_cast<int>(left);
            }
            wtimeout(stdscr, slice);
            wint_t wch = 0;
            int r = wget_wch(stdscr, &wch);
            if (pending_signal()) return std::nullopt;
            if (r == KEY_CODE_YES && wch == KEY_RESIZE) {
                if (have_last_) draw(last_);
                continue;
            }
            if (r != ERR) {
                if (auto k = decode_curses_key(r == KEY_CODE_YES, static_cast<int>(wch), dyn_))
                    return k;
                continue;
            }
            if (deadline >= 0 && monotonic_ms() >= deadline) return std::nullopt;
        }
    }

    void beep() override { ::beep(); }
    std::int64_t now_ms() override { return monotonic_ms(); }
    void sleep_ms(int ms) override { napms(ms); }
    std::tm local_time() override { return local_time_now(); }

    void finish(const Screen& screen) override {
        if (ended_) return;
        ended_ = true;
        endwin();
        // The last screen stays readable above the shell prompt.
        std::string text = screen_as_text(screen);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

private:
    void setup_colours(bool want_colour) {
        colour_ = want_colour && has_colors();
        if (!colour_) return;
        start_color();
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        bright_ = COLORS >= 16;
        if (bright_ && COLOR_PAIRS >= 128) {
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg) {
                    int p = bg * 16 + (fg ^ 7);
                    if (p == 0) continue;
                    init_pair(static_cast<short>(p),
                              static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)),
                              kPcToCurses[bg]);
                }
        } else if (COLOR_PAIRS >= 64) {
            bright_ = false;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg) {
                    int p = bg * 8 + (fg ^ 7);
                    if (p == 0) continue;
                    init_pair(static_cast<short>(p), kPcToCurses[fg], kPcToCurses[bg]);
                }
        } else {
            colour_ = false;
        }
    }

    void setup_keys() {
        // Ctrl+arrow codes are assigned when the terminal description is
        // read, and differ between terminals: look them up by name.
        auto lookup = [](const char* cap) -> int {
            char* s = tigetstr(const_cast<char*>(cap));
            if (s == nullptr || s == reinterpret_cast<char*>(-1)) return -1;
            int code = key_defined(s);
            return code > 0 ? code : -1;
        };
        dyn_.ctrl_left = lookup("kLFT5");
        dyn_.ctrl_right = lookup("kRIT5");
        auto fallback = [](const char* seq, int code) {
            if (key_defined(seq) == 0) define_key(seq, code);
        };
        if (dyn_.ctrl_left < 0) {
            dyn_.ctrl_left = KEY_MAX + 1;
            fallback("\x1b[1;5D", dyn_.ctrl_left);
        }
        if (dyn_.ctrl_right < 0) {
            dyn_.ctrl_right = KEY_MAX + 2;
            fallback("\x1b[1;5C", dyn_.ctrl_right);
        }
        for (const char* s : {"\x1b[1~", "\x1b[7~", "\x1b[H", "\x1bOH"}) fallback(s, KEY_HOME);
        for (const char* s : {"\x1b[4~", "\x1b[8~", "\x1b[F", "\x1bOF"}) fallback(s, KEY_END);
    }

    attr_t attrs_for(std::uint8_t a, short& pair) const {
        const int fg = attr_fg(a), bg = attr_bg(a);
        attr_t at = attr_blink(a) ? A_BLINK : A_NORMAL;
        if (!colour_) {
            pair = 0;
            if (bg != 0) at |= A_REVERSE;
            if (fg >= 8) at |= A_BOLD;
            return at;
        }
        if (bright_) {
            pair = static_cast<short>(bg * 16 + (fg ^ 7));
        } else {
            pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
            if (fg >= 8) at |= A_BOLD;
        }
        return at;
    }

    void draw(const Screen& screen) {
        if (LINES < kRows || COLS < kCols) {
            werase(stdscr);
            mvaddnstr(0, 0, "KORVEL needs a terminal of at least 80 x 25", COLS);
            wrefresh(stdscr);
            return;
        }
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kCols; ++c) {
                const Cell& cell = screen.at(r, c);
                short pair = 0;
                attr_t at = attrs_for(cell.attr, pair);
                if (utf8_) {
                    wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
                    cchar_t cc;
                    setcchar(&cc, wc, at, pair, nullptr);
                    mvwadd_wch(stdscr, r - 1, c - 1, &cc);  // ERR at the last cell is expected
                } else {
                    mvwaddch(stdscr, r - 1, c - 1, acs_for(cell.ch) | at | COLOR_PAIR(pair));
                }
            }
        }
        wmove(stdscr, screen.row() - 1, screen.col() - 1);
        wrefresh(stdscr);
    }

    SCREEN* scr_;
    std::FILE* in_;
    bool utf8_ = false;
    bool colour_ = false;
    bool bright_ = false;
    bool ended_ = false;
    bool have_last_ = false;
    Screen last_;
    DynamicKeyCodes dyn_;
};

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options) {
    std::FILE* in = stdin;
    if (!isatty(STDIN_FILENO)) {
        in = std::fopen("/dev/tty", "r");
        if (!in) in = stdin;
    }
    SCREEN* scr = newterm(nullptr, stdout, in);
    if (!scr) {
        if (in != stdin) std::fclose(in);
        return nullptr;
    }
    set_term(scr);
    return std::make_unique<TerminalBackend>(scr, in, options);
}

}  // namespace korvel
