// The tests a typed column position must pass and the length it gives, for
// the selection screen and for any other way a column is chosen. Pure.
#pragma once

#include <string>

#include "console/number.hpp"
#include "engine/log/layout.hpp"

namespace korvel {

inline constexpr int kFirstPosition = static_cast<int>(layout::exchange_area.first);
inline constexpr int kLastPosition = static_cast<int>(layout::exchange_area.last());

// The range as messages give it.
inline const std::string kPositionRange = ">= " + std::to_string(kFirstPosition) +
                                          " and <= " + std::to_string(kLastPosition);

// kFirstPosition <= position <= kLastPosition, by the typed decimal value.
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
