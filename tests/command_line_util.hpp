// Test helper: the command line as main hands it to the parser.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.hpp"

namespace korvel {

inline ParsedCommandLine parse_words(std::vector<std::string> words) {
    words.insert(words.begin(), "korvel");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(words.size()), argv.data());
}

// The command line of words that must parse.
inline CommandLine parse(std::vector<std::string> words) {
    ParsedCommandLine p = parse_words(std::move(words));
    EXPECT_EQ(p.usage_error, "");
    return p.command_line;
}

// The usage error's text, or "(accepted)".
inline std::string usage_error_of(std::vector<std::string> words) {
    const std::string error = parse_words(std::move(words)).usage_error;
    return error.empty() ? "(accepted)" : error;
}

}  // namespace korvel
