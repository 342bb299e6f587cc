#include "shell/run_setup.hpp"

#include <utility>

#include "shell/program.hpp"

namespace korvel {

void mode_questions(Program& program) {
    Console& con = program.console();
    RunSettings& s = program.settings();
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
    Console& con = program.console();
    RunSettings& s = program.settings();
    con.end_line();
    program.set_guard(true);
    Console::TypedAnswer input = con.prompt_typed_text("Input filename [.dat will be added]: ");
    s.input_base = std::move(input.bytes);
    s.input_base_shown = std::move(input.cells);
    // An empty name means quit; no file is opened for it.
    if (s.input_base.empty()) program.file_not_found_report({"", "no input file name given"});
    program.open_input();
    Console::TypedAnswer output = con.prompt_typed_text("Output filename [.adi will be added]: ");
    s.output_base = std::move(output.bytes);
    s.output_base_shown = std::move(output.cells);
    program.create_output();
    con.clear_screen();
}

}  // namespace korvel
