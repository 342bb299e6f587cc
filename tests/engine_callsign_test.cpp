// The call-sign rule against the shared table of shapes (tests/data), which
// the readers test also runs through LoTW's upload signer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/log/call_sign.hpp"

namespace korvel {
namespace {

// One row of the table. The reason in why is used just for the message when a check fails.
struct Shape {
    std::string call;
    bool good;
    std::string why;
};

// Turns "\x8e" in the table into that one byte. The bound on i asks for two characters after the
// "\x"; a shorter tail is copied as it stands. Adding 3, with the loop's own step, passes over all
// four characters.
std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "\\x") == 0 && i + 3 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Shape> shapes() {
    std::ifstream in(KORVEL_TEST_DATA_DIR "/call_shapes.tsv");
    std::vector<Shape> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A row is call, verdict and reason, divided by two tabs; a verdict other than "good"
        // counts as bad.
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        out.push_back({unescaped(line.substr(0, a)), line.substr(a + 1, b - a - 1) == "good",
                       line.substr(b + 1)});
    }
    return out;
}

TEST(CallSign, ShapesOfTheSharedTable) {
    const std::vector<Shape> table = shapes();
    ASSERT_FALSE(table.empty()) << "tests/data/call_shapes.tsv not read";
    for (const Shape& s : table)
        EXPECT_EQ(is_call_sign(s.call), s.good) << '"' << s.call << "\": " << s.why;
}

TEST(CallSign, EveryByteOutsideLettersDigitsAndSlashIsRefused) {
    // An int, because an unsigned char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
        const std::string call = std::string("Q1A") + c + "B";
        EXPECT_EQ(is_call_sign(call), kept) << "byte " << b;
    }
}

}  // namespace
}  // namespace korvel
