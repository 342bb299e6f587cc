// Base names to file names on a file system where case matters, and the
// check that a run never writes a file it reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/files.hpp"
#include "settings/run_settings.hpp"

namespace korvel {

struct InputName {
    std::string path;
    bool lower_case = false;       // found as ".dat"
    bool standard_stream = false;  // "-": standard input
};

// What the command line names: "-" is the standard stream; a name ending in
// `ext` in any case is the file itself; any other is a base name.
bool names_standard_stream(const std::string& name);
bool has_extension(const std::string& name, const char* ext);
// The name without a trailing `ext` (any case).
std::string without_extension(const std::string& name, const char* ext);

// base + ".DAT" if it exists, else + ".dat", else the first other case-variant
// of the extension in that directory, else base + ".DAT". Only the
// extension's case varies: "log" never finds "LOG.DAT".
InputName resolve_input_name(const std::string& base);

// An existing file named base + ".ADI" with the extension in any case, else
// base + ".adi" when the input was ".dat", else base + ".ADI"; the same with
// ".LOG" for a Cabrillo log.
std::string resolve_output_name(const std::string& base, bool input_lower_case,
                                const char* ext = ".ADI");

// An existing name that is neither a regular file nor a directory: a
// device, a FIFO, a socket.
bool names_special_file(const std::string& name);

// The same for names from the command line, where a special file (such as
// /dev/null or a FIFO) is also taken as it is named.
InputName resolve_input_file(const std::string& name);
std::string resolve_output_file(const std::string& name, bool input_lower_case,
                                const char* ext = ".ADI");

// The output a command-line run writes, before resolve_output_file: the
// --output name, else the input's base name; after standard input it is
// standard output, as for any filter.
std::string command_line_output_name(const std::string& output_option, bool input_is_stdin,
                                     const std::string& input_base);

// A file the run writes: "-" is standard output.
std::unique_ptr<OutputFile> open_named_output(const std::string& name);

// Whether a command-line run of `base` writes to standard output (the ADIF
// or the report), so that its screen has to go elsewhere.
bool writes_standard_output(const RunSettings& settings, const std::string& base);

// Why the options' use of standard output cannot work, or "": the report
// there beside the menu's screen, or beside the ADIF.
std::string standard_output_fault(const std::vector<std::string>& bases,
                                  const RunSettings& settings);

// A file a run touches, for the check that nothing it reads is written.
struct RunFile {
    enum class Role { log, output, report };
    Role role;
    std::string name;  // "-": standard input for a log, standard output else
};

// Throws IoError (75) naming both when a file that is written (an output,
// the report) is one that is read (a log, standard input included), or the
// report is an output; files are compared by device and inode, and names
// with nothing there yet by their directory and last part. Called before
// anything is created or emptied.
void refuse_clashes(const std::vector<RunFile>& files);

// The same for one run: its log, its output and its report ("": none).
void refuse_clashes(const std::string& input, const std::string& output, const std::string& report);

// The same for a whole command-line run before its first log: the log and
// the output of every BASE as the runs will name them, and the report,
// which would otherwise overwrite a later BASE's log.
std::optional<IoError> command_line_clash(const std::vector<std::string>& bases,
                                          const RunSettings& settings);

// While one lives, each directory is read at most once for the lookups of
// case variants above, however many names are looked up in it: a thousand
// logs in one directory cost one reading, not a thousand. Files created
// meanwhile are added as note_created_file() names them. One at a time.
class DirectoryListingCache {
  public:
    DirectoryListingCache();
    ~DirectoryListingCache();
    DirectoryListingCache(const DirectoryListingCache&) = delete;
    DirectoryListingCache& operator=(const DirectoryListingCache&) = delete;
    // How many directories it has read so far.
    int directories_read() const;
};

// A file this program has just created, so that a cached listing of its
// directory holds it.
void note_created_file(const std::string& path);

}  // namespace korvel
