// Helpers for the fault tests: running the real binary as a child (plain
// output or on a pseudo-terminal), its peak memory, and big generated logs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAsan = true;
#else
inline constexpr bool kUnderAsan = false;
#endif
#else
inline constexpr bool kUnderAsan = false;
#endif

inline const char* korvel_binary() {
    return KORVEL_BINARY;
}

// The well-formed line of the worked example: " 20CW  05-Jan-03 12:34 ...".
inline constexpr std::string_view kExampleLine =
    " 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ANNA        TX";

// Writes `count` copies of `line` + CR LF to path, in big blocks.
inline void write_repeated_log(const std::string& path, std::string_view line, long count) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::string block;
    const long per_block = line.size() > 4096 ? 1 : 4096;
    for (long i = 0; i < per_block; ++i) {
        block += line;
        block += "\r\n";
    }
    for (long left = count; left > 0; left -= per_block) {
        const long n = left < per_block ? left : per_block;
        std::fwrite(block.data(), 1, static_cast<std::size_t>(n) * (line.size() + 2), f);
    }
    std::fclose(f);
}

inline long file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The peak resident memory of a running process since its exec, in KiB
// (VmHWM); 0 once it is gone. The kernel's figure for a child that has
// ended also counts the copy of this process it began as, so the fault
// tests watch this one while the child runs.
inline long peak_since_exec_kib(pid_t pid) {
    // Before its exec the child is still a copy of this process.
    char exe[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
    if (n <= 0) return 0;
    exe[n] = '\0';
    char want[4096];
    if (!::realpath(korvel_binary(), want) || std::strcmp(exe, want) != 0) return 0;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// How a child ended and what it printed.
struct ChildResult {
    int wait_status = 0;
    std::string output;     // stdout and stderr together
    long peak_rss_kib = 0;  // since its exec, as last seen while it ran

    bool exited() const { return WIFEXITED(wait_status); }
    int exit_status() const { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
    int term_signal() const { return WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0; }
    // The status a shell shows: 128 + n for a signal.
    int shell_status() const { return exited() ? exit_status() : 128 + term_signal(); }
};

// Runs the binary with args in dir, standard input from /dev/null, its
// output collected through a pipe. `while_running` is called with the
// child's pid every millisecond or so until the child ends.
inline ChildResult run_korvel(const std::vector<std::string>& args, const std::string& dir,
                              const std::function<void(pid_t)>& while_running = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(korvel_binary()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(korvel_binary(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ChildResult r;
    char buf[65536];
    for (;;) {
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0)
            r.output.append(buf, static_cast<std::size_t>(n));
        if (const long kib = peak_since_exec_kib(pid); kib > r.peak_rss_kib) r.peak_rss_kib = kib;
        const pid_t w = ::waitpid(pid, &r.wait_status, WNOHANG);
        if (w == pid) {
            while ((n = ::read(out[0], buf, sizeof buf)) > 0)
                r.output.append(buf, static_cast<std::size_t>(n));
            break;
        }
        if (while_running) while_running(pid);
        pollfd p{out[0], POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    ::close(out[0]);
    return r;
}

// The binary on a pseudo-terminal of the given size: everything it sends to
// the terminal is kept byte for byte, and the terminal's settings after the
// end can be read from the master side.
class PtyRun {
  public:
    PtyRun(const std::vector<std::string>& args, const std::string& dir, int rows, int cols,
           const std::vector<std::string>& env = {"TERM=xterm-256color", "LANG=C.UTF-8"}) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        // The settings are read before the child exists, so they are the
        // terminal's own and not what the program has already changed.
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) std::abort();
        ::tcgetattr(slave, &initial_);
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::close(master_);
            if (::login_tty(slave) != 0) ::_exit(125);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::clearenv();
            ::setenv("PATH", "/usr/bin:/bin", 1);
            for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(korvel_binary()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(korvel_binary(), argv.data());
            ::_exit(127);
        }
        ::close(slave);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~PtyRun() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Reads what the program sent, waiting up to ms for more.
    void pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buf[65536];
        for (;;) {
            ssize_t n;
            while ((n = ::read(master_, buf, sizeof buf)) > 0)
                output_.append(buf, static_cast<std::size_t>(n));
            if (!ended_) note_peak();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count() < 20 ? left.count() : 20));
        }
    }
    // Waits until the output holds needle (after `from`); false on timeout.
    bool wait_for(std::string_view needle, int timeout_ms = 10000, std::size_t from = 0) {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            if (output_.find(needle, from) != std::string::npos) return true;
            if (ended_) return false;
            pump(20);
            poll_end();
        }
        return output_.find(needle, from) != std::string::npos;
    }
    void send(std::string_view keys) {
        std::size_t off = 0;
        while (off < keys.size()) {
            ssize_t n = ::write(master_, keys.data() + off, keys.size() - off);
            if (n > 0)
                off += static_cast<std::size_t>(n);
            else
                pump(5);
        }
        pump(60);  // lets a lone Esc stand apart from what follows
    }
    void interrupt() { ::kill(pid_, SIGINT); }
    // New size; the kernel tells the program by SIGWINCH.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    // Waits for the end; false when the program is still running after timeout_ms.
    bool wait_end(int timeout_ms = 20000) {
        for (int waited = 0; waited < timeout_ms && !ended_; waited += 20) {
            pump(20);
            poll_end();
        }
        pump(50);
        return ended_;
    }
    bool ended() {
        poll_end();
        return ended_;
    }
    int shell_status() const {
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    const std::string& output() const { return output_; }
    // Local modes as the terminal has them now and as they were at the start.
    termios settings() const {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }
    const termios& initial_settings() const { return initial_; }
    pid_t pid() const { return pid_; }
    // The child's peak resident memory since its exec, as last seen.
    long peak_rss_kib() const { return peak_rss_kib_; }

  private:
    void note_peak() {
        if (const long kib = peak_since_exec_kib(pid_); kib > peak_rss_kib_) peak_rss_kib_ = kib;
    }
    void poll_end() {
        if (ended_) return;
        note_peak();
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    }
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    long peak_rss_kib_ = 0;
    std::string output_;
    termios initial_{};
};

// Resident memory of this process now, in KiB.
inline long resident_kib() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace korvel::test
