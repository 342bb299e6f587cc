// The command line: GNU-style options parsed with getopt_long.
#pragma once

#include <string>
#include <vector>

#include "settings/run_settings.hpp"

namespace korvel {

// What the command line asks for. The options fill `settings` the way the
// menu's questions would; each BASE then runs with them.
struct CommandLine {
    enum class Action { menu, convert, help, version, contests };
    Action action = Action::menu;
    RunSettings settings;
    std::vector<std::string> bases;  // "-" is standard input
    bool quiet = false;              // neither screen nor summary
};

// The parse: the command line, or why it asks for nothing sensible (a
// usage error: main prints the message after "korvel: " and ends with the
// usage status, before any file is touched).
struct ParsedCommandLine {
    CommandLine command_line;
    std::string usage_error;  // empty: none
};

ParsedCommandLine parse_command_line(int argc, char** argv);

std::string usage_text();
std::string version_text();
// --contests: the contests --cabrillo holds templates of.
std::string contests_text();

// Why the screens cannot start, after "korvel: ": term is $TERM (nullptr
// when unset), description the answer of setupterm for it (1 found, 0 not
// in the terminal database, -1 no database).
std::string terminal_failure_text(const char* term, int description);

}  // namespace korvel
