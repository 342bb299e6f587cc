#include "io/signals.hpp"

#include <atomic>

namespace korvel {

namespace {
// Lock-free, so that a handler may set it while a run's threads read it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

int pending_signal() {
    return g_signal.load(std::memory_order_relaxed);
}

void record_ending_signal(int sig) {
    g_signal.store(sig, std::memory_order_relaxed);
}

}  // namespace korvel
