// The header tags of Cabrillo 3.0 and the values its categories take, as
// data: a robot refuses a log whose header holds another tag (bar X-
// lines) or another category value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The value as the log should hold it (a category's value in its table's
// spelling), or nothing with `why` saying what the tag takes.
std::optional<std::string> cabrillo_tag_value(std::string_view tag, std::string_view value,
                                              std::string* why);

// The tags the station's own file may hold: name, address, e-mail, club,
// location.
bool is_station_tag(std::string_view tag);

// The categories a header of these lines leaves to the robot's default,
// as one note for the report; empty when none is left.
std::string assumed_categories(const std::vector<std::string>& header_lines);

}  // namespace korvel
