// Files: byte-for-byte round trips and the classic error numbers of every
// way opening, writing or closing can fail.
#include "io/files.hpp"
#include "io/signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>


namespace korvel {
namespace {

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel_file_io_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void make_file(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string dir_;
};

std::string test_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

int input_error(const std::string& path) {
    try {
        InputFile f(path);
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), path);
        return e.code();
    }
    return 0;
}

int output_error(const std::string& path) {
    try {
        OutputFile f(path);
        f.close();
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), path);
        return e.code();
    }
    return 0;
}

TEST_F(FileIoTest, OpeningInputFailsWithTheClassicNumbers) {
    make_file("plain.txt", "x");
    ::mkdir(path("sub").c_str(), 0755);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);

    EXPECT_EQ(input_error(path("missing.DAT")), kFileNotFound);
    EXPECT_EQ(input_error(path("sub/missing.DAT")), kFileNotFound);
    EXPECT_EQ(input_error(path("nodir/log.DAT")), kPathNotFound);
    EXPECT_EQ(input_error(path("nodir/deeper/log.DAT")), kPathNotFound);
    EXPECT_EQ(input_error(path("plain.txt/log.DAT")), kPathNotFound);  // not a directory
    EXPECT_EQ(input_error(path("sub")), kPathFileAccessError);
    EXPECT_EQ(input_error(path("fifo")), kPathFileAccessError);  // refused, not waited on
    EXPECT_EQ(input_error("/"), kPathFileAccessError);
    EXPECT_EQ(input_error(path("plain.txt")), 0);
}

TEST_F(FileIoTest, UnreadableInputIsAnAccessError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    make_file("locked.DAT", "x");
    ::chmod(path("locked.DAT").c_str(), 0);
    EXPECT_EQ(input_error(path("locked.DAT")), kPathFileAccessError);
}

TEST_F(FileIoTest, CreatingOutputFailsWithTheClassicNumbers) {
    make_file("plain.txt", "x");
    ::mkdir(path("sub").c_str(), 0755);
    EXPECT_EQ(output_error(path("nodir/log.ADI")), kPathNotFound);
    EXPECT_EQ(output_error(path("plain.txt/log.ADI")), kPathNotFound);
    EXPECT_EQ(output_error(path("sub")), kPathFileAccessError);
    EXPECT_EQ(output_error(path("sub/log.ADI")), 0);
}

TEST_F(FileIoTest, FullDeviceFailsOnCloseOrOnALargeWrite) {
    {
        OutputFile out("/dev/full");
        out.write("header\r\n", 8);  // buffered: nothing reaches the device yet
        try {
            out.close();
            FAIL() << "close() succeeded on a full device";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), kDiskFull);
            EXPECT_EQ(e.file(), "/dev/full");
        }
        out.close();  // already closed: nothing more to report
    }
    {
        OutputFile out("/dev/full");
        std::string big(3 << 20, 'x');
        try {
            out.write(big.data(), big.size());
            FAIL() << "write() succeeded on a full device";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), kDiskFull);
        }
        const ByteRange two[] = {{"a", 1}, {big.data(), big.size()}};
        try {
            out.write_gathered(two, 2);
            FAIL() << "write_gathered() succeeded on a full device";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), kDiskFull);
        }
    }  // the destructor swallows whatever is left
}

TEST_F(FileIoTest, RoundTripIsByteForByte) {
    std::string data(3 * (1 << 20) + 12345, '\0');
    std::mt19937 rng(7);
    for (char& c : data) c = static_cast<char>(rng());
    {
        OutputFile out(path("data.bin"));
        std::size_t pos = 0;
        for (std::size_t piece : {1, 7, 4096, 1 << 20, 1 << 21}) {  // small, buffer-sized, big
            std::size_t k = std::min(piece, data.size() - pos);
            out.write(data.data() + pos, k);
            pos += k;
        }
        out.write(data.data() + pos, 5);  // buffered, then first in the gathered write
        pos += 5;
        // More ranges than one writev takes, empty ones among them.
        std::vector<ByteRange> ranges;
        for (std::size_t i = 0; pos < data.size(); ++i) {
            const std::size_t k =
                std::min<std::size_t>(i % 3 == 0 ? 0 : 1 + i % 5, data.size() - pos);
            ranges.push_back({data.data() + pos, k});
            pos += k;
        }
        ASSERT_GT(ranges.size(), 3000u);
        out.write_gathered(ranges.data(), ranges.size());
        out.close();
    }
    InputFile in(path("data.bin"));
    EXPECT_EQ(in.size(), data.size());
    std::string back;
    char buf[65537];
    while (std::size_t n = in.read(buf, sizeof buf)) back.append(buf, n);
    EXPECT_TRUE(back == data);
}

TEST_F(FileIoTest, CreatingEmptiesAnExistingFile) {
    make_file("log.ADI", "old contents that must go");
    {
        OutputFile out(path("log.ADI"));
        out.write("new", 3);
        out.close();
    }
    InputFile in(path("log.ADI"));
    EXPECT_EQ(in.size(), 3u);
}

// The old bytes go when the writing begins: the first bytes out, expect(),
// or close(). A file given up before keeps them, what was buffered too.
TEST_F(FileIoTest, AnExistingFileIsEmptiedWhenTheWritingBegins) {
    const std::string old = "old contents that stay";
    const std::string large(1 << 16, 'x');
    struct Case {
        const char* what;
        std::function<void(OutputFile&)> use;
        std::string left;
    } cases[] = {
        {"given up at once", [](OutputFile&) {}, old},
        {"given up with bytes in the buffer", [](OutputFile& o) { o.write("head", 4); }, old},
        {"closed without a byte", [](OutputFile& o) { o.close(); }, ""},
        {"told that the writing begins", [](OutputFile& o) { o.expect(10); }, ""},
        {"told, then given up with bytes in the buffer",
         [](OutputFile& o) {
             o.write("head", 4);
             o.expect(10);
         },
         "head"},
        {"a large write, then given up",
         [&](OutputFile& o) { o.write(large.data(), large.size()); }, large},
    };
    for (const Case& c : cases) {
        make_file("log.ADI", old);
        {
            OutputFile out(path("log.ADI"));
            c.use(out);
        }
        EXPECT_EQ(test_file(path("log.ADI")), c.left) << c.what;
    }
}

TEST_F(FileIoTest, DestructorFlushesWhatWasWritten) {
    {
        OutputFile out(path("log.ADI"));
        out.write("unclosed", 8);
    }
    InputFile in(path("log.ADI"));
    char buf[16];
    EXPECT_EQ(std::string(buf, in.read(buf, sizeof buf)), "unclosed");
}

std::uint64_t allocated(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// The room reserved for the expected bytes is taken at once and given back
// when the file ends, however it ends, and the file holds exactly what was
// written, less or more than expected. On a disk (the build tree), not in
// $TMPDIR, which may be a tmpfs where nothing is reserved by design; a file
// system that takes a reservation and gets none from expect() fails the
// test, only one that takes none skips it.
TEST_F(FileIoTest, ReservedRoomIsGivenBackHoweverTheFileEnds) {
    constexpr std::uint64_t kExpected = 16 << 20;
    std::string tmpl = std::string(KORVEL_TEST_DISK_DIR) + "/korvel_file_io_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << tmpl << ": " << std::strerror(errno);
    struct Remove {
        std::string dir;
        ~Remove() { std::system(("rm -rf '" + dir + "'").c_str()); }
    } remove{tmpl};
    auto on_disk = [&](const std::string& name) { return tmpl + "/" + name; };
    {
        const int fd = ::open(on_disk("fallocate").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        struct statfs fs;
        ASSERT_EQ(::fstatfs(fd, &fs), 0);
        const bool in_memory = fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
        const bool roomy = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_bsize / 2 > kExpected;
        const int err = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, kExpected) == 0 ? 0 : errno;
        const std::uint64_t taken = allocated(on_disk("fallocate"));
        ::close(fd);
        ::unlink(on_disk("fallocate").c_str());
        if (in_memory) GTEST_SKIP() << "the build tree " << tmpl << " is in memory";
        if (!roomy) GTEST_SKIP() << "less than " << 2 * kExpected << " bytes free under " << tmpl;
        if (err == EOPNOTSUPP) GTEST_SKIP() << "the file system of " << tmpl << " has no fallocate";
        ASSERT_EQ(err, 0) << "fallocate: " << std::strerror(err);
        if (taken < kExpected)
            GTEST_SKIP() << "the file system of " << tmpl << " does not count reserved blocks";
    }
    {
        OutputFile probe(on_disk("probe"));
        probe.expect(kExpected);
        ASSERT_GE(allocated(on_disk("probe")), kExpected) << "expect() reserved nothing";
        probe.close();
        EXPECT_EQ(allocated(on_disk("probe")), 0u);
    }
    std::string data(5 * (1 << 20) + 333, '\0');
    std::mt19937 rng(11);
    for (char& c : data) c = static_cast<char>(rng());
    struct Case {
        const char* how;
        std::size_t bytes;  // written, of data
        bool close;         // else destroyed, as after a failure
    };
    for (const Case& c : {Case{"closed", data.size(), true}, Case{"destroyed", 3 << 20, false},
                          Case{"beyond the reservation", data.size(), true}}) {
        SCOPED_TRACE(c.how);
        const std::string name = on_disk(std::string(c.how) + ".ADI");
        {
            OutputFile out(name);
            out.expect(std::string_view(c.how) == "beyond the reservation" ? 1 << 20 : kExpected);
            out.write(data.data(), 7);  // through the buffer
            out.write(data.data() + 7, c.bytes - 7);
            if (c.close) out.close();
        }
        EXPECT_TRUE(test_file(name) == data.substr(0, c.bytes));
        // Whole blocks of what was written, and no more than a few beyond.
        EXPECT_LE(allocated(name), c.bytes + (64 << 10));
    }
}

// On a small disk the reservation never takes more than half the room that
// is left, for other programs write there too; what fits in that half is
// still reserved. The disk is a file system of its own in a file (mounting
// it needs root and a loop device; the test is skipped without them).
TEST_F(FileIoTest, ReservationTakesAtMostHalfTheFreeRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    std::string tmpl = std::string(KORVEL_TEST_DISK_DIR) + "/korvel_small_disk_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << tmpl << ": " << std::strerror(errno);
    const std::string image = tmpl + "/disk.img", mnt = tmpl + "/mnt";
    struct Unmount {
        std::string dir;
        bool mounted = false;
        ~Unmount() {
            if (mounted) std::system(("umount '" + dir + "/mnt'").c_str());
            std::system(("rm -rf '" + dir + "'").c_str());
        }
    } unmount{tmpl};
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    {
        std::ofstream(image, std::ios::binary);
    }
    ASSERT_EQ(::truncate(image.c_str(), 96 << 20), 0) << std::strerror(errno);
    if (std::system(("mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no mkfs.ext4";
    if (std::system(("mount -o loop '" + image + "' '" + mnt + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no loop device to mount " << image;
    unmount.mounted = true;
    struct statfs fs;
    ASSERT_EQ(::statfs(mnt.c_str(), &fs), 0);
    const std::uint64_t free_room = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_bsize;
    // One step of the reservation is more than half of it.
    ASSERT_LT(free_room, 2 * OutputFile::kReserveAhead);
    ASSERT_GT(free_room, 8u << 20);

    OutputFile big(mnt + "/big.ADI");
    big.expect(4 * OutputFile::kReserveAhead);
    EXPECT_LE(allocated(mnt + "/big.ADI"), free_room / 2);
    const std::string piece(1 << 20, 'b');
    for (int i = 0; i < 4; ++i) big.write(piece.data(), piece.size());
    EXPECT_LE(allocated(mnt + "/big.ADI"), (4u << 20) + free_room / 2);

    OutputFile fits(mnt + "/fits.ADI");
    fits.expect(free_room / 4);
    EXPECT_GE(allocated(mnt + "/fits.ADI"), free_room / 4);
    fits.close();
    big.close();
}

TEST_F(FileIoTest, NothingIsReservedInMemoryOrForSmallFiles) {
    {
        OutputFile out(path("small.ADI"));
        out.expect(100 << 10);
        EXPECT_EQ(allocated(path("small.ADI")), 0u);
    }
    struct statfs fs;
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != 0x01021994)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    const std::string shm = "/dev/shm/korvel_file_io_" + std::to_string(::getpid()) + ".ADI";
    {
        OutputFile out(shm);
        out.expect(16 << 20);
        EXPECT_EQ(allocated(shm), 0u);
    }
    ::unlink(shm.c_str());
}

// A second writer of a file is turned away before it empties it; the lock
// goes with the first writer's file, and only regular files are locked.
TEST_F(FileIoTest, OutputIsLockedBeforeItIsEmptied) {
    make_file("same.ADI", "what was there");
    {
        OutputFile first(path("same.ADI"));
        first.write("new", 3);
        first.close();
    }
    OutputFile first(path("same.ADI"));
    first.write("first", 5);
    try {
        OutputFile second(path("same.ADI"));
        FAIL() << "a second writer was let in";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), kPathFileAccessError);
        EXPECT_EQ(e.file(), path("same.ADI"));
        EXPECT_EQ(e.reason(), "being written by another korvel");
    }
    first.close();
    EXPECT_EQ(test_file(path("same.ADI")), "first");
    {
        OutputFile again(path("same.ADI"));  // the lock went with the first
        again.close();
    }
    EXPECT_EQ(test_file(path("same.ADI")), "");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile null1("/dev/null"), null2("/dev/null");
    OutputFile fifo1(path("fifo")), fifo2(path("fifo"));
    ::close(reader);
}

// The reservation runs ahead of the writes by at most one step, so that a
// process killed at any moment leaves no more than that behind the end.
TEST_F(FileIoTest, ReservedRoomRunsAtMostOneStepAhead) {
    constexpr std::uint64_t kStep = OutputFile::kReserveAhead;
    const std::string name = path("big.ADI");
    OutputFile out(name);
    out.expect(4 * kStep);
    if (allocated(name) < kStep) GTEST_SKIP() << "this file system takes no reservation";
    EXPECT_LE(allocated(name), kStep + (1 << 20));
    const std::string piece(1 << 20, 'r');
    std::uint64_t written = 0;
    std::uint64_t most_ahead = 0;
    while (written < 3 * kStep) {
        out.write(piece.data(), piece.size());
        written += piece.size();
        const std::uint64_t now = allocated(name);
        ASSERT_LE(now, written + kStep + (1 << 20)) << "at " << written;
        if (now > written) most_ahead = std::max(most_ahead, now - written);
    }
    // The steps went on past the first one.
    EXPECT_GE(most_ahead, kStep / 2);
    out.close();
    EXPECT_LE(allocated(name), written + (64 << 10));
}

extern "C" void note_stop(int sig) {
    record_ending_signal(sig);
}

// With a signal already there, a read ends as stopped before it reads,
// however much is left to read (a line that never ends), and stays so; so
// does the open of an output, and a write to anything but a regular file,
// which takes nothing more; a write to a regular file never waits and goes
// on.
TEST_F(FileIoTest, WaitsEndAsStoppedOnceASignalIsPending) {
    make_file("log.DAT", std::string(1 << 20, 'x'));
    record_ending_signal(SIGTERM);
    {
        InputFile in(path("log.DAT"));
        char buf[16];
        EXPECT_EQ(in.read(buf, sizeof buf), 0u);
        EXPECT_EQ(in.stopped_by(), SIGTERM);
        record_ending_signal(0);
        EXPECT_EQ(in.read(buf, sizeof buf), 0u) << "a stopped reading went on";
        record_ending_signal(SIGTERM);
    }
    {
        OutputFile stopped(path("new.ADI"));
        EXPECT_EQ(stopped.stopped_by(), SIGTERM);
        stopped.write("x", 1);
        stopped.close();
    }
    EXPECT_FALSE(std::filesystem::exists(path("new.ADI")));
    record_ending_signal(0);
    OutputFile regular(path("out.ADI"));
    OutputFile device("/dev/null");
    record_ending_signal(SIGINT);
    std::string big(1 << 20, 'y');
    regular.write(big.data(), big.size());
    device.write(big.data(), big.size());
    EXPECT_EQ(regular.stopped_by(), 0);
    EXPECT_EQ(device.stopped_by(), SIGINT);
    regular.close();
    EXPECT_EQ(test_file(path("out.ADI")), big);
    record_ending_signal(0);
}

// A read that waits (a pipe nobody writes to) ends as stopped when a
// signal comes. In a child, which takes the pipe as its standard
// input and the signal for itself.
TEST_F(FileIoTest, AWaitingReadEndsOnASignal) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(p[0], 0);
        struct sigaction sa {};
        sa.sa_handler = note_stop;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGUSR1, &sa, nullptr);  // no SA_RESTART: the read returns
        auto in = InputFile::standard_input("-");
        char buf[16];
        const std::size_t got = in->read(buf, sizeof buf);
        ::_exit(got == 0 && in->stopped_by() == SIGUSR1 ? 42 : 1);
    }
    ::close(p[0]);
    // Once the child sleeps in its read.
    for (int i = 0; i < 5000; ++i) {
        std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
        std::string nr;
        if (syscall >> nr && nr == "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGUSR1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(p[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

// Threads started under it block every signal the program handles, so the
// kernel leaves those to the thread that waits on the output and no handler
// runs beside it; that thread's own mask is as before afterwards.
TEST(SignalsStayWithThisThread, ThreadsStartedUnderItBlockTheHandledSignals) {
    auto blocked_here = [](int sig) {
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        return sigismember(&now, sig) == 1;
    };
    const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGCONT, SIGTSTP, SIGWINCH};
    for (int sig : handled) ASSERT_FALSE(blocked_here(sig)) << sig;
    std::vector<int> unblocked_in_thread;
    bool usr1_in_thread = true;
    {
        SignalsStayWithThisThread keep;
        std::thread t([&] {
            for (int sig : handled)
                if (!blocked_here(sig)) unblocked_in_thread.push_back(sig);
            usr1_in_thread = blocked_here(SIGUSR1);
        });
        t.join();
    }
    EXPECT_EQ(unblocked_in_thread, std::vector<int>{});
    EXPECT_FALSE(usr1_in_thread);
    for (int sig : handled) EXPECT_FALSE(blocked_here(sig)) << sig;
}

// Standard output's failures name no file, since it has none of its own.
TEST_F(FileIoTest, StandardOutputFailsAsAWriteError) {
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ::dup2(full, STDOUT_FILENO);
    ::close(full);
    std::string reason, file = "(none)";
    try {
        auto out = OutputFile::standard_output("-");
        out->write("x", 1);
        out->close();
    } catch (const IoError& e) {
        file = e.file();
        reason = e.reason();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(file, "");
    EXPECT_EQ(reason, "write error: No space left on device");
}

// Two names of one file are told, whatever the spelling and whether or not
// the file is there yet; what is not a regular file is no file to clash on.
TEST_F(FileIoTest, NamesOfOneFileHaveOneIdentity) {
    make_file("log.DAT", "x");
    make_file("other.DAT", "x");
    ::mkdir(path("sub").c_str(), 0755);
    ASSERT_EQ(::link(path("log.DAT").c_str(), path("hard.DAT").c_str()), 0);
    ASSERT_EQ(::symlink("log.DAT", path("soft.DAT").c_str()), 0);
    ASSERT_EQ(::symlink("sub/new.ADI", path("dangling.ADI").c_str()), 0);
    const auto id = [&](const std::string& name) { return identify_file(path(name)); };
    ASSERT_TRUE(id("log.DAT"));
    EXPECT_EQ(id("hard.DAT"), id("log.DAT"));
    EXPECT_EQ(id("soft.DAT"), id("log.DAT"));
    EXPECT_EQ(id("sub/../log.DAT"), id("log.DAT"));
    EXPECT_NE(id("other.DAT"), id("log.DAT"));
    ASSERT_TRUE(id("new.ADI"));  // nothing there yet
    EXPECT_EQ(id("sub/../new.ADI"), id("new.ADI"));
    EXPECT_NE(id("sub/new.ADI"), id("new.ADI"));
    EXPECT_EQ(id("dangling.ADI"), id("sub/new.ADI"));
    EXPECT_FALSE(id("nodir/new.ADI"));
    EXPECT_FALSE(identify_file("/dev/null"));
    EXPECT_FALSE(id("sub"));
}

TEST(ErrorCodes, ErrnoValuesMapToClassicNumbers) {
    const struct {
        int err;
        int code;
    } cases[] = {
        {ENOENT, kFileNotFound},
        {ENOTDIR, kPathNotFound},
        {EACCES, kPathFileAccessError},
        {EPERM, kPathFileAccessError},
        {EISDIR, kPathFileAccessError},
        {EROFS, kPathFileAccessError},
        {ENOSPC, kDiskFull},
        {EDQUOT, kDiskFull},
        {ENOMEM, kOutOfMemory},
        {EIO, kDeviceIoError},
        {EBADF, kDeviceIoError},
        {ELOOP, kDeviceIoError},
    };
    for (const auto& c : cases) EXPECT_EQ(error_code_from_errno(c.err), c.code) << c.err;
}

TEST(ErrorCodes, ClassicTexts) {
    EXPECT_STREQ(error_text(7), "Out of memory");
    EXPECT_STREQ(error_text(53), "File not found");
    EXPECT_STREQ(error_text(57), "Device I/O error");
    EXPECT_STREQ(error_text(61), "Disk full");
    EXPECT_STREQ(error_text(75), "Path/File access error");
    EXPECT_STREQ(error_text(76), "Path not found");
    EXPECT_STREQ(error_text(0), "Unknown error");
    EXPECT_STREQ(error_text(62), "Unknown error");
}

}  // namespace
}  // namespace korvel
