// Drawn in a fixed order: the bars, the ruler and the field menu are written
// over the preview, so only log lines 5 to 13 stay visible.
#include "columns/selection_screen.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "columns/letter_table.hpp"
#include "engine/log/cut.hpp"
#include "engine/log/lines.hpp"
#include "io/files.hpp"

namespace korvel {

namespace {

constexpr const char* kTitleBar =
    "                            ADIF Selection menu                                 ";
constexpr const char* kPositionBar =
    " Select position: (0 means return to main menu)        |.....................|  ";
constexpr const char* kRulerTens = "5     6         7     7  ";
constexpr const char* kRulerUnits = "45678901234567890123456  ";

constexpr int kPreviewLines = 14;
// The preview's room on the screen, from the exchange area's first position.
constexpr std::size_t kPreviewWidth = 23;
// The preview shows nothing past its width; a runaway line costs no memory.
constexpr std::size_t kKeptPositions = 128;

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A cell of the field menu: the letter text in colour 14, then the label
// filled out to its width in colour 7, on the menu's blue.
void write_menu_cell(Console& con, int row, int col, std::string_view before, char letter,
                     std::string_view after, std::string_view label, std::size_t width) {
    std::string letter_text(before);
    if (letter != 0) {
        letter_text += '[';
        letter_text += letter;
        letter_text += ']';
    }
    letter_text += after;
    con.move_cursor(row, col);
    con.set_colour(14);
    con.write_text(letter_text);
    con.set_colour(7);
    con.write_text(padded(label, width));
}

void draw_field_menu(Console& con) {
    const auto& letters = column_letters();
    for (std::size_t i = 0; i < 9; ++i) {
        const int row = 2 + static_cast<int>(i);
        const ColumnLetter& left = letters[i];
        std::string left_label(" ");
        left_label += left.label;
        write_menu_cell(con, row, 1, " ", left.letter, "", left_label, 26);
        const ColumnLetter& middle = letters[9 + i];
        write_menu_cell(con, row, 31, "", middle.letter, " ", middle.label, 23);
        if (18 + i < letters.size()) {
            const ColumnLetter& right = letters[18 + i];
            write_menu_cell(con, row, 58, " ", right.letter, " ", right.label, 18);
        } else {
            // Rows 9 and 10 have no letter on the right: blue blanks.
            write_menu_cell(con, row, 58, "     ", 0, "", "", 18);
        }
    }
}

}  // namespace

bool show_selection_screen(Console& con, const std::string& log_path,
                           const std::function<void()>& log_read) {
    con.clear_screen();

    auto log = std::make_unique<InputFile>(log_path);
    LineReader reader(*log, 1 << 16, kKeptPositions);
    for (int i = 0; i < kPreviewLines; ++i) {
        // Running out of lines is a read failure, and the guard is still on;
        // a signal that stopped the reading ends the program instead.
        if (reader.at_end()) {
            con.check_signal();
            return false;
        }
        const std::string_view line = reader.next();
        const std::string_view cut = field_at(line, layout::exchange_area.first, kPreviewWidth);
        con.move_cursor(10 + i, 55);
        con.set_colour(12, 7);
        std::string text(" ");
        text += cut;
        text += "  ";
        con.write_text(text);
    }

    con.move_cursor(11, 1);
    con.set_colour(1, 7);
    con.write_text(kPositionBar);
    con.move_cursor(12, 56);
    con.set_colour(1, 7);
    con.write_text(kRulerTens);
    con.move_cursor(13, 56);
    con.set_colour(1, 7);
    con.write_text(kRulerUnits);

    log.reset();
    con.set_colour(7, 0);
    con.move_cursor(1, 1);
    con.set_colour(1, 7);
    con.write_text(kTitleBar);
    con.move_cursor(23, 1);
    con.set_colour(1, 7);
    con.write_text(kStandingWarning);

    con.set_colour(7, 1);
    log_read();
    draw_field_menu(con);
    con.set_colour(7, 0);
    return true;
}

}  // namespace korvel
