// Duplicate QSOs: a QSO with the same call, band and mode as an earlier one
// of the log. Sponsors and award uploads look for them; the files keep them
// (a sponsor removes a dupe without penalty, while dropping a QSO that was
// none costs points), so they are only listed.
//
// What counts as the same:
// - the call as the Cabrillo and ADIF 3 forms write it: code-page letters
//   spelled in ASCII, spaces at the ends removed, and in capitals, since
//   call signs know no case ("q1abc" repeats "Q1ABC"); "Q1ABC/P" is another
//   call, as contest rules have it;
// - the band, by its name;
// - the mode by its Cabrillo category (cabrillo_mode()): USB, LSB and SSB
//   are one mode (PH), RTT and RTTY are one (RY), the digital modes other
//   than RTTY are one (DG), as contests score them.
// A record without a call or without a mode is nobody's dupe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/cut.hpp"

namespace korvel {

struct Dupe {
    std::uint64_t line = 0;        // the repeat
    std::uint64_t first_line = 0;  // the first QSO of the log with the same call, band and mode
    std::string call;              // as compared: ASCII, capitals
    std::string band;              // "20m", "70cm"
    std::string mode;              // "CW", "PH", "FM", "RY", "DG"
    // "line 212: dupe of line 87 (Q1ABC 20m CW)"
    std::string text() const;
};

// Finds the dupes of a log from its records in input order.
//
// A log converted in chunks: each chunk gets a finder of its own from
// fresh(), which sees the chunk's records with chunk-relative line numbers;
// the finder of the whole log then absorbs the chunks' finders in input
// order, which is when a chunk's first QSOs are compared with the chunks
// before. What a chunk's finder says from add() is what it has seen of the
// chunk alone; the findings of the whole log are those of its finder after
// the last absorb, the same as when one finder sees every record.
class DupeFinder {
  public:
    // The record of input line `line`. The dupe it is, if it is one of the
    // records seen so far (none for the first QSO with a call, band and mode).
    std::optional<Dupe> add(std::uint64_t line, const QsoFields& f);

    // How many records were dupes.
    std::uint64_t count() const { return count_; }
    // The first kKeep of them, in input order.
    std::vector<Dupe> dupes() const;
    static constexpr std::size_t kKeep = 2000;

    // An empty finder for a chunk that keeps no more findings than this one
    // still has room for.
    DupeFinder fresh() const;
    // Takes in a chunk's finder, the next chunk in input order, which
    // followed `lines_before` input lines.
    void absorb(const DupeFinder& chunk, std::uint64_t lines_before);

  private:
    struct Found {
        std::uint64_t line;
        std::uint32_t key;  // in keys_
    };
    // The key of the record in key_: the mode's category, the band, a NUL,
    // the call. False for a record that has no key.
    bool make_key(const QsoFields& f);
    std::uint32_t key_index(const std::string& key, std::uint64_t first_line, bool& added);
    Dupe dupe_of(const Found& found) const;

    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<const std::string*> keys_;   // in first-seen order, into index_
    std::vector<std::uint64_t> first_line_;  // per key
    std::vector<Found> found_;               // the first keep_ dupes
    std::size_t keep_ = kKeep;
    std::uint64_t count_ = 0;
    std::string key_, scratch_;
};

}  // namespace korvel
