// The record of a run: filled by the menu's questions or by the command
// line's options, consumed by the one run.
#pragma once

#include <cstdint>
#include <string>

#include "convert/exchange_settings.hpp"

namespace korvel {

// Survives a restart except for the mode and the input base name.
struct RunSettings {
    std::string mode;  // the menu's token; "" in the plain command-line run
    std::string input_base;
    std::string output_base;
    std::string contest_id;
    int contest_id_length = 0;
    std::string additional_comment;
    double comment_column = 0;
    ExtraColumn column1;
    ExtraColumn column2;
    bool second_column = false;
    std::uint64_t input_size = 0;

    // The command line names files whole: "-" is standard input (output), a
    // ".dat" (".adi") typed in any case is not added again, any other name
    // is a base name. Empty: the files come from the base names above, as
    // the menu's questions give them; an empty output name follows the input.
    std::string input_name;
    std::string output_name;
};

}  // namespace korvel
