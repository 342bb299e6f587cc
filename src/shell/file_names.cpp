#include "shell/file_names.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvel {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first name (in sorted order) in base's directory that equals base's
// last part + ext without regard to case.
std::string find_case_variant(const std::string& base, const char* ext) {
    const std::size_t slash = base.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : base.substr(0, slash + 1);
    const std::string want = (slash == std::string::npos ? base : base.substr(slash + 1)) + ext;
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return {};
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, want.c_str()) == 0) found.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + found[0];
}

}  // namespace

InputName resolve_input_name(const std::string& base) {
    if (exists(base + ".DAT")) return {base + ".DAT", false};
    if (exists(base + ".dat")) return {base + ".dat", true};
    if (std::string v = find_case_variant(base, ".DAT"); !v.empty()) return {v, false};
    return {base + ".DAT", false};
}

std::string resolve_output_name(const std::string& base, bool input_lower_case, const char* ext) {
    if (exists(base + ext)) return base + ext;
    if (std::string v = find_case_variant(base, ext); !v.empty()) return v;
    std::string lower = ext;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return base + (input_lower_case ? lower : std::string(ext));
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

std::string resolve_output_file(const std::string& name, bool input_lower_case, const char* ext) {
    if (names_standard_stream(name) || has_extension(name, ext)) return name;
    return resolve_output_name(name, input_lower_case, ext);
}

}  // namespace korvel
