// The memory guard counts the bytes of text held: the stored entries and,
// while a line is being cut, what is left of it. Free memory is the budget
// less that figure, tested after every stored entry and after every cut.
#include "help/help_loader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "io/files.hpp"
#include "engine/log/lines.hpp"

namespace korvel {

namespace {

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string current_directory() {
    std::string dir(256, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
        // The directory removed under us: a path that is not there.
        if (errno == ENOENT) throw IoError(kPathNotFound, ".", errno);
        if (errno != ERANGE) throw IoError(error_code_from_errno(errno), ".");
        dir.resize(dir.size() * 2);
    }
    dir.resize(dir.find('\0'));
    return dir;
}

class Loader {
  public:
    Loader(HelpText& text, std::size_t budget) : text_(text), budget_(budget) {}

    // The table is full: the marker takes its last entry.
    bool table_full() {
        if (text_.last_line < kHelpLastEntry) return false;
        text_.truncated = true;
        return true;
    }

    bool memory_short(std::size_t held) {
        if (held <= budget_ && budget_ - held >= kHelpMemoryThreshold) return false;
        text_.truncated = true;
        return true;
    }

    // Returns false when loading must stop.
    bool store_line(std::string_view line) {
        if (table_full()) return false;
        text_.lines[++text_.last_line].assign(line);
        stored_ += line.size();
        return !memory_short(stored_);
    }

    bool store_pieces(std::string_view line) {
        if (line.empty()) line = " ";
        while (!line.empty()) {
            if (table_full()) return false;
            std::string_view piece = line.substr(0, kHelpPieceWidth);
            text_.lines[++text_.last_line].assign(piece);
            stored_ += piece.size();
            if (memory_short(stored_ + line.size())) return false;
            line.remove_prefix(piece.size());
            if (memory_short(stored_ + line.size())) return false;
        }
        return true;
    }

  private:
    HelpText& text_;
    std::size_t budget_;
    std::size_t stored_ = 0;
};

}  // namespace

std::string complete_help_name(const std::string& name, const std::string& current_directory) {
    if (name.find('/') != std::string::npos) return name;
    std::string full = current_directory + "/" + name;
    std::string out;
    for (char c : full) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

std::vector<std::string> help_file_places(const std::string& name, const std::string& current_dir,
                                          const std::string& program_path,
                                          const char* korvel_help) {
    std::vector<std::string> places{complete_help_name(name, current_dir)};
    if (name.find('/') != std::string::npos) return places;
    if (korvel_help && *korvel_help) places.emplace_back(korvel_help);
    const std::size_t slash = program_path.rfind('/');
    if (slash != std::string::npos) {
        const std::string dir = program_path.substr(0, slash + 1);
        places.push_back(dir + name);
        places.push_back(dir + "../share/korvel/" + name);
    }
    return places;
}

std::string first_existing_place(const std::vector<std::string>& places) {
    for (const std::string& place : places)
        if (file_exists(place)) return place;
    return places.empty() ? std::string() : places.front();
}

std::string help_file_path(const std::string& name, const std::string& current_dir,
                           const std::string& program_path, const char* korvel_help) {
    return first_existing_place(help_file_places(name, current_dir, program_path, korvel_help));
}

std::vector<std::string> help_file_places(const std::string& name) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return help_file_places(name, current_directory(), self, std::getenv("KORVEL_HELP"));
}

std::string help_file_path(const std::string& name) {
    return first_existing_place(help_file_places(name));
}

void load_help_file(HelpText& text, const std::string& path, bool word_wrap, std::size_t budget) {
    text = HelpText{};
    text.lines.resize(kHelpLastEntry + 1);
    InputFile file(path);
    // No line is kept longer than the whole budget: the guard trips on it
    // anyway, and a file without line ends cannot take all memory. The help
    // file keeps the classic line ends: an LF in it is shown, not obeyed.
    LineReader reader(file, std::size_t{1} << 20, budget, LineEnds::cr);
    Loader loader(text, budget);
    while (!reader.at_end()) {
        std::string_view line = reader.next();
        if (!(word_wrap ? loader.store_pieces(line) : loader.store_line(line))) break;
    }
    if (text.truncated) {
        if (text.last_line < kHelpLastEntry) ++text.last_line;
        text.lines[text.last_line] = kTruncationMarker;
    }
}

}  // namespace korvel
