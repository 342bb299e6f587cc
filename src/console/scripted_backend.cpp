/*
 * Replays queued keys in order and moves a simulated clock forward on empty polls, so timed waits
 * pass without real delay.
 */
#include "console/scripted_backend.hpp"

#include "console/console.hpp"

namespace korvel {

void ScriptedBackend::type(std::string_view text) {
    for (char c : text) keys_.push_back(Key::character(static_cast<std::uint8_t>(c)));
}

std::optional<Key> ScriptedBackend::read_key(int timeout_ms) {
    if (!keys_.empty()) {
        // Only consecutive empty polls count towards the limit.
        idle_polls_ = 0;
        Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // A blocking read on an empty script would wait forever: the test is over.
    if (timeout_ms < 0 || ++idle_polls_ > idle_polls_allowed) {
        ran_out_ = true;
        throw ScriptExhausted{};
    }
    clock_ms += timeout_ms;
    return std::nullopt;
}

std::tm ScriptedBackend::local_time() {
    // Wraps at midnight; with the default day_seconds, clock_ms 61000 gives 43261, which is
    // 12:01:01.
    long long s = (day_seconds + clock_ms / 1000) % 86400;
    std::tm t{};
    t.tm_hour = static_cast<int>(s / 3600);
    t.tm_min = static_cast<int>(s / 60 % 60);
    t.tm_sec = static_cast<int>(s % 60);
    return t;
}

}  // namespace korvel
