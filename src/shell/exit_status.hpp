// How a run ends, and the status a shell sees for it: the one place that
// gives each end its number.
#pragma once

namespace korvel {

class ExitStatus {
  public:
    enum class End {
        done,
        refused,      // a reader would refuse a record (--check, --strict)
        failed,       // a file failed, or was not found
        usage,        // the command line or the terminal would not do
        interrupted,  // by a signal
    };

    constexpr ExitStatus() = default;
    static constexpr ExitStatus done() { return ExitStatus(End::done); }
    static constexpr ExitStatus refused() { return ExitStatus(End::refused); }
    static constexpr ExitStatus failed() { return ExitStatus(End::failed); }
    static constexpr ExitStatus usage() { return ExitStatus(End::usage); }
    static constexpr ExitStatus interrupted(int signal) {
        return ExitStatus(End::interrupted, signal);
    }

    constexpr End end() const { return end_; }
    // The signal that ended the run; 0 for every other end.
    constexpr int signal() const { return signal_; }
    constexpr int code() const {
        switch (end_) {
            case End::done:
                return 0;
            case End::refused:
                return 3;
            case End::failed:
                return 1;
            case End::usage:
                return 2;
            case End::interrupted:
                return 128 + signal_;
        }
        return 1;
    }
    // A failure that came after the run (its listing, standard output):
    // the run has failed unless a signal ended it.
    constexpr ExitStatus with_failure() const {
        return end_ == End::interrupted ? *this : failed();
    }
    // What a command line of several logs ends with: the highest status.
    static constexpr ExitStatus worse(ExitStatus a, ExitStatus b) {
        return b.code() > a.code() ? b : a;
    }
    constexpr bool operator==(const ExitStatus&) const = default;

  private:
    constexpr explicit ExitStatus(End end, int signal = 0) : end_(end), signal_(signal) {}
    End end_ = End::done;
    int signal_ = 0;
};

}  // namespace korvel
