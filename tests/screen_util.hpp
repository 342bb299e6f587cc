// Helpers for golden-screen tests on the scripted backend.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "console/screen.hpp"
#include "console/scripted_backend.hpp"

namespace korvel::test {

// Row r (1-25) as text, CP437 bytes kept, trailing blanks cut.
inline std::string row(const Screen& s, int r) {
    std::string t = s.row_text(r);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Row r as 80 attribute bytes rendered as two hex digits each, "07" ...; used
// to compare colour rows: e.g. attrs(s, 1).substr(0, 6) == "0B0B0B".
inline std::string attr_hex(const Screen& s, int r, int from = 1, int to = kCols) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int c = from; c <= to; ++c) {
        const auto a = s.at(r, c).attr;
        out += hex[a >> 4];
        out += hex[a & 15];
    }
    return out;
}

// True when every cell of row r from..to has attribute a.
inline bool row_attr_is(const Screen& s, int r, std::uint8_t a, int from = 1, int to = kCols) {
    for (int c = from; c <= to; ++c)
        if (s.at(r, c).attr != a) return false;
    return true;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A fresh empty directory that the test works in (and chdirs into); removed
// again at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

// Runs the whole program on a scripted backend; the console's final screen
// is captured when the program ends.
struct AppRun {
    ScriptedBackend backend;
    Screen screen;  // the final screen
    AppResult result;
    bool script_ran_out = false;
};

// keys: prepared on run.backend before the call, e.g. run.backend.press_f(1).
void run_app_scripted(AppRun& run, const std::string& command_line);
// The same with run settings as the command-line options give them.
void run_app_scripted(AppRun& run, const RunSettings& command_line_run);

}  // namespace korvel::test
