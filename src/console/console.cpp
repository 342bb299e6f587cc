/*
 * Turns drawing calls into changes of a screen model, and backend keys into a queue from which the
 * readers take. The model reaches the device through present(), which the waiting calls run first,
 * so the operator sees the latest text before the program pauses. Function keys are expanded on
 * their way into the queue, so a key string reads like typing. Signals are polled: check_signal()
 * throws during presents, polls and sleep steps. Prompts echo a line, then cut the answer out of
 * it.
 */
#include "console/console.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

namespace korvel {

namespace {
constexpr int kMaxAnswer = 255;
constexpr int kFrameMs = 30;

// A character's bytes as the terminal sent them: curses decoded them by the
// locale, so the locale encodes them again. A byte curses passed on as it
// came (no multibyte locale) goes back as that byte.
std::string typed_bytes(const Key& k) {
    // With no typed character recorded, the code-page cell itself serves as the byte.
    if (k.typed() == 0) return std::string(1, static_cast<char>(k.ch()));
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(buf, static_cast<wchar_t>(k.typed()), &state);
    if (n != static_cast<std::size_t>(-1)) return std::string(buf, n);
    if (k.typed() < 0x100) return std::string(1, static_cast<char>(k.typed()));
    return std::string(1, static_cast<char>(k.ch()));
}
}  // namespace

void Console::clear_screen() {
    screen_.clear();
    key_line_on_ = false;
}

void Console::check_signal() {
    if (int sig = pending_signal()) throw Interrupted{sig};
}

void Console::present() {
    check_signal();
    last_present_ms_ = backend_.now_ms();
    presented_version_ = screen_.version();
    backend_.present(screen_);
}

// Reached on every 256th tick(). An unchanged version returns before the clock is read, which
// keeps idle ticks cheap.
void Console::slow_tick() {
    check_signal();
    if (screen_.version() == presented_version_) return;
    if (backend_.now_ms() - last_present_ms_ >= kFrameMs) present();
}

void Console::queue_key(const Key& k) {
    if (const int n = k.function_number()) {
        const std::string& s = key_strings_[n - 1];
        if (!s.empty()) {
            // The characters go straight into the queue and not back through queue_key, so a
            // string is never expanded twice.
            for (char c : s) pending_.push_back(Key::character(static_cast<std::uint8_t>(c)));
            return;
        }
    }
    pending_.push_back(k);
}

void Console::poll_backend(int timeout_ms) {
    if (auto k = backend_.read_key(timeout_ms)) queue_key(*k);
    // Checked after the read, so a signal that arrives during a long wait is noticed as soon as
    // the backend returns.
    check_signal();
}

std::optional<Key> Console::read_key() {
    if (pending_.empty()) poll_backend(0);
    if (pending_.empty()) return std::nullopt;
    const Key k = pending_.front();
    pending_.pop_front();
    return k;
}

bool Console::key_waiting() {
    if (pending_.empty()) poll_backend(0);
    return !pending_.empty();
}

void Console::wait_for_input(int timeout_ms) {
    if (!pending_.empty()) return;
    present();
    poll_backend(timeout_ms);
}

Key Console::wait_key() {
    // A read may come back without a key; the loop then shows the screen again and goes on
    // waiting.
    while (pending_.empty()) {
        present();
        poll_backend(-1);
    }
    const Key k = pending_.front();
    pending_.pop_front();
    return k;
}

void Console::define_key(int n, std::string_view s) {
    if (n < 1 || n > 10) return;
    key_strings_[n - 1] = std::string(s.substr(0, 15));
    if (key_line_on_) draw_key_line();
}

void Console::show_key_line() {
    key_line_on_ = true;
    draw_key_line();
}

// Ten labels of eight cells on row 25: the key number, then up to six
// characters of its string in reverse video.
void Console::draw_key_line() {
    for (int n = 1; n <= 10; ++n) {
        const int col = (n - 1) * 8 + 1;
        std::string label = std::to_string(n % 10 == 0 ? 10 : n);
        // Leaves the eighth cell free: keys 1 to 9 show up to 6 characters, key 10, whose number
        // takes two cells, up to 5.
        std::string text = key_strings_[n - 1].substr(0, 7 - label.size());
        for (int i = 0; i < 8; ++i) {
            Cell& c = screen_.at(kRows, col + i);
            const int li = static_cast<int>(label.size());
            if (i < li) {
                c = Cell{static_cast<std::uint8_t>(label[i]), 0x07};
            } else if (i - li < static_cast<int>(text.size())) {
                c = Cell{static_cast<std::uint8_t>(text[i - li]), 0x70};
            } else {
                // Short strings are filled out in reverse video up to the seventh cell; the last
                // cell stays plain and separates the labels.
                c = Cell{' ', static_cast<std::uint8_t>(i == 7 ? 0x07 : 0x70)};
            }
        }
    }
    screen_.touch();
}

void Console::beep(int n) {
    present();
    for (int i = 0; i < n; ++i) {
        backend_.beep();
        backend_.sleep_ms(440);
        check_signal();
    }
}

void Console::wait_seconds(int n) {
    present();
    const std::int64_t end = backend_.now_ms() + static_cast<std::int64_t>(n) * 1000;
    for (std::int64_t now = backend_.now_ms(); now < end; now = backend_.now_ms()) {
        // Sleeping in steps of at most 100 ms lets a signal end a long wait early. No key is read
        // here, so typing stays with the backend.
        backend_.sleep_ms(static_cast<int>(std::min<std::int64_t>(end - now, 100)));
        check_signal();
    }
}

std::string Console::time_of_day() {
    std::tm t = backend_.local_time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100,
                  t.tm_sec % 100);
    return buf;
}

// Reads a line with echo. Erasing goes back over the cells where the
// characters were echoed, wherever wrapping and scrolling put them. A
// character the code page lacks is kept (as the stand-in glyph) only where
// the line is a name for the file system; elsewhere the keyboard refuses it
// with a beep, so an answer never loses a character without a word.
Console::TypedLine Console::read_line(bool keep_foreign) {
    struct Echo {
        int row, col;
        std::uint64_t scrolls;
    };
    std::string line;
    std::vector<std::string> typed;
    std::vector<Echo> at;
    auto erase_one = [&] {
        if (line.empty()) return;
        Echo e = at.back();
        at.pop_back();
        line.pop_back();
        typed.pop_back();
        // Each scroll since the echo moved the cell up one row: echoed on row 25 at scroll count
        // 3, it is on row 23 at count 5. Below row 1 it has left the screen, so the character is
        // dropped from the line with nothing to blank.
        const long long row = e.row - static_cast<long long>(screen_.scrolls() - e.scrolls);
        if (row < 1) return;
        screen_.move(static_cast<int>(row), e.col);
        screen_.write(" ");
        screen_.move(static_cast<int>(row), e.col);
    };
    for (;;) {
        const Key k = wait_key();
        if (k.is_extended()) {
            // Cursor left erases like backspace; other extended keys are ignored.
            if (k == Key::extended(scan::kLeft)) erase_one();
            continue;
        }
        if (k.is_foreign() && !keep_foreign) {
            backend_.beep();
            continue;
        }
        // 13 ends the line, 8 erases one character and 27 erases them all. Anything else is added
        // until the line holds 255 characters.
        const std::uint8_t c = k.ch();
        if (c == 13) break;
        if (c == 8) {
            erase_one();
        } else if (c == 27) {
            while (!line.empty()) erase_one();
        } else if (line.size() < kMaxAnswer) {
            line += static_cast<char>(c);
            typed.push_back(typed_bytes(k));
            screen_.write(std::string_view(&line.back(), 1));
            // Where the echo landed: the cell before the cursor.
            Echo e{screen_.row(), screen_.col() - 1, screen_.scrolls()};
            // With a wrap pending the cursor still stands on the last column, so one less would
            // miss the echoed cell. If it has already moved to column 1, the subtraction gives 0,
            // and the echo is the last cell of the row above.
            if (screen_.wrap_pending()) {
                e.col = kCols;
            } else if (e.col == 0) {
                e.row -= 1;
                e.col = kCols;
            }
            at.push_back(e);
        }
    }
    screen_.end_line();
    return TypedLine{std::move(line), std::move(typed)};
}

std::string Console::prompt_text(std::string_view prompt, bool question) {
    screen_.write(prompt);
    if (question) screen_.write("? ");
    return text_answer(read_line(false).cells);
}

Console::TypedAnswer Console::prompt_typed_text(std::string_view prompt, bool question) {
    screen_.write(prompt);
    if (question) screen_.write("? ");
    const TypedLine line = read_line(true);
    // The span is measured on the cells but fits the typed bytes as well, since read_line keeps
    // one entry in each per character, however many bytes that entry holds.
    const auto [first, last] = text_answer_span(line.cells);
    TypedAnswer answer{line.cells.substr(first, last - first), {}};
    for (std::size_t i = first; i < last; ++i) answer.bytes += line.typed[i];
    return answer;
}

Number Console::prompt_number(std::string_view prompt, bool question) {
    screen_.write(prompt);
    if (question) screen_.write("? ");
    return number_answer(read_line(false).cells);
}

void Console::end_program() {
    if (!key_line_on_) return;
    for (int c = 1; c <= kCols; ++c) screen_.at(kRows, c) = Cell{' ', 0x07};
    screen_.touch();
    key_line_on_ = false;
}

void Console::runtime_error_report(int code, std::string_view what) {
    // Starts the report on a fresh line when the cursor stands in the middle of one.
    if (screen_.col() != 1) screen_.end_line();
    std::string msg = "Run-time error " + std::to_string(code) + ": ";
    msg += what;
    screen_.write(msg);
    screen_.end_line();
}

std::pair<std::size_t, std::size_t> text_answer_span(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const bool quoted = i < line.size() && line[i] == '"';
    if (quoted) ++i;
    // A quoted answer runs to the next quote, so commas inside it survive; an unquoted one stops
    // at the first comma. A line of "a,b" in quotes gives a,b, while a,b without them gives a. If
    // the closing mark is absent, the rest of the line is taken, trailing blanks included.
    const std::size_t end = line.find(quoted ? '"' : ',', i);
    return {i, end == std::string_view::npos ? line.size() : end};
}

std::string text_answer(std::string_view line) {
    const auto [first, last] = text_answer_span(line);
    return std::string(line.substr(first, last - first));
}

Number number_answer(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Unlike a text answer, nothing is cut at a comma or quote here; the parser gets all that
    // follows the leading blanks, which may be empty.
    return Number::parse(line.substr(i));
}

}  // namespace korvel
