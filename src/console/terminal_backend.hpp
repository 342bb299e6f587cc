// The backend for a real terminal, through ncursesw.
#pragma once

#include <memory>

#include "console/backend.hpp"

namespace korvel {

struct TerminalOptions {
    bool colour = true;  // false: monochrome attributes only
};

// nullptr when the terminal cannot be set up (unknown TERM, no tty).
std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options);

}  // namespace korvel
