// Positions are kept as typed, fraction and all; the example rounds them the
// way the conversion does, so it shows what the records will hold.
#include "columns/position_dialogue.hpp"

#include <string>
#include <string_view>

#include "columns/letter_table.hpp"
#include "columns/positions.hpp"
#include "columns/selection_screen.hpp"
#include "engine/log/exchange.hpp"
#include "engine/log/lines.hpp"
#include "io/files.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

const std::string kStartPrompt =
    " Select start position [>=" + std::to_string(kFirstPosition) + "]: ";
constexpr const char* kEndPrompt = " Select end position [>start]: ";
constexpr const char* kExampleLabel = " Here is an example of your selected exchange: ";
constexpr const char* kLetterPrompt = " Select ADIF column (see ADIF Selection menu): ";
constexpr const char* kMoreColumnsQuestion =
    " Do you want to convert more columns? [Y/N]           ";
constexpr const char* kSecondPositionBar =
    " Select position: (0 means no other column)            |.....................|  ";
const std::string kRangeWarning = "      WARNING! Check position - the start position must be >= " +
                                  std::to_string(kFirstPosition) + " and =<" +
                                  std::to_string(kLastPosition) + " !!  ";
constexpr const char* kOrderWarning =
    "      WARNING! Check position - the end position must be higher than start!!  ";

constexpr int kWarningRow = 23;
constexpr int kAnswerFieldCol = 32;
constexpr int kExampleLineNumber = 7;
constexpr int kQuestionRow = 16;
// The example cut never reaches past position 100.
constexpr std::size_t kKeptPositions = 128;

// Where one column's dialogue writes; column 2 sits five rows lower.
struct ColumnRows {
    int number;
    int start, end, example, letter;
};

ColumnRows rows_of(int number) {
    const int off = number == 1 ? 0 : 5;
    return {number, 12 + off, 13 + off, 14 + off, 15 + off};
}

void blank_answer_field(Console& con, int row) {
    con.move_cursor(row, kAnswerFieldCol);
    con.set_colour(7, 0);
    con.write_text("  ");
    con.end_line();
}

// The message blinks over the standing line for five seconds; keys typed
// meanwhile stay queued for the next prompt.
void show_warning(Console& con, std::string_view message) {
    con.move_cursor(kWarningRow, 1);
    con.set_colour(28, 7);
    con.write_text(message);
    con.beep(2);
    con.wait_seconds(5);
    con.move_cursor(kWarningRow, 1);
    con.set_colour(1, 7);
    con.write_text(kStandingWarning);
}

// The end counts as 0 until its prompt has been answered, so a warning for
// the start blanks both fields.
void range_warning(Console& con, const ColumnRows& rows, const Number& start, const Number& end) {
    show_warning(con, kRangeWarning);
    if (!position_in_range(start)) blank_answer_field(con, rows.start);
    if (!position_in_range(end)) blank_answer_field(con, rows.end);
    con.set_colour(7, 0);
}

void order_warning(Console& con, const ColumnRows& rows) {
    show_warning(con, kOrderWarning);
    blank_answer_field(con, rows.end);
    con.set_colour(7, 0);
}

// What one column's dialogue needs of the program.
struct Dialogue {
    Console& con;
    const std::string& log_path;
    const ExampleComment& comment;
};

// The 7th line of the log cut as the records will be, with the additional
// comment in front when it belongs to this column.
void show_example(const Dialogue& d, const ColumnRows& rows, const ChosenColumn& column) {
    Console& con = d.con;
    InputFile log(d.log_path);
    LineReader reader(log, 1 << 16, kKeptPositions);
    std::string_view line;
    for (int i = 0; i < kExampleLineNumber; ++i) line = reader.next();
    std::string value;
    if (d.comment.column == rows.number) value = d.comment.text + " ";
    value += cut_column(line, column.rounded());
    con.move_cursor(rows.example, 1);
    con.write_text(kExampleLabel);
    con.write_text(value);
    con.end_line();
}

// One column's positions, example and letter. Nothing when the operator
// answered 0 at a position prompt (the caller decides what that means).
std::optional<ChosenColumn> enter_column(const Dialogue& d, int number) {
    Console& con = d.con;
    const ColumnRows rows = rows_of(number);
    Number start;
    Number end;
    for (;;) {
        con.move_cursor(rows.start, 1);
        if (number == 2) con.set_colour(7, 0);
        start = con.prompt_number(kStartPrompt);
        if (start.is_zero()) return std::nullopt;
        if (start_fault(start) == PositionFault::none) break;
        range_warning(con, rows, start, end);
    }
    for (;;) {
        con.move_cursor(rows.end, 1);
        end = con.prompt_number(kEndPrompt);
        if (end.is_zero()) return std::nullopt;
        const PositionFault fault = end_fault(start, end);
        if (fault == PositionFault::none) break;
        if (fault == PositionFault::order)
            order_warning(con, rows);
        else
            range_warning(con, rows, start, end);
    }
    ChosenColumn column;
    column.start = start;
    column.length = column_length(start, end);

    show_example(d, rows, column);
    for (;;) {
        con.move_cursor(rows.letter, 1);
        const std::string answer = con.prompt_text(kLetterPrompt, true);
        if (auto tag = lookup_tag(answer)) {
            column.tag = std::string(*tag);
            break;
        }
    }
    return column;
}

bool wants_second_column(Console& con) {
    con.move_cursor(kQuestionRow, 1);
    con.set_colour(1, 7);
    con.write_text(kMoreColumnsQuestion);
    con.end_line();
    for (;;) {
        const Key key = con.wait_key();
        // A plain key's letter in capitals, 0 for any other key.
        const char answer =
            key == Key::character(key.ch()) ? ascii_upper(static_cast<char>(key.ch())) : 0;
        if (answer == 'N') return false;
        if (answer == 'Y') return true;
    }
}

void finish(Console& con) {
    con.set_colour(7);
    con.set_text_mode();
    con.clear_screen();
}

}  // namespace

std::optional<ColumnChoice> run_column_dialogue(Console& con, const std::string& log_path,
                                                const ExampleComment& comment) {
    const Dialogue d{con, log_path, comment};
    ColumnChoice chosen;
    if (std::optional<ChosenColumn> first = enter_column(d, 1))
        chosen.first = std::move(*first);
    else
        return std::nullopt;
    if (wants_second_column(con)) {
        con.move_cursor(11, 1);
        con.set_colour(1, 7);
        con.write_text(kSecondPositionBar);
        chosen.second = enter_column(d, 2);
    }
    finish(con);
    return chosen;
}

}  // namespace korvel
