// The help file in memory: a fixed table of lines, filled from the file
// whole or cut into pieces, with a guard that stops a runaway file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvel {

// Entries 0 to 32000; the first line goes into entry 2, so that with the
// window at the start entry n shows on screen row n.
inline constexpr int kHelpFirstEntry = 2;
inline constexpr int kHelpLastEntry = 32000;
inline constexpr std::size_t kHelpPieceWidth = 74;
// Loading stops when less than this is left of the budget.
inline constexpr std::size_t kHelpMemoryThreshold = 15002;
// What the loaded text may take; the guard keeps the threshold of it free.
inline constexpr std::size_t kHelpMemoryBudget = std::size_t{32} << 20;
inline constexpr const char* kTruncationMarker = "..... File can't be showed in the whole .....";

struct HelpText {
    std::vector<std::string> lines;  // entries 0..kHelpLastEntry
    int last_line = 1;               // 1 when nothing was loaded
    bool truncated = false;          // the guard or the table's end stopped loading
};

// A name without "/" is taken from the current directory; every "//" then
// collapses to "/". A name holding "/" is used as given.
std::string complete_help_name(const std::string& name, const std::string& current_directory);

// Where the viewer looks for `name`, in this order: the completed name (the
// current directory); when the name holds no "/", the file KORVEL_HELP
// names, then the program's own directory (a build tree), then the
// installed copy (<program's directory>/../share/korvel/NAME), so that any
// install prefix and any relocated tree find it.
std::vector<std::string> help_file_places(const std::string& name, const std::string& current_dir,
                                          const std::string& program_path,
                                          const char* korvel_help);
// The first of those places that exists, else the first, whose opening then
// fails.
std::string first_existing_place(const std::vector<std::string>& places);
std::string help_file_path(const std::string& name, const std::string& current_dir,
                           const std::string& program_path, const char* korvel_help);
// The same with the current directory, the program's path (/proc/self/exe)
// and KORVEL_HELP. The directory gone gives IoError 76 (path not found).
std::vector<std::string> help_file_places(const std::string& name);
std::string help_file_path(const std::string& name);

// Reads the file into a fresh table: whole lines, or with word wrap pieces
// of 74 characters (an empty line then a single space). Throws IoError when
// the file cannot be read.
void load_help_file(HelpText& text, const std::string& path, bool word_wrap,
                    std::size_t budget = kHelpMemoryBudget);

}  // namespace korvel
