// The fault table: each case of the attack that once lost a log or an
// output, or hung, run against the real binary the way a user would, with
// what is on disk afterwards checked byte for byte. A case that needs what
// the machine cannot give (root to mount a file system, a loop device)
// says so in its skip.
//
// Not here: the pipeline's fallback when threads or memory are refused
// (fault_resources_test.cpp) and its read errors (with the pipeline).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../fuzz/fuzz_support.hpp"
#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"
#include "fault_support.hpp"
#include "io/files.hpp"
#include "shell/file_names.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string kHeader(fuzz::kAdifHeader);
// The record of test::kExampleLine in the automatic mode.
const std::string kRecord =
    "<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m<stx:2>42"
    "<call:5>Q1ABC<name:4>ANNA<qth:2>TX<rst_sent:3>599<rst_rcvd:3>599<eor>\r\n";
// A signal that is answered at all is answered in a few milliseconds; this
// bound only tells an answer from a wait that goes on.
constexpr long kAnswerMs = 1000;

std::string log_of(long lines, std::string_view line = test::kExampleLine) {
    std::string log;
    for (long i = 0; i < lines; ++i) {
        log += line;
        log += "\r\n";
    }
    return log;
}

using testing::adif_of;

// Every entry of a directory tree with what it is: a file's bytes, a
// link's target, or its kind; for "nothing was touched".
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (e.is_symlink())
            all[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            all[name] = test::read_file(e.path());
        else
            all[name] = e.is_fifo() ? "fifo" : "other";
    }
    return all;
}

// Follows bytes against the conversion of a log of example lines (the
// header, then copies of the record) and counts how many agree.
class RecordsPrefix {
  public:
    void add(std::string_view bytes) {
        for (const char b : bytes) {
            const std::size_t at = static_cast<std::size_t>(size_);
            const char want =
                at < kHeader.size() ? kHeader[at] : kRecord[(at - kHeader.size()) % kRecord.size()];
            if (agree_ == size_ && b == want) ++agree_;
            ++size_;
        }
    }
    long agree() const { return agree_; }
    long size() const { return size_; }

  private:
    long agree_ = 0;
    long size_ = 0;
};

// How many bytes of the file at `path` agree with such a conversion, and
// its size; equal when the file is a prefix of it. Read in blocks: the
// files run to hundreds of MB.
std::pair<long, long> prefix_of_records(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {-1, -1};
    std::vector<char> buf(1 << 20);
    RecordsPrefix prefix;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
        prefix.add({buf.data(), n});
    std::fclose(f);
    return {prefix.agree(), prefix.size()};
}

long whole_records(long size) {
    return (size - static_cast<long>(kHeader.size())) / static_cast<long>(kRecord.size());
}

std::uint64_t allocated(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

std::string sig_name(int sig) {
    return std::string("SIG") + ::sigabbrev_np(sig);
}

void expect_terminal_given_back(const test::PtyRun& run, const std::string& what) {
    const termios now = run.settings();
    const termios& before = run.initial_settings();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN),
              before.c_lflag & (ICANON | ECHO | ISIG | IEXTEN))
        << what;
    EXPECT_EQ(now.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON)) << what;
    EXPECT_EQ(now.c_oflag & OPOST, before.c_oflag & OPOST) << what;
}

// Row 1: the report written over the log, the output, or a later BASE's log.
// Row 3: the output written over standard input, or standard output
// appending to the log. Each is refused before anything is created or
// emptied, naming both files.
TEST(FaultTable, NothingTheRunReadsIsWritten) {
    test::TempDir dir;
    const std::string log = log_of(30);
    const std::string old_adif = adif_of(log_of(3));
    struct Case {
        std::vector<std::string> args;
        const char* stdin_file;  // nullptr: /dev/null
        bool stdout_appends_to_log;
        const char* said;
    } cases[] = {
        {{"-q", "--report=LOG.DAT", "LOG"},
         nullptr,
         false,
         "korvel: LOG.DAT: the report is the same file as the log LOG.DAT\n"},
        {{"-q", "--report=LOG.ADI", "LOG"},
         nullptr,
         false,
         "korvel: LOG.ADI: the report is the same file as the output LOG.ADI\n"},
        {{"-q", "--report=new.ADI", "new"},  // neither file is there yet
         nullptr,
         false,
         "korvel: new.ADI: the report is the same file as the output new.ADI\n"},
        {{"-q", "--report=b.DAT", "a", "b"},
         nullptr,
         false,
         "korvel: b.DAT: the report is the same file as the log b.DAT\n"},
        {{"-q", "--check", "--report=hard.DAT", "LOG"},  // a second name of the log
         nullptr,
         false,
         "korvel: hard.DAT: the report is the same file as the log LOG.DAT\n"},
        {{"-q", "a", "c"},  // the second BASE's output is the first one's log
         nullptr,
         false,
         "korvel: c.ADI: the output is the same file as the log a.DAT\n"},
        {{"-q", "-o", "x.adi", "-"},
         "x.adi",
         false,
         "korvel: x.adi: the output is the same file as standard input\n"},
        {{"-q", "-o", "x", "-"},
         "x.adi",
         false,
         "korvel: x.adi: the output is the same file as standard input\n"},
        {{"-q", "-o", "-", "LOG"},
         nullptr,
         true,
         "korvel: standard output is the same file as the log LOG.DAT\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.said;
        for (const char* name : {"LOG.DAT", "a.DAT", "b.DAT", "new.DAT"})
            test::write_file(name, log);
        test::write_file("LOG.ADI", old_adif);
        test::write_file("x.adi", old_adif);
        fs::remove("hard.DAT");
        fs::remove("c.ADI");
        fs::remove("c.DAT");
        fs::create_hard_link("LOG.DAT", "hard.DAT");
        test::write_file("c.DAT", log);
        fs::create_hard_link("a.DAT", "c.ADI");
        const auto before = snapshot(dir.path());

        test::KorvelChild::Streams streams;
        int fd = -1;
        if (c.stdin_file) streams.in = fd = ::open(c.stdin_file, O_RDONLY | O_CLOEXEC);
        if (c.stdout_appends_to_log)
            streams.out = fd = ::open("LOG.DAT", O_WRONLY | O_APPEND | O_CLOEXEC);
        test::KorvelChild run(c.args, dir.path().string(), streams);
        if (fd >= 0) ::close(fd);
        ASSERT_TRUE(run.wait_end()) << what;
        EXPECT_EQ(run.shell_status(), 1) << what;
        EXPECT_EQ(run.err(), c.said);
        EXPECT_EQ(snapshot(dir.path()), before) << what;  // nothing created, nothing changed
    }
}

// Row 2: "LOG.DAT" and "log.dat" in one directory are two logs. The case
// of the extension is what varies, never the base name's.
TEST(FaultTable, CaseLookupsVaryOnlyTheExtension) {
    test::TempDir dir;
    const std::string upper = log_of(7);
    const std::string lower = log_of(3);
    test::write_file("LOG.DAT", upper);
    test::write_file("log.dat", lower);
    for (const char* base : {"LOG", "log"}) {
        test::KorvelChild run({"-q", base}, dir.path().string());
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 0) << base << ": " << run.err();
    }
    EXPECT_EQ(test::read_file("LOG.ADI"), adif_of(upper));
    EXPECT_EQ(test::read_file("log.adi"), adif_of(lower));
    // Again, now that both outputs exist: each run finds its own.
    test::write_file("log.dat", log_of(2));
    {
        test::KorvelChild run({"-q", "log"}, dir.path().string());
        ASSERT_TRUE(run.wait_end());
    }
    EXPECT_EQ(test::read_file("LOG.ADI"), adif_of(upper));
    EXPECT_EQ(test::read_file("log.adi"), adif_of(log_of(2)));
    // A base in a third case is neither.
    test::KorvelChild run({"-q", "Log"}, dir.path().string());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 1);
    EXPECT_EQ(run.err(), "korvel: Log.DAT: No such file or directory\n");
    EXPECT_FALSE(fs::exists("Log.ADI"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LOG.ADI", "LOG.DAT", "log.adi", "log.dat"}));
}

// Row 4: standard input that waits (a pipe, a FIFO, the terminal) and a
// line that never ends (row 5): SIGINT, SIGTERM and SIGHUP end the run with
// 128 + N, the output holding the whole records converted before, and one
// line saying so.
TEST(FaultTable, EveryWaitForInputAnswersSignals) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo("in.fifo", 0644), 0);
    // 64 GiB of nothing, one line without an end.
    {
        const int fd = ::open("sparse.DAT", O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
        ::close(fd);
    }
    struct Case {
        const char* what;
        int records;  // lines of the log given before the wait
    } cases[] = {
        {"pipe", 0}, {"pipe after records", 10}, {"fifo", 4}, {"dev/zero", 0}, {"sparse file", 0},
    };
    for (const Case& c : cases)
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string what = std::string(c.what) + ", " + sig_name(sig);
            fs::remove("out.ADI");
            int in = -1;
            int writer = -1;
            const std::string_view kind = c.what;
            std::vector<std::string> args = {"-q", "-o", "out", "-"};
            if (kind.starts_with("pipe")) {
                int p[2];
                ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
                in = p[0];
                writer = p[1];
            } else if (kind == "fifo") {
                in = writer = ::open("in.fifo", O_RDWR | O_CLOEXEC);  // a writer that never ends it
            } else if (kind == "dev/zero") {
                in = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
            } else {
                args = {"-q", "-o", "out", "sparse"};  // the pipeline reads it
            }
            const std::string given = log_of(c.records);
            if (writer >= 0) {
                ASSERT_EQ(::write(writer, given.data(), given.size()), ssize_t(given.size()));
            }
            test::KorvelChild run(args, dir.path().string(), {in, -1});
            if (in >= 0 && in != writer) ::close(in);  // the write end stays open
            if (writer >= 0) {
                ASSERT_TRUE(run.wait_sleeping_in({"0"})) << what << ": never waited in a read";
                // What was given is converted before the wait.
                ASSERT_TRUE(run.wait_file_above("out.ADI", -1)) << what;
            } else {
                ASSERT_TRUE(run.wait_file_above("out.ADI", -1)) << what;
                ::usleep(200 * 1000);  // well into the line
            }
            run.send(sig);
            ASSERT_TRUE(run.wait_end(10000)) << what << ": the signal was not answered";
            if (writer >= 0) ::close(writer);
            EXPECT_LE(run.ms_from_signal_to_end(), kAnswerMs) << what;
            ::testing::Test::RecordProperty(what,
                                            std::to_string(run.ms_from_signal_to_end()) + " ms");
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            EXPECT_EQ(test::read_file("out.ADI"), adif_of(given)) << what;
            EXPECT_EQ(run.err(), "korvel: out.ADI: interrupted after " + std::to_string(c.records) +
                                     (c.records == 1 ? " record\n" : " records\n"))
                << what;
        }
}

// Rows 4 and 5 at a terminal: the log typed there, or coming from a pipe or
// /dev/zero while the screen is drawn on the terminal. The terminal is given
// back as it was, full-screen mode left.
TEST(FaultTable, WaitsAtATerminalAnswerSignalsAndGiveTheTerminalBack) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* input;  // nullptr: the terminal itself
        bool full_screen;
    } cases[] = {
        {"a log typed at the terminal", {"-o", "t", "-"}, nullptr, false},
        {"a pipe, the screen on the terminal", {"-o", "t", "-"}, "pipe", true},
        {"/dev/zero, the screen on the terminal", {"-o", "t", "-"}, "/dev/zero", true},
    };
    for (const Case& c : cases)
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string what = std::string(c.what) + ", " + sig_name(sig);
            fs::remove("t.ADI");
            int in = -1;
            int writer = -1;
            if (c.input && std::string_view(c.input) == "pipe") {
                int p[2];
                ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
                in = p[0];
                writer = p[1];
            } else if (c.input) {
                in = ::open(c.input, O_RDONLY | O_CLOEXEC);
            }
            test::PtyRun run(c.args, dir.path().string(), 25, 80,
                             {"TERM=xterm-256color", "LANG=C.UTF-8"}, in);
            if (in >= 0) ::close(in);
            if (c.full_screen) {
                ASSERT_TRUE(run.wait_for("\x1b[?1049h")) << what;
            }
            for (int i = 0; i < 10000 && test::file_size("t.ADI") < 0; ++i) run.pump(1);
            if (c.input && std::string_view(c.input) == "/dev/zero") {
                run.pump(200);
            } else {
                for (int i = 0; i < 10000 && test::sleeping_in(run.pid()) != "0"; ++i) run.pump(1);
                ASSERT_EQ(test::sleeping_in(run.pid()), "0") << what << ": never waited in a read";
            }
            ASSERT_FALSE(run.ended()) << what;
            run.signal(sig);
            ASSERT_TRUE(run.wait_end(10000)) << what << ": the signal was not answered";
            if (writer >= 0) ::close(writer);
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            expect_terminal_given_back(run, what);
            const std::string& out = run.output();
            if (c.full_screen) {
                const std::size_t entered = out.rfind("\x1b[?1049h");
                EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << what;
            }
            EXPECT_NE(out.find("korvel: t.ADI: interrupted after 0 records"), std::string::npos)
                << what;
            EXPECT_EQ(test::read_file("t.ADI"), kHeader) << what;
        }
}

// Row 6: two runs on one output. The second is turned away at once, before
// it empties anything; the first writes its whole conversion.
TEST(FaultTable, ASecondRunOnTheSameOutputIsTurnedAway) {
    test::TempDir dir;
    const std::string first_log = log_of(40);
    test::write_file("H2.DAT", log_of(5000));
    test::write_file("same.ADI", "what was there before");
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    // The first run holds the output while it waits for the rest of its log.
    test::KorvelChild first({"-q", "-o", "same", "-"}, dir.path().string(), {p[0], -1});
    ::close(p[0]);
    ASSERT_EQ(::write(p[1], first_log.data(), 100), 100);
    ASSERT_TRUE(first.wait_sleeping_in({"0"}));
    const std::string held = test::read_file("same.ADI");
    EXPECT_TRUE(held.empty() || held == kHeader) << held;  // emptied by the first run
    for (const char* name : {"same", "./same.ADI"}) {
        test::KorvelChild second({"-q", "-o", name, "H2"}, dir.path().string());
        ASSERT_TRUE(second.wait_end(5000));
        EXPECT_EQ(second.shell_status(), 1) << name;
        const std::string shown = std::string(name) == "same" ? "same.ADI" : name;
        EXPECT_EQ(second.err(), "korvel: " + shown + ": being written by another korvel\n");
        EXPECT_EQ(test::read_file("same.ADI"), held) << "the second run touched the output";
    }
    EXPECT_FALSE(fs::exists("H2.ADI"));
    ASSERT_EQ(::write(p[1], first_log.data() + 100, first_log.size() - 100),
              ssize_t(first_log.size() - 100));
    ::close(p[1]);
    ASSERT_TRUE(first.wait_end());
    EXPECT_EQ(first.shell_status(), 0) << first.err();
    EXPECT_EQ(test::read_file("same.ADI"), adif_of(first_log));
    // The lock went with the first run: the file can be written again.
    test::KorvelChild again({"-q", "-o", "same", "H2"}, dir.path().string());
    ASSERT_TRUE(again.wait_end());
    EXPECT_EQ(again.shell_status(), 0) << again.err();
    EXPECT_EQ(test::read_file("same.ADI"), adif_of(log_of(5000)));
}

// Where the reservation of room can be seen: a fresh ext4, else the test's
// own directory if its file system takes reservations.
std::string reserving_directory(const test::TempDir& dir,
                                std::unique_ptr<test::ScratchMount>& mount, std::string& skip) {
    mount = std::make_unique<test::ScratchMount>("ext4", 640, (dir.path() / "ext4").string());
    if (mount->skip_reason().empty()) return "ext4";
    const int fd = ::open("probe", O_CREAT | O_WRONLY, 0644);
    const bool takes = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0 &&
                       allocated("probe") >= (1u << 20);
    if (fd >= 0) ::close(fd);
    fs::remove("probe");
    if (takes) return ".";
    skip = mount->skip_reason() + ", and this file system takes no reservation";
    return {};
}

// Row 8: a run ended by any signal, SIGKILL too, leaves at most one step of
// reserved room beyond the file's end; a file size limit (SIGXFSZ) ends it
// in a report naming the file, the room given back.
TEST(FaultTable, ReservedRoomStaysWithinOneStepOfTheFileEnd) {
    test::TempDir dir;
    std::unique_ptr<test::ScratchMount> mount;
    std::string skip;
    const std::string where = reserving_directory(dir, mount, skip);
    if (where.empty()) GTEST_SKIP() << skip;
    // About 190 MB of records expected: three steps of reservation and more.
    constexpr long kLines = 1000000;
    test::write_repeated_log("big.DAT", test::kExampleLine, kLines);
    const std::string out = where + "/k.ADI";
    const std::uint64_t step = OutputFile::kReserveAhead;
    for (int sig : {SIGKILL, SIGUSR1, SIGALRM, SIGINT}) {
        const std::string what = sig_name(sig);
        fs::remove(out);
        test::KorvelChild run({"-q", "-o", where + "/k", "big"}, dir.path().string());
        ASSERT_TRUE(run.wait_file_above(out, 24 << 20)) << what << ": ended before the signal";
        run.send(sig);
        ASSERT_TRUE(run.wait_end()) << what;
        EXPECT_EQ(run.shell_status(), 128 + sig) << what;
        const auto [agree, size] = prefix_of_records(out);
        EXPECT_EQ(agree, size) << what << ": not the beginning of the conversion";
        EXPECT_LT(whole_records(size), kLines) << what;
        EXPECT_LE(allocated(out), static_cast<std::uint64_t>(size) + step + (1 << 20)) << what;
        if (sig == SIGINT) {
            // Closed by the program: whole records, the room given back.
            EXPECT_EQ(
                (size - static_cast<long>(kHeader.size())) % static_cast<long>(kRecord.size()), 0);
            EXPECT_LE(allocated(out), static_cast<std::uint64_t>(size) + (1 << 20));
        }
    }
    // A file size limit of 8 MiB.
    fs::remove(out);
    constexpr rlim_t kLimit = 8 << 20;
    test::KorvelChild run({"-q", "-o", where + "/k", "big"}, dir.path().string(), {}, [] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 1);
    EXPECT_EQ(run.err(), "korvel: " + out + ": File too large\n");
    const auto [agree, size] = prefix_of_records(out);
    EXPECT_EQ(size, static_cast<long>(kLimit));
    EXPECT_EQ(agree, size);
    EXPECT_LE(allocated(out), kLimit + (1 << 20));
}

// Row 10: an output FIFO that waits, for its reader to come or for its
// reader to read: the signal ends the run with 128 + N.
TEST(FaultTable, AnOutputFifoThatWaitsAnswersSignals) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo("fifo.adi", 0644), 0);
    test::write_file("small.DAT", log_of(3000));  // 400 KB of records: more than a pipe holds
    test::write_repeated_log("big.DAT", test::kExampleLine, 100000);  // through the pipeline
    for (const char* base : {"small", "big"})
        for (bool reader : {false, true})
            for (int sig : {SIGINT, SIGTERM}) {
                const std::string what = std::string(base) +
                                         (reader ? ", a reader that waits" : ", no reader") + ", " +
                                         sig_name(sig);
                int fd = reader ? ::open("fifo.adi", O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
                test::KorvelChild run({"-q", "-o", "fifo.adi", base}, dir.path().string());
                ASSERT_TRUE(run.wait_sleeping_in(reader ? std::vector<std::string>{"1", "20"}
                                                        : std::vector<std::string>{"257", "2"}))
                    << what << ": never waited";
                run.send(sig);
                ASSERT_TRUE(run.wait_end(10000)) << what << ": the signal was not answered";
                EXPECT_LE(run.ms_from_signal_to_end(), kAnswerMs) << what;
                EXPECT_EQ(run.shell_status(), 128 + sig) << what;
                EXPECT_TRUE(fs::is_fifo("fifo.adi")) << what;
                if (reader) {
                    // What the FIFO holds is the beginning of the conversion.
                    RecordsPrefix got;
                    char buf[65536];
                    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                        got.add({buf, static_cast<std::size_t>(n)});
                    ::close(fd);
                    EXPECT_GT(got.size(), static_cast<long>(kHeader.size())) << what;
                    EXPECT_EQ(got.agree(), got.size()) << what;
                    EXPECT_EQ(run.err().rfind("korvel: fifo.adi: interrupted after ", 0), 0u)
                        << what << ": " << run.err();
                } else {
                    EXPECT_EQ(run.err(), "") << what;  // nothing was written
                }
            }
}

// Row 11: names that would show as other names: the Unicode format
// characters are escaped like the control characters.
TEST(FaultTable, NamesThatWouldShowAsOthersAreEscaped) {
    if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this system";
    std::setlocale(LC_ALL, "C");
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* said;  // between "korvel: " and ": No such file or directory"
    } cases[] = {
        {"rtl\u202eTXT", "'rtl'$'\\342\\200\\256''TXT.DAT'"},
        {"iso\u2066late", "'iso'$'\\342\\201\\246''late.DAT'"},
        {"alm\u061c", "'alm'$'\\330\\234''.DAT'"},
        {"zw\u200bsp", "'zw'$'\\342\\200\\213''sp.DAT'"},
        {"\ufeffbom", "''$'\\357\\273\\277''bom.DAT'"},
        {"M\u00fcller", "M\u00fcller.DAT"},  // printable: as it is
    };
    for (const Case& c : cases) {
        test::KorvelChild run({"-q", c.name}, dir.path().string(), {},
                              [] { ::setenv("LC_ALL", "C.UTF-8", 1); });
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 1);
        EXPECT_EQ(run.err(), std::string("korvel: ") + c.said + ": No such file or directory\n");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Row 12: the report on standard output, and an empty output name.
TEST(FaultTable, ReportOnStandardOutputAndAnEmptyOutputName) {
    test::TempDir dir;
    fs::copy_file(KORVEL_EXAMPLES_DIR "/contest.DAT", "contest.DAT");
    {
        test::KorvelChild file({"-q", "--report=whole.txt", "-o", "one", "contest"},
                               dir.path().string());
        ASSERT_TRUE(file.wait_end());
        EXPECT_EQ(file.shell_status(), 0);
    }
    const std::string whole = test::read_file("whole.txt");
    ASSERT_GT(whole.size(), 500u);
    for (bool quiet : {true, false}) {
        std::vector<std::string> args = {"--report=-", "-o", "two", "contest"};
        if (quiet) args.insert(args.begin(), "-q");
        test::KorvelChild run(args, dir.path().string());
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 0) << run.err();
        EXPECT_EQ(run.out(), whole) << "quiet " << quiet;  // the report, all of it, and only it
        EXPECT_EQ(test::read_file("two.ADI"), test::read_file("one.ADI"));
        if (!quiet) {
            EXPECT_NE(run.err().find("Number of converted QSOs"), std::string::npos);
        }
    }
    EXPECT_FALSE(fs::exists("-"));
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } usage[] = {
        {{"-o", "", "contest"}, "korvel: empty output file name\n"},
        {{"--output=", "contest"}, "korvel: empty output file name\n"},
        {{"--report=-", "-o", "-", "contest"},
         "korvel: --report=- and the ADIF on standard output cannot go together\n"},
        {{"--report=-", "-"},
         "korvel: --report=- and the ADIF on standard output cannot go together\n"},
        {{"--report=-"}, "korvel: --report=- needs a BASE: the menu draws on standard output\n"},
    };
    const auto before = snapshot(dir.path());
    for (const Case& c : usage) {
        test::KorvelChild run(c.args, dir.path().string());
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 2) << c.said;
        EXPECT_EQ(run.err(), std::string(c.said) + "Try 'korvel --help'.\n");
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Second attack, rows 3 and 3b: the Cabrillo log is checked by the name
// its run gives it (.LOG), and the report against every log's output
// before anything is created or emptied.
TEST(FaultTable, CabrilloLogsAndTheReportAreCheckedBeforeAnythingIsWritten) {
    test::TempDir dir;
    const std::vector<std::string> cabrillo = {"-q", "--cabrillo", "-c", "CQ-WW-CW", "--exchange-sent=14",
                                               "--station-callsign=q1xyz"};
    struct Case {
        const char* what;
        const char* link;  // "hard", "soft": a.LOG is another name of b.DAT
        std::vector<std::string> more;
        const char* said;
    } cases[] = {
        {"a hard link", "hard", {"a", "b"},
         "korvel: a.LOG: the output is the same file as the log b.DAT\n"},
        {"a symbolic link", "soft", {"a", "b"},
         "korvel: a.LOG: the output is the same file as the log b.DAT\n"},
        {"the report over a later log's output", nullptr, {"--report=b.LOG", "a", "b"},
         "korvel: b.LOG: the report is the same file as the output b.LOG\n"},
        {"the report over the first log's output", nullptr, {"--report=a.LOG", "a", "b"},
         "korvel: a.LOG: the report is the same file as the output a.LOG\n"},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        test::write_file("a.DAT", log_of(20));
        test::write_file("b.DAT", log_of(9));
        if (c.link && std::string_view(c.link) == "hard") fs::create_hard_link("b.DAT", "a.LOG");
        if (c.link && std::string_view(c.link) == "soft") fs::create_symlink("b.DAT", "a.LOG");
        if (!c.link) test::write_file("b.LOG", "an old Cabrillo log");
        const auto before = snapshot(dir.path());
        std::vector<std::string> args = cabrillo;
        args.insert(args.end(), c.more.begin(), c.more.end());
        test::KorvelChild run(args, dir.path().string());
        ASSERT_TRUE(run.wait_end()) << c.what;
        EXPECT_EQ(run.shell_status(), 1) << c.what;
        EXPECT_EQ(run.err(), c.said) << c.what;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;  // nothing created, nothing changed
    }
}

// Second attack, row 4: on a directory that folds case, "log.adi" is the
// LOG.ADI a run is about to make. No such file system can be mounted on
// every machine, so the directory's answer is put in place; that the
// answer itself is read right is seen on this one, which folds nothing.
TEST(FaultTable, NamesACaseFoldingDirectoryMakesOneAreOneFile) {
    test::TempDir dir;
    test::write_file("LOG.DAT", log_of(3));
    EXPECT_FALSE(directory_folds_case("."));
    RunSettings settings;
    settings.report_file = "log.adi";
    // Told apart where case matters: two files.
    EXPECT_FALSE(command_line_clash({"LOG"}, settings));
    struct Folding {
        Folding() {
            set_case_folding_probe([](const std::string&) { return true; });
        }
        ~Folding() { set_case_folding_probe(nullptr); }
    };
    {
        Folding folding;
        const auto clash = command_line_clash({"LOG"}, settings);
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->file(), "log.adi");
        EXPECT_EQ(clash->reason(), "the report is the same file as the output");
        EXPECT_EQ(clash->other_file(), "LOG.ADI");
        // And in one run's own check, with a log of the same name in another case.
        EXPECT_THROW(refuse_clashes("LOG.DAT", "Log.Adi", "LOG.adi"), IoError);
        EXPECT_NO_THROW(refuse_clashes("LOG.DAT", "LOG.ADI", "other.txt"));
    }
    EXPECT_NO_THROW(refuse_clashes("LOG.DAT", "Log.Adi", "LOG.adi"));
    EXPECT_FALSE(fs::exists("LOG.ADI"));
}

// Second attack, rows 6 and 7: --report=- takes every log's report, on
// standard output as in a file, and the heads name each log as every other
// line does: quoted, no byte of a hostile name reaching the terminal raw.
TEST(FaultTable, ReportHeadsAreQuotedAndStandardOutputTakesThemAll) {
    test::TempDir dir;
    const std::string hostile = "x\x1b]0;PWNED\ay";
    const std::string forging = "n\nLOG.DAT:1: skipped";
    test::write_file(hostile + ".DAT", log_of(4) + "junk\r\n");
    test::write_file(forging + ".DAT", log_of(2));
    test::write_file("good.DAT", log_of(3) + "zz\r\n");
    // As the shell's $'...' quoting writes them.
    const std::string hostile_quoted = "'x'$'\\033'']0;PWNED'$'\\a''y.DAT'";
    const std::string forging_quoted = "'n'$'\\n''LOG.DAT:1: skipped.DAT'";
    const std::string heads = "==> " + hostile_quoted + " <==\n";
    test::KorvelChild in_file({"-q", "--report=r.txt", hostile, forging, "good"},
                              dir.path().string());
    ASSERT_TRUE(in_file.wait_end());
    EXPECT_EQ(in_file.shell_status(), 0) << in_file.err();
    const std::string file = test::read_file("r.txt");
    test::KorvelChild on_stdout({"-q", "--report=-", hostile, forging, "good"}, dir.path().string());
    ASSERT_TRUE(on_stdout.wait_end());
    EXPECT_EQ(on_stdout.shell_status(), 0) << on_stdout.err();
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_EQ(on_stdout.out(), file);
    for (const std::string* report : {&file, &on_stdout.out()}) {
        EXPECT_TRUE(report->starts_with(heads)) << *report;
        EXPECT_NE(report->find("\n\n==> " + forging_quoted + " <==\n"), std::string::npos);
        EXPECT_NE(report->find("\n\n==> good.DAT <==\n"), std::string::npos);
        EXPECT_EQ(report->find_first_of("\x1b\a"), std::string::npos);
        long heads_seen = 0;
        for (std::size_t at = 0; (at = report->find("==> ", at)) != std::string::npos; ++at)
            heads_seen += at == 0 || (*report)[at - 1] == '\n';
        EXPECT_EQ(heads_seen, 3);
        EXPECT_EQ(report->find("\nLOG.DAT:1: skipped"), std::string::npos);  // no line forged
    }
}

// Second attack, row 10: standard output sent to a regular file is the
// run's output like any other, and locked: a run on the same file, by its
// name or by standard output, is turned away before it writes a byte, and
// the lock goes with the run, not with a descriptor the shell keeps. What a
// shell's "> FILE" empties under a run is that run's failure.
TEST(FaultTable, StandardOutputToAFileIsLockedAsTheOutput) {
    test::TempDir dir;
    // EPIPE, not the end of the test, when a run has stopped reading.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    struct Restore {
        struct sigaction action;
        ~Restore() { ::sigaction(SIGPIPE, &action, nullptr); }
    } restore{before};
    // Enough that the first run has written part of its output before the
    // second comes, and waits for the rest.
    const std::string part = log_of(5000);
    const std::string given = part + log_of(30);
    // Records of its own, to be told from the first run's if they got in.
    std::string other(test::kExampleLine);
    other.replace(other.find("Q1ABC"), 5, "Q9XYZ");
    test::write_file("B.DAT", log_of(7, other));
    // Whether some process holds the lock on X.ADI.
    const auto locked = [] {
        const int fd = ::open("X.ADI", O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        return held;
    };
    const std::vector<std::string> named = {"-q", "-o", "X", "-"};
    const std::vector<std::string> on_stdout = {"-q", "-o", "-", "-"};
    enum class Second { named, appending, emptying };
    struct Case {
        const char* what;
        bool first_on_stdout;  // else the first names X
        Second second;
        const char* second_said;
        const char* first_said;  // "": it succeeds
    } cases[] = {
        {"'-o - - > X.ADI', then '-o X B'", true, Second::named,
         "korvel: X.ADI: being written by another korvel\n", ""},
        {"'-o X -', then '-o - B >> X.ADI'", false, Second::appending,
         "korvel: standard output is being written by another korvel\n", ""},
        {"'-o X -', then '-o - B > X.ADI'", false, Second::emptying,
         "korvel: standard output is being written by another korvel\n",
         "korvel: X.ADI: emptied by another program while it was written\n"},
    };
    for (const Case& c : cases) {
        fs::remove("X.ADI");
        int p[2];
        ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
        const int out = c.first_on_stdout
                            ? ::open("X.ADI", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                            : -1;
        test::KorvelChild first(c.first_on_stdout ? on_stdout : named, dir.path().string(),
                                {p[0], out});
        ::close(p[0]);
        ASSERT_EQ(::write(p[1], part.data(), part.size()), ssize_t(part.size()));
        ASSERT_TRUE(first.wait_file_above("X.ADI", 0)) << c.what;
        ASSERT_TRUE(locked()) << c.what << ": the first run holds no lock";
        const int second_out =
            c.second == Second::appending  ? ::open("X.ADI", O_WRONLY | O_APPEND | O_CLOEXEC)
            : c.second == Second::emptying ? ::open("X.ADI", O_WRONLY | O_TRUNC | O_CLOEXEC)
                                           : -1;
        test::KorvelChild second(c.second == Second::named
                                     ? std::vector<std::string>{"-q", "-o", "X", "B"}
                                     : std::vector<std::string>{"-q", "-o", "-", "B"},
                                 dir.path().string(), {-1, second_out});
        if (second_out >= 0) ::close(second_out);
        ASSERT_TRUE(second.wait_end(5000)) << c.what;
        // Emptied under it while it still writes what it was given, the
        // first run may have failed and let go before the second starts:
        // the second then writes its own log whole.
        const bool first_let_go =
            c.second == Second::emptying && second.shell_status() == 0 && !locked();
        if (first_let_go) {
            EXPECT_EQ(test::read_file("X.ADI"), adif_of(log_of(7, other))) << c.what;
        } else {
            EXPECT_EQ(second.shell_status(), 1) << c.what;
            EXPECT_EQ(second.err(), c.second_said) << c.what;
        }
        if (c.second != Second::emptying) {
            // The first run goes on meanwhile: what is there is its own so far.
            const auto [agree, size] = prefix_of_records("X.ADI");
            EXPECT_EQ(agree, size) << c.what << ": the second run wrote to it";
        }
        // A first run that its emptied output ended reads no more: the rest
        // of its log meets a pipe without a reader.
        const ssize_t rest = ssize_t(given.size() - part.size());
        const ssize_t wrote = ::write(p[1], given.data() + part.size(), size_t(rest));
        if (c.second == Second::emptying) {
            EXPECT_TRUE(wrote == rest || (wrote < 0 && errno == EPIPE)) << c.what;
        } else {
            ASSERT_EQ(wrote, rest) << c.what;
        }
        ::close(p[1]);
        ASSERT_TRUE(first.wait_end()) << c.what;
        if (*c.first_said) {
            EXPECT_EQ(first.shell_status(), 1) << c.what;
            EXPECT_EQ(first.err(), c.first_said) << c.what;
        } else {
            EXPECT_EQ(first.shell_status(), 0) << c.what << ": " << first.err();
            EXPECT_EQ(test::read_file("X.ADI"), adif_of(given)) << c.what;
        }
        // This process still holds the descriptor the first run wrote to,
        // as a shell's "exec > X.ADI" would: the file is free all the same.
        EXPECT_FALSE(locked()) << c.what;
        if (out >= 0) ::close(out);
    }
}

// Second attack, rows 8 and 8b: the findings beyond memory go to a file in
// TMPDIR. One that cannot be made there ends the run naming it, before the
// list grows without bound; one that cannot be read back whole ends the
// listing with the reason, never a short list that looks whole.
TEST(FaultTable, TheSpilledFindingsAreHadWholeOrTheRunSaysWhy) {
    test::TempDir dir;
    // Each line a finding: twice what memory keeps before the spill.
    std::string junk;
    for (int i = 0; i < 20000; ++i) junk += "xx  05-Jan-03 12:34\r\n";
    test::write_file("junk.DAT", junk);
    test::write_file("plain", "a file, not a directory");
    test::write_file("junk.ADI", "an old output");
    const std::string here = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string tmpdir;
        const char* said;  // after "korvel: TMPDIR/korvel-report-XXXXXX: "
    } cases[] = {
        {{"--check", "junk"}, here + "/none", "No such file or directory\n"},
        {{"-q", "--report=r.txt", "junk"}, here + "/none", "No such file or directory\n"},
        {{"--check", "junk"}, here + "/plain", "Not a directory\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " with TMPDIR=" + c.tmpdir;
        test::KorvelChild run(c.args, here, {},
                              [&] { ::setenv("TMPDIR", c.tmpdir.c_str(), 1); });
        ASSERT_TRUE(run.wait_end()) << what;
        EXPECT_EQ(run.shell_status(), 1) << what;
        EXPECT_EQ(run.err(), "korvel: " + c.tmpdir + "/korvel-report-XXXXXX: " + c.said) << what;
        EXPECT_FALSE(fs::exists("r.txt")) << what;
    }
    // The spill cut short while the listing is written: standard output is
    // a pipe left unread, so the run waits in a write with the file half
    // read; then the file loses its end.
    test::KorvelChild run({"--check", "junk"}, here, {},
                          [&] { ::setenv("TMPDIR", here.c_str(), 1); });
    std::string spill;
    for (int waited = 0; waited < 20000 && spill.empty(); ++waited) {
        if (run.wait_sleeping_in({"1"}, 1)) {
            const std::string fds = "/proc/" + std::to_string(run.pid()) + "/fd";
            for (const auto& e : fs::directory_iterator(fds))
                if (fs::read_symlink(e.path()).string().find("korvel-report-") != std::string::npos)
                    spill = e.path();
        }
    }
    ASSERT_FALSE(spill.empty()) << "the run never waited in a write with its spill open";
    {
        const int fd = ::open(spill.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4096 * 40), 0);
        ::close(fd);
    }
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 1);
    EXPECT_TRUE(run.err().starts_with("korvel: " + here + "/korvel-report-")) << run.err();
    EXPECT_TRUE(run.err().ends_with(": the temporary file ended early\n")) << run.err();
    EXPECT_LT(std::count(run.out().begin(), run.out().end(), '\n'), 20000);
}

// Second attack, row 11: without the memory a run needs (an address space
// of 7 to 10.5 MiB), the run fails naming the file it was at, and an
// existing output keeps what it held.
TEST(FaultTable, ARunWithoutItsMemoryLeavesTheOldOutputWhole) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's own memory exceeds these limits";
#endif
    if (test::kUnderAsan) GTEST_SKIP() << "the sanitizers' own memory exceeds these limits";
    test::TempDir dir;
    const std::string log = log_of(300);
    test::write_file("LOG.DAT", log);
    const std::string old = adif_of(log_of(12));
    int failed = 0;
    for (const long kib : {7 * 1024L, 8 * 1024L, 9 * 1024L, 9 * 1024L + 512, 10 * 1024L + 512}) {
        for (const bool cabrillo : {false, true}) {
            const std::string out = cabrillo ? "out.LOG" : "out.ADI";
            const std::string what = std::to_string(kib) + " KiB, " + out;
            test::write_file(out, old);
            std::vector<std::string> args = {"-q", "-o", "out", "LOG"};
            if (cabrillo)
                args.insert(args.begin() + 1,
                            {"--cabrillo", "-c", "CQ-WW-CW", "--exchange-sent=14", "--station-callsign=q1xyz"});
            test::KorvelChild run(args, dir.path().string(), {}, [kib] {
                const rlimit limit{static_cast<rlim_t>(kib) << 10, static_cast<rlim_t>(kib) << 10};
                ::setrlimit(RLIMIT_AS, &limit);
            });
            ASSERT_TRUE(run.wait_end()) << what;
            if (run.shell_status() == 0) {
                EXPECT_NE(test::read_file(out), old) << what;
                continue;
            }
            ++failed;
            EXPECT_EQ(run.shell_status(), 1) << what;
            EXPECT_TRUE(run.err() == "korvel: " + out + ": Cannot allocate memory\n" ||
                        run.err() == "korvel: LOG.DAT: Cannot allocate memory\n")
                << what << ": " << run.err();
            EXPECT_EQ(test::read_file(out), old) << what << ": the old output was emptied";
        }
    }
    EXPECT_GT(failed, 0) << "no limit was tight enough to fail a run";
}

// Row 13: standard output that cannot be written.
TEST(FaultTable, AFailedStandardOutputIsAWriteError) {
    test::TempDir dir;
    fs::copy_file(KORVEL_EXAMPLES_DIR "/contest.DAT", "contest.DAT");
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << "no /dev/full";
    struct Case {
        std::vector<std::string> args;
        int out;
        const char* reason;
    } cases[] = {
        {{"contest"}, full, "No space left on device"},             // the screen's text
        {{"-o", "-", "contest"}, full, "No space left on device"},  // the ADIF
        {{"-q", "--report=-", "contest"}, full, "No space left on device"},
        {{"contest"}, -2, "Bad file descriptor"},  // closed
        {{"-o", "-", "contest"}, -2, "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + (c.out == -2 ? " closed" : " full");
        test::KorvelChild run(c.args, dir.path().string(), {-1, c.out});
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 1) << what;
        const std::string line = std::string("korvel: write error: ") + c.reason + "\n";
        EXPECT_NE(run.err().find(line), std::string::npos) << what << ": " << run.err();
        EXPECT_EQ(run.err().find("korvel: -:"), std::string::npos) << what;
    }
    ::close(full);
    // A disk without room, standard output a file on it.
    test::ScratchMount small("tmpfs", 1, (dir.path() / "small").string());
    if (!small.skip_reason().empty()) GTEST_SKIP() << small.skip_reason();
    {
        const int fill = ::open("small/fill", O_CREAT | O_WRONLY, 0644);
        std::string block(4096, 'x');
        while (::write(fill, block.data(), block.size()) > 0) {
        }
        ::close(fill);
    }
    for (const auto& args :
         {std::vector<std::string>{"contest"}, std::vector<std::string>{"-o", "-", "contest"}}) {
        const int out = ::open("small/out", O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        test::KorvelChild run(args, dir.path().string(), {-1, out});
        ::close(out);
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 1) << args[0];
        EXPECT_NE(run.err().find("korvel: write error: No space left on device\n"),
                  std::string::npos)
            << run.err();
    }
}

// Row 14: an interrupted run says what its output holds, in one line: the
// pipeline's (no screen to watch), and the loop's with its screen on a
// terminal.
TEST(FaultTable, AnInterruptedRunSaysHowManyRecordsItsOutputHolds) {
    test::TempDir dir;
    constexpr long kLines = 2000000;
    test::write_repeated_log("big.DAT", test::kExampleLine, kLines);
    auto records_written = [&](const std::string& what) {
        const auto [agree, size] = prefix_of_records("big.ADI");
        EXPECT_EQ(agree, size) << what;
        const long records = whole_records(size);
        EXPECT_EQ(size, static_cast<long>(kHeader.size() + records * kRecord.size()))
            << what << ": the output ends inside a record";
        EXPECT_LT(records, kLines) << what;
        return records;
    };
    for (bool quiet : {true, false}) {
        const std::string what = quiet ? "quiet" : "the screen as text";
        std::vector<std::string> args = {"big"};
        if (quiet) args.insert(args.begin(), "-q");
        fs::remove("big.ADI");
        test::KorvelChild run(args, dir.path().string());
        ASSERT_TRUE(run.wait_file_above("big.ADI", 4 << 20)) << what << ": ended before the signal";
        run.send(SIGINT);
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 130) << what;
        const long records = records_written(what);
        EXPECT_EQ(run.err(),
                  "korvel: big.ADI: interrupted after " + std::to_string(records) + " records\n")
            << what;
        EXPECT_EQ(run.out().find("Number of converted"), std::string::npos) << what;
    }
    fs::remove("big.ADI");
    test::PtyRun run({"big"}, dir.path().string(), 25, 80);
    for (int i = 0; i < 20000 && test::file_size("big.ADI") <= (1 << 20) && !run.ended(); ++i)
        run.pump(1);
    ASSERT_FALSE(run.ended()) << "the conversion ended before the signal";
    run.interrupt();
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.shell_status(), 130);
    const long records = records_written("at a terminal");
    const std::string line =
        "korvel: big.ADI: interrupted after " + std::to_string(records) + " records";
    const std::string& out = run.output();
    const std::size_t left = out.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(out.find(line, left), std::string::npos)
        << "no line after the terminal was given back";
    expect_terminal_given_back(run, "at a terminal");
}


const std::vector<std::string> kCabrillo = {"--cabrillo", "-c", "CQ-WW-CW", "--exchange-sent=14",
                                            "--station-callsign=q1xyz"};

// The Cabrillo log of `lines` example lines without its last line
// (END-OF-LOG): what a run interrupted after them keeps. Made by an
// uninterrupted run on a file.
std::string cabrillo_records_of(long lines) {
    test::write_file("whole.DAT", log_of(lines));
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), kCabrillo.begin(), kCabrillo.end());
    args.insert(args.end(), {"-o", "whole", "whole"});
    test::KorvelChild run(args, ".");
    if (!run.wait_end() || run.shell_status() != 0) return "no reference: " + run.err();
    std::string log = test::read_file("whole.LOG");
    const std::string end = "END-OF-LOG:\r\n";
    if (!log.ends_with(end)) return "no END-OF-LOG in the reference";
    log.resize(log.size() - end.size());
    return log;
}

// A signal that comes while a log is piped in ends the run as interrupted,
// whatever the pipe does after it: the producer dies of the same Ctrl-C and
// its end of file comes after the signal (the run stopped while it waits,
// so that the end of file is there before the run sees the signal), or the
// producer lives on and the run waits. The output holds every record the
// line counts, the Cabrillo log too (without END-OF-LOG).
TEST(FaultTable, ASignalEndsAPipedRunEvenWhenTheEndOfFileComesAfterIt) {
    test::TempDir dir;
    struct Case {
        const char* what;
        bool cabrillo;
        bool end_of_file_after;
        long records;
    } cases[] = {
        {"ADIF, end of file after the signal", false, true, 10},
        {"Cabrillo, end of file after the signal", true, true, 500},
        {"Cabrillo, the producer waits", true, false, 500},
    };
    for (const Case& c : cases) {
        const std::string out = c.cabrillo ? "X.LOG" : "X.ADI";
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string what = std::string(c.what) + ", " + sig_name(sig);
            fs::remove(out);
            std::vector<std::string> args = {"-q"};
            if (c.cabrillo) args.insert(args.end(), kCabrillo.begin(), kCabrillo.end());
            args.insert(args.end(), {"-o", "X", "-"});
            int p[2];
            ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
            const std::string given = log_of(c.records);
            test::KorvelChild run(args, dir.path().string(), {p[0], -1});
            ::close(p[0]);
            ASSERT_EQ(::write(p[1], given.data(), given.size()), ssize_t(given.size())) << what;
            // The Cabrillo log is written in time order once its lines are all in.
            if (!c.cabrillo) {
                ASSERT_TRUE(run.wait_file_above(out, -1)) << what;
            }
            ASSERT_TRUE(run.wait_sleeping_in({"0"})) << what << ": never waited in a read";
            if (c.end_of_file_after) {
                ::kill(run.pid(), SIGSTOP);
                run.send(sig);
                ::close(p[1]);
                ::kill(run.pid(), SIGCONT);
            } else {
                run.send(sig);
            }
            ASSERT_TRUE(run.wait_end(10000)) << what << ": the signal was not answered";
            if (!c.end_of_file_after) ::close(p[1]);
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            // Every line was read before the end of file; a run that waits
            // may have chunks in flight, which its count leaves out.
            const std::string head = "korvel: " + out + ": interrupted after ";
            if (run.err().rfind(head, 0) != 0) {
                ADD_FAILURE() << what << ": " << run.err();
                continue;
            }
            const long records = std::atol(run.err().c_str() + head.size());
            EXPECT_EQ(run.err(), head + std::to_string(records) + " records\n") << what;
            if (c.end_of_file_after) {
                EXPECT_EQ(records, c.records) << what;
            } else {
                EXPECT_GT(records, 0) << what;
                EXPECT_LE(records, c.records) << what;
            }
            const std::string expected =
                c.cabrillo ? cabrillo_records_of(records) : adif_of(log_of(records));
            const std::string got = test::read_file(out);
            EXPECT_TRUE(got == expected) << what << ": " << got.size() << " bytes, not the "
                                         << expected.size() << " of " << records << " records";
        }
    }
}

// A signal while the long report or the --check listing is written to a
// regular file (which never keeps a write waiting), or while the listing
// waits on a pipe nobody reads: the run ends as interrupted, said in its
// line, never as done, and no exception leaves the program (SIGABRT).
TEST(FaultTable, ASignalWhileTheReportOrListingIsWrittenEndsTheRun) {
    test::TempDir dir;
    // A finding on every line: a listing of 200 MB.
    constexpr long kLines = 2000000;
    test::write_repeated_log(
        "bad.DAT", " 20CW  05-Jan-03 12:34   42  Q1-!!          599  599 ANNA        TX", kLines);
    const std::string said = " interrupted after " + std::to_string(kLines) + " records\n";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        {
            const std::string what = "the report file, " + sig_name(sig);
            fs::remove("rep.txt");
            test::KorvelChild run({"-q", "--report=rep.txt", "bad"}, dir.path().string());
            ASSERT_TRUE(run.wait_file_above("rep.txt", 0, 60000)) << what;
            run.send(sig);
            ASSERT_TRUE(run.wait_end(30000)) << what;
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            EXPECT_EQ(run.err(), "korvel: bad.ADI:" + said) << what;
        }
        {
            const std::string what = "the listing in a file, " + sig_name(sig);
            const int list =
                ::open("list.txt", O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(list, 0);
            test::KorvelChild run({"--check", "bad"}, dir.path().string(), {-1, list});
            ::close(list);
            ASSERT_TRUE(run.wait_file_above("list.txt", 0, 60000)) << what;
            run.send(sig);
            ASSERT_TRUE(run.wait_end(30000)) << what;
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            EXPECT_EQ(run.err(), "korvel: bad.DAT:" + said) << what;
        }
        {
            const std::string what = "the listing on a pipe nobody reads, " + sig_name(sig);
            int p[2];
            ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
            test::KorvelChild run({"--check", "bad"}, dir.path().string(), {-1, p[1]});
            ::close(p[1]);
            ASSERT_TRUE(run.wait_sleeping_in({"1"}, 60000)) << what << ": never waited in a write";
            run.send(sig);
            ASSERT_TRUE(run.wait_end(10000)) << what << ": the signal was not answered";
            ::close(p[0]);
            EXPECT_EQ(run.shell_status(), 128 + sig) << what;
            EXPECT_EQ(run.err(), "korvel: bad.DAT:" + said) << what;
        }
    }
}

// Only the thread that made the others handles signals: every other thread
// of a run blocks each signal the program has a handler for (a stop's
// continue ran on workers, racing on what its handler sets). Stops and
// continues while the workers run leave the conversion as it would be.
TEST(FaultTable, OnlyTheMainThreadHandlesSignals) {
    test::TempDir dir;
    constexpr long kLines = 2000000;
    test::write_repeated_log("big.DAT", test::kExampleLine, kLines);
    const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGCONT, SIGTSTP, SIGWINCH};
    test::KorvelChild run({"-q", "big"}, dir.path().string());
    long threads_seen = 0;
    std::vector<std::string> unblocked;
    for (int i = 0; i < 20000 && threads_seen == 0; ++i) {
        std::error_code ec;
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(run.pid()) + "/task", ec)) {
            if (task.path().filename() == std::to_string(run.pid())) continue;
            std::FILE* f = std::fopen((task.path() / "status").c_str(), "r");
            if (!f) continue;
            char line[256];
            unsigned long long mask = 0;
            bool got = false;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "SigBlk: %llx", &mask) == 1) got = true;
            std::fclose(f);
            if (!got) continue;
            ++threads_seen;
            for (int sig : handled)
                if (!(mask & (1ULL << (sig - 1))))
                    unblocked.push_back(task.path().filename().string() + " " + sig_name(sig));
        }
        if (threads_seen == 0) ::usleep(1000);
    }
    ASSERT_GT(threads_seen, 0) << "the run started no threads";
    EXPECT_EQ(unblocked, std::vector<std::string>{});
    for (int i = 0; i < 20; ++i) {
        ::kill(run.pid(), SIGSTOP);
        ::usleep(2000);
        ::kill(run.pid(), SIGCONT);
        ::usleep(2000);
    }
    ASSERT_TRUE(run.wait_end(60000));
    EXPECT_EQ(run.shell_status(), 0) << run.err();
    const auto [agree, size] = prefix_of_records("big.ADI");
    EXPECT_EQ(agree, size);
    EXPECT_EQ(whole_records(size), kLines);
}

}  // namespace
}  // namespace korvel
