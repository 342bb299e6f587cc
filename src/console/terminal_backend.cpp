// Draws the screen model on a curses terminal: CP437 glyphs as Unicode (or
// line drawing and ASCII stand-ins without UTF-8), PC colours mapped to
// curses colours, escape sequences decoded to PC key codes. The terminal is
// given back in its own state whenever the program leaves, and put back into
// ours when the program is continued after a stop.
#include "console/terminal_backend.hpp"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <initializer_list>
#include <string>

#include "console/cp437.hpp"
#include "console/glyphs.hpp"
#include "console/keys.hpp"
#include "console/plain_backend.hpp"
#include "console/signals.hpp"

namespace korvel {

namespace {

// PC palette order (blue, green, cyan, red ...) differs from curses' (red,
// green, yellow, blue ...).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Brightness of the 16 PC colours (0.30 R + 0.59 G + 0.11 B of the PC
// palette), for showing them without colours.
constexpr int kLuminance[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                85, 104, 185, 204, 136, 155, 236, 255};

// clang-format off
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
        case 219: case 220: case 221: case 222: case 223: case 254: return ACS_BLOCK;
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
    return static_cast<unsigned char>(ascii_stand_in(ch));
}
// clang-format on

// A code curses gives to no key yet, for a key we bind ourselves.
int unused_key_code() {
    int code = KEY_MAX + 1;
    while (has_key(code)) ++code;
    return code;
}

// Binds seq to code unless some key already has it (or it would clash with
// a longer sequence): the terminal's own description always wins.
void bind_if_free(const char* seq, int code) {
    if (key_defined(seq) == 0) define_key(seq, code);
}

// The code of a key the description may name by an extended capability
// (kLFT5 ...), else of the first of the usual sequences already bound, else
// a fresh one; the usual sequences are bound to it where free.
int extended_key_code(const char* cap, std::initializer_list<const char*> seqs) {
    int code = 0;
    char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) code = key_defined(s);
    for (const char* seq : seqs) {
        if (code > 0) break;
        code = key_defined(seq);
    }
    if (code <= 0) code = unused_key_code();
    for (const char* seq : seqs) bind_if_free(seq, code);
    return code;
}

bool has_string(const char* cap) {
    char* s = tigetstr(const_cast<char*>(cap));
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

// tputs wants a plain function; the terminal's stream is set just before.
std::FILE* g_tputs_out = stdout;
int write_to_terminal(int c) {
    return std::putc(c, g_tputs_out);
}

class TerminalBackend : public Backend {
  public:
    TerminalBackend(SCREEN* scr, std::FILE* out, std::FILE* in, bool own_in,
                    const TerminalOptions& options)
        : scr_(scr), out_(out), in_(in), own_in_(own_in) {
        utf8_ = locale_is_utf8();
        alternate_screen_ = has_string("smcup");
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        // Draw every frame even while keys wait: the screen must show what
        // the program did before it reads them.
        typeahead(-1);
        if (!std::getenv("ESCDELAY")) set_escdelay(25);
        setup_colours(options.colour);
        setup_keys();
        keys_stay_keys();
    }

    ~TerminalBackend() override {
        // Reached without finish() when the program is left by an exception:
        // the terminal is given back all the same.
        set_term(scr_);
        if (!ended_) endwin();
        delscreen(scr_);
        if (own_in_) std::fclose(in_);
    }

    void present(const Screen& screen) override {
        last_ = screen;
        have_last_ = true;
        if (take_continued()) take_back_terminal();
        draw(screen);
    }

    std::optional<Key> read_key(int timeout_ms) override {
        if (!early_.empty()) {
            const Key k = early_.front();
            early_.pop_front();
            return k;
        }
        return read_terminal_key(timeout_ms);
    }

    // A key from the terminal itself, past those a pause has read.
    std::optional<Key> read_terminal_key(int timeout_ms) {
        const std::int64_t deadline = timeout_ms < 0 ? -1 : monotonic_ms() + timeout_ms;
        for (;;) {
            // Waits in slices, so that a signal is noticed even where curses
            // goes back to waiting after it.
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
            if (take_continued()) {
                take_back_terminal();
                redraw();
            }
            if (r == KEY_CODE_YES && wch == KEY_RESIZE) {
                redraw();
                continue;
            }
            if (r != ERR) {
                std::optional<Key> k =
                    decode_curses_key(r == KEY_CODE_YES, static_cast<int>(wch), dyn_);
                if (k && *k == key::kEsc) k = esc_or_alt_key();
                if (k) return k;
                continue;
            }
            if (deadline >= 0 && monotonic_ms() >= deadline) return std::nullopt;
        }
    }

    void beep() override { ::beep(); }
    std::int64_t now_ms() override { return monotonic_ms(); }
    // Keys typed meanwhile are read as they come and kept: read only after
    // the pause, an Esc and the key typed a moment later would come
    // together and look like the one Alt key a terminal sends.
    void sleep_ms(int ms) override {
        const std::int64_t deadline = monotonic_ms() + ms;
        for (std::int64_t now = monotonic_ms(); now < deadline; now = monotonic_ms()) {
            const std::optional<Key> k = read_terminal_key(static_cast<int>(deadline - now));
            if (pending_signal()) return;
            if (k) early_.push_back(*k);
        }
    }
    std::tm local_time() override { return local_time_now(); }

    void finish(const Screen& screen) override {
        if (ended_) return;
        ended_ = true;
        // The final state is drawn too, for terminals that keep the
        // full-screen picture (no alternate screen, or one switched off).
        draw(screen);
        endwin();
        // The last screen stays readable above the shell prompt, as it did on
        // the PC. A terminal without an alternate screen still shows our
        // drawing, with the cursor at its bottom: clear it first, so that the
        // rows appear once and the prompt follows them.
        if (!alternate_screen_ && has_string("clear")) {
            g_tputs_out = out_;
            tputs(tigetstr(const_cast<char*>("clear")), 1, write_to_terminal);
        }
        std::string text = screen_as_text(screen, utf8_);
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);
    }

  private:
    // Curses hands over an ESC once the escape delay has passed without a
    // sequence it knows. A key already waiting behind it came at once with
    // it: the terminal's Alt+key, one key. Otherwise it is the Esc key.
    std::optional<Key> esc_or_alt_key() {
        wtimeout(stdscr, 0);
        wint_t wch = 0;
        const int r = wget_wch(stdscr, &wch);
        if (r == ERR) return key::kEsc;
        if (r == KEY_CODE_YES && wch == KEY_RESIZE) {
            redraw();
            return key::kEsc;
        }
        const std::optional<Key> next =
            decode_curses_key(r == KEY_CODE_YES, static_cast<int>(wch), dyn_);
        if (!next) return std::nullopt;
        return alt_key(*next);
    }

    // Every PC colour pair gets a curses pair of its own, with both colours
    // explicit: the terminal's default colours (pair 0) are never trusted to
    // be light grey on black, since on a light terminal they are not, and
    // curses then mixes a default foreground with an explicit black.
    void setup_colours(bool want_colour) {
        colour_ = want_colour && has_colors();
        if (!colour_) return;
        start_color();
        if (COLORS >= 16 && COLOR_PAIRS > 128) {
            bright_ = true;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg),
                              static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)), kPcToCurses[bg]);
        } else if (COLOR_PAIRS >= 64) {
            // 64 pairs (the linux console, xterm): black on black takes
            // pair 0, where the terminal's defaults can do no harm to text
            // nobody can read anyway.
            bright_ = false;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    if (bg * 8 + fg != 0)
                        init_pair(static_cast<short>(bg * 8 + fg), kPcToCurses[fg],
                                  kPcToCurses[bg]);
        } else {
            colour_ = false;
        }
    }

    // The description's own key strings come first (keypad mode). Where it
    // lacks one, the sequences other common terminals send are bound too:
    // TERM often names a different terminal than the one typing (linux over
    // ssh from an xterm, an xterm description inside a multiplexer).
    void setup_keys() {
        // Ctrl+arrow codes are assigned when the description is read and
        // differ between terminals: look them up by name.
        dyn_.ctrl_left = extended_key_code("kLFT5", {"\x1b[1;5D", "\x1bOd", "\x1b[5D"});
        dyn_.ctrl_right = extended_key_code("kRIT5", {"\x1b[1;5C", "\x1bOc", "\x1b[5C"});
        struct Fallback {
            int code;
            std::initializer_list<const char*> seqs;
        };
        const Fallback fallbacks[] = {
            {KEY_F(1), {"\x1bOP", "\x1b[11~", "\x1b[[A"}},
            {KEY_F(2), {"\x1bOQ", "\x1b[12~", "\x1b[[B"}},
            {KEY_F(3), {"\x1bOR", "\x1b[13~", "\x1b[[C"}},
            {KEY_F(4), {"\x1bOS", "\x1b[14~", "\x1b[[D"}},
            {KEY_F(5), {"\x1b[15~", "\x1b[[E"}},
            {KEY_F(6), {"\x1b[17~"}},
            {KEY_F(7), {"\x1b[18~"}},
            {KEY_F(8), {"\x1b[19~"}},
            {KEY_F(9), {"\x1b[20~"}},
            {KEY_F(10), {"\x1b[21~"}},
            {KEY_HOME, {"\x1b[1~", "\x1b[7~", "\x1b[H", "\x1bOH"}},
            {KEY_END, {"\x1b[4~", "\x1b[8~", "\x1b[F", "\x1bOF"}},
            {KEY_PPAGE, {"\x1b[5~"}},
            {KEY_NPAGE, {"\x1b[6~"}},
            {KEY_IC, {"\x1b[2~"}},
            {KEY_DC, {"\x1b[3~"}},
            // Both cursor-key modes: a shell may have switched the keypad
            // back while we were stopped.
            {KEY_UP, {"\x1b[A", "\x1bOA"}},
            {KEY_DOWN, {"\x1b[B", "\x1bOB"}},
            {KEY_RIGHT, {"\x1b[C", "\x1bOC"}},
            {KEY_LEFT, {"\x1b[D", "\x1bOD"}},
            {KEY_ENTER, {"\x1bOM"}},  // the keypad's Enter in application mode
        };
        for (const Fallback& f : fallbacks)
            for (const char* seq : f.seqs) bind_if_free(seq, f.code);
        // The keypad in application mode (ours, by smkx) sends ESC O and a
        // letter per key. A description may name some of them after the
        // keypad's places (ka1 for 7, a Home on a VT100's keypad): on a PC
        // keyboard they type their characters, so they are ours to bind.
        for (std::size_t i = 0; i < kKeypadSequences.size(); ++i) {
            const int code = unused_key_code();
            define_key(kKeypadSequences[i].sequence, 0);
            define_key(kKeypadSequences[i].sequence, code);
            dyn_.keypad[i] = {code, kKeypadSequences[i].ch};
        }
    }

    attr_t attrs_for(std::uint8_t a, short& pair) const {
        const int fg = attr_fg(a), bg = attr_bg(a);
        attr_t at = attr_blink(a) ? A_BLINK : A_NORMAL;
        if (!colour_) {
            // Light on dark is normal video, dark on light reverse, bright
            // foregrounds bold: bars, menus and text stay apart.
            pair = 0;
            if (kLuminance[bg] > kLuminance[fg]) at |= A_REVERSE;
            if (fg >= 8) at |= A_BOLD;
            return at;
        }
        if (bright_) {
            pair = static_cast<short>(1 + bg * 16 + fg);
        } else {
            pair = static_cast<short>(bg * 8 + (fg & 7));
            if (fg >= 8) at |= A_BOLD;
        }
        return at;
    }

    // Ctrl+S, Ctrl+Q and Ctrl+\ reach the screens as keys, which ignore
    // them like any other they do not use: flow control would freeze the
    // screen until Ctrl+Q, and the quit signal would end the program with
    // the terminal still in our modes. Curses keeps these modes for every
    // return to the program; endwin gives the user's own back.
    void keys_stay_keys() {
        const int fd = fileno(in_);
        termios t{};
        if (tcgetattr(fd, &t) != 0) return;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        t.c_cc[VQUIT] = _POSIX_VDISABLE;
        if (tcsetattr(fd, TCSANOW, &t) == 0) def_prog_mode();
    }

    // After a stop that curses did not handle (SIGSTOP, then fg), the shell
    // has had the terminal in its own modes and written over our screen: the
    // modes are set again and the next refresh repaints everything.
    void take_back_terminal() {
        reset_prog_mode();
        clearok(curscr, TRUE);
    }

    void redraw() {
        if (have_last_)
            draw(last_);
        else
            wrefresh(stdscr);
    }

    void draw(const Screen& screen) {
        if (LINES < kRows || COLS < kCols) {
            // The program goes on; the screen comes back when there is room.
            werase(stdscr);
            std::string notice = "KORVEL needs 80 x 25, this terminal is " + std::to_string(COLS) +
                                 " x " + std::to_string(LINES);
            mvaddnstr(0, 0, notice.c_str(), COLS);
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
    std::FILE* out_;
    std::FILE* in_;
    bool own_in_;
    bool utf8_ = false;
    bool alternate_screen_ = false;
    bool colour_ = false;
    bool bright_ = false;
    bool ended_ = false;
    bool have_last_ = false;
    Screen last_;
    DynamicKeyCodes dyn_;
    std::deque<Key> early_;  // read during a pause, not yet asked for
};

std::unique_ptr<Backend> open_terminal(const char* term, std::FILE* out, std::FILE* in, bool own_in,
                                       const TerminalOptions& options) {
    SCREEN* scr = newterm(term, out, in);
    if (!scr) {
        if (own_in) std::fclose(in);
        return nullptr;
    }
    set_term(scr);
    return std::make_unique<TerminalBackend>(scr, out, in, own_in, options);
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options) {
    std::FILE* in = stdin;
    bool own_in = false;
    if (!isatty(STDIN_FILENO)) {
        if (std::FILE* tty = std::fopen("/dev/tty", "r")) {
            in = tty;
            own_in = true;
        }
    }
    return open_terminal(nullptr, stdout, in, own_in, options);
}

int terminal_description(const char* term) {
    int result = 1;
    if (setupterm(term, fileno(stdout), &result) == OK) del_curterm(cur_term);
    return result;
}

std::unique_ptr<Backend> make_terminal_backend_on(const char* term, std::FILE* out, std::FILE* in,
                                                  const TerminalOptions& options) {
    return open_terminal(term, out, in, false, options);
}

}  // namespace korvel
