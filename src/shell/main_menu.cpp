#include "shell/main_menu.hpp"

#include <string>

#include "console/console.hpp"
#include "shell/program.hpp"

namespace korvel {

namespace {
void line(Console& con, int colour, const char* text) {
    con.set_colour(colour);
    con.write_text(text);
    con.end_line();
}
}  // namespace

void draw_main_menu(Console& con) {
    con.set_colour(7, 0);
    con.clear_screen();
    line(con, 11, kProgramTitle);
    line(con, 11, kProgramPurpose);
    line(con, 11, kCopyrightLine);
    con.end_line();
    con.end_line();
    line(con, 14, "Press: [F1] - automatic NAME/QTH or COMMENTS mode");
    line(con, 14, "       [F2] - CONTEST_ID mode");
    line(con, 14, "       [F3] - CONTEST IDENTIFIER into COMMENTS field");
    line(con, 14, "       [F4] - Choose more columns");
    line(con, 14, "       [F5] - Choose more columns with additional comment");
    line(con, 14, "       [F6] - Quit");
    con.end_line();
    con.end_line();
    line(con, 14, "       [F10] - help");
    con.end_line();
    line(con, 11, "       *** Empty filename means QUIT! ***");
    con.end_line();
    con.set_colour(7);
}

std::string show_main_menu(Console& con) {
    draw_main_menu(con);
    for (;;) {
        std::string key = con.wait_key();
        if (key == "|" || key == "~" || key == "\\" || key == "@" || key == "^" || key == "*" ||
            key == "=")
            return key;
        if (key == "!") con.end_program(0);
    }
}

}  // namespace korvel
