// Base names to file names on a file system where case matters.
#pragma once

#include <string>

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
// of the extension in that directory, else base + ".DAT".
InputName resolve_input_name(const std::string& base);

// An existing file whose extension is ".ADI" in any case, else base + ".adi"
// when the input was ".dat", else base + ".ADI".
std::string resolve_output_name(const std::string& base, bool input_lower_case);

// An existing name that is neither a regular file nor a directory: a
// device, a FIFO, a socket.
bool names_special_file(const std::string& name);

// The same for names from the command line, where a special file (such as
// /dev/null or a FIFO) is also taken as it is named.
InputName resolve_input_file(const std::string& name);
std::string resolve_output_file(const std::string& name, bool input_lower_case);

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
