// Gathered writes that the kernel takes only in part: a signal without
// SA_RESTART ends a blocked writev(2) after some bytes went out, and the
// rest must follow from where it stopped, not again from a range's start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "io/files.hpp"

namespace korvel {
namespace {

std::atomic<int> alarms{0};
void count_alarm(int) {
    alarms.fetch_add(1, std::memory_order_relaxed);
}

TEST(OutputFileShortWrites, EveryByteArrivesOnceInOrderWhenWritesAreCutShort) {
    char dir_template[] = "/tmp/korvel-short-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string fifo = dir + "/out.adi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Ranges of sizes around the pipe's and the signal's grain, each byte
    // telling where it stands.
    std::vector<std::string> parts;
    std::string expected;
    for (std::size_t size : {1u, 70000u, 3u, 200000u, 65536u, 12345u, 1u << 20, 7u}) {
        std::string p(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            p[i] = static_cast<char>('A' + (expected.size() + i) % 23);
        expected += p;
        parts.push_back(std::move(p));
    }

    const std::size_t total = 5 + 3 * expected.size();
    // The reader takes the bytes slowly, so that the writer blocks often;
    // it never gets the alarm itself. It stops past the bytes due, so that
    // a writer that repeats bytes fails on the closed pipe instead of
    // writing for ever.
    // The read end is open before the writer opens, so that no open waits.
    const int read_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(read_fd, 0);
    ::fcntl(read_fd, F_SETFL, ::fcntl(read_fd, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    std::atomic<bool> writer_done{false};
    std::thread reader([&] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(read_fd, buf, sizeof buf);
            if (n == 0) {
                if (writer_done.load()) break;
                ::usleep(100);  // no writer yet
                continue;
            }
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
            if (got.size() > total) break;
            if (got.size() % 16 < 4) ::usleep(50);
        }
        ::close(read_fd);
    });

    struct sigaction sa = {};
    sa.sa_handler = count_alarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked write returns what it wrote
    struct sigaction old = {};
    ASSERT_EQ(::sigaction(SIGALRM, &sa, &old), 0);
    itimerval every = {{0, 300}, {0, 300}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);
    void (*old_pipe)(int) = ::signal(SIGPIPE, SIG_IGN);
    std::string failure;
    try {
        OutputFile out(fifo);
        out.write("head:", 5);  // buffered, goes out with the first gathered write
        std::vector<ByteRange> ranges;
        for (const std::string& p : parts) ranges.push_back({p.data(), p.size()});
        for (int round = 0; round < 3; ++round) out.write_gathered(ranges.data(), ranges.size());
        out.close();
    } catch (const IoError& e) {
        failure = e.reason();
    }
    writer_done = true;
    ::signal(SIGPIPE, old_pipe);
    itimerval off = {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    reader.join();
    ::unlink(fifo.c_str());
    ::rmdir(dir.c_str());

    EXPECT_EQ(failure, "");
    EXPECT_GT(alarms.load(), 0);
    const std::string want = "head:" + expected + expected + expected;
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "bytes repeated or lost after a short write";
}

}  // namespace
}  // namespace korvel
