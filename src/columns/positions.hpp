// The rules the position prompts apply to a column's start and end; the
// command line's --column goes through the same ones.
#pragma once

#include "convert/exchange_settings.hpp"

namespace korvel {

inline constexpr double kFirstPosition = 54;
inline constexpr double kLastPosition = 77;

// What a start or end answer amounts to. 0 (also an answer that is no
// number) has its own meaning at the prompts.
enum class PositionCheck { accepted, zero, out_of_range, not_after_start };

bool position_in_range(double position);
PositionCheck check_start(double start);
// The order test comes before the range test.
PositionCheck check_end(double start, double end);

// Stores an accepted start and end as the column's start and length.
void set_column_span(ExtraColumn& column, double start, double end);

}  // namespace korvel
