// A device the screen model is shown on and keys come from.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "console/screen.hpp"

namespace korvel {

// A key as the PC keyboard gives it: an ordinary key is its character
// (Enter 13, Esc 27, Backspace 8); an extended key has ch 0 and a scan code.
// typed is the character as the terminal sent it when that is not ch itself
// (é arrives as U+00E9 and is code 130): a file name is made of what was typed.
struct Key {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    char32_t typed = 0;
    bool operator==(const Key&) const = default;
};

// Scan codes of the extended keys we use.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
}  // namespace scan

inline Key function_key(int n) {
    return Key{0, static_cast<std::uint8_t>(scan::kF1 + n - 1)};
}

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

// Set by our signal handlers; the console turns it into the end of the program.
int pending_signal();
void install_signal_handlers();

}  // namespace korvel
