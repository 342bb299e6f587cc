#pragma once

namespace korvel {
class Program;

// Draws the menu and runs what its key chooses; never returns.
[[noreturn]] void show_main_menu(Program& program);
void draw_main_menu(class Console& con);
}  // namespace korvel
