// The "Converting" line and the 40-cell bar shown while a large log converts.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.hpp"

namespace korvel {

inline constexpr std::uint64_t kProgressThreshold = 8000;

// output_ext: how the line writes the output's extension (".log" for a
// Cabrillo log).
void draw_progress_frame(Console& con, std::uint64_t input_size, const std::string& input_base,
                         const std::string& output_base, const std::string& output_ext = ".adi");

// The bar step for a QSO counter: 1-40 fills cells, anything else draws nothing.
long progress_step_number(std::uint64_t input_size, std::int64_t qso_counter);

void progress_step(Console& con, std::uint64_t input_size, std::int64_t qso_counter);

// The progress step of a whole run: the same cells as progress_step for
// every counter, but the arithmetic is done only when the counter reaches
// the next counter whose step differs (drawing a step again changes
// nothing), so a line costs one compare.
class ProgressBar {
  public:
    ProgressBar(Console& con, std::uint64_t input_size);
    void step(std::int64_t qso_counter) {
        if (qso_counter >= next_) advance(qso_counter);
    }
    // Every counter from first to last was seen, in any order.
    void steps(std::int64_t first, std::int64_t last);

  private:
    void advance(std::int64_t qso_counter);

    Console& con_;
    std::uint64_t input_size_;
    std::int64_t next_;  // the first counter whose step may differ from the last drawn
};

}  // namespace korvel
