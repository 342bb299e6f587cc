// The full-screen help viewer.
#pragma once

#include <string>
#include <vector>

#include "console/console.hpp"

namespace korvel {

// How the viewer ended. After Esc the screen is as it was on entry and the
// caller starts the program over; after a failure the viewer's report is on
// the screen and the caller ends the program.
struct HelpEnd {
    bool failed = false;
    std::string file;  // what could not be read ("" when no file is to blame)
    std::string reason;
    // A help file found nowhere: the other places it was looked for, and
    // whether KORVEL_HELP named one of them.
    std::vector<std::string> elsewhere;
    bool korvel_help_set = false;
};

HelpEnd show_help(Console& con, const std::string& file_name, int scheme);

}  // namespace korvel
