// What the signal handlers noticed, beyond the signals that end the program.
#pragma once

#include "console/backend.hpp"

namespace korvel {

// True once after the process was continued (SIGCONT), e.g. by `fg` after a
// stop that curses did not see coming: the terminal modes and the screen
// then have to be put back.
bool take_continued();

}  // namespace korvel
