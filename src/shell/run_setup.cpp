#include "shell/run_setup.hpp"

#include "shell/program.hpp"

namespace korvel {

void mode_questions(Program& program) {
    Console& con = program.con;
    RunSettings& s = program.settings;
    if (s.mode == "^") return;
    con.end_line();
    if (s.mode == "~" || s.mode == "\\") {
        s.contest_id = con.prompt_text("Enter contest identifier: ");
        s.contest_id_length = static_cast<int>(s.contest_id.size());
    }
    con.end_line();
    if (s.mode == "=") {
        std::string comment = con.prompt_text("Enter additional comment: ");
        comment.erase(comment.find_last_not_of(' ') + 1);
        s.additional_comment = comment;
        do {
            s.comment_column =
                con.prompt_number("What column should contain the additional comment? [1 or 2]: ");
        } while (!(s.comment_column > 0 && s.comment_column < 3));
    }
}

void file_questions(Program& program) {
    Console& con = program.con;
    RunSettings& s = program.settings;
    con.end_line();
    program.guard = true;
    s.input_base = con.prompt_text("Input filename [.dat will be added]: ");
    // An empty name means quit; no file is opened for it.
    if (s.input_base.empty()) program.file_not_found_report({"", "no input file name given"});
    program.open_input();
    s.output_base = con.prompt_text("Output filename [.adi will be added]: ");
    program.create_output();
    con.clear_screen();
}

}  // namespace korvel
