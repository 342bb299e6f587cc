// The dialogue on the selection screen: start and end positions, the example
// cut and the ADIF field of one or two extra columns.
#pragma once

namespace korvel {
class Program;

// Fills the extra-column specification and clears the screen, or restarts
// the program on an answer of 0 at a first-column position prompt.
void run_column_dialogue(Program& program);

}  // namespace korvel
