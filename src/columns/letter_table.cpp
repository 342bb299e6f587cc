/*
 * Holds one constant table that ties each column letter to its menu label and tag, and searches it
 * from front to back for a typed answer. Both lookups hand out views of string literals, so a
 * result stays valid for the whole run.
 */
#include "columns/letter_table.hpp"
#include "engine/forms/field_tags.hpp"
#include "text/ascii.hpp"

namespace korvel {

const std::array<ColumnLetter, 25>& column_letters() {
    // Order matters beyond the search: draw_field_menu picks cells by index, so 'j' at index 9
    // tops the middle column and 's' at 18 the right one.
    static constexpr std::array<ColumnLetter, 25> kLetters = {{
        {'a', "Age", "<age:"},
        {'b', "ARRL Section", "<arrl_sect:"},
        {'c', "County", "<cnty:"},
        {'d', "Comment", "<comment:"},
        {'e', "Continent", "<cont:"},
        {'f', "Contest identifier", "<contest_id:"},
        {'g', "CQ Zone", "<cqz:"},
        {'h', "DXCC", "<dxcc:"},
        {'i', "Grid square", "<gridsquare:"},
        {'j', "IOTA", "<iota:"},
        {'k', "ITU Zone", "<ituz:"},
        {'l', "Name", "<name:"},
        {'m', "Notes", "<notes:"},
        {'n', "Prefix", "<pfx:"},
        {'o', "Propagation Mode", "<prop_mode:"},
        {'p', "QSL MSG", "<qslmsg:"},
        {'q', "QSL via", "<qsl_via:"},
        {'r', "QTH", "<qth:"},
        {'s', "Power received", "<rx_pwr:"},
        {'t', "SAT. Mode", "<sat_mode:"},
        {'u', "SAT. Name", "<sat_name:"},
        {'v', "Serial # received", "<srx:"},
        {'w', "State", "<state:"},
        {'x', "TEN TEN Nr.", "<ten_ten:"},
        {'y', "VE Province", "<ve_prov:"},
    }};
    // Checked while compiling, so a mistyped tag stops the build.
    static_assert([] {
        for (const ColumnLetter& l : kLetters)
            if (!is_specifier_opening(l.tag)) return false;
        return true;
    }(), "a letter's tag is a data specifier's opening");
    return kLetters;
}

std::optional<std::string_view> lookup_tag(std::string_view answer) {
    // The size test comes first so that answer[0] is never read from an empty answer.
    if (answer.size() != 1) return std::nullopt;
    const char c = ascii_lower(answer[0]);
    for (const ColumnLetter& l : column_letters()) {
        if (l.letter == c) return l.tag;
    }
    return std::nullopt;
}

std::optional<std::string_view> lookup_tag_or_field(std::string_view letter_or_name) {
    // Letters win; "State" fails here by its length and is then matched by name.
    if (auto tag = lookup_tag(letter_or_name)) return tag;
    for (const ColumnLetter& l : column_letters()) {
        if (ascii_lower(letter_or_name) == specifier_name(l.tag)) return l.tag;
    }
    return std::nullopt;
}

}  // namespace korvel
