// The column letters of the selection screen: the ADIF field behind each.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace korvel {

struct ColumnLetter {
    char letter;             // lower case, a to y
    std::string_view label;  // shown in the field menu
    std::string_view tag;    // "<age:" ...; the writer adds length, ">" and value
};

// The 25 letters in alphabetical order; there is none for z.
const std::array<ColumnLetter, 25>& column_letters();

// The tag text of the letter that is the whole answer, in either case; no
// entry for anything else (empty, two characters, z, digits).
std::optional<std::string_view> lookup_tag(std::string_view answer);

// For the command line: a letter as above, or the field's name as its tag
// holds it ("age", "state" ...) in any case.
std::optional<std::string_view> lookup_tag_or_field(std::string_view letter_or_name);

}  // namespace korvel
