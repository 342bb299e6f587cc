// Shared pieces of the help viewer tests: help texts, a viewer run on the
// scripted backend, and golden screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "screen_util.hpp"

namespace korvel::help_test {

// Lines "E00002 ...", "E00003 ...": each names the entry it lands in.
inline std::string numbered_text(int lines) {
    std::string s;
    char label[16];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(label, sizeof label, "E%05d", i + 1);
        s += std::string(label) + " text\r\n";
    }
    return s;
}

// The entry shown on a text row, from its "E" label; 0 for a blank row.
inline int entry_on_row(const Screen& s, int r) {
    const std::string t = test::row(s, r);
    if (t.size() < 6 || t[0] != 'E') return 0;
    return std::stoi(t.substr(1, 5));
}

// F10 at the menu, then the given keys; the run ends when the script does.
template <typename Keys>
void run_viewer(test::AppRun& run, const std::string& help, Keys keys) {
    test::write_file("korvel.hlp", help);
    run.backend.press_f(10);
    keys(run.backend);
    test::run_app_scripted(run, "");
}

// A golden screen: 25 text rows, each between bars and written as UTF-8
// glyphs, then 25 colour rows of one letter per cell, as the "legend" line
// names them ("legend .=07 B=71").
struct Golden {
    std::vector<std::string> text, colours;
    std::map<char, std::uint8_t> legend;
};

inline Golden read_golden(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA_DIR) + "/help/" + name);
    Golden g;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("legend ", 0) == 0) {
            std::istringstream pairs(line.substr(7));
            std::string p;
            while (pairs >> p)
                g.legend[p[0]] = static_cast<std::uint8_t>(std::stoi(p.substr(2), nullptr, 16));
            continue;
        }
        if (line.empty() || line[0] != '|') continue;
        const std::string cells = line.substr(1, line.size() - 2);
        (g.text.size() < kRows ? g.text : g.colours).push_back(cells);
    }
    return g;
}

inline void expect_golden(const Screen& s, const std::string& name) {
    const Golden g = read_golden(name);
    ASSERT_EQ(g.text.size(), static_cast<std::size_t>(kRows)) << name;
    ASSERT_EQ(g.colours.size(), static_cast<std::size_t>(kRows)) << name;
    for (int r = 1; r <= kRows; ++r) {
        EXPECT_EQ(cp437_to_utf8(s.row_text(r)), g.text[r - 1]) << name << " row " << r;
        std::string colours;
        for (int c = 1; c <= kCols; ++c) {
            char code = '?';
            for (const auto& [k, a] : g.legend)
                if (a == s.at(r, c).attr) code = k;
            colours += code;
        }
        EXPECT_EQ(colours, g.colours[r - 1]) << name << " colours of row " << r;
    }
}

}  // namespace korvel::help_test
