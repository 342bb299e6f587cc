// The questions of a mode and the file questions.
#pragma once

namespace korvel {
class Program;

void mode_questions(Program& program);
void file_questions(Program& program);
}  // namespace korvel
