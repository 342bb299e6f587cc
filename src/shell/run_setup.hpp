// The questions of a mode and the file questions. They ask and return the
// answers; the top puts them into the run settings.
#pragma once

#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/number.hpp"
#include "engine/conversion_mode.hpp"

namespace korvel {

// What the mode's questions answered; nothing for a question not asked.
struct ModeAnswers {
    std::optional<std::string> contest_id;          // trailing spaces kept
    std::optional<std::string> additional_comment;  // trailing spaces removed
    std::optional<Number> comment_column;           // 1 or 2
};

// The questions of the mode, with their line ends; none in the extra-column
// mode.
ModeAnswers mode_questions(Console& con, Mode mode);

// The file questions, one at a time: the input is opened before the output
// is asked for. An empty input name means quit.
Console::TypedAnswer input_name_question(Console& con);
Console::TypedAnswer output_name_question(Console& con);

}  // namespace korvel
