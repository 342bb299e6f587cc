// The function-key menu.
#pragma once

#include <optional>

#include "console/keys.hpp"
#include "engine/conversion_mode.hpp"

namespace korvel {
class Console;

// What a key at the main menu chose.
struct MenuChoice {
    enum class Action { convert, help, quit };
    Action action = Action::convert;
    Mode mode = Mode::automatic;  // the mode of a conversion
    constexpr bool operator==(const MenuChoice&) const = default;
};

// The strings the function keys deliver from the top on, so that F1 and the
// character it types choose alike.
void define_menu_keys(Console& con);

// The choice a key makes at the menu; nothing for a key the menu ignores.
std::optional<MenuChoice> menu_choice(const Key& key);

void draw_main_menu(Console& con);

// Draws the menu and waits for a key that chooses something.
MenuChoice show_main_menu(Console& con);
}  // namespace korvel
