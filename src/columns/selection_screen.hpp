// The ADIF selection screen: preview of the exchange area, ruler, field menu.
#pragma once

#include <functional>
#include <string>

#include "console/console.hpp"

namespace korvel {

// 80 characters; the warnings of the position dialogue are written over it
// and it is put back after each.
inline constexpr const char* kStandingWarning =
    "      WARNING! Check position of the exchange to be converted CAREFULLY !       ";

// Draws the screen, whose preview shows the lines from the exchange area's
// first position on. The contest log is read from its first line and left
// closed; `log_read` runs after it, where the file-not-found guard ends.
// False, with the screen half drawn, for a log shorter than the preview.
bool show_selection_screen(Console& con, const std::string& log_path,
                           const std::function<void()>& log_read);

}  // namespace korvel
