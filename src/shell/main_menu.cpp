#include "shell/main_menu.hpp"

#include <string>

#include "columns/column_selection.hpp"
#include "help/help_viewer.hpp"
#include "shell/program.hpp"
#include "shell/run_setup.hpp"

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

void show_main_menu(Program& program) {
    Console& con = program.con;
    draw_main_menu(con);
    std::string key;
    for (;;) {
        key = con.wait_key();
        if (key == "|" || key == "~" || key == "\\" || key == "@" || key == "^" || key == "*" ||
            key == "=")
            break;
        if (key == "!") con.end_program(0);
    }
    program.settings.mode = key;
    if (key == "|") {
        program.close_all();
        show_help(program, "korvel.hlp", 1);
    }
    if (key != "^") mode_questions(program);
    file_questions(program);
    if (key == "^" || key == "=") column_selection(program);
    program.reopen_input();
    program.run();
}

}  // namespace korvel
