#include "columns/column_selection.hpp"

#include "columns/position_dialogue.hpp"
#include "columns/selection_screen.hpp"

namespace korvel {

SelectionEnd column_selection(Console& con, const std::string& log_path, RunSettings& settings,
                              const std::function<void()>& log_read) {
    if (!show_selection_screen(con, log_path, settings, log_read))
        return SelectionEnd::log_too_short;
    return run_column_dialogue(con, log_path, settings) ? SelectionEnd::chosen
                                                        : SelectionEnd::restart;
}

}  // namespace korvel
