// Keys: the curses code -> PC code table, and the whole way from the bytes a
// terminal sends through curses and the terminal backend to the PC code, for
// the terminal descriptions the program meets most.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.hpp"
#include "console/terminal_backend.hpp"

namespace korvel {
namespace {

constexpr Key ext(std::uint8_t scan) {
    return Key::extended(scan);
}
constexpr Key chr(std::uint8_t ch) {
    return Key::character(ch);
}
// A character typed as something other than its code-page code.
constexpr Key typed(std::uint8_t ch, char32_t as) {
    return Key::character(ch, as);
}

std::string describe(const std::optional<Key>& k) {
    if (!k) return "nothing";
    return "ch " + std::to_string(k->ch()) + " scan " + std::to_string(k->scan()) +
           (k->is_foreign() ? " foreign" : "");
}

TEST(DecodeCursesKey, CodesAndCharacters) {
    DynamicKeyCodes dyn;
    dyn.ctrl_left = KEY_MAX + 3;
    dyn.ctrl_right = KEY_MAX + 7;
    struct Case {
        bool is_code;
        int value;
        std::optional<Key> want;
    } cases[] = {
        {true, KEY_F(1), ext(59)},
        {true, KEY_F(2), ext(60)},
        {true, KEY_F(5), ext(63)},
        {true, KEY_F(9), ext(67)},
        {true, KEY_F(10), ext(68)},
        {true, KEY_F(11), std::nullopt},
        {true, KEY_F(13), std::nullopt},  // Shift+F1 on xterm
        {true, KEY_F(0), std::nullopt},
        {true, KEY_HOME, ext(scan::kHome)},
        {true, KEY_A1, ext(scan::kHome)},
        {true, KEY_FIND, ext(scan::kHome)},
        {true, KEY_END, ext(scan::kEnd)},
        {true, KEY_C1, ext(scan::kEnd)},
        {true, KEY_LL, ext(scan::kEnd)},
        {true, KEY_SELECT, ext(scan::kEnd)},
        {true, KEY_PPAGE, ext(scan::kPgUp)},
        {true, KEY_A3, ext(scan::kPgUp)},
        {true, KEY_NPAGE, ext(scan::kPgDn)},
        {true, KEY_C3, ext(scan::kPgDn)},
        {true, KEY_UP, ext(scan::kUp)},
        {true, KEY_DOWN, ext(scan::kDown)},
        {true, KEY_LEFT, ext(scan::kLeft)},
        {true, KEY_RIGHT, ext(scan::kRight)},
        {true, KEY_IC, ext(scan::kIns)},
        {true, KEY_DC, ext(scan::kDel)},
        {true, KEY_MAX + 3, ext(scan::kCtrlLeft)},
        {true, KEY_MAX + 7, ext(scan::kCtrlRight)},
        {true, KEY_MAX + 5, std::nullopt},  // some other extended key
        {true, KEY_BACKSPACE, chr(8)},
        {true, KEY_ENTER, chr(13)},
        {true, KEY_RESIZE, std::nullopt},
        {true, KEY_MOUSE, std::nullopt},
        {true, KEY_B2, std::nullopt},
        {true, KEY_SLEFT, std::nullopt},
        {false, 27, chr(27)},
        {false, 13, chr(13)},  // Enter after nonl
        {false, 10, chr(13)},  // Ctrl+J
        {false, 127, chr(8)},  // the Backspace of most terminals
        {false, 8, chr(8)},    // Ctrl+H
        {false, 9, chr(9)},
        {false, 0, std::nullopt},  // Ctrl+Space
        {false, 1, chr(1)},
        // Ctrl+S, Ctrl+Q and Ctrl+\ are keys (the terminal's flow control and
        // quit signal are off), which no screen acts on.
        {false, 19, chr(19)},
        {false, 17, chr(17)},
        {false, 28, chr(28)},
        {false, 'a', chr('a')},
        {false, '@', chr('@')},
        {false, '|', chr('|')},
        {false, ' ', chr(' ')},
        {false, '~', chr('~')},
        {false, 0xE9, typed(130, 0xE9)},      // é
        {false, 0xC7, typed(128, 0xC7)},      // Ç
        {false, 0x2591, typed(176, 0x2591)},  // light shade
        {false, 0x263A, typed(1, 0x263A)},    // the smiling face is code 1
        {false, 0x00A0, typed(255, 0xA0)},
        // Beyond the code page: typed all the same, for the screens to judge.
        {false, 0x20AC, Key::foreign(0x20AC)},  // the euro sign has no CP437 code
        {false, 0x0141, Key::foreign(0x0141)},  // L with stroke
        {false, 0x4E00, Key::foreign(0x4E00)},
        {false, 0x1F600, Key::foreign(0x1F600)},
        {false, 0x85, Key::foreign(0x85)},  // a byte outside a UTF-8 locale
        // No character at all.
        {false, 0xD800, std::nullopt},
        {false, 0x110000, std::nullopt},
        {false, -5, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_curses_key(c.is_code, c.value, dyn), c.want)
            << (c.is_code ? "code " : "char ") << c.value << " gave "
            << describe(decode_curses_key(c.is_code, c.value, dyn));
    }
}

TEST(DecodeCursesKey, KeypadCodesGiveTheirCharacters) {
    DynamicKeyCodes dyn;
    for (std::size_t i = 0; i < dyn.keypad.size(); ++i)
        dyn.keypad[i] = {KEY_MAX + 10 + static_cast<int>(i), kKeypadSequences[i].ch};
    // The keypad as a PC's types it, from the application-mode sequences.
    const std::string want = "*+-./0123456789";
    std::string got;
    for (std::size_t i = 0; i < kKeypadSequences.size(); ++i) {
        EXPECT_EQ(std::string(kKeypadSequences[i].sequence).substr(0, 2), "\x1bO");
        const auto k = decode_curses_key(true, KEY_MAX + 10 + static_cast<int>(i), dyn);
        ASSERT_TRUE(k) << i;
        got += static_cast<char>(k->ch());
    }
    EXPECT_EQ(got, want);
}

TEST(AltKey, PcScanCodesThatNothingActsOn) {
    struct Case {
        Key key;
        std::optional<Key> want;
    } cases[] = {
        {chr('q'), ext(16)},
        {chr('p'), ext(25)},
        {chr('a'), ext(30)},
        {chr('l'), ext(38)},
        {chr('z'), ext(44)},
        {chr('x'), ext(45)},
        {chr('m'), ext(50)},
        {chr('X'), ext(45)},
        {chr('Q'), ext(16)},
        {chr('1'), ext(120)},
        {chr('9'), ext(128)},
        {chr('0'), ext(129)},
        {chr('-'), ext(130)},
        {chr('='), ext(131)},
        {chr('!'), ext(120)},
        {chr('@'), ext(121)},
        {chr('*'), ext(127)},
        {chr('^'), ext(125)},
        {chr('|'), ext(43)},
        {chr('\\'), ext(43)},
        {chr('~'), ext(41)},
        {chr('['), ext(26)},
        {chr('}'), ext(27)},
        {chr(';'), ext(39)},
        {chr('"'), ext(40)},
        {chr(','), ext(51)},
        {chr('.'), ext(52)},
        {chr('?'), ext(53)},
        {chr(27), ext(1)},
        {chr(8), ext(14)},
        {chr(13), ext(28)},
        {chr(' '), ext(57)},
        {chr(9), ext(165)},
        {Key::function(1), ext(104)},
        {Key::function(10), ext(113)},
        {ext(scan::kHome), ext(151)},
        {ext(scan::kUp), ext(152)},
        {ext(scan::kPgUp), ext(153)},
        {ext(scan::kLeft), ext(155)},
        {ext(scan::kRight), ext(157)},
        {ext(scan::kEnd), ext(159)},
        {ext(scan::kDown), ext(160)},
        {ext(scan::kPgDn), ext(161)},
        {ext(scan::kIns), ext(162)},
        {ext(scan::kDel), ext(163)},
        // No Alt code on a PC: nothing.
        {chr(1), std::nullopt},
        {typed(130, 0xE9), std::nullopt},
        {ext(scan::kCtrlLeft), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alt_key(c.key), c.want)
            << describe(c.key) << " gave " << describe(alt_key(c.key));
    // Every Alt key of a character key is extended, and none is a key the
    // screens act on: F1-F10, the cursor block, Ctrl+arrows.
    for (int ch = 1; ch < 256; ++ch) {
        const auto k = alt_key(chr(static_cast<std::uint8_t>(ch)));
        if (!k) continue;
        EXPECT_EQ(k->ch(), 0) << ch;
        EXPECT_FALSE(k->scan() >= 59 && k->scan() <= 83) << ch;
        EXPECT_FALSE(k->scan() == scan::kCtrlLeft || k->scan() == scan::kCtrlRight) << ch;
    }
}

TEST(DecodeCursesKey, CtrlArrowsUnknownUntilLookedUp) {
    DynamicKeyCodes none;
    EXPECT_EQ(decode_curses_key(true, KEY_MAX + 1, none), std::nullopt);
    EXPECT_EQ(decode_curses_key(true, -1, none), std::nullopt);
}

// ----- through curses --------------------------------------------------

// A pseudo-terminal for curses to write to (it sets its modes there) and a
// pipe that plays the keyboard.
class FakeTerminal {
  public:
    FakeTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        fcntl(master_, F_SETFL, O_NONBLOCK);
        out_ = fdopen(slave, "w");
        int p[2];
        if (pipe(p) != 0) return;
        in_ = fdopen(p[0], "r");
        keys_ = p[1];
    }
    ~FakeTerminal() {
        if (out_) std::fclose(out_);
        if (in_) std::fclose(in_);
        if (keys_ >= 0) close(keys_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return out_ && in_ && keys_ >= 0; }
    std::FILE* out() const { return out_; }
    std::FILE* in() const { return in_; }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(keys_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What curses wrote is not looked at, but must not fill the pty up.
    void drain() {
        char buf[4096];
        while (read(master_, buf, sizeof buf) > 0) {
        }
    }

  private:
    int master_ = -1;
    int keys_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
};

// The key strings of a terminal description, read the way curses reads
// them; empty where the description has none.
std::map<std::string, std::string> key_strings(const std::string& term,
                                               const std::vector<std::string>& caps) {
    std::map<std::string, std::string> out;
    int err = 0;
    int fd = open("/dev/null", O_WRONLY);
    if (setupterm(term.c_str(), fd, &err) != OK) {
        close(fd);
        return out;
    }
    for (const std::string& cap : caps) {
        char* s = tigetstr(cap.c_str());
        if (s != nullptr && s != reinterpret_cast<char*>(-1)) out[cap] = s;
    }
    del_curterm(cur_term);
    close(fd);
    return out;
}

struct TermKey {
    const char* cap;
    Key want;
};

const TermKey kDescribedKeys[] = {
    {"kf1", ext(59)},
    {"kf2", ext(60)},
    {"kf3", ext(61)},
    {"kf4", ext(62)},
    {"kf5", ext(63)},
    {"kf6", ext(64)},
    {"kf7", ext(65)},
    {"kf8", ext(66)},
    {"kf9", ext(67)},
    {"kf10", ext(68)},
    {"kpp", ext(scan::kPgUp)},
    {"knp", ext(scan::kPgDn)},
    {"khome", ext(scan::kHome)},
    {"kend", ext(scan::kEnd)},
    {"kcuu1", ext(scan::kUp)},
    {"kcud1", ext(scan::kDown)},
    {"kcub1", ext(scan::kLeft)},
    {"kcuf1", ext(scan::kRight)},
    {"kich1", ext(scan::kIns)},
    {"kdch1", ext(scan::kDel)},
    {"kLFT5", ext(scan::kCtrlLeft)},
    {"kRIT5", ext(scan::kCtrlRight)},
};

// What the keyboards in front of these descriptions really send where the
// description is silent or says otherwise: xterm and tmux send ESC[1;5D for
// Ctrl+Left whatever TERM says, tmux sends ESC[1~ / ESC[4~ for Home / End, an
// xterm (ssh with TERM=linux) sends ESC O P for F1.
struct SentKey {
    const char* bytes;
    Key want;
};
const SentKey kSentKeys[] = {
    {"\x1b[1;5D", ext(scan::kCtrlLeft)},
    {"\x1b[1;5C", ext(scan::kCtrlRight)},
    {"\x1b[1~", ext(scan::kHome)},
    {"\x1b[4~", ext(scan::kEnd)},
    {"\x1bOH", ext(scan::kHome)},
    {"\x1bOF", ext(scan::kEnd)},
    {"\x1b[H", ext(scan::kHome)},
    {"\x1b[F", ext(scan::kEnd)},
    {"\x1bOP", ext(59)},
    {"\x1bOS", ext(62)},
    {"\x1b[15~", ext(63)},
    {"\x1b[21~", ext(68)},
    {"\x1b[5~", ext(scan::kPgUp)},
    {"\x1b[6~", ext(scan::kPgDn)},
    {"\x1b[D", ext(scan::kLeft)},
    {"\x1bOD", ext(scan::kLeft)},
    {"\x1b[A", ext(scan::kUp)},
    {"\x1bOB", ext(scan::kDown)},
    {"\x7f", chr(8)},
    {"\r", chr(13)},
    {"\xc3\xa9", typed(130, 0xE9)},
    {"x", chr('x')},
    // Alt+key: ESC and the key at once are one extended key, with the scan
    // code a PC gives it.
    {"\x1bx", ext(45)},
    {"\x1bX", ext(45)},
    {"\x1b!", ext(120)},
    {"\x1b*", ext(127)},
    {"\x1by", ext(21)},
    {"\x1b"
     "0",
     ext(129)},
    {"\x1b\x1b", ext(1)},
    {"\x1b\r", ext(28)},
    {"\x1bO", ext(24)},
    {"\x1b[", ext(26)},
    {"\x1b\x1bOP", ext(104)},   // Alt+F1
    {"\x1b\x1b[5~", ext(153)},  // Alt+PgUp
    // The keypad in application mode gives its characters.
    {"\x1bOj", chr('*')},
    {"\x1bOk", chr('+')},
    {"\x1bOm", chr('-')},
    {"\x1bOn", chr('.')},
    {"\x1bOo", chr('/')},
    {"\x1bOp", chr('0')},
    {"\x1bOq", chr('1')},
    {"\x1bOr", chr('2')},
    {"\x1bOs", chr('3')},
    {"\x1bOt", chr('4')},
    {"\x1bOu", chr('5')},
    {"\x1bOv", chr('6')},
    {"\x1bOw", chr('7')},
    {"\x1bOx", chr('8')},
    {"\x1bOy", chr('9')},
    {"\x1bOM", chr(13)},
};

class TerminalKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalKeys, DescribedAndCommonSequencesDecode) {
    const std::string term = GetParam();
    std::vector<std::string> caps;
    for (const TermKey& k : kDescribedKeys) caps.push_back(k.cap);
    const auto strings = key_strings(term, caps);
    if (strings.empty()) GTEST_SKIP() << "no terminal description for " << term;
    // Every description here names the function keys, paging and arrows.
    for (const char* cap : {"kf1", "kf10", "kpp", "knp", "kcub1", "khome", "kend"})
        ASSERT_TRUE(strings.count(cap)) << term << " lacks " << cap;

    unsetenv("ESCDELAY");
    FakeTerminal t;
    ASSERT_TRUE(t.ok());
    // UTF-8 for the é case; curses decodes the keyboard by the locale. A
    // system without the locale runs the other cases.
    const char* old_locale = setlocale(LC_CTYPE, nullptr);
    const std::string saved = old_locale ? old_locale : "C";
    const bool utf8 = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    if (!utf8) std::fprintf(stderr, "no C.UTF-8 locale: the UTF-8 key is left out\n");
    {
        auto backend = make_terminal_backend_on(term.c_str(), t.out(), t.in(), TerminalOptions{});
        ASSERT_NE(backend, nullptr) << term;
        t.drain();
        auto check = [&](const std::string& bytes, const Key& want, const std::string& what) {
            t.send(bytes);
            std::optional<Key> got = backend->read_key(1000);
            t.drain();
            EXPECT_EQ(got, want) << term << " " << what << " gave " << describe(got);
            // Nothing of the sequence is left over as further keys.
            std::string left;
            while (std::optional<Key> more = backend->read_key(0)) {
                left += ' ';
                left += describe(more);
            }
            EXPECT_EQ(left, "") << term << " " << what << " left keys behind";
        };
        for (const TermKey& k : kDescribedKeys) {
            auto it = strings.find(k.cap);
            if (it != strings.end()) check(it->second, k.want, k.cap);
        }
        for (const SentKey& k : kSentKeys) {
            std::string shown = "sent ";
            for (char c : std::string(k.bytes)) {
                if (c == '\x1b')
                    shown += "ESC";
                else
                    shown += c;
            }
            if (!utf8 && static_cast<unsigned char>(k.bytes[0]) >= 0x80) continue;
            check(k.bytes, k.want, shown);
        }

        // A lone Esc is the Esc key after the short escape delay, not after
        // curses' default second, and looking for an Alt key behind it adds
        // no wait: within 50 ms (the best of three, as a busy machine may
        // delay any one of them). A key typed later is a key of its own.
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            t.send("\x1b");
            const auto start = std::chrono::steady_clock::now();
            std::optional<Key> esc = backend->read_key(2000);
            best = std::min(best, std::chrono::steady_clock::now() - start);
            EXPECT_EQ(esc, chr(27)) << term;
            t.send("x");
            EXPECT_EQ(backend->read_key(1000), chr('x')) << term << " a key after a lone Esc";
            t.drain();
        }
        EXPECT_LT(best, std::chrono::milliseconds(50)) << term;

        // Keys typed during a pause: an Esc, then a key 150 ms later, are
        // two keys once the pause is over, not the Alt key that an Esc with
        // a key behind it is.
        t.send("\x1b");
        std::thread later([&t] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            t.send("6");
        });
        backend->sleep_ms(400);
        later.join();
        EXPECT_EQ(backend->read_key(0), chr(27)) << term << " Esc typed during a pause";
        EXPECT_EQ(backend->read_key(0), chr('6')) << term << " the key after it";
        EXPECT_EQ(backend->read_key(0), std::nullopt) << term;
        t.drain();
        backend->finish(Screen{});
        t.drain();
    }
    setlocale(LC_CTYPE, saved.c_str());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color",
                                           "linux"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace korvel
