#include "engine/dupes.hpp"

#include <array>

#include "engine/adif3_text.hpp"
#include "engine/cabrillo.hpp"

namespace korvel {

namespace {

constexpr std::array<std::string_view, 5> kModes = {"CW", "PH", "FM", "RY", "DG"};

char mode_code(std::string_view category) {
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i] == category) return static_cast<char>('1' + i);
    return 0;
}

}  // namespace

std::string Dupe::text() const {
    return "line " + std::to_string(line) + ": dupe of line " + std::to_string(first_line) + " (" +
           call + " " + band + " " + mode + ")";
}

bool DupeFinder::make_key(const QsoFields& f) {
    const char mode = mode_code(cabrillo_mode(adif3_text(f.mode, scratch_)));
    if (mode == 0 || f.band_value.empty()) return false;
    std::string_view call = adif3_text(f.call, scratch_);
    if (call.empty()) return false;
    key_.clear();
    key_ += mode;
    key_ += adif3_band(f.band_value);
    key_ += '\0';
    for (char c : call) key_ += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return true;
}

std::uint32_t DupeFinder::key_index(const std::string& key, std::uint64_t first_line, bool& added) {
    auto [it, inserted] = index_.try_emplace(key, static_cast<std::uint32_t>(keys_.size()));
    added = inserted;
    if (inserted) {
        keys_.push_back(&it->first);
        first_line_.push_back(first_line);
    }
    return it->second;
}

std::optional<Dupe> DupeFinder::add(std::uint64_t line, const QsoFields& f) {
    if (!make_key(f)) return std::nullopt;
    bool added = false;
    const std::uint32_t key = key_index(key_, line, added);
    if (added) return std::nullopt;
    ++count_;
    const Found found{line, key};
    if (found_.size() < keep_) found_.push_back(found);
    return dupe_of(found);
}

Dupe DupeFinder::dupe_of(const Found& found) const {
    const std::string& key = *keys_[found.key];
    const std::size_t nul = key.find('\0');
    Dupe d;
    d.line = found.line;
    d.first_line = first_line_[found.key];
    d.mode = kModes[static_cast<std::size_t>(key[0] - '1')];
    d.band = key.substr(1, nul - 1);
    d.call = key.substr(nul + 1);
    return d;
}

std::vector<Dupe> DupeFinder::dupes() const {
    std::vector<Dupe> out;
    out.reserve(found_.size());
    for (const Found& f : found_) out.push_back(dupe_of(f));
    return out;
}

DupeFinder DupeFinder::fresh() const {
    DupeFinder chunk;
    chunk.keep_ = keep_ - std::min(keep_, found_.size());
    return chunk;
}

void DupeFinder::absorb(const DupeFinder& chunk, std::uint64_t lines_before) {
    // The chunk's keys in the order it met them: a key met before the chunk
    // makes the chunk's first QSO with it a dupe too.
    std::vector<std::uint32_t> here(chunk.keys_.size());
    std::vector<Found> firsts;
    for (std::size_t k = 0; k < chunk.keys_.size(); ++k) {
        const std::uint64_t line = chunk.first_line_[k] + lines_before;
        bool added = false;
        here[k] = key_index(*chunk.keys_[k], line, added);
        if (!added) firsts.push_back({line, here[k]});
    }
    count_ += chunk.count_ + firsts.size();
    // Both lists are in input order; merged, they are the chunk's findings.
    std::size_t a = 0, b = 0;
    while (found_.size() < keep_ && (a < firsts.size() || b < chunk.found_.size())) {
        const bool take_first =
            b == chunk.found_.size() ||
            (a < firsts.size() && firsts[a].line < chunk.found_[b].line + lines_before);
        if (take_first) {
            found_.push_back(firsts[a++]);
        } else {
            const Found& f = chunk.found_[b++];
            found_.push_back({f.line + lines_before, here[f.key]});
        }
    }
}

}  // namespace korvel
