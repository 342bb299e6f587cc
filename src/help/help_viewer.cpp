// The viewer: a title bar, a window onto the loaded lines and a status bar,
// redrawn whole after every key. Every failure inside it ends in its own
// error report, never in the shell's.
#include "help/help_viewer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/files.hpp"
#include "help/help_loader.hpp"
#include "help/help_screens.hpp"

namespace korvel {

namespace {

// The offset runs from 1 to 3254; a step that reaches this limit starts again at column 1.
constexpr int kOffsetLimit = 3255;
constexpr std::size_t kVisibleWidth = 79;
constexpr int kMarkerColour = 31;  // bright white, blinking
constexpr int kWatchColumn = 45;
// WRAP takes columns 25-28 and the time starts at 45, both inside the blank run between the two
// status texts.
constexpr int kWrapColumn = 25;

// Both bars are 80 columns: the title in columns 30-49, the status texts in
// columns 1-18 and 60-79.
const std::string kTitleBar = std::string(29, ' ') + " KORVEL v. 1.6. Help" + std::string(31, ' ');
const std::string kStatusBar =
    "  F1 Help for help" + std::string(41, ' ') + "ESC=Return to KORVEL" + " ";

// top and bottom are entry numbers of the loaded text, both inclusive, and 0 means not set yet.
// With 25 rows the window holds 23 entries, at the start 2 to 24. offset is the column, counted
// from 1, shown at the left edge.
struct Viewer {
    std::string path;
    HelpText text;
    bool word_wrap = false;
    bool watch = false;
    int top = 0;
    int bottom = 0;
    int offset = 1;
    int scheme = 1;
    SchemeColours colours;
    int rows = 25;
};

void set_scheme_colours(Console& con, const Viewer& v) {
    con.set_colour(v.colours.fg, v.colours.bg);
}
void set_bar_colours(Console& con, const Viewer& v) {
    con.set_colour(v.colours.bg, v.colours.fg);
}

// Loads the file and sets up the window: at the start the first time,
// otherwise the same entries with the offset back at 1.
void load(Console& con, Viewer& v) {
    // The table keeps its full size however short the file is, so a window left beyond the new
    // last line still indexes valid, empty entries.
    load_help_file(v.text, v.path, v.word_wrap);
    v.rows = con.screen_rows();
    if (v.top == 0) v.top = 2;
    if (v.bottom == 0) v.bottom = v.rows - 1;
    v.offset = 1;
    look_up_scheme(v.scheme, v.colours);
}

void draw(Console& con, const Viewer& v) {
    set_bar_colours(con, v);
    con.move_cursor(1, 1);
    con.write_text(kTitleBar);
    con.end_line();
    set_scheme_colours(con, v);
    con.move_cursor(2, 1);
    for (int entry = v.top; entry <= v.bottom; ++entry) {
        // Every row starts as blanks over the full width, so a shorter line wipes what stood there
        // before.
        std::string row(kCols, ' ');
        if (entry >= 0 && entry <= kHelpLastEntry) {
            const std::string& line = v.text.lines[entry];
            const auto from = static_cast<std::size_t>(v.offset - 1);
            // A line that ends left of the offset stays blank; without this test the subtraction
            // below would wrap around and replace() would throw.
            if (from < line.size()) {
                const std::size_t n = std::min(kVisibleWidth, line.size() - from);
                row.replace(0, n, line, from, n);
            }
        }
        // The loader puts its truncation marker in the last entry. The colour is chosen anew for
        // each row, so the blinking does not run on into the rows below.
        if (entry == v.text.last_line && v.text.truncated)
            con.set_colour(kMarkerColour, v.colours.bg);
        else
            set_scheme_colours(con, v);
        con.write_text(row);
    }
    set_bar_colours(con, v);
    std::string bar = kStatusBar;
    if (v.word_wrap) bar.replace(kWrapColumn - 1, 4, "WRAP");
    con.move_cursor(v.rows, 1);
    con.write_text(bar);
}

// Sleeps until a key arrives; with the watch on, the time is rewritten each
// time the second changes.
Key next_key(Console& con, const Viewer& v) {
    if (!v.watch) return con.wait_key();
    for (;;) {
        con.move_cursor(v.rows, kWatchColumn);
        con.write_text(con.time_of_day());
        if (std::optional<Key> key = con.read_key()) return *key;
        // Waits only for the rest of the current second: at 250 ms into it, 750 ms. A key ends the
        // loop at the next read.
        con.wait_for_input(1000 - con.backend().ms_into_second());
    }
}

// Puts the last line on the bottom row when the window has run past it: with 25 rows and 100 as
// the last entry, 78 to 100. When the text fits on one screen that sum would give a top below 2,
// so the second test sets the window back to the start.
void end_clamp(Viewer& v) {
    const int last = v.text.last_line;
    if (v.bottom > last) {
        v.top = last - v.rows + 3;
        v.bottom = last;
    }
    if (v.rows > last) {
        v.top = 2;
        v.bottom = v.rows - 1;
    }
}

void start_clamp(Viewer& v) {
    if (v.top < 2) {
        v.top = 2;
        v.bottom = v.rows - 1;
    }
}

void move_window(Viewer& v, int lines) {
    v.top += lines;
    v.bottom += lines;
    if (lines > 0)
        end_clamp(v);
    else
        start_clamp(v);
}

// Only the right end wraps round; moving left stops at column 1.
void move_offset(Viewer& v, int columns) {
    v.offset += columns;
    if (v.offset >= kOffsetLimit) v.offset = 1;
    if (v.offset < 1) v.offset = 1;
}

// Back where the viewer was entered: the screen as it was; the caller then
// starts over.
void leave(Console& con, const ScreenCopy& copy, int recorded_row) {
    con.move_cursor(recorded_row > 1 ? recorded_row - 1 : 1, 1);
    con.restore_screen(copy);
}

// Returns on Esc.
void run_viewer(Console& con, const std::string& file_name, int scheme,
                std::vector<std::string>& places) {
    // The row and the screen are taken before anything is drawn, as leave() needs both to bring
    // back the caller's view.
    const int recorded_row = con.current_row();
    const ScreenCopy copy = con.save_screen();
    // The shell's key strings would turn F1-F4 into its menu tokens.
    for (int n = 1; n <= 10; ++n) con.define_key(n, "");

    Viewer v;
    v.scheme = scheme;
    // Filled before the load, so that show_help() still has the list when the load throws.
    places = help_file_places(file_name);
    v.path = first_existing_place(places);
    load(con, v);
    for (;;) {
        draw(con, v);
        const Key key = next_key(con, v);
        // One line less than the window, so a line of the old page stays in view: from 2-24 a page
        // down goes to 24-46.
        const int page = v.rows - 3;
        if (key == key::kEsc) {
            leave(con, copy, recorded_row);
            return;
        }
        switch (key.scan()) {
            case scan::kPgDn:
                move_window(v, page);
                break;
            case scan::kPgUp:
                move_window(v, -page);
                break;
            case scan::kDown:
                move_window(v, 1);
                break;
            case scan::kUp:
                move_window(v, -1);
                break;
            case scan::kRight:
                move_offset(v, 1);
                break;
            case scan::kLeft:
                move_offset(v, -1);
                break;
            case scan::kCtrlRight:
                move_offset(v, 10);
                break;
            case scan::kCtrlLeft:
                move_offset(v, -10);
                break;
            case scan::kEnd:
                // The same sums as in end_clamp(), but made unconditionally, since here the window
                // may lie well before the end.
                v.top = v.text.last_line - v.rows + 3;
                v.bottom = v.text.last_line;
                if (v.rows > v.text.last_line) {
                    v.top = 2;
                    v.bottom = v.rows - 1;
                }
                v.offset = 1;
                break;
            case scan::kHome:
                v.top = 2;
                v.bottom = v.rows - 1;
                v.offset = 1;
                break;
            case scan::kF1:
                show_help_for_help(con, v.colours);
                break;
            // The codes of F2 to F4 follow that of F1. The scheme goes round from 3 to 0.
            case scan::kF1 + 1:
                v.scheme = v.scheme + 1 == 4 ? 0 : v.scheme + 1;
                look_up_scheme(v.scheme, v.colours);
                break;
            case scan::kF1 + 2:
                v.word_wrap = !v.word_wrap;
                // Lines are cut while loading, so changing the wrap reads the file again, and a
                // failure now ends the viewer as one at the start would.
                load(con, v);
                break;
            case scan::kF1 + 3:
                v.watch = !v.watch;
                break;
            default:
                break;
        }
    }
}

}  // namespace

HelpEnd show_help(Console& con, const std::string& file_name, int scheme) {
    // Declared outside the try block so that the handler can read it.
    std::vector<std::string> places;
    try {
        run_viewer(con, file_name, scheme, places);
    } catch (const IoError& e) {
        write_help_error_report(con, e.code());
        HelpEnd end{true, e.file(), e.reason(), {}, false};
        // The first place is opened only if it exists or if none does, so when it is reported as
        // not found the remaining places are listed as searched too. A name holding "/" has just
        // one place and leaves the list empty.
        if (e.code() == kFileNotFound && !places.empty() && e.file() == places.front()) {
            end.elsewhere.assign(places.begin() + 1, places.end());
            const char* env = std::getenv("KORVEL_HELP");
            // An empty KORVEL_HELP counts as unset, as it does in the search.
            end.korvel_help_set = env && *env;
        }
        return end;
    } catch (const std::bad_alloc&) {
        write_help_error_report(con, kOutOfMemory);
        // This IoError is built only for its reason text and is not thrown.
        return {true, "", IoError(kOutOfMemory, "", ENOMEM).reason(), {}, false};
    }
    return {};
}

}  // namespace korvel
