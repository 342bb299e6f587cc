// Test helper: the command line as main hands it to the parser.
#pragma once

#include <string>
#include <vector>

#include "app/options.hpp"

namespace korvel {

inline CommandLine parse(std::vector<std::string> words) {
    words.insert(words.begin(), "korvel");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(words.size()), argv.data());
}

// The usage error's text, or "(accepted)".
inline std::string usage_error_of(std::vector<std::string> words) {
    try {
        parse(std::move(words));
    } catch (const UsageError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace korvel
