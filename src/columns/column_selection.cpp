#include "columns/column_selection.hpp"

#include "columns/position_dialogue.hpp"
#include "columns/selection_screen.hpp"

namespace korvel {

void column_selection(Program& program) {
    show_selection_screen(program);
    run_column_dialogue(program);
}

}  // namespace korvel
