#include "columns/column_selection.hpp"

#include "shell/program.hpp"

namespace korvel {
// Placeholder until the selection screen lands: behaves as an answer of 0.
void column_selection(Program& program) { program.restart(); }
}  // namespace korvel
