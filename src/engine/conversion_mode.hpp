// The conversion mode and the run settings that shape the received exchange.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// The conversion mode: the menu's F1 (and "*") to F5.
enum class Mode {
    automatic,
    contest_id,
    id_as_comment,
    extra_column,
    extra_column_comment,
};

// One chosen column of the exchange area, as the cut takes it: the typed
// start position and length rounded to whole numbers (within 10^15).
struct ExtraColumn {
    long start = 0;
    long length = 0;
    std::string tag;  // "<age:" ...
};

// What the exchange handling takes from the run settings.
struct ExchangeSettings {
    std::string contest_id;          // as typed, trailing spaces kept
    std::string additional_comment;  // trailing spaces removed
    int comment_column = 0;          // 1 or 2 puts the comment before that column
    ExtraColumn column1;
    ExtraColumn column2;
    bool second_column = false;
};

}  // namespace korvel
