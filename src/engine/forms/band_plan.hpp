// The bands of today's band plan as ADIF names them, in the order of
// frequency, each with the frequency a Cabrillo QSO: line gives for it (in
// kHz, or "1.2G" ...; none for a band that Cabrillo's list lacks, and none
// for 630 m, 560 m and 60 m: TrustedQSL's Cabrillo reader takes no frequency
// of theirs and stops the whole upload at the line).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/ascii.hpp"

namespace korvel {

struct PlanBand {
    std::string_view adif;  // lower case, as ADIF spells it
    std::string_view cabrillo;
};

inline constexpr std::array<PlanBand, 33> kBandPlan = {{
    {"2190m", ""},    {"630m", ""},     {"560m", ""},     {"160m", "1800"}, {"80m", "3500"},
    {"60m", ""},      {"40m", "7000"},  {"30m", "10100"}, {"20m", "14000"}, {"17m", "18068"},
    {"15m", "21000"}, {"12m", "24890"}, {"10m", "28000"}, {"8m", ""},       {"6m", "50"},
    {"5m", ""},       {"4m", "70"},     {"2m", "144"},    {"1.25m", "222"}, {"70cm", "432"},
    {"33cm", "902"},  {"23cm", "1.2G"}, {"13cm", "2.3G"}, {"9cm", "3.4G"},  {"6cm", "5.7G"},
    {"3cm", "10G"},   {"1.25cm", ""},   {"6mm", ""},      {"4mm", ""},      {"2.5mm", ""},
    {"2mm", ""},      {"1mm", ""},      {"submm", ""},
}};

inline constexpr std::array<std::string_view, kBandPlan.size()> band_plan_names() {
    std::array<std::string_view, kBandPlan.size()> names{};
    for (std::size_t i = 0; i < kBandPlan.size(); ++i) names[i] = kBandPlan[i].adif;
    return names;
}

// The place of a band (any case: "70Cm") in the order of frequency, the
// lowest first; kBandPlan.size() for a name that is no band's.
constexpr std::size_t band_rank(std::string_view band) {
    std::size_t i = 0;
    while (i < kBandPlan.size() && !ascii_equal_ci(band, kBandPlan[i].adif)) ++i;
    return i;
}

}  // namespace korvel
