#include "help/help_viewer.hpp"

#include "shell/program.hpp"

namespace korvel {
// Placeholder until the viewer lands: straight back to the menu.
void show_help(Program& program, const std::string&, int) { program.restart(); }
}  // namespace korvel
