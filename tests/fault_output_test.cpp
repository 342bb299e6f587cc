// Output that cannot be written: a full device, a really full file system,
// a read-only place (which stays read-only for root), a path through a
// regular file, a file that opens but refuses every write. Whatever the
// way, the run ends in a report and status 1, never in the summary line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"
#include "fault_support.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::row;

std::string log_of(long lines) {
    std::string log;
    for (long i = 0; i < lines; ++i) {
        log += test::kExampleLine;
        log += "\r\n";
    }
    return log;
}

using testing::adif_of;

bool screen_has(const Screen& s, std::string_view text) {
    for (int r = 1; r <= kRows; ++r)
        if (row(s, r).find(text) != std::string::npos) return true;
    return false;
}

void expect_file_not_found_report(const test::AppRun& run, const std::string& what) {
    EXPECT_FALSE(run.script_ran_out) << what;
    EXPECT_EQ(run.result.status, 1) << what;
    EXPECT_EQ(row(run.screen, 1), "File not found!") << what;
    EXPECT_EQ(row(run.screen, 2), "Input file must be in same directory with KORVEL.") << what;
    EXPECT_EQ(row(run.screen, 3), "Check file name and start KORVEL again!") << what;
    EXPECT_FALSE(screen_has(run.screen, "Number of converted")) << what;
}

// A directory that even root cannot change while the flag is set.
class ImmutableDir {
  public:
    explicit ImmutableDir(const std::string& path) : path_(path) {
        fs::create_directory(path);
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableDir() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return set_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool set_ = false;
};

TEST(FaultOutput, FullDeviceMidConversionReportsAndNeverSucceeds) {
    // 20,000 records are far more than the 1 MiB the writer holds back, so
    // the device refuses a write in the middle of the conversion, not only
    // at the close.
    test::TempDir dir;
    const std::string log = log_of(20000);
    test::write_file("big.DAT", log);
    fs::create_symlink("/dev/full", "big.ADI");
    test::AppRun run;
    test::run_app_scripted(run, "big");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_TRUE(screen_has(run.screen, "Run-time error 61: Disk full (big.ADI)"));
    EXPECT_FALSE(screen_has(run.screen, "Number of converted"));
    EXPECT_EQ(test::read_file("big.DAT"), log);  // the input is untouched
    EXPECT_TRUE(fs::is_symlink("big.ADI"));
}

TEST(FaultOutput, MenuRunEndsInTheFileNotFoundReportForEveryWriteFailure) {
    test::TempDir dir;
    test::write_file("log.DAT", log_of(3));
    test::write_file("big.DAT", log_of(20000));
    fs::create_symlink("/dev/full", "full.ADI");
    fs::create_symlink("/proc/version", "proc.ADI");  // opens, but every write fails
    struct Case {
        const char* keys;
        const char* what;
    } cases[] = {
        {"log\rfull\r", "full device, failing at the close"},
        {"big\rfull\r", "full device, failing mid-conversion"},
        {"log\rproc\r", "a file that refuses writes"},
        {"log\rlog.DAT/out\r", "a path through a regular file"},
        {"log\r/sys/korvel\r", "a read-only file system"},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        run.backend.press_f(1);
        run.backend.type(c.keys);
        test::run_app_scripted(run, "");
        expect_file_not_found_report(run, c.what);
    }
    EXPECT_FALSE(fs::exists("/sys/korvel.ADI"));
    EXPECT_FALSE(fs::exists("log.DAT/out.ADI"));
}

TEST(FaultOutput, CommandLineRunNamesTheErrorAndTheFile) {
    test::TempDir dir;
    test::write_file("proc.DAT", log_of(3));
    fs::create_symlink("/proc/version", "proc.ADI");
    struct Case {
        const char* base;
        const char* report;
    } cases[] = {
        {"proc", "Run-time error 57: Device I/O error (proc.ADI)"},
    };
    for (const Case& c : cases) {
        test::AppRun run;
        test::run_app_scripted(run, c.base);
        EXPECT_EQ(run.result.status, 1) << c.base;
        EXPECT_TRUE(screen_has(run.screen, c.report)) << c.base;
        EXPECT_FALSE(screen_has(run.screen, "Number of converted")) << c.base;
    }
}

TEST(FaultOutput, ReadOnlyDirectoryStaysReadOnlyForRoot) {
    // Permission bits do not stop root; the immutable flag does.
    test::TempDir dir;
    fs::create_directory("ro");
    test::write_file("ro/log.DAT", log_of(3));
    ImmutableDir ro("ro");
    if (!ro.ok()) GTEST_SKIP() << "this file system has no immutable flag";
    {
        test::AppRun run;
        test::run_app_scripted(run, "ro/log");
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(row(run.screen, 1), "Run-time error 75: Path/File access error (ro/log.ADI)");
        // The line after the screen says the way out.
        ASSERT_TRUE(run.result.failure);
        EXPECT_NE(run.result.failure->reason.find(
                      "(name another output with -o, or convert a copy of the log)"),
                  std::string::npos)
            << run.result.failure->reason;
    }
    {
        test::AppRun run;
        run.backend.press_f(1);
        run.backend.type("ro/log\rro/out\r");
        test::run_app_scripted(run, "");
        expect_file_not_found_report(run, "menu run into a read-only directory");
    }
    EXPECT_FALSE(fs::exists("ro/log.ADI"));
    EXPECT_FALSE(fs::exists("ro/out.ADI"));
}

TEST(FaultOutput, FullFileSystemKeepsWhatWasWrittenAndReports) {
    // A file system of 256 KiB that holds the log and fills up with the
    // ADIF file. A private mount namespace keeps the mount to this test.
    // The output keeps what was written up to the failure: the beginning of
    // the full conversion, which may end inside a record.
    test::TempDir dir;
    const std::string log = log_of(1500);  // ~100 KB in, ~240 KB out
    const std::string full = adif_of(log);
    ASSERT_GT(log.size() + full.size(), 256u * 1024);
    ASSERT_LT(log.size(), 256u * 1024);
    fs::create_directory("small");
    const std::string small = (dir.path() / "small").string();

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        auto say = [&](const std::string& s) {
            (void)!::write(report[1], s.data(), s.size());
            ::_exit(0);
        };
        if (::unshare(CLONE_NEWNS) != 0) say("skip: no mount namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
            say("skip: no tmpfs mount");
        test::write_file(small + "/log.DAT", log);
        test::ChildResult r = test::run_korvel({"log"}, small);
        const std::string left = test::read_file(small + "/log.ADI");
        const bool prefix = full.compare(0, left.size(), left) == 0;
        say("status=" + std::to_string(r.shell_status()) + " size=" + std::to_string(left.size()) +
            " prefix=" + std::to_string(prefix) + " log_same=" +
            std::to_string(test::read_file(small + "/log.DAT") == log) + "\n" + r.output);
    }
    ::close(report[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    ::waitpid(pid, nullptr, 0);
    if (said.rfind("skip:", 0) == 0) GTEST_SKIP() << said;

    EXPECT_NE(said.find("status=1 "), std::string::npos) << said;
    EXPECT_NE(said.find("prefix=1"), std::string::npos) << said;
    EXPECT_NE(said.find("log_same=1"), std::string::npos) << said;
    EXPECT_NE(said.find("Run-time error 61: Disk full (log.ADI)"), std::string::npos) << said;
    EXPECT_EQ(said.find("Number of converted"), std::string::npos) << said;
    const long size = std::stol(said.substr(said.find("size=") + 5));
    EXPECT_GT(size, 0) << said;
    EXPECT_LT(static_cast<std::size_t>(size), full.size()) << said;
}

TEST(FaultOutput, OutputThatIsTheLogItselfIsRefusedAndTheLogKept) {
    // Creating the output empties it; through a link that would be the log.
    test::TempDir dir;
    const std::string log = log_of(20);
    test::write_file("log.DAT", log);
    fs::create_symlink("log.DAT", "log.ADI");
    fs::create_hard_link("log.DAT", "hard.ADI");
    {
        test::AppRun run;
        test::run_app_scripted(run, "log");
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(row(run.screen, 1), "Run-time error 75: Path/File access error (log.ADI)");
    }
    for (const char* keys : {"log\rlog\r", "log\rhard\r"}) {
        test::AppRun run;
        run.backend.press_f(1);
        run.backend.type(keys);
        test::run_app_scripted(run, "");
        expect_file_not_found_report(run, keys);
    }
    EXPECT_EQ(test::read_file("log.DAT"), log);
}

}  // namespace
}  // namespace korvel
