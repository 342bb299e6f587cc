// The "Converting" line and the 40-cell bar shown while a large log converts.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.hpp"

namespace korvel {

inline constexpr std::uint64_t kProgressThreshold = 8000;

void draw_progress_frame(Console& con, std::uint64_t input_size, const std::string& input_base,
                         const std::string& output_base);

// The bar step for a QSO counter: 1-40 fills cells, anything else draws nothing.
long progress_step_number(std::uint64_t input_size, std::int64_t qso_counter);

void progress_step(Console& con, std::uint64_t input_size, std::int64_t qso_counter);

}  // namespace korvel
