/*
 * Checks header tags and their values against fixed tables, and tells which scored categories a
 * header leaves out. A tag is looked up exactly, then its value is tested by what the entry holds:
 * nothing (free text), "#" (digits) or a list of words. No state is kept between calls, so they
 * may come in any order.
 */
#include "engine/forms/cabrillo_tags.hpp"

#include <array>

#include "engine/forms/contests.hpp"

namespace korvel {

namespace {

// Values stand one space apart and hold no space themselves, since the lookup cuts at single
// spaces and the refusal prints the whole string as it is.
struct Tag {
    std::string_view tag;
    // The values, spaces between; empty: free text. "#" : a whole number.
    std::string_view values;
};

// The size must follow the number of entries: a spare one would have an empty tag and take free
// text for it.
constexpr std::array<Tag, 28> kTags = {{
    {"CATEGORY-ASSISTED", "ASSISTED NON-ASSISTED"},
    {"CATEGORY-BAND",
     "ALL 160M 80M 40M 20M 15M 10M 6M 4M 2M 222 432 902 1.2G 2.3G 3.4G 5.7G 10G 24G 47G 75G "
     "122G 134G 241G LIGHT VHF-3-BAND VHF-FM-ONLY"},
    {"CATEGORY-MODE", "CW DIGI FM RTTY SSB MIXED"},
    {"CATEGORY-OPERATOR", "SINGLE-OP MULTI-OP CHECKLOG"},
    {"CATEGORY-POWER", "HIGH LOW QRP"},
    {"CATEGORY-STATION",
     "DISTRIBUTED FIXED MOBILE PORTABLE ROVER ROVER-LIMITED ROVER-UNLIMITED EXPEDITION HQ SCHOOL "
     "EXPLORER"},
    {"CATEGORY-TIME", "6-HOURS 8-HOURS 12-HOURS 24-HOURS"},
    {"CATEGORY-TRANSMITTER", "ONE TWO LIMITED UNLIMITED SWL"},
    {"CATEGORY-OVERLAY", "CLASSIC ROOKIE TB-WIRES YOUTH NOVICE-TECH OVER-50"},
    {"CERTIFICATE", "YES NO"},
    {"CLAIMED-SCORE", "#"},
    {"CLUB", ""},
    {"EMAIL", ""},
    {"GRID-LOCATOR", ""},
    {"LOCATION", ""},
    {"NAME", ""},
    {"ADDRESS", ""},
    {"ADDRESS-CITY", ""},
    {"ADDRESS-STATE-PROVINCE", ""},
    {"ADDRESS-POSTALCODE", ""},
    {"ADDRESS-COUNTRY", ""},
    {"OPERATORS", ""},
    {"OFFTIME", ""},
    {"SOAPBOX", ""},
    {"DEBUG", ""},
    {"CALLSIGN", ""},
    {"CONTEST", ""},
    {"CREATED-BY", ""},
}};

constexpr std::array<std::string_view, 9> kStationTags = {
    "NAME",         "ADDRESS",           "ADDRESS-CITY", "ADDRESS-STATE-PROVINCE",
    "ADDRESS-POSTALCODE", "ADDRESS-COUNTRY", "EMAIL",   "CLUB",
    "LOCATION"};

// The categories a robot scores by, which it takes a default for.
constexpr std::array<std::string_view, 5> kScored = {
    "CATEGORY-OPERATOR", "CATEGORY-POWER", "CATEGORY-ASSISTED", "CATEGORY-TRANSMITTER",
    "CATEGORY-STATION"};

}  // namespace

std::optional<std::string> cabrillo_tag_value(std::string_view tag, std::string_view value,
                                              std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Tested before the table, which holds no X- tag and would refuse it; the value is passed
    // through as given.
    if (tag.starts_with("X-")) return std::string(value);
    for (const Tag& t : kTags) {
        if (t.tag != tag) continue;
        if (t.values.empty()) return std::string(value);
        if (t.values == "#") {
            for (char c : value)
                if (c < '0' || c > '9') return fail(std::string(tag) + " is a whole number, digits alone");
            return std::string(value);
        }
        std::string_view rest = t.values;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            // At the last value `space` is npos and substr() takes all that is left, so the NO of
            // "YES NO" is still compared before the loop breaks.
            const std::string_view v = rest.substr(0, space);
            // The table's spelling is returned, not the caller's: "single-op" gives SINGLE-OP.
            // Whole values are compared, so "10" matches neither 10M nor 10G.
            if (same_ignoring_case(v, value)) return std::string(v);
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
        return fail(std::string(tag) + " is one of " + std::string(t.values));
    }
    return fail("not a Cabrillo 3.0 tag (X-" + std::string(tag) + " for one of your own)");
}

bool is_station_tag(std::string_view tag) {
    for (std::string_view t : kStationTags)
        if (t == tag) return true;
    return false;
}

// Looks only at whether a tag is present, not at its value, and names the absent ones in the order
// of kScored, a comma between.
std::string assumed_categories(const std::vector<std::string>& lines) {
    std::string left;
    for (std::string_view tag : kScored) {
        bool given = false;
        // The colon right behind the tag shows that the whole tag matched, and the size test keeps
        // that index inside the line. "CATEGORY-POWER: LOW" counts as given, "CATEGORY-POWER"
        // alone does not.
        for (const std::string& l : lines)
            if (l.size() > tag.size() && l.starts_with(tag) && l[tag.size()] == ':') given = true;
        if (given) continue;
        if (!left.empty()) left += ", ";
        left += tag;
    }
    if (left.empty()) return {};
    return "Not in the header, so the robot takes its default (CATEGORY-POWER: HIGH, which some "
           "contests score as a check log): " +
           left + "; give them with --cabrillo-header.";
}

}  // namespace korvel
