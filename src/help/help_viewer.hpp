// The full-screen help viewer.
#pragma once

#include <string>

namespace korvel {
class Program;

// Shows the help file; ends by restarting the program (Esc) or with the
// viewer's error report.
[[noreturn]] void show_help(Program& program, const std::string& file_name, int scheme);
}  // namespace korvel
