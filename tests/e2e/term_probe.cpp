// A test-only program that puts the real terminal backend in front of the
// end-to-end tests where the program itself has no screen for the purpose:
//   term_probe glyphs   every CP437 code 0-255, the 16 foregrounds, the 8
//                       backgrounds and blink; ends at the first key
//   term_probe keys     shows the PC code of each key read; ends at "q"
//   term_probe throw    leaves the backend by an exception
// It starts the terminal exactly as korvel's main does.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/screen.hpp"
#include "console/terminal_backend.hpp"

namespace {

using korvel::Backend;
using korvel::Screen;

std::unique_ptr<Backend> open_backend() {
    korvel::TerminalOptions options;
    const char* no_color = std::getenv("NO_COLOR");
    options.colour = !(no_color && *no_color);
    auto backend = korvel::make_terminal_backend(options);
    if (!backend) {
        std::fputs("term_probe: no terminal\n", stderr);
        std::exit(2);
    }
    return backend;
}

void put(Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    s.at(row, col) = korvel::Cell{ch, attr};
}

// Rows 1-8: codes 32 per row, row r holding (r-1)*32 ... (r-1)*32+31 from
// column 1. Row 10: "X" in foregrounds 0-15 at columns 1, 3 ... 31. Row 11:
// "B" in white on backgrounds 0-7 at columns 1, 3 ... 15. Row 12: "K" in
// blinking light red at column 1. Row 13: "R" in black on backgrounds 0-7.
// Cursor on row 14.
int glyphs() {
    auto backend = open_backend();
    Screen s;
    for (int code = 0; code < 256; ++code)
        put(s, code / 32 + 1, code % 32 + 1, static_cast<std::uint8_t>(code), 0x07);
    for (int fg = 0; fg < 16; ++fg) put(s, 10, fg * 2 + 1, 'X', static_cast<std::uint8_t>(fg));
    for (int bg = 0; bg < 8; ++bg)
        put(s, 11, bg * 2 + 1, 'B', static_cast<std::uint8_t>(bg << 4 | 15));
    put(s, 12, 1, 'K', 0x8C);
    for (int bg = 0; bg < 8; ++bg) put(s, 13, bg * 2 + 1, 'R', static_cast<std::uint8_t>(bg << 4));
    s.move(14, 1);
    backend->present(s);
    while (!backend->read_key(-1) && !korvel::pending_signal()) {
    }
    backend->finish(s);
    return 0;
}

// Row 2 shows how many keys were read and the last one: "3: ch=0 scan=61".
int keys() {
    auto backend = open_backend();
    Screen s;
    s.write("keys:");
    int count = 0;
    for (;;) {
        backend->present(s);
        auto k = backend->read_key(-1);
        if (!k) {
            if (korvel::pending_signal()) break;
            continue;
        }
        if (k->ch() == 'q') break;
        std::string line = std::to_string(++count) + ": ch=" + std::to_string(k->ch()) +
                           " scan=" + std::to_string(k->scan());
        line.resize(korvel::kCols, ' ');
        s.move(2, 1);
        s.write(line);
        s.move(3, 1);
    }
    backend->finish(s);
    return 0;
}

void draw_then_fail() {
    auto backend = open_backend();
    Screen s;
    s.write("about to fail");
    backend->present(s);
    throw std::runtime_error("failure while the screen is up");
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    korvel::install_signal_handlers();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "glyphs") return glyphs();
    if (mode == "keys") return keys();
    if (mode == "throw") {
        try {
            draw_then_fail();
        } catch (const std::exception& e) {
            std::printf("term_probe: caught: %s\n", e.what());
            return 3;
        }
    }
    std::fputs("usage: term_probe glyphs|keys|throw\n", stderr);
    return 2;
}
