// The ADIF selection screen and the position dialogue of the extra-column modes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "settings/run_settings.hpp"

namespace korvel {

// The columns the operator chose.
struct ColumnChoice {
    ChosenColumn first;
    std::optional<ChosenColumn> second;
};

// The additional comment, which the examples show before the column it
// belongs to (a comment column other than 1 or 2 puts it before none).
struct ExampleComment {
    std::string text;
    Number column;
};

enum class SelectionEnd {
    chosen,         // the columns are chosen, the screen cleared
    restart,        // answer 0 at a first-column prompt
    log_too_short,  // shorter than the preview: the file-not-found report is due
};

struct ColumnSelection {
    SelectionEnd end = SelectionEnd::restart;
    ColumnChoice columns;  // when chosen
};

// Reads the contest log at `log_path` for the preview and the examples;
// `log_read` is called once the preview has been read, where the
// file-not-found guard ends.
ColumnSelection column_selection(Console& con, const std::string& log_path,
                                 const ExampleComment& comment,
                                 const std::function<void()>& log_read);

}  // namespace korvel
