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
// - the band, by its name ("70Cm" and "70cm" are one);
// - the mode by its Cabrillo category (cabrillo_mode()): USB, LSB and SSB
//   are one mode (PH), RTT and RTTY are one (RY), the digital modes other
//   than RTTY are one (DG), as contests score them.
// A record without a call or without a mode is nobody's dupe.
//
// Every QSO of a log is remembered, so the finder is kept small: a call of
// up to twelve letters, digits, "/", "-" and spaces is packed into one
// 64-bit word and stands with its band, mode and first line in a table of
// 16-byte slots; any other call is kept as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    // "dupe of line 87 (Q1ABC 20m CW)"
    std::string what() const;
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
    // `keep`: how many dupes dupes() keeps.
    explicit DupeFinder(std::size_t keep = kKeep);

    // The record of input line `line`. The dupe it is, if it is one of the
    // records seen so far (none for the first QSO with a call, band and mode).
    std::optional<Dupe> add(std::uint64_t line, const QsoFields& f);
    // The same without making the dupe: whether the record repeats one seen
    // so far. last_dupe() then makes it.
    bool repeats(std::uint64_t line, const QsoFields& f);
    Dupe last_dupe() const;

    // How many records were dupes.
    std::uint64_t count() const { return count_; }
    // The first kKeep of them, in input order.
    const std::vector<Dupe>& dupes() const { return kept_; }
    static constexpr std::size_t kKeep = 2000;

    // An empty finder for a chunk that keeps no more dupes than this one
    // still has room for (`keep`: no more than that either).
    DupeFinder fresh(std::size_t keep = kKeep) const;
    // Takes in a chunk's finder, the next chunk in input order, which
    // followed `lines_before` input lines. Returns the chunk's QSOs that
    // are dupes of a QSO of an earlier chunk, which the chunk could not
    // know: for each key the chunk's first QSO with it, in input order.
    std::vector<Dupe> absorb(const DupeFinder& chunk, std::uint64_t lines_before);
    // The first line of the log with the call, band and mode of `d` (after
    // the chunk that holds it was absorbed, the log's, not the chunk's).
    std::uint64_t first_line_of(const Dupe& d) const;

  private:
    // A call packed into a word, with its band and mode category.
    struct Slot {
        std::uint64_t call = 0;  // 0: the slot is free
        std::uint64_t meta = 0;  // first line << 8 | band and mode
    };
    struct Key {
        std::uint64_t call = 0;  // packed, or 0 for a call kept as text
        std::uint8_t band_mode = 0;
        std::string text;  // band, mode and call, for a call that does not pack
    };
    struct Met {  // a chunk's key, as first met
        Key key;
        std::uint64_t first_line;
    };
    // The key of the record in key_; false for a record that has no key.
    bool make_key(const QsoFields& f);
    // The first line of the key, inserting it with `line` when it is new.
    std::uint64_t first_line(const Key& key, std::uint64_t line, bool& added);
    std::uint64_t* find(const Key& key);
    const std::uint64_t* find(const Key& key) const;
    void grow();
    Dupe dupe_of(const Key& key, std::uint64_t line, std::uint64_t first) const;
    bool key_of(const Dupe& d, Key& key) const;

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::unordered_map<std::string, std::uint64_t> texts_;  // calls that do not pack
    bool chunk_ = false;    // made by fresh(): remembers its keys in order
    std::vector<Met> met_;  // a chunk's keys as first met
    std::vector<Dupe> kept_;
    std::size_t keep_ = kKeep;
    std::uint64_t count_ = 0;
    // The record last given to repeats().
    Key key_;
    std::uint64_t line_ = 0, first_ = 0;
    std::string scratch_, call_;
    // Mode categories of the modes seen (at most three bytes each).
    std::uint32_t mode_keys_[8] = {};
    char mode_codes_[8] = {};
    std::size_t modes_seen_ = 0;
};

}  // namespace korvel
