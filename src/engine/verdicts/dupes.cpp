#include "engine/verdicts/dupes.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <new>

#include "engine/forms/adif3_text.hpp"
#include "engine/forms/cabrillo.hpp"
#include "engine/log/layout.hpp"
#include "text/ascii.hpp"
#include "engine/forms/logged_modes.hpp"

namespace korvel {

namespace {

constexpr int kFamilies = static_cast<int>(kFamilyNames.size());

// 1 to 5 for the families of the logged mode (a spelled one), 0 for none.
char mode_code(std::string_view spelled_mode) {
    const LoggedMode* m = logged_mode(spelled_mode);
    return m ? static_cast<char>(1 + static_cast<int>(m->family)) : 0;
}

// The bands of the band table, each once ("70C" and "70c" are one), in a
// number small enough that a call's bands and modes fit in 128 bits.
struct CompactBands {
    std::array<int, kBands.size()> of{};  // by band table entry
    std::array<std::string_view, kBands.size()> name{};
    std::size_t count = 0;
    CompactBands() {
        for (std::size_t i = 0; i < kBands.size(); ++i) {
            const std::string_view band = adif3_band(kBands[i].value);
            std::size_t c = 0;
            while (c < count && name[c] != band) ++c;
            if (c == count) name[count++] = band;
            of[i] = (c + 1) * kFamilies <= 128 ? static_cast<int>(c) : -1;
        }
    }
};
const CompactBands kCompact;

// The compact number of a band name, or -1.
int band_entry_of(std::string_view band) {
    const std::string_view b = adif3_band(band);
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (adif3_band(kBands[i].value) == b) return kCompact.of[i];
    return -1;
}

// The bits set in a word (without the processor's own count, which a build
// for every x86-64 does not have).
std::uint64_t bits_set(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (v * 0x0101010101010101u) >> 56;
}

std::uint64_t mix(std::uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9u;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebu;
    return z ^ (z >> 31);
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
// The same, small letters as capitals: a log's call packs as it stands.
constexpr std::array<std::uint8_t, 256> make_codes_any_case() {
    std::array<std::uint8_t, 256> c = make_codes();
    for (int b = 0; b < 256; ++b)
        c[b] = c[static_cast<unsigned char>(ascii_upper(static_cast<char>(b)))];
    return c;
}
constexpr std::array<std::uint8_t, 256> kCodesAnyCase = make_codes_any_case();
constexpr char kLetters[] = "?ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/- ";
constexpr std::size_t kPacked =
    12;  // 40^12 < 2^64: every code is at least 1, so no call packs to 0

// Base 40 without a zero digit: calls of different lengths differ too.
std::uint64_t pack(std::string_view call, const std::array<std::uint8_t, 256>& codes = kCodes) {
    if (call.size() > kPacked) return 0;
    std::uint64_t k = 0;
    for (char c : call) {
        const std::uint8_t code = codes[static_cast<unsigned char>(c)];
        if (code == 0) return 0;
        k = k * 40 + code;
    }
    return k;
}

std::string text_key(char mode, std::string_view band, std::string_view call) {
    std::string k(1, mode);
    k += band;
    k += '\0';
    k += call;
    return k;
}

}  // namespace

std::uint64_t DupeFinder::run_hash_key() {
    static const std::uint64_t key = [] {
        std::uint64_t k = 0;
        if (getrandom(&k, sizeof k, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof k)) {
            // Without the kernel's pool (early boot, a seccomp jail): the
            // clock and where this run was loaded are still not the log's.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            k = mix(static_cast<std::uint64_t>(now) ^ reinterpret_cast<std::uintptr_t>(&k));
        }
        return k;
    }();
    return key;
}

std::size_t DupeFinder::KeyedHash::operator()(std::uint64_t call) const {
    return static_cast<std::size_t>(mix(call ^ key));
}

std::size_t DupeFinder::KeyedHash::operator()(const std::string& text) const {
    std::uint64_t h = key ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = mix(h ^ w);
    }
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, text.size() - i);
    return static_cast<std::size_t>(mix(h ^ w));
}

DupeFinder::DupeFinder(std::uint64_t hash_key)
    : hash_key_(hash_key),
      calls_(512),
      high_(0, KeyedHash{hash_key}),
      texts_(0, KeyedHash{hash_key}) {}

std::uint8_t DupeFinder::combo_of(int band, int mode_code) {
    return static_cast<std::uint8_t>(band * kFamilies + (mode_code - 1));
}

std::size_t DupeFinder::longest_call_run() const {
    std::size_t longest = 0, run = 0;
    for (const CallSlot& c : calls_) {
        run = c.call != 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // A run that wraps past the end goes on at the start.
    if (!calls_.empty() && calls_.back().call != 0 && longest < calls_.size()) {
        std::size_t head = 0;
        while (calls_[head].call != 0) ++head;
        std::size_t tail = 0;
        while (calls_[calls_.size() - 1 - tail].call != 0) ++tail;
        longest = std::max(longest, head + tail);
    }
    return longest;
}

bool DupeFinder::make_key(const QsoFields& f, int mode_slot) {
    // The mode's category, from a small table of the modes seen.
    char mode = 0;
    if (mode_slot >= 0 && mode_slot < kModeSlots) {
        signed char& code = slot_codes_[mode_slot];
        if (code < 0) code = mode_code(adif3_text(f.mode, scratch_));
        mode = code;
    } else if (f.mode.size() <= 3) {
        std::uint32_t k = static_cast<std::uint32_t>(f.mode.size()) << 24;
        for (std::size_t i = 0; i < f.mode.size(); ++i)
            k |= std::uint32_t{static_cast<unsigned char>(f.mode[i])} << (8 * i);
        std::size_t i = 0;
        while (i < modes_seen_ && mode_keys_[i] != k) ++i;
        if (i < modes_seen_) {
            mode = mode_codes_[i];
        } else {
            mode = mode_code(adif3_text(f.mode, scratch_));
            if (modes_seen_ < std::size(mode_keys_)) {
                mode_keys_[modes_seen_] = k;
                mode_codes_[modes_seen_++] = mode;
            }
        }
    } else {
        mode = mode_code(adif3_text(f.mode, scratch_));
    }
    if (mode == 0 || f.band_value.empty()) return false;
    const int band = f.band ? kCompact.of[band_number(*f.band)] : band_entry_of(f.band_value);

    // Most calls are letters, digits and "/" as they stand: packed at once,
    // as they would be once spelled in ASCII and put in capitals.
    if (band >= 0) {
        std::string_view plain = f.call;  // the cut trims it; a caller may not
        if (!plain.empty() && (plain.front() == ' ' || plain.back() == ' '))
            plain = trim_spaces(plain);
        if (plain.empty()) return false;
        if (const std::uint64_t k = pack(plain, kCodesAnyCase)) {
            key_.call = k;
            key_.combo = combo_of(band, mode);
            key_.text.clear();
            return true;
        }
    }
    const std::string_view spelled = adif3_text(f.call, scratch_);
    if (spelled.empty()) return false;
    call_.assign(spelled);
    for (char& c : call_) c = ascii_upper(c);
    key_.call = band >= 0 ? pack(call_) : 0;
    if (key_.call != 0) {
        key_.combo = combo_of(band, mode);
    } else {
        key_.combo = 0;
        key_.text = text_key(mode, adif3_band(f.band_value), call_);
    }
    return true;
}

namespace {

// The top bits of the keyed mix, which every bit of the call and the key
// moves.
std::size_t slot_of(std::uint64_t call, std::uint64_t key, unsigned shift) {
    return static_cast<std::size_t>(mix(call ^ key) >> shift);
}

}  // namespace

DupeFinder::CallSlot& DupeFinder::call_slot(std::uint64_t call) {
    std::size_t mask = calls_.size() - 1;
    std::size_t i = slot_of(call, hash_key_, calls_shift_);
    for (; calls_[i].call != 0; i = (i + 1) & mask)
        if (calls_[i].call == call) return calls_[i];
    if ((calls_used_ + 1) * 4 > calls_.size() * 3) {
        std::vector<CallSlot> old(calls_.size() * 2);
        old.swap(calls_);
        std::vector<std::uint32_t> old_firsts;
        if (!firsts_.empty()) {
            old_firsts.swap(firsts_);
            firsts_.assign(calls_.size(), 0);
        }
        --calls_shift_;
        mask = calls_.size() - 1;
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (old[k].call == 0) continue;
            std::size_t j = slot_of(old[k].call, hash_key_, calls_shift_);
            while (calls_[j].call != 0) j = (j + 1) & mask;
            calls_[j] = old[k];
            if (!old_firsts.empty()) firsts_[j] = old_firsts[k];
        }
        i = slot_of(call, hash_key_, calls_shift_);
        while (calls_[i].call != 0) i = (i + 1) & mask;
    }
    calls_[i].call = call;
    ++calls_used_;
    return calls_[i];
}

namespace {

std::size_t line_slot_of(std::uint64_t call, std::uint8_t combo, std::uint64_t key,
                         std::size_t mask) {
    return static_cast<std::size_t>(mix(call ^ (std::uint64_t{combo} << 56) ^ key)) & mask;
}

}  // namespace

void DupeFinder::put_line(std::uint64_t call, std::uint8_t combo, std::uint64_t line) {
    if (lines_.empty()) lines_.resize(1024);
    std::size_t mask = lines_.size() - 1;
    std::size_t i = line_slot_of(call, combo, hash_key_, mask);
    while (lines_[i].call != 0) i = (i + 1) & mask;
    lines_[i] = {call, line << 8 | combo};
    if (++lines_used_ * 4 > lines_.size() * 3) {
        std::vector<LineSlot> old(lines_.size() * 2);
        old.swap(lines_);
        mask = lines_.size() - 1;
        for (const LineSlot& l : old) {
            if (l.call == 0) continue;
            std::size_t at =
                line_slot_of(l.call, static_cast<std::uint8_t>(l.line_combo), hash_key_, mask);
            while (lines_[at].call != 0) at = (at + 1) & mask;
            lines_[at] = l;
        }
    }
}

// A call's first lines: one of a line below 2^24 in the word itself,
// more in a block of the pool, sorted by combo.
constexpr std::uint32_t kInline = 0x80000000u;

std::uint32_t DupeFinder::new_block(unsigned size_class) {
    std::vector<std::uint32_t>& free = free_blocks_[size_class];
    if (!free.empty()) {
        const std::uint32_t off = free.back();
        free.pop_back();
        return off;
    }
    const std::uint32_t size = (1u << size_class) + 1;
    if (pages_.empty() || (page_used_ + size > kPageEntries)) {
        if ((pages_.size() + 1) * kPageEntries >= kInline) throw std::bad_alloc();
        pages_.emplace_back(new std::uint64_t[kPageEntries]);
        page_used_ = pages_.size() == 1 ? 1 : 0;  // offset 0 means none
    }
    const auto off = static_cast<std::uint32_t>((pages_.size() - 1) * kPageEntries + page_used_);
    page_used_ += size;
    return off;
}

void DupeFinder::put_first(std::size_t slot, std::uint8_t combo, std::uint64_t line) {
    if (firsts_.empty()) firsts_.assign(calls_.size(), 0);
    std::uint32_t& f = firsts_[slot];
    const std::uint64_t entry = line << 8 | combo;
    if (f == 0 && line < (1u << 24)) {
        f = kInline | static_cast<std::uint32_t>(line) << 7 | combo;
        return;
    }
    std::uint64_t one = 0;
    const std::uint64_t* have = nullptr;
    std::size_t n = 0;
    unsigned size_class = 0;
    if (f & kInline) {
        one = std::uint64_t{(f >> 7) & 0xFFFFFFu} << 8 | (f & 0x7Fu);
        have = &one;
        n = 1;
    } else if (f != 0) {
        std::uint64_t* b = block(f);
        n = b[0] & 0xFF;
        size_class = static_cast<unsigned>(b[0] >> 8);
        if (n < (std::size_t{1} << size_class)) {
            std::size_t at = n;
            for (; at > 0 && static_cast<std::uint8_t>(b[at]) > combo; --at) b[at + 1] = b[at];
            b[at + 1] = entry;
            ++b[0];
            return;
        }
        have = b + 1;
    }
    const unsigned cls = static_cast<unsigned>(std::bit_width(n));
    const std::uint32_t off = new_block(cls);
    std::uint64_t* b = block(off);
    std::size_t k = 0, out = 1;
    for (; k < n && static_cast<std::uint8_t>(have[k]) < combo; ++k) b[out++] = have[k];
    b[out++] = entry;
    for (; k < n; ++k) b[out++] = have[k];
    b[0] = (n + 1) | std::uint64_t{cls} << 8;
    if (f != 0 && !(f & kInline)) free_blocks_[size_class].push_back(f);
    f = off;
}

std::uint64_t DupeFinder::first_of(std::size_t slot, std::uint8_t combo) const {
    const std::uint32_t f = firsts_[slot];
    if (f == 0) return 0;
    if (f & kInline) return (f & 0x7Fu) == combo ? (f >> 7) & 0xFFFFFFu : 0;
    const std::uint64_t* b = block(f);
    for (std::size_t k = 1, n = b[0] & 0xFF; k <= n; ++k)
        if (static_cast<std::uint8_t>(b[k]) == combo) return b[k] >> 8;
    return 0;
}

std::uint64_t DupeFinder::lookup_line(const Key& key) const {
    if (key.call == 0) {
        const auto it = texts_.find(key.text);
        return it == texts_.end() ? 0 : it->second;
    }
    if (key.combo < kLow) {
        if (firsts_.empty()) return 0;
        const std::size_t mask = calls_.size() - 1;
        for (std::size_t i = slot_of(key.call, hash_key_, calls_shift_); calls_[i].call != 0;
             i = (i + 1) & mask)
            if (calls_[i].call == key.call) return first_of(i, key.combo);
        return 0;
    }
    if (lines_.empty()) return 0;
    const std::size_t mask = lines_.size() - 1;
    for (std::size_t i = line_slot_of(key.call, key.combo, hash_key_, mask); lines_[i].call != 0;
         i = (i + 1) & mask)
        if (lines_[i].call == key.call &&
            static_cast<std::uint8_t>(lines_[i].line_combo) == key.combo)
            return lines_[i].line_combo >> 8;
    return 0;
}

bool DupeFinder::met_before(const Key& key, std::uint64_t line) {
    if (key.call == 0) {
        const auto [it, inserted] = texts_.try_emplace(key.text, line);
        if (inserted && chunk_) {
            met_.push_back({0, line << 8});
            met_texts_.push_back(key.text);
        }
        return !inserted;
    }
    CallSlot& slot = call_slot(key.call);
    // The note is the top byte of the word of bits, wherever the machine
    // keeps that byte.
    note_ = reinterpret_cast<std::uint8_t*>(&slot.bits) +
            (std::endian::native == std::endian::little ? 7 : 0);
    const bool low = key.combo < kLow;
    std::uint64_t& word = low ? slot.bits : high_[key.call];
    const std::uint64_t bit = std::uint64_t{1} << (low ? key.combo : key.combo - kLow);
    if (word & bit) return true;
    word |= bit;
    if (lines_wanted_) {
        if (low)
            put_first(static_cast<std::size_t>(&slot - calls_.data()), key.combo, line);
        else
            put_line(key.call, key.combo, line);
    }
    if (chunk_) met_.push_back({key.call, line << 8 | key.combo});
    return false;
}

// The usual record first, in one piece: a mode seen before, a band of the
// classic table, a call of letters, digits and "/" as the cut left it, a
// call seen before. Anything else takes the long way, to the same answer.
bool DupeFinder::repeats(std::uint64_t line, const QsoFields& f, int mode_slot) {
    note_ = nullptr;
    if (deferred_) {
        // The key waits for absorb(), in the order met.
        if (make_key(f, mode_slot)) {
            met_.push_back({key_.call, line << 8 | key_.combo});
            if (key_.call == 0) met_texts_.push_back(key_.text);
        }
        return false;
    }
    if (mode_slot >= 0 && mode_slot < kModeSlots && slot_codes_[mode_slot] > 0 && f.band) {
        const int band = kCompact.of[band_number(*f.band)];
        const std::string_view c = f.call;
        const unsigned combo = band >= 0 ? combo_of(band, slot_codes_[mode_slot]) : kLow;
        if (combo < kLow && !c.empty() && c.front() != ' ' && c.back() != ' ') {
            const std::uint64_t k = pack(c, kCodesAnyCase);
            const std::size_t mask = calls_.size() - 1;
            std::size_t i = k != 0 ? slot_of(k, hash_key_, calls_shift_) : 0;
            while (k != 0 && calls_[i].call != k && calls_[i].call != 0) i = (i + 1) & mask;
            if (k != 0 && calls_[i].call == k) {
                CallSlot& slot = calls_[i];
                note_ = reinterpret_cast<std::uint8_t*>(&slot.bits) +
                        (std::endian::native == std::endian::little ? 7 : 0);
                const std::uint64_t bit = std::uint64_t{1} << combo;
                if (slot.bits & bit) {
                    key_.call = k;
                    key_.combo = static_cast<std::uint8_t>(combo);
                    line_ = line;
                    ++count_;
                    return true;
                }
            }
        }
    }
    if (!make_key(f, mode_slot) || !met_before(key_, line)) return false;
    line_ = line;
    ++count_;
    return true;
}

// The packed call's eight bytes, then its combo; or eight zero bytes, then
// the text of a call that does not pack.
void DupeFinder::put_key_bytes(const Key& key, std::string& out) {
    out.assign(reinterpret_cast<const char*>(&key.call), 8);
    if (key.call != 0)
        out += static_cast<char>(key.combo);
    else
        out += key.text;
}

void DupeFinder::key_from_bytes(std::string_view bytes, Key& key) {
    key.call = 0;
    if (bytes.size() >= 8) std::memcpy(&key.call, bytes.data(), 8);
    bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 8));
    key.combo = key.call != 0 && !bytes.empty() ? static_cast<std::uint8_t>(bytes[0]) : 0;
    if (key.call == 0)
        key.text.assign(bytes);
    else
        key.text.clear();
}

std::string_view DupeFinder::key_bytes() const {
    put_key_bytes(key_, key_bytes_);
    return key_bytes_;
}

void DupeFinder::spell(std::string_view bytes, Dupe& d) {
    std::uint64_t call = 0;
    if (bytes.size() >= 8) std::memcpy(&call, bytes.data(), 8);
    bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 8));
    if (call != 0) {
        // Base 40 from the last character back.
        char text[kPacked];
        std::size_t n = kPacked;
        for (; call != 0; call /= 40) text[--n] = kLetters[call % 40];
        d.call.assign(text + n, kPacked - n);
        const auto combo = static_cast<std::uint8_t>(bytes.empty() ? 0 : bytes[0]);
        d.band.assign(kCompact.name[combo / kFamilies]);
        d.mode.assign(kFamilyNames[combo % kFamilies]);
    } else if (!bytes.empty()) {
        const std::size_t nul = bytes.find('\0');
        d.mode.assign(kFamilyNames[static_cast<std::size_t>(bytes[0] - 1)]);
        d.band.assign(bytes.substr(1, nul - 1));
        d.call.assign(bytes.substr(nul + 1));
    }
}

std::uint64_t DupeFinder::first_line_of(std::string_view bytes, std::uint64_t otherwise) const {
    Key key;
    key_from_bytes(bytes, key);
    const std::uint64_t first = lookup_line(key);
    return first != 0 ? first : otherwise;
}

DupeFinder DupeFinder::fresh(bool firsts) const {
    // A chunk's dupes learn their first lines when the chunk is absorbed.
    DupeFinder chunk(hash_key_);
    chunk.deferred_ = !firsts;
    chunk.calls_.assign(chunk.deferred_ ? 1 : chunk_calls_, {});
    chunk.calls_shift_ = 64 - static_cast<unsigned>(std::countr_zero(chunk.calls_.size()));
    chunk.chunk_ = firsts;
    chunk.lines_wanted_ = false;
    return chunk;
}

std::vector<DupeFinder::Repeat> DupeFinder::absorb(const DupeFinder& chunk,
                                                   std::uint64_t lines_before, bool want_firsts) {
    chunk_calls_ = std::max(chunk_calls_, chunk.calls_.size());
    std::vector<Repeat> firsts;
    if (chunk.deferred_) {
        Key key;
        std::size_t text = 0;
        for (const Met& m : chunk.met_) {
            key.call = m.call;
            key.combo = static_cast<std::uint8_t>(m.line_combo);
            if (m.call == 0) key.text = chunk.met_texts_[text++];
            if (met_before(key, (m.line_combo >> 8) + lines_before)) ++count_;
        }
        return firsts;
    }
    if (!want_firsts && !lines_wanted_) {
        // Only counted: a call's bands and modes met in the chunk that had
        // been met before are as many dupes.
        count_ += chunk.count_;
        for (const CallSlot& c : chunk.calls_) {
            if (c.call == 0) continue;
            CallSlot& w = call_slot(c.call);
            const std::uint64_t bits = c.bits & kLowBits;  // the note aside
            count_ += bits_set(bits & w.bits);
            w.bits |= bits;
        }
        for (const auto& [call, bits] : chunk.high_) {
            std::uint64_t& w = high_[call];
            count_ += bits_set(bits & w);
            w |= bits;
        }
        for (const auto& [text, line] : chunk.texts_)
            if (!texts_.try_emplace(text, line + lines_before).second) ++count_;
        return firsts;
    }
    // The chunk's keys, in input order: a key met before the chunk makes
    // the chunk's first QSO with it a dupe too.
    Key key;
    std::size_t text = 0;
    for (const Met& m : chunk.met_) {
        const std::uint64_t line = (m.line_combo >> 8) + lines_before;
        key.call = m.call;
        key.combo = m.call != 0 ? static_cast<std::uint8_t>(m.line_combo) : 0;
        if (m.call == 0) key.text = chunk.met_texts_[text++];
        if (met_before(key, line)) {
            Repeat& r = firsts.emplace_back();
            r.line = line;
            r.first_line = lines_wanted_ ? lookup_line(key) : 0;
            put_key_bytes(key, r.key_bytes);
        }
    }
    count_ += chunk.count_ + firsts.size();
    return firsts;
}

}  // namespace korvel
