// The dialogue on the selection screen: start and end positions, the example
// cut and the ADIF field of one or two extra columns.
#pragma once

#include <string>

#include "console/console.hpp"
#include "shell/run_settings.hpp"

namespace korvel {

// Fills the extra columns of `s` and clears the screen; false
// on an answer of 0 at a first-column position prompt (the program starts
// over). The examples are cut from the log at `log_path`.
bool run_column_dialogue(Console& con, const std::string& log_path, RunSettings& s);

}  // namespace korvel
