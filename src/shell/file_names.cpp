#include "shell/file_names.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// --- The directory listings a DirectoryListingCache keeps -------------------

// The names of one directory by their form in lower case (ASCII, as
// strcasecmp compares them).
using NamesByLowerCase = std::unordered_map<std::string, std::vector<std::string>>;

struct Listings {
    std::map<std::pair<dev_t, ino_t>, NamesByLowerCase> directories;
    int reads = 0;
};
Listings* g_listings = nullptr;

std::string lower_case(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

NamesByLowerCase read_directory(const std::string& dir) {
    NamesByLowerCase names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) names[lower_case(e->d_name)].emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// The names in `dir` that equal `name` without regard to case, from the
// cache's listing where one lives, else from a reading of the directory.
std::vector<std::string> names_like(const std::string& dir, const std::string& name) {
    struct stat st {};
    if (!g_listings || ::stat(dir.c_str(), &st) != 0) {
        std::vector<std::string> found;
        DIR* d = ::opendir(dir.c_str());
        if (!d) return found;
        while (dirent* e = ::readdir(d))
            if (::strcasecmp(e->d_name, name.c_str()) == 0) found.emplace_back(e->d_name);
        ::closedir(d);
        return found;
    }
    auto [at, added] = g_listings->directories.try_emplace({st.st_dev, st.st_ino});
    if (added) {
        at->second = read_directory(dir);
        ++g_listings->reads;
    }
    const auto hit = at->second.find(lower_case(name));
    return hit == at->second.end() ? std::vector<std::string>() : hit->second;
}

// ---------------------------------------------------------------------------

// The directory a name's last part is looked up in, as opendir takes it.
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The first name (in sorted order) in base's directory that equals base's
// last part + ext without regard to case.
std::string find_case_variant(const std::string& base, const char* ext) {
    const std::size_t slash = base.rfind('/');
    const std::string dir = directory_of(base);
    const std::string want = (slash == std::string::npos ? base : base.substr(slash + 1)) + ext;
    std::vector<std::string> found = names_like(dir, want);
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + found[0];
}

}  // namespace

DirectoryListingCache::DirectoryListingCache() {
    g_listings = new Listings;
}

DirectoryListingCache::~DirectoryListingCache() {
    delete g_listings;
    g_listings = nullptr;
}

int DirectoryListingCache::directories_read() const {
    return g_listings ? g_listings->reads : 0;
}

void note_created_file(const std::string& path) {
    struct stat st {};
    if (!g_listings || ::stat(directory_of(path).c_str(), &st) != 0) return;
    const auto at = g_listings->directories.find({st.st_dev, st.st_ino});
    if (at == g_listings->directories.end()) return;  // a later reading sees it
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<std::string>& same = at->second[lower_case(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
}

InputName resolve_input_name(const std::string& base) {
    if (exists(base + ".DAT")) return {base + ".DAT", false};
    if (exists(base + ".dat")) return {base + ".dat", true};
    if (std::string v = find_case_variant(base, ".DAT"); !v.empty()) return {v, false};
    return {base + ".DAT", false};
}

std::string resolve_output_name(const std::string& base, bool input_lower_case) {
    if (exists(base + ".ADI")) return base + ".ADI";
    if (std::string v = find_case_variant(base, ".ADI"); !v.empty()) return v;
    return base + (input_lower_case ? ".adi" : ".ADI");
}

bool names_standard_stream(const std::string& name) {
    return name == "-";
}

bool has_extension(const std::string& name, const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    return name.size() > n && name[name.size() - n - 1] != '/' &&
           ::strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

std::string without_extension(const std::string& name, const char* ext) {
    if (!has_extension(name, ext)) return name;
    return name.substr(0, name.size() - std::char_traits<char>::length(ext));
}

InputName resolve_input_file(const std::string& name) {
    if (names_standard_stream(name)) return {name, false, true};
    if (has_extension(name, ".dat")) return {name, name.ends_with(".dat"), false};
    return resolve_input_name(name);
}

bool names_special_file(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string resolve_output_file(const std::string& name, bool input_lower_case) {
    if (names_standard_stream(name) || has_extension(name, ".adi") || names_special_file(name))
        return name;
    return resolve_output_name(name, input_lower_case);
}

}  // namespace korvel
