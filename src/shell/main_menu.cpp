/*
 * Draws the main menu and turns a key press into a choice. One table serves both directions:
 * define_menu_keys gives the function keys the characters they type, and menu_choice looks a typed
 * character up in the same rows. A function key is matched only through its character, so
 * define_menu_keys must run before show_main_menu waits.
 */
#include "shell/main_menu.hpp"

#include <string_view>

#include "console/console.hpp"
#include "shell/program.hpp"

namespace korvel {

namespace {

using Action = MenuChoice::Action;

// The menu's keys: the character each types, and the function key that
// types it (0: none, the key itself).
struct MenuKey {
    int function_key;
    char token;
    MenuChoice choice;
};
// The row with 0 matches no function key, as define_menu_keys counts from 1; '*' is reached only
// by typing it.
constexpr MenuKey kMenuKeys[] = {
    {1, '@', {Action::convert, Mode::automatic}},
    {2, '~', {Action::convert, Mode::contest_id}},
    {3, '\\', {Action::convert, Mode::id_as_comment}},
    {4, '^', {Action::convert, Mode::extra_column}},
    {5, '=', {Action::convert, Mode::extra_column_comment}},
    {6, '!', {Action::quit}},
    {10, '|', {Action::help}},
    {0, '*', {Action::convert, Mode::automatic}},
};

void line(Console& con, int colour, const char* text) {
    con.set_colour(colour);
    con.write_text(text);
    con.end_line();
}
}  // namespace

void draw_main_menu(Console& con) {
    con.set_colour(7, 0);
    con.clear_screen();
    line(con, 11, kProgramTitle);
    line(con, 11, kProgramPurpose);
    line(con, 11, kCopyrightLine);
    con.end_line();
    con.end_line();
    line(con, 14, "Press: [F1] - automatic NAME/QTH or COMMENTS mode");
    line(con, 14, "       [F2] - CONTEST_ID mode");
    line(con, 14, "       [F3] - CONTEST IDENTIFIER into COMMENTS field");
    line(con, 14, "       [F4] - Choose more columns");
    line(con, 14, "       [F5] - Choose more columns with additional comment");
    line(con, 14, "       [F6] - Quit");
    con.end_line();
    con.end_line();
    line(con, 14, "       [F10] - help");
    con.end_line();
    line(con, 11, "       *** Empty filename means QUIT! ***");
    con.end_line();
    // The lines above leave colour 11 set; later text starts from 7 again.
    con.set_colour(7);
}

void define_menu_keys(Console& con) {
    // 7, 8 and 9 have no row, so they are defined with empty text.
    for (int n = 1; n <= 10; ++n) {
        std::string_view text;
        for (const MenuKey& k : kMenuKeys)
            if (k.function_key == n) text = std::string_view(&k.token, 1);
        con.define_key(n, text);
    }
}

std::optional<MenuChoice> menu_choice(const Key& key) {
    // The first matching row wins, so each token must stay unique in the table.
    for (const MenuKey& k : kMenuKeys)
        if (key == Key::character(static_cast<std::uint8_t>(k.token))) return k.choice;
    return std::nullopt;
}

MenuChoice show_main_menu(Console& con) {
    draw_main_menu(con);
    for (;;)
        if (const std::optional<MenuChoice> choice = menu_choice(con.wait_key())) return *choice;
}

}  // namespace korvel
