// The backend when standard output is not a terminal: nothing is drawn while
// running; at the end the final screen is written out as text.
#pragma once

#include <cstdio>

#include "console/backend.hpp"

namespace korvel {

// The rows of the screen down to the cursor's row, trailing blanks cut: as
// UTF-8 glyphs, or (utf8 false) as ASCII stand-ins.
std::string screen_as_text(const Screen& screen, bool utf8 = true);

class PlainBackend : public Backend {
  public:
    // A null stream shows nothing at all. The final screen follows the
    // locale as the terminal's drawing does: UTF-8 glyphs or ASCII.
    explicit PlainBackend(std::FILE* out = stdout);
    void present(const Screen&) override {}
    std::optional<Key> read_key(int timeout_ms) override;
    void beep() override {}
    std::int64_t now_ms() override;
    void sleep_ms(int ms) override;
    std::tm local_time() override;
    bool draws_while_running() const override { return false; }
    void finish(const Screen& screen) override;

  private:
    std::FILE* out_;
    bool utf8_;
};

std::int64_t monotonic_ms();
std::tm local_time_now();

}  // namespace korvel
