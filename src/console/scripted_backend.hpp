// A backend for tests: keys from a queue, a fake clock, beeps counted.
#pragma once

#include <deque>
#include <string_view>

#include "console/backend.hpp"

namespace korvel {

// Thrown when the script runs out of keys: the session is over. Nothing in
// the program catches it by name; it leaves run_app as any exception does,
// the files closed and the last screen finished.
struct ScriptExhausted {};

class ScriptedBackend : public Backend {
  public:
    // Queues each byte as an ordinary key.
    void type(std::string_view text);
    void press(Key k) { keys_.push_back(k); }
    void press_f(int n) { press(Key::function(n)); }
    void press_scan(std::uint8_t s) { press(Key::extended(s)); }

    void present(const Screen&) override { ++presents; }
    std::optional<Key> read_key(int timeout_ms) override;
    void beep() override { ++beeps; }
    std::int64_t now_ms() override { return clock_ms; }
    void sleep_ms(int ms) override { clock_ms += ms; }
    std::tm local_time() override;
    int ms_into_second() override { return static_cast<int>(clock_ms % 1000); }
    void finish(const Screen&) override { ++finishes; }

    std::size_t keys_left() const { return keys_.size(); }
    // Whether a read found the script over (ScriptExhausted was thrown).
    bool ran_out() const { return ran_out_; }

    std::int64_t clock_ms = 0;
    // Seconds since midnight at clock 0, for the time of day.
    int day_seconds = 12 * 3600;
    int beeps = 0;
    int presents = 0;
    int finishes = 0;
    // Polls that may find the queue empty before the script counts as stuck.
    int idle_polls_allowed = 100000;

  private:
    std::deque<Key> keys_;
    int idle_polls_ = 0;
    bool ran_out_ = false;
};

}  // namespace korvel
