/*
 * Draws the conversion's progress frame and fills its bar as the QSO counter rises. The input size
 * gives an expected count, and the counter's share of it becomes a step that picks the cells to
 * fill. The bar keeps the next counter at which the step changes, so a batch can skip those
 * between. The frame has to come first, as its shaded track would cover cells already filled.
 */
#include "shell/progress.hpp"

#include <cmath>
#include <limits>

namespace korvel {

namespace {
void put_at(Console& con, int row, int col, unsigned char ch) {
    con.move_cursor(row, col);
    const char c = static_cast<char>(ch);
    con.write_text(std::string_view(&c, 1));
    con.end_line();
}
}  // namespace

void draw_progress_frame(Console& con, std::uint64_t input_size, const std::string& input_base,
                         const std::string& output_base, const std::string& output_ext) {
    if (input_size < kProgressThreshold) return;
    con.move_cursor(9, 10);
    con.write_text("Converting ");
    con.write_text(input_base + ".dat to ");
    con.write_text(output_base + output_ext);
    con.end_line();

    con.move_cursor(13, 10);
    con.write_text("0\t" + std::string(14, ' ') + "50" + std::string(19, ' ') + "100%");
    con.end_line();

    put_at(con, 10, 10, 218);
    for (int c = 11; c <= 53; ++c) put_at(con, 10, c, 196);
    put_at(con, 10, 53, 191);
    put_at(con, 11, 10, 179);
    for (int c = 12; c <= 51; ++c) put_at(con, 11, c, 176);
    put_at(con, 11, 53, 179);
    put_at(con, 12, 10, 192);
    for (int c = 11; c <= 53; ++c) put_at(con, 12, c, 196);
    put_at(con, 12, 53, 217);
}

long progress_step_number(std::uint64_t input_size, std::int64_t qso_counter) {
    // Single precision on purpose: the bar's figures depend on its rounding.
    const float expected = static_cast<float>(static_cast<double>(input_size) / 78.0);
    const float q = static_cast<float>(static_cast<double>(qso_counter) / expected);
    const double product = static_cast<double>(q) * 50.0;  // exact in double
    // Catches infinity and NaN too, as from an input size of 0, before the cast to long; -1 draws
    // nothing.
    if (!(product < 1e15)) return -1;
    return static_cast<long>(std::floor(product)) - 6;
}

void progress_step(Console& con, std::uint64_t input_size, std::int64_t qso_counter) {
    if (input_size < kProgressThreshold) return;
    const long step = progress_step_number(input_size, qso_counter);
    if (step < 1 || step > 40) return;
    // The track ends at column 51, so step 40 fills columns 50 and 51 again, as step 39 did. Two
    // cells a step leave no gap when one step is skipped.
    const int c = step == 40 ? 39 : static_cast<int>(step);
    put_at(con, 11, c + 11, 219);
    put_at(con, 11, c + 12, 219);
}

namespace {
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
}  // namespace

ProgressBar::ProgressBar(Console& con, std::uint64_t input_size)
    : con_(con), input_size_(input_size), next_(input_size < kProgressThreshold ? kNever : 0) {}

// The step grows with the counter (every rounding on the way is monotonic),
// so the next counter of another step is found by doubling and halving.
// Past step 40 nothing is drawn again.
void ProgressBar::advance(std::int64_t qso_counter) {
    progress_step(con_, input_size_, qso_counter);
    const long step = progress_step_number(input_size_, qso_counter);
    if (step > 40) {
        next_ = kNever;
        return;
    }
    std::int64_t below = qso_counter;  // its step is `step`
    std::int64_t span = 1;
    std::int64_t above = qso_counter + 1;
    while (progress_step_number(input_size_, above) == step) {
        below = above;
        // Stops the doubling before the sum can overflow.
        if (above > kNever / 4) {
            next_ = kNever;
            return;
        }
        span *= 2;
        above = qso_counter + span;
    }
    // `below` still has the step, `above` no longer does. From 100 with a change at 107, doubling
    // stops at 104 and 108, and halving tries 106, then 107.
    while (above - below > 1) {
        const std::int64_t mid = below + (above - below) / 2;
        (progress_step_number(input_size_, mid) == step ? below : above) = mid;
    }
    next_ = above;
}

void ProgressBar::steps(std::int64_t first, std::int64_t last) {
    for (std::int64_t c = first; c <= last;) {
        step(c);
        if (next_ > last) break;
        // At least one further on, so the loop ends whatever next_ holds.
        c = std::max(c + 1, next_);
    }
}

}  // namespace korvel
