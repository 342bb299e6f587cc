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
// - the mode by its family (logged_modes.hpp), as contests score them.
// A record without a call or without a mode is nobody's dupe.
//
// Every QSO of a log is remembered, and every record asks, so the finder
// is kept small where it is asked: a call of up to twelve letters, digits,
// "/", "-" and spaces is packed into one 64-bit word, which leads to the
// bits of the bands and modes met with that call; the first lines of a
// call's bands and modes, only needed for the dupes that are listed, are
// found by the call's slot: one in a word of its own, more in a block of a
// pool that grows by pages (no table twice the size while it is copied).
// Any other call is kept as text.
//
// Every table is hashed under a key drawn once a run, so that no log can be
// made whose calls crowd one run of slots (the calls are the log's, and a
// log may come from anyone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log/cut.hpp"

namespace korvel {

// A dupe as the report lists it.
struct Dupe {
    std::uint64_t line = 0;        // the repeat
    std::uint64_t first_line = 0;  // the first QSO of the log with the same call, band and mode
    std::string call;              // as compared: ASCII, capitals
    std::string band;              // "20m", "70cm"
    std::string mode;              // "CW", "PH", "FM", "RY", "DG"
};

// Finds the dupes of a log from its records in input order.
//
// A log converted in chunks: each chunk gets a finder of its own from
// fresh(), which sees the chunk's records with chunk-relative line numbers;
// the finder of the whole log then absorbs the chunks' finders in input
// order, which is when a chunk's first QSOs are compared with the chunks
// before. What a chunk's finder says from repeats() is what it has seen of
// the chunk alone; the dupes of the whole log are those its finder said
// and the ones absorb() returns, the same as when one finder sees every
// record.
//
// A dupe stays its key (key_bytes()) until it is listed: spell() makes
// the call, band and mode of it.
class DupeFinder {
  public:
    // `hash_key`: what the tables are hashed under (a test gives its own).
    explicit DupeFinder(std::uint64_t hash_key = run_hash_key());

    // The key drawn for this run (from the kernel's random source).
    static std::uint64_t run_hash_key();
    // The longest run of taken slots in the table of calls: what a look-up
    // may have to walk.
    std::size_t longest_call_run() const;

    // Whether the record of input line `line` repeats one seen so far (no
    // for the first QSO with a call, band and mode). `mode_slot`, when not
    // negative: below kModeSlots, the same for every record of the same mode
    // and no other.
    bool repeats(std::uint64_t line, const QsoFields& f, int mode_slot = -1);
    static constexpr int kModeSlots = 16;
    // The key of the record repeats() last said yes to, and the first line
    // with it (0 once no first lines are kept).
    std::string_view key_bytes() const;
    std::uint64_t first_line() const { return lookup_line(key_); }
    // The call, band and mode of a key's bytes, into `d`.
    static void spell(std::string_view key_bytes, Dupe& d);

    // How many records were dupes.
    std::uint64_t count() const { return count_; }

    // An empty finder for a chunk. `firsts`: the chunk's absorb is to name
    // the dupes it finds. Without, the chunk's finder only notes each
    // record's key, and absorb() counts the dupes among them: repeats()
    // says no to all, and no call has a note.
    DupeFinder fresh(bool firsts = true) const;
    // A chunk's QSO that is the dupe of a QSO of an earlier chunk.
    struct Repeat {
        std::uint64_t line = 0;  // of the log
        std::uint64_t first_line = 0;
        std::string key_bytes;
    };
    // Takes in a chunk's finder, the next chunk in input order, which
    // followed `lines_before` input lines. Returns the chunk's QSOs that
    // are dupes of a QSO of an earlier chunk, which the chunk could not
    // know: for each key the chunk's first QSO with it, in input order.
    // Without `firsts`, once no first lines are wanted, they are only
    // counted, a call at a time.
    std::vector<Repeat> absorb(const DupeFinder& chunk, std::uint64_t lines_before,
                               bool firsts = true);
    // The first line of the log with a key (after the chunk that holds it
    // was absorbed, the log's, not the chunk's); `otherwise` if none is kept.
    std::uint64_t first_line_of(std::string_view key_bytes, std::uint64_t otherwise) const;

    // A byte kept with the call of the record last given to repeats(), for
    // what else is known of the call as it stands (its judging): 0 until
    // set. Null when that record's call was kept as text or it had no key.
    std::uint8_t* last_call_note() { return note_; }

    // The first lines are wanted no more: nothing after this is listed
    // (the report's short form once it holds what it shows). Dupes are
    // counted all the same.
    void stop_first_lines() { lines_wanted_ = false; }

  private:
    struct Key {
        std::uint64_t call = 0;  // packed, or 0 for a call kept as text
        std::uint8_t combo = 0;  // band and mode category
        std::string text;        // band, mode and call, for a call that does not pack
    };
    // A chunk's key, as first met: a packed call, or the index of a call
    // kept as text in met_texts_ (with `call` 0).
    struct Met {
        std::uint64_t call;
        std::uint64_t
            line_combo;  // the first line above the combo (or text index) in the byte below
    };
    // A call and the bands and modes met with it, and the call's note in
    // the top byte: one look-up per record. The combos from kLow on (bands
    // of today's band plan beyond the classic table) stand in high_.
    struct CallSlot {
        std::uint64_t call = 0;  // 0: the slot is free
        std::uint64_t bits = 0;
    };
    static constexpr unsigned kLow = 56;
    static constexpr std::uint64_t kLowBits = (std::uint64_t{1} << kLow) - 1;
    // A first line: the call, and the line above the combo in the byte below.
    struct LineSlot {
        std::uint64_t call = 0;  // 0: the slot is free
        std::uint64_t line_combo = 0;
    };
    // The key of the record in key_; false for a record that has no key.
    bool make_key(const QsoFields& f, int mode_slot);
    // A call's band and mode category in the byte of its key.
    static std::uint8_t combo_of(int band, int mode_code);
    static void put_key_bytes(const Key& key, std::string& out);
    static void key_from_bytes(std::string_view bytes, Key& key);
    // Whether the key was met before; if not it is now, at `line`.
    bool met_before(const Key& key, std::uint64_t line);
    CallSlot& call_slot(std::uint64_t call);  // a new one for a new call
    std::uint64_t lookup_line(const Key& key) const;
    void put_line(std::uint64_t call, std::uint8_t combo, std::uint64_t line);

    struct KeyedHash {
        std::uint64_t key = 0;
        std::size_t operator()(std::uint64_t call) const;
        std::size_t operator()(const std::string& text) const;
    };
    std::uint64_t hash_key_;
    std::vector<CallSlot> calls_;
    // by call: the combos from kLow on
    std::unordered_map<std::uint64_t, std::uint64_t, KeyedHash> high_;
    std::size_t calls_used_ = 0;
    unsigned calls_shift_ = 64 - 9;  // 64 minus the log2 of calls_.size()
    // The size of the largest chunk's table absorbed: what a chunk's finder
    // starts with, made where the finders are made and freed, not grown
    // in another thread.
    std::size_t chunk_calls_ = 512;
    // The first lines of the combos below kLow, by the call's slot in
    // calls_ (none until the first is put): the line itself, or where the
    // call's block of them is in the pool. A block is its count and size
    // class, then line << 8 | combo, by combo.
    std::vector<std::uint32_t> firsts_;
    static constexpr std::size_t kPageEntries = std::size_t{1} << 14;
    std::vector<std::unique_ptr<std::uint64_t[]>> pages_;  // never moved: no copy when growing
    std::size_t page_used_ = 0;
    std::vector<std::uint32_t> free_blocks_[7];  // by size class, blocks a call outgrew
    std::uint32_t new_block(unsigned size_class);
    std::uint64_t* block(std::uint32_t off) const {
        return pages_[off / kPageEntries].get() + off % kPageEntries;
    }
    void put_first(std::size_t slot, std::uint8_t combo, std::uint64_t line);
    std::uint64_t first_of(std::size_t slot, std::uint8_t combo) const;
    // The first lines of the combos from kLow on.
    std::vector<LineSlot> lines_;  // none until the first is put
    std::size_t lines_used_ = 0;
    bool lines_wanted_ = true;
    std::unordered_map<std::string, std::uint64_t, KeyedHash> texts_;  // calls that do not pack
    bool chunk_ = false;     // made by fresh(): remembers its keys in order
    bool deferred_ = false;  // a chunk's that only counts: its keys wait for absorb()
    std::vector<Met> met_;   // a chunk's keys as first met
    std::vector<std::string> met_texts_;
    std::uint64_t count_ = 0;
    // The record last given to repeats().
    Key key_;
    std::uint64_t line_ = 0;
    std::uint8_t* note_ = nullptr;
    std::string scratch_, call_;
    mutable std::string key_bytes_;
    // Mode categories of the modes seen (at most three bytes each).
    std::uint32_t mode_keys_[8] = {};
    char mode_codes_[8] = {};
    std::size_t modes_seen_ = 0;
    signed char slot_codes_[kModeSlots] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace korvel
