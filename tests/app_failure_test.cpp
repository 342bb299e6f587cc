// Every report that ends a run leaves the failure for the line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string kLine = " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX\r\n";

std::string log_of(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += kLine;
    return s;
}

TEST(RunFailure, EachReportNamesTheFileAndTheReason) {
    struct Case {
        const char* name;
        std::function<void(ScriptedBackend&)> keys;
        std::string base;  // the command-line run when not empty
        std::string file;  // relative to the test's directory, "" for none
        std::string reason;
    };
    const Case cases[] = {
        {"missing log, command line", nullptr, "nolog", "nolog.DAT", "No such file or directory"},
        {"missing log, menu", [](ScriptedBackend& k) { k.press_f(1), k.type("nolog\r"); }, "",
         "nolog.DAT", "No such file or directory"},
        {"log is a directory", nullptr, "dir.dat", "dir.dat", "Is a directory"},
        {"empty input name", [](ScriptedBackend& k) { k.press_f(1), k.type("\r"); }, "", "",
         "no input file name given"},
        {"short log at the selection screen",
         [](ScriptedBackend& k) { k.press_f(4), k.type("short\rout\r"); }, "", "short.DAT",
         "fewer than 14 lines"},
        {"no help file", [](ScriptedBackend& k) { k.press_f(10); }, "", "korvel.hlp",
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_file("short.DAT", log_of(13));
        fs::create_directory("dir.dat");
        test::AppRun run;
        if (c.keys) c.keys(run.backend);
        test::run_app_scripted(run, c.base);
        ASSERT_FALSE(run.script_ran_out);
        EXPECT_EQ(run.result.status, 1);
        ASSERT_TRUE(run.result.failure.has_value());
        // The help file is looked for by its full name.
        const std::string want =
            c.file == "korvel.hlp" ? (fs::current_path() / c.file).string() : c.file;
        EXPECT_EQ(run.result.failure->file, want);
        // The help file's reason goes on with the other places looked in.
        const std::string& reason = run.result.failure->reason;
        if (c.file == "korvel.hlp")
            EXPECT_EQ(reason.substr(0, c.reason.size() + 1), c.reason + ";");
        else
            EXPECT_EQ(reason, c.reason);
    }
}

// A run that succeeds has nothing to say.
TEST(RunFailure, NoneAfterAConversionOrAQuit) {
    test::TempDir dir;
    // Two lines are enough on the command line, where no selection screen asks for 14.
    test::write_file("log.DAT", log_of(2));
    {
        test::AppRun run;
        test::run_app_scripted(run, "log");
        EXPECT_EQ(run.result.status, 0);
        EXPECT_FALSE(run.result.failure.has_value());
    }
    {
        test::AppRun run;
        run.backend.press_f(6);
        test::run_app_scripted(run, "");
        EXPECT_EQ(run.result.status, 0);
        EXPECT_FALSE(run.result.failure.has_value());
    }
}

}  // namespace
}  // namespace korvel
