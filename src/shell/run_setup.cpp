/*
 * Puts the questions of a run to the console: one function branches on the mode and fills an
 * answer just where it asked, and the two file questions hand back the console's typed answer as
 * it came.
 */
#include "shell/run_setup.hpp"

namespace korvel {

ModeAnswers mode_questions(Console& con, Mode mode) {
    ModeAnswers answers;
    if (mode == Mode::extra_column) return answers;
    con.end_line();
    if (mode == Mode::contest_id || mode == Mode::id_as_comment)
        answers.contest_id = con.prompt_text("Enter contest identifier: ");
    con.end_line();
    if (mode == Mode::extra_column_comment) {
        std::string comment = con.prompt_text("Enter additional comment: ");
        // For an empty or all-blank comment find_last_not_of gives npos, and npos + 1 wraps to 0,
        // so the whole text goes.
        comment.erase(comment.find_last_not_of(' ') + 1);
        answers.additional_comment = std::move(comment);
        Number column;
        do {
            column =
                con.prompt_number("What column should contain the additional comment? [1 or 2]: ");
        } while (!(column > 0 && column < 3));
        answers.comment_column = column;
    }
    return answers;
}

Console::TypedAnswer input_name_question(Console& con) {
    return con.prompt_typed_text("Input filename [.dat will be added]: ");
}

Console::TypedAnswer output_name_question(Console& con) {
    return con.prompt_typed_text("Output filename [.adi will be added]: ");
}

}  // namespace korvel
