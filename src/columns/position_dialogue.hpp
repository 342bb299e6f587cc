// The dialogue on the selection screen: start and end positions, the example
// cut and the ADIF field of one or two extra columns.
#pragma once

#include <optional>
#include <string>

#include "columns/column_selection.hpp"
#include "console/console.hpp"

namespace korvel {

// The columns chosen, with the screen cleared; nothing on an answer of 0 at
// a first-column position prompt (the program starts over). The examples
// are cut from the log at `log_path`.
std::optional<ColumnChoice> run_column_dialogue(Console& con, const std::string& log_path,
                                                const ExampleComment& comment);

}  // namespace korvel
