// The ADIF selection screen and the position dialogue of the extra-column modes.
#pragma once

namespace korvel {
class Program;

// Returns with the extra-column specification complete and the screen
// cleared, or restarts the program (answer 0 at a first-column prompt).
void column_selection(Program& program);
}  // namespace korvel
