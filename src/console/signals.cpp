#include <csignal>

#include "console/backend.hpp"

namespace korvel {

namespace {
volatile std::sig_atomic_t g_signal = 0;

extern "C" void record_signal(int sig) { g_signal = sig; }
}  // namespace

int pending_signal() { return g_signal; }

// Installed before curses starts, so that curses leaves these signals to us
// and an interrupted run can close its files and give the terminal back.
void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = record_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns and sees the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace korvel
