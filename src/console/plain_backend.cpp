/*
 * Runs the program without a terminal: key reads only wait out their timeout, and finish writes
 * the last screen as text. The choice between UTF-8 and ASCII is made once, in the constructor, so
 * the locale must be set before that. The clock helpers are free functions that the class merely
 * forwards to.
 */
#include "console/plain_backend.hpp"

#include <time.h>

#include <stdexcept>

#include "console/cp437.hpp"
#include "console/glyphs.hpp"

namespace korvel {

std::int64_t monotonic_ms() {
    timespec ts{};
    // The monotonic clock ignores changes to the system time, so differences between readings stay
    // meaningful.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::tm local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

PlainBackend::PlainBackend(std::FILE* out) : out_(out), utf8_(locale_is_utf8()) {}

std::string screen_as_text(const Screen& screen, bool utf8) {
    std::string out;
    for (int r = 1; r <= screen.row(); ++r) {
        std::string row = screen.row_text(r);
        // A NUL cell shows as a blank, so it is cut like one.
        std::size_t end = row.find_last_not_of(std::string_view(" \0", 2));
        // An entirely blank row becomes empty but still gets its newline, which keeps the rows
        // below in place.
        row.resize(end == std::string::npos ? 0 : end + 1);
        out += utf8 ? cp437_to_utf8(row) : cp437_to_ascii(row);
        out += '\n';
    }
    return out;
}

std::optional<Key> PlainBackend::read_key(int timeout_ms) {
    // There is no keyboard here; waiting for one would never end.
    if (timeout_ms < 0) throw std::logic_error("no keyboard without a terminal");
    if (timeout_ms > 0) sleep_ms(timeout_ms);
    return std::nullopt;
}

std::int64_t PlainBackend::now_ms() {
    return monotonic_ms();
}

void PlainBackend::sleep_ms(int ms) {
    // 2500 ms splits into 2 s and 500 * 1000000 ns, as tv_nsec must stay below one second.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

std::tm PlainBackend::local_time() {
    return local_time_now();
}

void PlainBackend::finish(const Screen& screen) {
    if (!out_) return;
    std::string text = screen_as_text(screen, utf8_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace korvel
