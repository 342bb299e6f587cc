// The ADIF selection screen and the position dialogue of the extra-column modes.
#pragma once

#include <functional>
#include <string>

#include "console/console.hpp"
#include "shell/run_settings.hpp"

namespace korvel {

enum class SelectionEnd {
    chosen,         // both extra columns are chosen, the screen cleared
    restart,        // answer 0 at a first-column prompt
    log_too_short,  // fewer than 14 lines: the file-not-found report is due
};

// Reads the contest log at `log_path` for the preview and the examples;
// `log_read` is called once the preview has been read, where the
// file-not-found guard ends. Fills the columns of `settings`.
SelectionEnd column_selection(Console& con, const std::string& log_path, RunSettings& settings,
                              const std::function<void()>& log_read);

}  // namespace korvel
