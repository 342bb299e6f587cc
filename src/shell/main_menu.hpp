// The function-key menu.
#pragma once

#include <string>

namespace korvel {
class Console;

void draw_main_menu(Console& con);

// Draws the menu and waits for a key that chooses something: the token of a
// mode, or "|" for the help viewer. F6 ends the program here.
std::string show_main_menu(Console& con);
}  // namespace korvel
