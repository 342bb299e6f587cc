// The backend when standard output is not a terminal: nothing is drawn while
// running; at the end the final screen is written out as text.
#pragma once

#include <cstdio>

#include "console/backend.hpp"

namespace korvel {

// The rows of the screen down to the cursor's row as UTF-8 lines, trailing blanks cut.
std::string screen_as_text(const Screen& screen);

class PlainBackend : public Backend {
  public:
    // A null stream shows nothing at all.
    explicit PlainBackend(std::FILE* out = stdout) : out_(out) {}
    void present(const Screen&) override {}
    std::optional<Key> read_key(int timeout_ms) override;
    void beep() override {}
    std::int64_t now_ms() override;
    void sleep_ms(int ms) override;
    std::tm local_time() override;
    void finish(const Screen& screen) override;

  private:
    std::FILE* out_;
};

std::int64_t monotonic_ms();
std::tm local_time_now();

}  // namespace korvel
