// A device the screen model is shown on and keys come from.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "console/keys.hpp"
#include "console/screen.hpp"
#include "io/signals.hpp"

namespace korvel {

class Backend {
  public:
    virtual ~Backend() = default;
    // Shows the model now.
    virtual void present(const Screen& screen) = 0;
    // A key within timeout_ms (0: only one already typed; negative: wait as
    // long as it takes). Sleeps on the input, never spins.
    virtual std::optional<Key> read_key(int timeout_ms) = 0;
    virtual void beep() = 0;
    // Monotonic milliseconds, for throttling and waits.
    virtual std::int64_t now_ms() = 0;
    // Pauses; keys typed meanwhile stay queued.
    virtual void sleep_ms(int ms) = 0;
    virtual std::tm local_time() = 0;
    // Milliseconds past the second of local_time(), so a clock on the screen
    // can be rewritten right when its second changes.
    virtual int ms_into_second() {
        using namespace std::chrono;
        return static_cast<int>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
    }
    // False for a device that shows nothing until the end, where a long run
    // may use all the machine's cores without anyone watching a bar move.
    virtual bool draws_while_running() const { return true; }
    // Leaves the device; the final screen stays readable where the device allows.
    virtual void finish(const Screen& screen) = 0;
};

// Our signal handlers record in pending_signal(); the console turns it into
// the end of the program.
void install_signal_handlers();

}  // namespace korvel
