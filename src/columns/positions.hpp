// The tests a typed column position must pass and the length it gives, for
// the selection screen and for any other way a column is chosen. Pure.
#pragma once

#include "console/number.hpp"

namespace korvel {

inline constexpr int kFirstPosition = 54;
inline constexpr int kLastPosition = 77;

// 54 <= position <= 77, by the typed decimal value.
bool position_in_range(const Number& position);

enum class PositionFault { none, range, order };

// A start answer other than 0: the range test.
PositionFault start_fault(const Number& start);
// An end answer other than 0 after an accepted start: the end must be higher
// than the start, then in range.
PositionFault end_fault(const Number& start, const Number& end);

// end - start + 1, exact; the cut rounds it.
Number column_length(const Number& start, const Number& end);

}  // namespace korvel
