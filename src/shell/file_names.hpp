// Base names to file names on a file system where case matters.
#pragma once

#include <string>

namespace korvel {

struct InputName {
    std::string path;
    bool lower_case = false;  // found as ".dat"
};

// base + ".DAT" if it exists, else + ".dat", else the first other case-variant
// of the extension in that directory, else base + ".DAT".
InputName resolve_input_name(const std::string& base);

// An existing file whose extension is ".ADI" in any case, else base + ".adi"
// when the input was ".dat", else base + ".ADI".
std::string resolve_output_name(const std::string& base, bool input_lower_case);

}  // namespace korvel
