// Signal handlers that only record: the console notices the record at its
// next look and ends the program, or puts the terminal back, outside the
// handler.
#include "console/signals.hpp"

#include <atomic>
#include <csignal>

#include "console/backend.hpp"
#include "console/console.hpp"

namespace korvel {

namespace {
// Read by the threads of a run too: lock-free atomics, which a handler may set.
std::atomic<int> g_signal{0};
std::atomic<bool> g_continued{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void record_signal(int sig) {
    g_signal.store(sig, std::memory_order_relaxed);
}
extern "C" void record_continue(int) {
    g_continued.store(true, std::memory_order_relaxed);
}
}  // namespace

int pending_signal() {
    return g_signal.load(std::memory_order_relaxed);
}

void end_on_signal() {
    if (int sig = pending_signal()) throw Interrupted{sig};
}

bool take_continued() {
    return g_continued.exchange(false, std::memory_order_relaxed);
}

// Installed before curses starts, so that curses leaves these signals to us
// (it takes over only those still at their default) and an interrupted run
// can close its files and give the terminal back. SIGTSTP stays with curses,
// which leaves and re-enters full-screen mode around the stop.
void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = record_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns and sees the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = record_continue;
    sigaction(SIGCONT, &sa, nullptr);
    // A write past the file size limit (ulimit -f) then fails with EFBIG and
    // ends in a report naming the file, instead of killing the program with
    // no word and its output cut anywhere.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace korvel
