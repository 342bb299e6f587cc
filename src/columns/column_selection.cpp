/*
 * Draws the screen, then runs the dialogue on it, and turns a false from the first or an empty
 * result from the second into the matching end of the selection.
 */
#include "columns/column_selection.hpp"

#include "columns/position_dialogue.hpp"
#include "columns/selection_screen.hpp"

namespace korvel {

ColumnSelection column_selection(Console& con, const std::string& log_path,
                                 const ExampleComment& comment,
                                 const std::function<void()>& log_read) {
    if (!show_selection_screen(con, log_path, log_read)) return {SelectionEnd::log_too_short, {}};
    if (std::optional<ColumnChoice> chosen = run_column_dialogue(con, log_path, comment))
        return {SelectionEnd::chosen, std::move(*chosen)};
    return {SelectionEnd::restart, {}};
}

}  // namespace korvel
