// The viewer's small screens: the colour schemes, the help-for-help screen
// and the error report that ends the program.
#pragma once

#include "console/console.hpp"

namespace korvel {

struct SchemeColours {
    int fg = 7;
    int bg = 0;
};

// The colours of scheme 0-3; any other index leaves them as they were.
void look_up_scheme(int index, SchemeColours& colours);

// The summary of the viewer's keys; returns after any key. Starts in the
// bar colours, which the viewer has left set.
void show_help_for_help(Console& con, const SchemeColours& colours);

// At column 5 of the cursor's row; the program then ends as failed.
void write_help_error_report(Console& con, int code);

}  // namespace korvel
