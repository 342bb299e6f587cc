// The text console every screen draws on and reads keys from.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.hpp"
#include "console/number.hpp"
#include "console/screen.hpp"

namespace korvel {

// Thrown when a signal (SIGINT, SIGTERM, SIGHUP) asks the program to stop
// while a screen waits; unwinding closes every file on the way out. A
// conversion is not stopped this way: its reading and writing stop.
struct Interrupted {
    int signal = 0;
};

class Console {
  public:
    explicit Console(Backend& backend) : backend_(backend) {}

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Backend& backend() { return backend_; }

    void set_text_mode() { screen_.set_colour(7, 0); }
    void clear_screen();
    void set_colour(int fg) { screen_.set_colour(fg); }
    void set_colour(int fg, int bg) { screen_.set_colour(fg, bg); }
    void move_cursor(int row, int col) { screen_.move(row, col); }
    int current_row() const { return screen_.row(); }
    int screen_rows() const { return kRows; }
    void write_text(std::string_view text) { screen_.write(text); }
    void end_line() { screen_.end_line(); }
    void write_number(long long n) { screen_.write_number(n); }
    void tab_to(int col) { screen_.tab_to(col); }

    // Nothing when no key waits. A function key with a string delivers the
    // string's characters, one per read.
    std::optional<Key> read_key();
    bool key_waiting();
    // Sleeps until a key arrives and returns it.
    Key wait_key();
    // Sleeps until a key waits or timeout_ms have passed; consumes nothing.
    void wait_for_input(int timeout_ms);

    // Key n (1-10) now delivers s; an empty s gives back its extended code.
    void define_key(int n, std::string_view s);
    void show_key_line();

    void beep(int n);
    void wait_seconds(int n);
    std::string time_of_day();

    ScreenCopy save_screen() const { return screen_.save(); }
    void restore_screen(const ScreenCopy& copy) { screen_.restore(copy); }

    // Reads a typed line and returns the answer by the console's rules. A
    // key the code page has no character for is refused with a beep.
    std::string prompt_text(std::string_view prompt, bool question = false);
    // The same answer also as the terminal's bytes (in the locale's
    // encoding), for a name the file system is to find: the screen shows
    // code-page cells, but "Müller" must stay the bytes a shell would pass.
    // Here every typed character is kept; one the code page lacks ("Łódź")
    // shows as the stand-in glyph.
    struct TypedAnswer {
        std::string cells;  // as prompt_text gives it
        std::string bytes;
    };
    TypedAnswer prompt_typed_text(std::string_view prompt, bool question = false);
    Number prompt_number(std::string_view prompt, bool question = false);

    // The screen as the program leaves it: the function-key line, if on,
    // blanked. The caller then ends the program.
    void end_program();
    // A failure no guard catches: the error number and what failed, at the
    // cursor. The program then ends as failed.
    void runtime_error_report(int code, std::string_view what);

    // Shows the model now.
    void present();
    bool draws_while_running() const { return backend_.draws_while_running(); }
    // Cheap; shows the model at most every ~30 ms and notices signals. Called
    // from long loops.
    void tick() {
        if ((++ticks_ & 0xFF) == 0) slow_tick();
    }
    // Throws Interrupted when a signal asked us to stop.
    void check_signal();

  private:
    void slow_tick();
    void poll_backend(int timeout_ms);
    void queue_key(const Key& k);
    // The typed line as code-page cells, and each character's bytes as typed.
    struct TypedLine {
        std::string cells;
        std::vector<std::string> typed;
    };
    TypedLine read_line(bool keep_foreign);
    void draw_key_line();

    Backend& backend_;
    Screen screen_;
    std::deque<Key> pending_;
    std::array<std::string, 10> key_strings_{};
    bool key_line_on_ = false;
    std::uint32_t ticks_ = 0;
    std::int64_t last_present_ms_ = 0;
    std::uint64_t presented_version_ = ~0ULL;
};

// Answer rules of the prompts, on the line as typed.
std::string text_answer(std::string_view line);
// Where text_answer's answer lies in the line: [first, last).
std::pair<std::size_t, std::size_t> text_answer_span(std::string_view line);
Number number_answer(std::string_view line);

}  // namespace korvel
