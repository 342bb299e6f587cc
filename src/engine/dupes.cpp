/*
 * Finds repeated QSOs by turning each record into a key of call, band and mode category and
 * remembering the input line that first had it. Keys whose call packs into a word go to an
 * open-addressed table, the others to a map of strings, and both are reached through the same
 * lookups. For a log split in chunks, each chunk's finder also lists its new keys in order, and
 * absorb() replays that list into the finder of the whole log before it merges the kept dupes.
 * Chunks must therefore be absorbed in input order, each with the number of lines before it.
 */
#include "engine/dupes.hpp"

#include <algorithm>
#include <array>

#include "engine/adif3_text.hpp"
#include "engine/cabrillo.hpp"
#include "engine/layout.hpp"

namespace korvel {

namespace {

// The position is part of the packed key, and dupe_of() reads the name back from it. The factor 5
// in the key arithmetic is the size of this list.
constexpr std::array<std::string_view, 5> kModes = {"CW", "PH", "FM", "RY", "DG"};

// 1 to 5 for the categories of kModes, 0 for none.
char mode_code(std::string_view category) {
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i] == category) return static_cast<char>(1 + i);
    return 0;
}

// Each band table entry's first entry of the same band ("70c" is "70C").
struct Canonical {
    std::array<std::uint8_t, kBands.size()> of{};
    Canonical() {
        for (std::size_t i = 0; i < kBands.size(); ++i) {
            of[i] = static_cast<std::uint8_t>(i);
            // The search stops at the first earlier match, so all spellings of a band get the
            // same, lowest index.
            for (std::size_t j = 0; j < i; ++j)
                if (adif3_band(kBands[j].value) == adif3_band(kBands[i].value)) {
                    of[i] = static_cast<std::uint8_t>(j);
                    break;
                }
        }
    }
};
const Canonical kCanonical;

// The band table's entry of a band name, or -1.
int band_entry_of(std::string_view band) {
    const std::string_view b = adif3_band(band);
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (adif3_band(kBands[i].value) == b) return kCanonical.of[i];
    return -1;
}

// 1-39 for the characters a packed call holds, 0 for any other.
constexpr std::array<std::uint8_t, 256> make_codes() {
    std::array<std::uint8_t, 256> c{};
    for (int i = 0; i < 26; ++i) c['A' + i] = static_cast<std::uint8_t>(1 + i);
    for (int i = 0; i < 10; ++i) c['0' + i] = static_cast<std::uint8_t>(27 + i);
    c['/'] = 37;
    c['-'] = 38;
    c[' '] = 39;
    return c;
}
constexpr std::array<std::uint8_t, 256> kCodes = make_codes();
// The inverse of kCodes: the character at index n has code n, so the two must change together. The
// "?" only fills index 0, which no packed character uses.
constexpr char kLetters[] = "?ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/- ";
constexpr std::size_t kPacked =
    12;  // 40^12 < 2^64: every code is at least 1, so no call packs to 0

// Base 40 without a zero digit: calls of different lengths differ too.
std::uint64_t pack(std::string_view call) {
    // 0 means that the call does not pack: it is empty, too long or has a character without a
    // code. "A1" packs to 1 * 40 + 28 = 68.
    if (call.size() > kPacked) return 0;
    std::uint64_t k = 0;
    for (char c : call) {
        const std::uint8_t code = kCodes[static_cast<unsigned char>(c)];
        if (code == 0) return 0;
        k = k * 40 + code;
    }
    return k;
}

std::string unpack(std::uint64_t k) {
    std::string s;
    // The last character comes out first, hence the reverse: 68 gives 68 % 40 = 28, "1", then 1,
    // "A".
    for (; k != 0; k /= 40) s += kLetters[k % 40];
    std::reverse(s.begin(), s.end());
    return s;
}

std::size_t hash(std::uint64_t call, std::uint8_t band_mode) {
    std::uint64_t h =
        (call ^ (std::uint64_t{band_mode} * 0x9E3779B97F4A7C15u)) * 0xff51afd7ed558ccdu;
    // Folds the high bits down, because the callers mask off all but the low ones.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// The mode byte is 1 to 5 in a usable key, so the first NUL is the one behind the band, and
// dupe_of() can split the key there.
std::string text_key(char mode, std::string_view band, std::string_view call) {
    std::string k(1, mode);
    k += band;
    k += '\0';
    k += call;
    return k;
}

}  // namespace

std::string Dupe::what() const {
    return "dupe of line " + std::to_string(first_line) + " (" + call + " " + band + " " + mode +
           ")";
}

std::string Dupe::text() const {
    return "line " + std::to_string(line) + ": " + what();
}

// The slot count must stay a power of two, since probing masks with size - 1; grow() keeps that by
// doubling.
DupeFinder::DupeFinder(std::size_t keep) : slots_(1024), keep_(keep) {}

bool DupeFinder::make_key(const QsoFields& f) {
    // The mode's category, from a small table of the modes seen.
    char mode = 0;
    if (f.mode.size() <= 3) {
        // The size in the top byte keeps modes of different lengths apart. "CW" becomes
        // 0x02005743.
        std::uint32_t k = static_cast<std::uint32_t>(f.mode.size()) << 24;
        for (std::size_t i = 0; i < f.mode.size(); ++i)
            k |= std::uint32_t{static_cast<unsigned char>(f.mode[i])} << (8 * i);
        std::size_t i = 0;
        while (i < modes_seen_ && mode_keys_[i] != k) ++i;
        if (i < modes_seen_) {
            mode = mode_codes_[i];
        } else {
            mode = mode_code(cabrillo_mode(adif3_text(f.mode, scratch_)));
            // Once the eight places are taken, a further mode is still worked out, only anew for
            // each record.
            if (modes_seen_ < std::size(mode_keys_)) {
                mode_keys_[modes_seen_] = k;
                mode_codes_[modes_seen_++] = mode;
            }
        }
    } else {
        mode = mode_code(cabrillo_mode(adif3_text(f.mode, scratch_)));
    }
    if (mode == 0 || f.band_value.empty()) return false;
    const int band = f.band ? kCanonical.of[band_number(*f.band)] : band_entry_of(f.band_value);

    const std::string_view spelled = adif3_text(f.call, scratch_);
    if (spelled.empty()) return false;
    call_.assign(spelled);
    for (char& c : call_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A band outside the table has no index to pack, so its record goes to the text keys even if
    // the call would fit.
    key_.call = band >= 0 ? pack(call_) : 0;
    if (key_.call != 0) {
        // Band entry 2 with PH (code 2) gives 2 * 5 + 1 = 11; dupe_of() gets them back as 11 / 5 =
        // 2 and 11 % 5 = 1.
        key_.band_mode = static_cast<std::uint8_t>(band * 5 + (mode - 1));
        key_.text.clear();
    } else {
        key_.band_mode = 0;
        key_.text = text_key(mode, adif3_band(f.band_value), call_);
    }
    return true;
}

std::uint64_t* DupeFinder::find(const Key& key) {
    return const_cast<std::uint64_t*>(std::as_const(*this).find(key));
}

const std::uint64_t* DupeFinder::find(const Key& key) const {
    if (key.call == 0) {
        const auto it = texts_.find(key.text);
        return it == texts_.end() ? nullptr : &it->second;
    }
    const std::size_t mask = slots_.size() - 1;
    // Linear probing, which ends because first_line() grows the table before it can fill up, so a
    // free slot is always met.
    for (std::size_t i = hash(key.call, key.band_mode) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.call == 0) return nullptr;
        if (s.call == key.call && static_cast<std::uint8_t>(s.meta) == key.band_mode)
            return &s.meta;
    }
}

void DupeFinder::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    // After the swap `old` holds the previous slots and slots_ the empty, doubled table. Every
    // entry is placed anew, since its position depends on the mask; the keys are distinct, so only
    // a free slot is looked for.
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.call == 0) continue;
        std::size_t i = hash(s.call, static_cast<std::uint8_t>(s.meta)) & mask;
        while (slots_[i].call != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

std::uint64_t DupeFinder::first_line(const Key& key, std::uint64_t line, bool& added) {
    added = false;
    if (key.call == 0) {
        auto [it, inserted] = texts_.try_emplace(key.text, line);
        added = inserted;
        if (inserted && chunk_) met_.push_back({key, line});
        return it->second;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(key.call, key.band_mode) & mask;
    for (;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.call == 0) break;
        if (s.call == key.call && static_cast<std::uint8_t>(s.meta) == key.band_mode)
            return s.meta >> 8;
    }
    slots_[i] = {key.call, line << 8 | key.band_mode};
    added = true;
    if (chunk_) met_.push_back({key, line});
    // Grows above three quarters full: with 1024 slots, at the 769th key.
    if (++used_ * 4 > slots_.size() * 3) grow();
    return line;
}

bool DupeFinder::repeats(std::uint64_t line, const QsoFields& f) {
    if (!make_key(f)) return false;
    bool added = false;
    // This and make_key() overwrite first_ and key_ even for a new QSO, so last_dupe() fits only
    // right after a call that returned true.
    first_ = first_line(key_, line, added);
    if (added) return false;
    line_ = line;
    ++count_;
    return true;
}

Dupe DupeFinder::dupe_of(const Key& key, std::uint64_t line, std::uint64_t first) const {
    Dupe d;
    d.line = line;
    d.first_line = first;
    if (key.call != 0) {
        d.call = unpack(key.call);
        d.band = adif3_band(kBands[key.band_mode / 5].value);
        d.mode = kModes[key.band_mode % 5];
    } else {
        const std::size_t nul = key.text.find('\0');
        d.mode = kModes[static_cast<std::size_t>(key.text[0] - 1)];
        // With "70cm" the NUL is at 5, and the four characters from 1 on are the band.
        d.band = key.text.substr(1, nul - 1);
        d.call = key.text.substr(nul + 1);
    }
    return d;
}

Dupe DupeFinder::last_dupe() const {
    return dupe_of(key_, line_, first_);
}

std::optional<Dupe> DupeFinder::add(std::uint64_t line, const QsoFields& f) {
    if (!repeats(line, f)) return std::nullopt;
    Dupe d = last_dupe();
    // Past the limit a dupe is still counted and returned, only not kept.
    if (kept_.size() < keep_) kept_.push_back(d);
    return d;
}

bool DupeFinder::key_of(const Dupe& d, Key& key) const {
    const char mode = mode_code(d.mode);
    const int band = band_entry_of(d.band);
    key.call = band >= 0 ? pack(d.call) : 0;
    if (key.call != 0) {
        key.band_mode = static_cast<std::uint8_t>(band * 5 + (mode - 1));
    } else {
        key.band_mode = 0;
        key.text = text_key(mode, d.band, d.call);
    }
    return mode != 0;
}

std::uint64_t DupeFinder::first_line_of(const Dupe& d) const {
    Key key;
    // Without a usable key, or with one this finder has not met, the line already in `d` stands.
    if (!key_of(d, key)) return d.first_line;
    const std::uint64_t* meta = find(key);
    if (!meta) return d.first_line;
    return key.call == 0 ? *meta : *meta >> 8;
}

DupeFinder DupeFinder::fresh(std::size_t keep) const {
    DupeFinder chunk;
    chunk.chunk_ = true;
    // The inner min keeps the subtraction from wrapping. With a limit of 2000 and 1990 kept, the
    // chunk may keep 10.
    chunk.keep_ = std::min(keep, keep_ - std::min(keep_, kept_.size()));
    return chunk;
}

std::vector<Dupe> DupeFinder::absorb(const DupeFinder& chunk, std::uint64_t lines_before) {
    // The chunk's keys: a key met before the chunk makes the chunk's first
    // QSO with it a dupe too.
    std::vector<Dupe> firsts;
    // All the chunk's keys go in before the merge below, which looks up first lines with them.
    for (const Met& m : chunk.met_) {
        const std::uint64_t line = m.first_line + lines_before;
        bool added = false;
        const std::uint64_t first = first_line(m.key, line, added);
        if (!added) firsts.push_back(dupe_of(m.key, line, first));
    }
    std::sort(firsts.begin(), firsts.end(),
              [](const Dupe& a, const Dupe& b) { return a.line < b.line; });
    // Counts every dupe, also those that neither finder had room to keep.
    count_ += chunk.count_ + firsts.size();
    // Both lists are in input order; merged, they are the chunk's findings.
    std::size_t a = 0, b = 0;
    while (kept_.size() < keep_ && (a < firsts.size() || b < chunk.kept_.size())) {
        const bool take_first =
            b == chunk.kept_.size() ||
            (a < firsts.size() && firsts[a].line < chunk.kept_[b].line + lines_before);
        if (take_first) {
            kept_.push_back(firsts[a++]);
        } else {
            Dupe d = chunk.kept_[b++];
            d.line += lines_before;
            d.first_line = first_line_of(d);
            kept_.push_back(std::move(d));
        }
    }
    return firsts;
}

}  // namespace korvel
