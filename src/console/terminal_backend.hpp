// The backend for a real terminal, through ncursesw.
#pragma once

#include <cstdio>
#include <memory>

#include "console/backend.hpp"

namespace korvel {

struct TerminalOptions {
    bool colour = true;  // false: monochrome attributes only
};

// On standard output, with standard input (or /dev/tty when standard input
// is not a terminal) as the keyboard. nullptr when the terminal cannot be set
// up (unknown TERM, no cursor addressing).
std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options);

// What the terminal database says of term (nullptr: $TERM): 1 described,
// 0 not described, -1 no database. For the message when the terminal
// cannot be set up.
int terminal_description(const char* term);

// The same on given streams and terminal type (nullptr: $TERM); the streams
// stay open. Lets tests feed a terminal's key sequences through curses.
std::unique_ptr<Backend> make_terminal_backend_on(const char* term, std::FILE* out, std::FILE* in,
                                                  const TerminalOptions& options);

}  // namespace korvel
