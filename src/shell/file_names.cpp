#include "shell/file_names.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/ascii.hpp"

namespace korvel {

namespace {

bool exists(const std::string& path) {
    // stat follows links, so a link that points nowhere counts as missing, while a directory of
    // that name counts as there.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// --- The directory listings a DirectoryListingCache keeps -------------------

// The names of one directory by their ASCII lower case.
using NamesByLowerCase = std::unordered_map<std::string, std::vector<std::string>>;

// Keyed by device and inode, so two spellings of one directory share a listing.
struct Listings {
    std::map<std::pair<dev_t, ino_t>, NamesByLowerCase> directories;
    int reads = 0;
};
// Null while no DirectoryListingCache lives; names_like then reads the directory on each call.
Listings* g_listings = nullptr;

NamesByLowerCase read_directory(const std::string& dir) {
    NamesByLowerCase names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) names[ascii_lower(e->d_name)].emplace_back(e->d_name);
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
            if (ascii_equal_ci(e->d_name, name)) found.emplace_back(e->d_name);
        ::closedir(d);
        return found;
    }
    auto [at, added] = g_listings->directories.try_emplace({st.st_dev, st.st_ino});
    if (added) {
        at->second = read_directory(dir);
        ++g_listings->reads;
    }
    const auto hit = at->second.find(ascii_lower(name));
    return hit == at->second.end() ? std::vector<std::string>() : hit->second;
}

// ---------------------------------------------------------------------------

// The directory a name's last part is looked up in, as opendir takes it.
std::string directory_of(const std::string& path) {
    // The slash is kept so that a name in the root directory gives / and not an empty string: /LOG
    // gives /, a/LOG gives a/, and plain LOG gives the current directory.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The first name (in sorted order) in base's directory that is base's last
// part as it is, followed by ext in any case: only the extension's case
// varies.
std::string find_case_variant(const std::string& base, const char* ext) {
    const std::size_t slash = base.rfind('/');
    const std::string dir = directory_of(base);
    const std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
    // names_like ignores case in the whole name, so for the base cq it can return CQ.DAT as well
    // as cq.Dat; the next step drops CQ.DAT.
    std::vector<std::string> found = names_like(dir, last + ext);
    std::erase_if(found, [&](const std::string& name) { return !name.starts_with(last); });
    if (found.empty()) return {};
    // readdir promises no order, so sorting is what makes the choice repeatable. Capitals sort
    // first: cq.DAt wins over cq.Dat.
    std::sort(found.begin(), found.end());
    return (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + found[0];
}

}  // namespace

DirectoryListingCache::DirectoryListingCache() {
    g_listings = new Listings;
}

DirectoryListingCache::~DirectoryListingCache() {
    delete g_listings;
    // Cleared so that later lookups go back to reading directories and do not touch the freed
    // listings.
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
    std::vector<std::string>& same = at->second[ascii_lower(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
}

InputName resolve_input_name(const std::string& base) {
    if (exists(base + ".DAT")) return {base + ".DAT", false};
    if (exists(base + ".dat")) return {base + ".dat", true};
    // Only an exact .dat counts as lower case, so an input found as cq.Dat leads to a new output
    // with the extension in capitals.
    if (std::string v = find_case_variant(base, ".DAT"); !v.empty()) return {v, false};
    return {base + ".DAT", false};
}

std::string resolve_output_name(const std::string& base, bool input_lower_case, const char* ext) {
    if (exists(base + ext)) return base + ext;
    if (std::string v = find_case_variant(base, ext); !v.empty()) return v;
    return base + (input_lower_case ? ascii_lower(ext) : std::string(ext));
}

bool names_standard_stream(const std::string& name) {
    return name == "-";
}

bool has_extension(const std::string& name, const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    return name.size() > n && name[name.size() - n - 1] != '/' &&
           ascii_equal_ci(std::string_view(name).substr(name.size() - n), ext);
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
    // Also false when nothing is there yet, so a new name goes on to get its extension.
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A device or a FIFO is written as named: an extension would make a
// regular file beside it.
std::string resolve_output_file(const std::string& name, bool input_lower_case, const char* ext) {
    if (names_standard_stream(name) || has_extension(name, ext) || names_special_file(name))
        return name;
    return resolve_output_name(name, input_lower_case, ext);
}

std::string command_line_output_name(const std::string& output_option, bool input_is_stdin,
                                     const std::string& input_base) {
    if (!output_option.empty()) return output_option;
    return input_is_stdin ? "-" : input_base;
}

std::unique_ptr<OutputFile> open_named_output(const std::string& name) {
    if (names_standard_stream(name)) return OutputFile::standard_output(name);
    return std::make_unique<OutputFile>(name);
}

namespace {

// A log from standard input counts too, unless the settings name another output.
bool adif_on_standard_output(const RunSettings& settings, const std::string& base) {
    return names_standard_stream(
        command_line_output_name(settings.output_name, names_standard_stream(base), base));
}

}  // namespace

bool writes_standard_output(const RunSettings& settings, const std::string& base) {
    return adif_on_standard_output(settings, base) || names_standard_stream(settings.report_file);
}

std::string standard_output_fault(const std::vector<std::string>& bases,
                                  const RunSettings& settings) {
    // The order of these tests matters: without a base the menu needs the screen, whatever else is
    // set, and with check_only there is no ADIF that could share the stream.
    if (!names_standard_stream(settings.report_file)) return {};
    if (bases.empty()) return "--report=- needs a BASE: the menu draws on standard output";
    if (settings.check_only) return {};
    for (const std::string& base : bases)
        if (adif_on_standard_output(settings, base))
            return "--report=- and the ADIF on standard output cannot go together";
    return {};
}

namespace {

bool is_written(RunFile::Role role) {
    return role != RunFile::Role::log;
}

// Whether writing `w` would destroy `f`: a log it is, or the output when
// `w` is the report. Two outputs may be one: the runs write the same file.
bool clashes(const RunFile& w, const RunFile& f) {
    // Not symmetric: an output and a report in one file are found from the report's side only, so
    // the message names the report as the written file.
    return f.role == RunFile::Role::log ||
           (w.role == RunFile::Role::report && f.role == RunFile::Role::output);
}

std::string role_text(const RunFile& f) {
    const bool stream = names_standard_stream(f.name);
    switch (f.role) {
        case RunFile::Role::log:
            return stream ? "standard input" : "the log";
        case RunFile::Role::output:
            return stream ? "standard output" : "the output";
        case RunFile::Role::report:
            break;
    }
    return stream ? "the report on standard output" : "the report";
}

// "korvel: LOG.ADI: the output is the same file as the log LOG.DAT": the
// written file first, the other after the reason; a standard stream is
// named in the reason.
[[noreturn]] void throw_clash(const RunFile& written, const RunFile& read) {
    const auto named = [](const RunFile& f) {
        return names_standard_stream(f.name) ? std::string() : f.name;
    };
    throw IoError(kPathFileAccessError, named(written),
                  role_text(written) + " is the same file as " + role_text(read), named(read));
}

std::optional<FileIdentity> identity(const RunFile& f) {
    // A stream is identified by its descriptor, so a log redirected into standard input can still
    // match an output given by name.
    if (names_standard_stream(f.name))
        return identify_descriptor(f.role == RunFile::Role::log ? STDIN_FILENO : STDOUT_FILENO);
    return identify_file(f.name);
}

}  // namespace

void refuse_clashes(const std::vector<RunFile>& files) {
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
    // Holds indexes into files, grouped by the file they stand for; an entry without an identity
    // is left out.
    std::map<Key, std::vector<std::size_t>> by_file;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].name.empty()) continue;
        if (const auto id = identity(files[i]))
            by_file[Key{id->device, id->inode, id->new_name}].push_back(i);
    }
    // The first written file in the order given that is also another.
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const auto& [key, group] : by_file)
        for (std::size_t w : group) {
            if (!is_written(files[w].role)) continue;
            for (std::size_t f : group)
                if (f != w && clashes(files[w], files[f])) {
                    found.emplace_back(w, f);
                    break;
                }
        }
    if (found.empty()) return;
    // by_file runs in the order of its keys, not of the caller's list, so the smallest pair of
    // indexes is picked: of (3, 0) and (1, 2) it is (1, 2), with file 1 as the written one.
    const auto first = *std::min_element(found.begin(), found.end());
    throw_clash(files[first.first], files[first.second]);
}

void refuse_clashes(const std::string& input, const std::string& output,
                    const std::string& report) {
    refuse_clashes({{RunFile::Role::log, input},
                    {RunFile::Role::output, output},
                    {RunFile::Role::report, report}});
}

std::optional<IoError> command_line_clash(const std::vector<std::string>& bases,
                                          const RunSettings& settings) {
    std::vector<RunFile> files;
    // Each output named as its run will name it: a Cabrillo log in the ADIF's place.
    const char* ext = settings.cabrillo ? ".LOG" : ".ADI";
    for (const std::string& base : bases) {
        const InputName in = resolve_input_file(base);
        files.push_back({RunFile::Role::log, in.path});
        if (settings.check_only) continue;  // no output is written
        const std::string output = command_line_output_name(
            settings.output_name, in.standard_stream, without_extension(base, ".dat"));
        files.push_back({RunFile::Role::output, resolve_output_file(output, in.lower_case, ext)});
    }
    files.push_back({RunFile::Role::report, settings.report_file});
    try {
        refuse_clashes(files);
    } catch (const IoError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace korvel
