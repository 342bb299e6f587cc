/*
 * Checks typed positions by value, fractions included, and derives the column length.
 */
#include "columns/positions.hpp"

namespace korvel {

bool position_in_range(const Number& position) {
    return position >= Number(kFirstPosition) && position <= Number(kLastPosition);
}

PositionFault start_fault(const Number& start) {
    return position_in_range(start) ? PositionFault::none : PositionFault::range;
}

PositionFault end_fault(const Number& start, const Number& end) {
    // Order is tested first: 50 after a start of 60 reports order, though it is out of range too.
    if (end <= start) return PositionFault::order;
    return position_in_range(end) ? PositionFault::none : PositionFault::range;
}

Number column_length(const Number& start, const Number& end) {
    return end - start + Number(1);
}

}  // namespace korvel
