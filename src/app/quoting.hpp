// Names and values as GNU tools quote them for a terminal: what could be
// taken for shell syntax is put in single quotes, and a control or
// non-printable byte is written as an escape ($'\033'), so that no byte of
// a file name reaches the terminal raw. So are the characters that show
// nothing or turn the text around (the Unicode format characters): a name
// cannot pass for another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Quoted only when it has to be ("contest.DAT" stays as it is, "a b" is
// 'a b'), for file names at the start of a line.
std::string quote_name(std::string_view name);

// Always in quotes ('--bogus'), for a value inside a sentence.
std::string quote_value(std::string_view value);

// What follows "korvel: " for a failure: "NAME: reason", or the reason
// alone without a name, and a second name after it when the failure
// concerns two files.
std::string failure_text(std::string_view file, std::string_view reason,
                         std::string_view other = {});

// The reason of a help file found nowhere, with the other places looked in
// and how to name one.
std::string help_not_found_reason(std::string_view reason,
                                  const std::vector<std::string>& elsewhere, bool korvel_help_set);

}  // namespace korvel
