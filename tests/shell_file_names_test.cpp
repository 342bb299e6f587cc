// File names from base names where case matters, and the check that a run
// writes no file it reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen_util.hpp"
#include "shell/file_names.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Only the extension's case varies: a base never finds a file whose base
// name differs in case, whatever else is there.
TEST(FileNames, OnlyTheExtensionsCaseVaries) {
    test::TempDir dir;
    fs::create_directory("sub");
    for (const char* name : {"LOG.DAT", "log.dat", "LOG.ADI", "Mixed.dAt", "sub/Deep.Dat"})
        test::write_file(name, "x");
    struct Case {
        const char* base;
        const char* input;
        bool lower;
        const char* output;
    } cases[] = {
        {"LOG", "LOG.DAT", false, "LOG.ADI"},
        {"log", "log.dat", true, "log.adi"},   // LOG.ADI is another log's
        {"Log", "Log.DAT", false, "Log.ADI"},  // neither log
        {"Mixed", "Mixed.dAt", false, "Mixed.ADI"},
        {"mixed", "mixed.DAT", false, "mixed.ADI"},
        {"sub/Deep", "sub/Deep.Dat", false, "sub/Deep.ADI"},
        {"sub/deep", "sub/deep.DAT", false, "sub/deep.ADI"},
    };
    for (const Case& c : cases) {
        const InputName in = resolve_input_name(c.base);
        EXPECT_EQ(in.path, c.input) << c.base;
        EXPECT_EQ(in.lower_case, c.lower) << c.base;
        EXPECT_EQ(resolve_output_name(c.base, in.lower_case), c.output) << c.base;
    }
    test::write_file("log.Adi", "x");
    EXPECT_EQ(resolve_output_name("log", true), "log.Adi");
}

std::string clash_of(const std::vector<RunFile>& files) {
    try {
        refuse_clashes(files);
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kPathFileAccessError);
        return e.file() + "|" + e.reason() + "|" + e.other_file();
    }
    return "(none)";
}

TEST(FileNames, WrittenFilesThatAreReadAreRefused) {
    test::TempDir dir;
    fs::create_directory("sub");
    test::write_file("log.DAT", "x");
    test::write_file("two.DAT", "x");
    fs::create_hard_link("log.DAT", "hard.ADI");
    fs::create_symlink("sub/new.ADI", "dangling.ADI");
    using R = RunFile::Role;
    struct Case {
        std::vector<RunFile> files;
        const char* clash;
    } cases[] = {
        {{{R::log, "log.DAT"}, {R::output, "log.ADI"}, {R::report, ""}}, "(none)"},
        {{{R::log, "log.DAT"}, {R::output, "hard.ADI"}},
         "hard.ADI|the output is the same file as the log|log.DAT"},
        {{{R::log, "log.DAT"}, {R::output, "out.ADI"}, {R::report, "./sub/../log.DAT"}},
         "./sub/../log.DAT|the report is the same file as the log|log.DAT"},
        // Neither is there yet: one directory, one last part.
        {{{R::log, "log.DAT"}, {R::output, "sub/new.ADI"}, {R::report, "sub/../sub/new.ADI"}},
         "sub/../sub/new.ADI|the report is the same file as the output|sub/new.ADI"},
        {{{R::log, "log.DAT"}, {R::output, "sub/new.ADI"}, {R::report, "dangling.ADI"}},
         "dangling.ADI|the report is the same file as the output|sub/new.ADI"},
        // Two runs writing one output read nothing of it.
        {{{R::log, "log.DAT"}, {R::output, "o.ADI"}, {R::log, "two.DAT"}, {R::output, "o.ADI"}},
         "(none)"},
        // A later run's output that is an earlier run's log.
        {{{R::log, "log.DAT"},
          {R::output, "log.ADI"},
          {R::log, "two.DAT"},
          {R::output, "hard.ADI"}},
         "hard.ADI|the output is the same file as the log|log.DAT"},
        // Devices are read and written without harm.
        {{{R::log, "/dev/zero"}, {R::output, "/dev/null"}, {R::report, "/dev/null"}}, "(none)"},
    };
    for (const Case& c : cases) {
        std::string names;
        for (const RunFile& f : c.files) names += f.name + " ";
        EXPECT_EQ(clash_of(c.files), c.clash) << names;
    }
}

// Standard input and output are compared by what they are open on.
TEST(FileNames, StandardStreamsAreComparedByWhatTheyAreOpenOn) {
    test::TempDir dir;
    test::write_file("x.adi", "x");
    using R = RunFile::Role;
    const int saved = ::dup(STDIN_FILENO);
    const int fd = ::open("x.adi", O_RDONLY);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    const std::string output = clash_of({{R::log, "-"}, {R::output, "x.adi"}});
    const std::string other = clash_of({{R::log, "-"}, {R::output, "y.adi"}});
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(output, "x.adi|the output is the same file as standard input|");
    EXPECT_EQ(other, "(none)");
}

}  // namespace
}  // namespace korvel
