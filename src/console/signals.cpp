// Signal handlers that only record: the console notices the record at its
// next look and ends the program, or puts the terminal back, outside the
// handler.
#include "console/signals.hpp"

#include <atomic>
#include <csignal>

#include "console/backend.hpp"
#include "io/signals.hpp"

namespace korvel {

namespace {
// A lock-free atomic, which a handler may set.
std::atomic<bool> g_continued{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void record_signal(int sig) {
    record_ending_signal(sig);
}
extern "C" void record_continue(int) {
    g_continued.store(true, std::memory_order_relaxed);
}
}  // namespace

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
