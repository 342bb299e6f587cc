/*
 * Draws the viewer's small text screens and holds the colour pairs the viewer picks from by scheme
 * number. look_up_scheme fills in a pair that the caller keeps and later hands to
 * show_help_for_help. The error report takes no scheme and sets its own colours, so it does not
 * depend on how far the viewer got before it failed.
 */
#include "help/help_screens.hpp"

#include <string>

namespace korvel {

namespace {

constexpr SchemeColours kSchemes[4] = {{7, 0}, {15, 1}, {3, 1}, {14, 1}};

// 9 blanks, the words, then our mark padded to 18 characters.
constexpr const char* kHelpForHelpTitle = "         HELP for KORVEL Help KORVEL           ";
constexpr const char* kHelpForHelpFooter = "                 press any key                 ";

const std::string kDots(20, static_cast<char>(249));

}  // namespace

void look_up_scheme(int index, SchemeColours& colours) {
    // Both bounds are tested before the table is read, so with 4 or -1 the caller goes on with the
    // pair it already had.
    if (index >= 0 && index <= 3) colours = kSchemes[index];
}

void show_help_for_help(Console& con, const SchemeColours& c) {
    const std::string down(1, 25), up(1, 24), right(1, 26), left(1, 27);
    const std::string keys[] = {
        "PAGE " + down + " / PAGE " + up + " : next page / last page",
        left + " / " + right + " : scrolling left / right",
        "CTRL + " + right + " / CTRL + " + left + " : scrolling (10 bytes)",
        "END: end of help file",
        "HOME: begin of help file",
        "F2: color setting",
        "F3: enable/disable word wrap",
        "F4: enable/disable watch",
    };
    con.clear_screen();
    con.move_cursor(3, 15);
    con.set_colour(c.fg, c.bg);
    con.write_text(kHelpForHelpTitle);
    con.end_line();
    con.move_cursor(5, 17);
    // The key list has foreground and background swapped against the title and the footer.
    con.set_colour(c.bg, c.fg);
    for (const std::string& line : keys) {
        // end_line has moved the row on, so only the column has to be set again.
        con.move_cursor(con.current_row(), 17);
        con.write_text(line);
        con.end_line();
    }
    con.end_line();
    con.move_cursor(con.current_row(), 15);
    con.set_colour(c.fg, c.bg);
    con.write_text(kHelpForHelpFooter);
    con.end_line();
    con.wait_key();
}

void write_help_error_report(Console& con, int code) {
    con.set_colour(7, 0);
    con.tab_to(5);
    if (code == 53) {
        con.write_text("File not found " + kDots);
    } else if (code == 76) {
        con.write_text("Path not found " + kDots);
    } else {
        con.write_text("Error number ");
        con.write_number(code);
        con.write_text(" occured..");
    }
}

}  // namespace korvel
