// What a mode written in the log's three mode columns means to each form:
// the ADIF 3 form's mode and submode, the report's guess, the Cabrillo
// code and the family the dupe finder counts as one mode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "text/ascii.hpp"
#include "engine/log/layout.hpp"

namespace korvel {

// The modes contests score apart; a dupe is the same call, band and family.
enum class ModeFamily : std::uint8_t { cw, phone, fm, rtty, digital };
inline constexpr std::array<std::string_view, 5> kFamilyNames = {"CW", "PH", "FM", "RY", "DG"};
inline constexpr std::string_view family_name(ModeFamily f) {
    return kFamilyNames[static_cast<std::size_t>(f)];
}

// How sure the ADIF 3 form is of what a logged mode means: sure enough to
// write it so, only a guess for the report ("likely RTTY"), or it is
// ADIF's own mode already.
enum class Adif3Meaning : std::uint8_t { own, sure, guess };

struct LoggedMode {
    std::string_view logged;  // upper case, as the columns hold it trimmed
    Adif3Meaning meaning;
    std::string_view adif_mode, adif_submode;  // for sure and guess
    std::string_view cabrillo;
    ModeFamily family;
};

namespace logged_modes_detail {
using enum Adif3Meaning;
using enum ModeFamily;
inline constexpr std::array<LoggedMode, 18> kModes = {{
    {"CW", own, "", "", "CW", cw},
    {"SSB", own, "", "", "PH", phone},
    {"AM", own, "", "", "PH", phone},
    {"FM", own, "", "", "FM", fm},
    {"RTTY", own, "", "", "RY", rtty},
    {"USB", sure, "SSB", "USB", "PH", phone},
    {"LSB", sure, "SSB", "LSB", "PH", phone},
    {"PH", guess, "SSB", "", "PH", phone},
    {"PHO", guess, "SSB", "", "DG", digital},
    {"RTT", sure, "RTTY", "", "RY", rtty},
    {"RY", guess, "RTTY", "", "RY", rtty},
    {"TTY", guess, "RTTY", "", "DG", digital},
    {"SST", sure, "SSTV", "", "DG", digital},
    {"HEL", sure, "HELL", "", "DG", digital},
    {"OLI", sure, "OLIVIA", "", "DG", digital},
    {"DOM", sure, "DOMINO", "", "DG", digital},
    {"MFS", sure, "MFSK", "", "DG", digital},
    {"CON", sure, "CONTESTI", "", "DG", digital},
}};

// A mode of up to kLongest bytes as one number: its length and its bytes in
// upper case, so that a mode is found by comparing numbers.
inline constexpr std::size_t kLongest = 7;
constexpr std::uint64_t mode_key(std::string_view m) {
    std::uint64_t k = m.size();
    for (std::size_t i = 0; i < m.size(); ++i)
        k |= std::uint64_t{static_cast<unsigned char>(ascii_upper(m[i]))} << (8 * (i + 1));
    return k;
}
inline constexpr auto kKeys = [] {
    std::array<std::uint64_t, kModes.size()> keys{};
    for (std::size_t i = 0; i < kModes.size(); ++i) keys[i] = mode_key(kModes[i].logged);
    return keys;
}();
constexpr bool keyed() {
    for (const LoggedMode& m : kModes)
        if (m.logged.empty() || m.logged.size() > kLongest) return false;
    return true;
}
static_assert(keyed(), "every logged mode 1 to kLongest bytes");
}  // namespace logged_modes_detail

inline constexpr const auto& logged_mode_rows() {
    return logged_modes_detail::kModes;
}

// Every mode not in the table but for an empty one.
inline constexpr LoggedMode kOtherMode = {"", Adif3Meaning::own, "", "", "DG",
                                          ModeFamily::digital};

// The row of a logged mode (spaces around it and the letter case aside),
// kOtherMode for one not in the table, null for an empty one.
inline const LoggedMode* logged_mode(std::string_view mode) {
    using namespace logged_modes_detail;
    mode = trim_spaces(mode);
    if (mode.empty()) return nullptr;
    if (mode.size() > kLongest) return &kOtherMode;
    const std::uint64_t key = mode_key(mode);
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i] == key) return &kModes[i];
    return &kOtherMode;
}

}  // namespace korvel
