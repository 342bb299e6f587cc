#include "columns/positions.hpp"

namespace korvel {

bool position_in_range(double position) {
    return position >= kFirstPosition && position <= kLastPosition;
}

PositionCheck check_start(double start) {
    if (start == 0) return PositionCheck::zero;
    return position_in_range(start) ? PositionCheck::accepted : PositionCheck::out_of_range;
}

PositionCheck check_end(double start, double end) {
    if (end == 0) return PositionCheck::zero;
    if (end <= start) return PositionCheck::not_after_start;
    return position_in_range(end) ? PositionCheck::accepted : PositionCheck::out_of_range;
}

void set_column_span(ExtraColumn& column, double start, double end) {
    column.start = start;
    column.length = end - start + 1;
}

}  // namespace korvel
