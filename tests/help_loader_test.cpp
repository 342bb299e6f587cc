// The help loader: line ends, word wrap pieces, the memory guard and the
// table's end, the completed file name, and our own help file.
#include "help/help_loader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/files.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

// Loads bytes written to a file of the temporary directory.
HelpText load_bytes(const std::string& bytes, bool wrap, std::size_t budget = kHelpMemoryBudget) {
    test::write_file("help.hlp", bytes);
    HelpText t;
    load_help_file(t, "help.hlp", wrap, budget);
    return t;
}

// Entries 2..last_line.
std::vector<std::string> entries(const HelpText& t) {
    return {t.lines.begin() + kHelpFirstEntry, t.lines.begin() + t.last_line + 1};
}

TEST(HelpLoader, LineEndsAndTheFirstLineInEntryTwo) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR, CR LF, LF alone",
         "one\rtwo\r\nthree\nstill three\r\n",
         {"one", "two", "three\nstill three"}},
        {"no line end at all", "only", {"only"}},
        {"Ctrl-Z in the middle", "a\r\nb\x1a hidden\r\nhidden\r\n", {"a", "b"}},
        {"empty lines stay empty", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
        {"NUL and other bytes kept",
         std::string("x\0\t\x01y\r\n", 7),
         {std::string("x\0\t\x01y", 5)}},
        {"empty file", "", {}},
        {"Ctrl-Z first",
         "\x1a"
         "text",
         {}},
    };
    for (const Case& c : cases) {
        const HelpText t = load_bytes(c.bytes, false);
        EXPECT_EQ(entries(t), c.lines) << c.what;
        EXPECT_EQ(t.last_line, 1 + static_cast<int>(c.lines.size())) << c.what;
        EXPECT_FALSE(t.truncated) << c.what;
        EXPECT_EQ(t.lines.size(), static_cast<std::size_t>(kHelpLastEntry + 1)) << c.what;
        EXPECT_EQ(t.lines[0], "") << c.what;
        EXPECT_EQ(t.lines[1], "") << c.what;
        EXPECT_EQ(t.lines[t.last_line + 1], "") << c.what;
    }
}

TEST(HelpLoader, WordWrapCutsPiecesOfSeventyFourCharacters) {
    test::TempDir dir;
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {74, {74}}, {75, {74, 1}}, {148, {74, 74}}, {149, {74, 74, 1}}, {1, {1}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (std::size_t i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
        const HelpText wrapped = load_bytes(line + "\r\n", true);
        std::vector<std::string> expected;
        std::size_t at = 0;
        for (std::size_t n : c.pieces) {
            expected.push_back(line.substr(at, n));
            at += n;
        }
        EXPECT_EQ(entries(wrapped), expected) << c.length;
        // Without word wrap the line stays one entry, however long.
        EXPECT_EQ(entries(load_bytes(line + "\r\n", false)), std::vector<std::string>{line})
            << c.length;
    }
    // An empty line is a single space with word wrap, an empty entry without.
    EXPECT_EQ(entries(load_bytes("a\r\n\r\nb\r\n", true)),
              (std::vector<std::string>{"a", " ", "b"}));
}

TEST(HelpLoader, MemoryGuardStopsWithTheMarkerAfterTheLastStoredEntry) {
    test::TempDir dir;
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) {
        lines.push_back(std::string(99, static_cast<char>('A' + i % 26)) + "|");
        text += lines.back() + "\r\n";
    }
    // Free = budget - bytes held; loading stops once that is below 15002.
    struct Case {
        std::size_t budget;
        std::size_t stored;
    };
    const Case cases[] = {
        {kHelpMemoryThreshold + 250, 3},  // 300 held leaves 14952
        {kHelpMemoryThreshold + 300, 4},  // 300 held leaves exactly 15002: go on
        {kHelpMemoryThreshold - 1, 1},    // short from the start: the first line stays
    };
    for (const Case& c : cases) {
        const HelpText t = load_bytes(text, false, c.budget);
        EXPECT_TRUE(t.truncated) << c.budget;
        std::vector<std::string> expected(lines.begin(), lines.begin() + c.stored);
        expected.push_back(kTruncationMarker);
        EXPECT_EQ(entries(t), expected) << c.budget;
    }
    EXPECT_FALSE(load_bytes(text, false, kHelpMemoryThreshold + 5000).truncated);

    // With word wrap the loading also stops part-way, the marker right after
    // the last piece stored.
    const HelpText w = load_bytes(text, true, kHelpMemoryThreshold + 450);
    ASSERT_TRUE(w.truncated);
    const std::vector<std::string> got = entries(w);
    ASSERT_GE(got.size(), 2u);
    ASSERT_LT(got.size(), 100u);
    EXPECT_EQ(got.back(), kTruncationMarker);
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
        const std::string& line = lines[i / 2];
        EXPECT_EQ(got[i], i % 2 == 0 ? line.substr(0, 74) : line.substr(74)) << i;
    }
}

TEST(HelpLoader, TableEndsAtEntry32000WithTheMarker) {
    test::TempDir dir;
    struct Case {
        const char* what;
        bool wrap;
        int lines;
        std::size_t length;
        bool truncated;
    };
    const Case cases[] = {
        {"more lines than entries", false, 32100, 3, true},
        {"exactly as many lines as entries 2-32000", false, 31999, 3, false},
        {"more pieces than entries", true, 16000, 148, true},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.lines; ++i) text += std::string(c.length, 'x') + "\r\n";
        const HelpText t = load_bytes(text, c.wrap);
        EXPECT_EQ(t.truncated, c.truncated) << c.what;
        EXPECT_EQ(t.last_line, kHelpLastEntry) << c.what;
        EXPECT_EQ(t.lines[kHelpLastEntry], c.truncated ? kTruncationMarker : "xxx") << c.what;
        EXPECT_EQ(t.lines[kHelpLastEntry - 1], c.wrap ? std::string(74, 'x') : "xxx") << c.what;
    }
}

TEST(HelpLoader, RunawayFilesLoadWithoutTrouble) {
    test::TempDir dir;
    const std::string long_line(100000, 'L');
    HelpText t = load_bytes(long_line, false);
    EXPECT_EQ(entries(t), std::vector<std::string>{long_line});
    t = load_bytes(long_line + "\r\n", true);
    EXPECT_EQ(t.last_line, 1 + 1352);  // 1351 pieces of 74 and one of 26
    EXPECT_EQ(t.lines[t.last_line], std::string(26, 'L'));

    std::string many;
    for (int i = 0; i < 100000; ++i) many += "line\r\n";
    t = load_bytes(many, false);
    EXPECT_TRUE(t.truncated);
    EXPECT_EQ(t.last_line, kHelpLastEntry);

    std::string binary;
    for (int i = 0; i < 200000; ++i) binary += static_cast<char>((i * 7919) % 251 + (i % 3 == 0));
    for (bool wrap : {false, true}) {
        t = load_bytes(binary, wrap);
        EXPECT_GE(t.last_line, 2) << wrap;
        EXPECT_LE(t.last_line, kHelpLastEntry) << wrap;
    }

    // A line longer than the whole budget is not held in full.
    t = load_bytes(std::string(200000, 'B'), false, 100000);
    EXPECT_TRUE(t.truncated);
    EXPECT_LE(t.lines[2].size(), 100000u);
    EXPECT_EQ(t.lines[3], kTruncationMarker);
}

TEST(HelpLoader, MissingFileOrDirectoryFailsWithItsErrorNumber) {
    test::TempDir dir;
    HelpText t;
    try {
        load_help_file(t, "nothing.hlp", false);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kFileNotFound);
    }
    try {
        load_help_file(t, "nodir/korvel.hlp", false);
        ADD_FAILURE() << "no error for a missing directory";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kPathNotFound);
    }
}

TEST(HelpLoader, NameIsCompletedWithTheCurrentDirectory) {
    struct Case {
        const char* name;
        const char* cwd;
        const char* full;
    };
    const Case cases[] = {
        {"korvel.hlp", "/home/op/ham", "/home/op/ham/korvel.hlp"},
        {"korvel.hlp", "/", "/korvel.hlp"},
        {"korvel.hlp", "/home//op/", "/home/op/korvel.hlp"},
        {"docs/korvel.hlp", "/home/op", "docs/korvel.hlp"},
        {"/usr//share/korvel.hlp", "/home/op", "/usr//share/korvel.hlp"},
    };
    for (const Case& c : cases) EXPECT_EQ(complete_help_name(c.name, c.cwd), c.full) << c.name;
}

// The current directory first, then the copy installed beside the program
// (wherever the tree was put), then KORVEL_HELP.
TEST(HelpLoader, FindsTheFileHereThenInKorvelHelpThenBesideTheProgramThenInstalled) {
    test::TempDir dir;
    const std::string root = dir.path().string();
    std::filesystem::create_directories(root + "/here");
    std::filesystem::create_directories(root + "/opt/bin");
    std::filesystem::create_directories(root + "/opt/share/korvel");
    const std::string here = root + "/here/korvel.hlp";
    const std::string beside = root + "/opt/bin/korvel.hlp";
    const std::string installed = root + "/opt/bin/../share/korvel/korvel.hlp";
    const std::string env = root + "/elsewhere.hlp";
    const std::string program = root + "/opt/bin/korvel";
    const std::string cwd = root + "/here";

    EXPECT_EQ(help_file_places("korvel.hlp", cwd, program, env.c_str()),
              (std::vector<std::string>{here, env, beside, installed}));
    EXPECT_EQ(help_file_places("korvel.hlp", cwd, program, ""),
              (std::vector<std::string>{here, beside, installed}));
    EXPECT_EQ(help_file_places("korvel.hlp", cwd, "", nullptr), (std::vector<std::string>{here}));
    // A name with a directory in it is taken as it is, and only there.
    EXPECT_EQ(help_file_places("docs/korvel.hlp", cwd, program, env.c_str()),
              (std::vector<std::string>{"docs/korvel.hlp"}));

    // Nothing anywhere: the current directory's name, so the report is "not found".
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, env.c_str()), here);
    test::write_file(root + "/opt/share/korvel/korvel.hlp", "i");
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, env.c_str()), installed);
    test::write_file(beside, "b");
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, env.c_str()), beside);
    test::write_file(env, "e");
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, env.c_str()), env);
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, ""), beside);
    test::write_file(here, "h");
    EXPECT_EQ(help_file_path("korvel.hlp", cwd, program, env.c_str()), here);
    EXPECT_EQ(help_file_path("docs/korvel.hlp", cwd, program, env.c_str()), "docs/korvel.hlp");
}

// Our own help file: CR LF line ends, lines that fit the viewer, loaded whole.
TEST(HelpFile, IsPlainTextWithCrLfAndShortLines) {
    const std::string path = std::string(KORVEL_TEST_DATA_DIR) + "/../../korvel.hlp";
    const std::string bytes = test::read_file(path);
    ASSERT_GT(bytes.size(), 1000u);
    std::size_t start = 0;
    int line = 1;
    while (start < bytes.size()) {
        const std::size_t cr = bytes.find('\r', start);
        ASSERT_NE(cr, std::string::npos) << "line " << line << " has no CR";
        ASSERT_EQ(bytes[cr + 1], '\n') << "line " << line;
        const std::string text = bytes.substr(start, cr - start);
        EXPECT_LT(text.size(), 79u) << "line " << line;
        for (unsigned char ch : text) EXPECT_TRUE(ch >= 32 && ch < 127) << "line " << line;
        start = cr + 2;
        ++line;
    }
    HelpText t;
    load_help_file(t, path, false);
    EXPECT_FALSE(t.truncated);
    EXPECT_EQ(t.last_line, line);
}

// What the help file says of the F5 column question and of a column's
// width is what the program does: the question takes any answer greater
// than 0 and less than 3 (1.5 too), and fractional positions may give a
// column of one character (76.6 to 77).
TEST(HelpFile, DescribesTheColumnQuestionAndWidthAsTheyAre) {
    std::string text = test::read_file(std::string(KORVEL_TEST_DATA_DIR) + "/../../korvel.hlp");
    // One line of words: line ends and runs of spaces as one space.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    std::string words;
    for (char c : text)
        if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;
    EXPECT_EQ(words.find("until the answer is 1 or 2"), std::string::npos);
    EXPECT_EQ(words.find("2 to 24 characters wide"), std::string::npos);
    EXPECT_NE(words.find("greater than 0 and less than 3"), std::string::npos);
    EXPECT_NE(words.find("such as 1.5"), std::string::npos);
    EXPECT_NE(words.find("76.6 to 77"), std::string::npos);
}

}  // namespace
}  // namespace korvel
