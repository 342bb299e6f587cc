// The ADIF selection screen: preview of the exchange area, ruler, field menu.
#pragma once

namespace korvel {
class Program;

// 80 characters; the warnings of the position dialogue are written over it
// and it is put back after each.
inline constexpr const char* kStandingWarning =
    "      WARNING! Check position of the exchange to be converted CAREFULLY !       ";

// Draws the screen, sets both columns to positions 54-76 and switches the
// file-not-found guard off. The contest log is read from its first line and
// left closed. A log of fewer than 14 lines ends in the file-not-found report.
void show_selection_screen(Program& program);

}  // namespace korvel
