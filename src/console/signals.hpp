// What the signal handlers noticed, beyond the signals that end the program.
#pragma once

#include <exception>
#include <utility>

#include "console/backend.hpp"

namespace korvel {

// True once after the process was continued (SIGCONT), e.g. by `fg` after a
// stop that curses did not see coming: the terminal modes and the screen
// then have to be put back.
bool take_continued();

// Throws Interrupted once one of the signals that end the program
// has come; what the waits on files call, so that they end the program too.
void end_on_signal();

// Calls `noted` when the scope is left by an exception while one of those
// signals has come (the Interrupted it causes), unless dismissed before:
// what an interrupted step has to say, said where the step is.
template <class F>
class WhenSignalled {
  public:
    explicit WhenSignalled(F noted)
        : noted_(std::move(noted)), exceptions_(std::uncaught_exceptions()) {}
    ~WhenSignalled() {
        if (!dismissed_ && std::uncaught_exceptions() > exceptions_ && pending_signal() != 0)
            noted_();
    }
    WhenSignalled(const WhenSignalled&) = delete;
    WhenSignalled& operator=(const WhenSignalled&) = delete;
    void dismiss() { dismissed_ = true; }

  private:
    F noted_;
    int exceptions_;
    bool dismissed_ = false;
};

}  // namespace korvel
