// Base names to file names while a directory listing cache lives: the same
// names as without it, with each directory read once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen_util.hpp"
#include "shell/file_names.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

struct Resolved {
    std::string input;
    std::string output;
    bool operator==(const Resolved&) const = default;
};

// What the command line would open and create for each base.
std::vector<Resolved> resolve_all(const std::vector<std::string>& bases) {
    std::vector<Resolved> out;
    for (const std::string& b : bases) {
        const InputName in = resolve_input_file(b);
        out.push_back({in.path, resolve_output_file(b, in.lower_case)});
    }
    return out;
}

TEST(DirectoryListingCache, SameNamesAsWithoutItAndEachDirectoryReadOnce) {
    test::TempDir dir;
    fs::create_directory("sub");
    // Inputs and outputs in every case; the bases whose files need no
    // reading of the directory (BASE.DAT and BASE.ADI both there) among them.
    for (const char* name : {"a.DAT", "a.ADI", "b.dat", "c.Dat", "c.aDi", "d.dAT", "sub/e.DaT",
                             "sub/e.adI", "sub/f.dat", "g.DAT"})
        test::write_file(name, "x");
    for (int i = 0; i < 200; ++i) test::write_file("log" + std::to_string(i) + ".DAT", "x");
    std::vector<std::string> bases = {"a",          "b", "c",       "d",   "sub/e", "sub/f",
                                      "./sub/../d", "g", "missing", "./c", "sub//e"};
    for (int i = 0; i < 200; ++i) bases.push_back("log" + std::to_string(i));

    const std::vector<Resolved> plain = resolve_all(bases);
    EXPECT_EQ(plain[2], (Resolved{"c.Dat", "c.aDi"}));
    EXPECT_EQ(plain[5], (Resolved{"sub/f.dat", "sub/f.adi"}));
    EXPECT_EQ(plain[8], (Resolved{"missing.DAT", "missing.ADI"}));

    DirectoryListingCache cache;
    EXPECT_EQ(resolve_all(bases), plain);
    // "." and "sub", however they were spelt.
    EXPECT_EQ(cache.directories_read(), 2);
    EXPECT_EQ(resolve_all(bases), plain);
    EXPECT_EQ(cache.directories_read(), 2);
}

TEST(DirectoryListingCache, HoldsTheFilesTheProgramCreates) {
    test::TempDir dir;
    test::write_file("b.Dat", "x");
    DirectoryListingCache cache;
    // No output yet: the usual name.
    EXPECT_EQ(resolve_output_name("b", false), "b.ADI");
    EXPECT_EQ(cache.directories_read(), 1);
    // A run that wrote b.Adi, as a case variant found by another way would
    // be: the next run of the same base writes into it, not beside it.
    test::write_file("b.Adi", "x");
    note_created_file("b.Adi");
    EXPECT_EQ(resolve_output_name("b", false), "b.Adi");
    EXPECT_EQ(cache.directories_read(), 1);
    // A directory not yet read learns nothing, and is read when asked.
    fs::create_directory("sub");
    test::write_file("sub/c.aDi", "x");
    note_created_file("sub/c.aDi");
    EXPECT_EQ(resolve_output_name("sub/c", false), "sub/c.aDi");
    EXPECT_EQ(cache.directories_read(), 2);
}

// -o names a device or a FIFO as it is: /dev/null stays /dev/null. Any
// other name, a directory's too, is a base name as before.
TEST(OutputFileNames, SpecialFilesAreTakenAsNamed) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    test::write_file("plain", "x");
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"pipe", "pipe"},
        {"./pipe", "./pipe"},
        {"/dev/null", "/dev/null"},
        {"folder", "folder.ADI"},
        {"plain", "plain.ADI"},
        {"absent", "absent.ADI"},
        {"-", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_output_file(c.name, false), c.want) << c.name;
    EXPECT_EQ(resolve_output_file("pipe", true), "pipe");
}

}  // namespace
}  // namespace korvel
