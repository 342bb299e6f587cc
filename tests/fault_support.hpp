// Helpers for the fault tests: running the real binary as a child (plain
// output or on a pseudo-terminal), its peak memory, big generated logs, and
// scratch file systems mounted for one test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
#include <filesystem>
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
           const std::vector<std::string>& env = {"TERM=xterm-256color", "LANG=C.UTF-8"},
           int stdin_fd = -1) {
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
            // Standard input elsewhere, the terminal staying the controlling one.
            if (stdin_fd >= 0 && ::dup2(stdin_fd, 0) < 0) ::_exit(125);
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
    void signal(int sig) { ::kill(pid_, sig); }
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

// The system call a process sleeps in ("0" read, "1" write ... as
// /proc/PID/syscall gives it), or "" while it runs or is gone.
inline std::string thread_sleeping_in(const std::string& task) {
    char state = 0;
    if (std::FILE* f = std::fopen((task + "/stat").c_str(), "r")) {
        // pid (comm) state ...: the name may hold anything, so from the last ')'.
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        if (const char* close = std::strrchr(buf, ')'); close && close[1] == ' ') state = close[2];
    }
    if (state != 'S') return {};
    std::FILE* f = std::fopen((task + "/syscall").c_str(), "r");
    if (!f) return {};
    char word[32] = {};
    const bool got = std::fscanf(f, "%31s", word) == 1;
    std::fclose(f);
    return got ? word : "";
}

// The system call the process sleeps in: "0" when one of its threads waits
// for input (a read, or the poll before one: "7"), else the main thread's.
inline std::string sleeping_in(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
        const std::string call = thread_sleeping_in(task.path().string());
        if (call == "0" || call == "7") return "0";
    }
    return thread_sleeping_in(proc);
}

// The binary as a child with its standard streams where a test wants them:
// standard input from a descriptor (else /dev/null), standard output to a
// descriptor (else collected), standard error collected apart, and
// `in_child` run just before the exec (limits, the environment).
// -1: /dev/null for standard input, collected for standard output; -2
// for standard output: closed.
struct ChildStreams {
    int in = -1;
    int out = -1;
};

class KorvelChild {
  public:
    using Streams = ChildStreams;
    KorvelChild(const std::vector<std::string>& args, const std::string& dir, Streams streams = {},
                const std::function<void()>& in_child = {}) {
        int out[2] = {-1, -1};
        int err[2];
        if ((streams.out < 0 && ::pipe2(out, O_CLOEXEC) != 0) || ::pipe2(err, O_CLOEXEC) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int in = streams.in >= 0 ? streams.in : ::open("/dev/null", O_RDONLY);
            if (streams.out == -2) {
                ::close(1);  // standard output closed
            } else {
                ::dup2(streams.out >= 0 ? streams.out : out[1], 1);
            }
            ::dup2(in, 0);
            ::dup2(err[1], 2);
            if (in_child) in_child();
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(korvel_binary()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(korvel_binary(), argv.data());
            ::_exit(127);
        }
        if (out[1] >= 0) ::close(out[1]);
        ::close(err[1]);
        out_fd_ = out[0];
        err_fd_ = err[0];
        if (out_fd_ >= 0) ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
        ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
    }
    ~KorvelChild() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) ::close(out_fd_);
        if (err_fd_ >= 0) ::close(err_fd_);
    }
    KorvelChild(const KorvelChild&) = delete;
    KorvelChild& operator=(const KorvelChild&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the child sleeps in one of the system calls; false on timeout.
    bool wait_sleeping_in(const std::vector<std::string>& calls, int timeout_ms = 10000) {
        for (int waited = 0; waited < timeout_ms && !poll_end(); ++waited) {
            const std::string now = sleeping_in(pid_);
            for (const std::string& c : calls)
                if (now == c) return true;
            pump(1);
        }
        return false;
    }
    // Waits until `path` holds more than `bytes`; false when the child ended first.
    bool wait_file_above(const std::string& path, long bytes, int timeout_ms = 20000) {
        for (int waited = 0; waited < timeout_ms; ++waited) {
            if (file_size(path) > bytes) return true;
            if (poll_end()) return false;
            pump(1);
        }
        return false;
    }
    void send(int sig) {
        sent_ = std::chrono::steady_clock::now();
        ::kill(pid_, sig);
    }
    // Waits for the end; false when the child still runs after timeout_ms.
    bool wait_end(int timeout_ms = 20000) {
        for (int waited = 0; waited < timeout_ms && !poll_end(); ++waited) pump(1);
        pump(0);
        return ended_;
    }
    // Milliseconds from the last signal sent until the end was seen.
    long ms_from_signal_to_end() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end_ - sent_).count());
    }
    int shell_status() const {
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

  private:
    // Takes what the child wrote, then waits up to ms for more. A stream at
    // its end is closed, so that a child which has closed its streams but
    // not yet ended is waited for, not polled in a busy loop.
    void pump(int ms) {
        char buf[65536];
        auto take = [&](int& fd, std::string& into) {
            if (fd < 0) return;
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<std::size_t>(n));
            if (n == 0) {
                ::close(fd);
                fd = -1;
            }
        };
        take(out_fd_, out_);
        take(err_fd_, err_);
        if (ms > 0) {
            pollfd p[2];
            nfds_t count = 0;
            for (int fd : {err_fd_, out_fd_})
                if (fd >= 0) p[count++] = {fd, POLLIN, 0};
            ::poll(count > 0 ? p : nullptr, count, ms);
        }
    }
    bool poll_end() {
        if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            end_ = std::chrono::steady_clock::now();
        }
        return ended_;
    }
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string out_;
    std::string err_;
    std::chrono::steady_clock::time_point sent_{};
    std::chrono::steady_clock::time_point end_{};
};

// A fresh file system ("ext4" on a loop device, or "tmpfs") of `mib` MiB
// mounted at `dir` (created) for the rest of the test. The mount lives in a
// mount namespace of this test process's own, so nothing outside sees it
// and it goes with the process however that ends. skip_reason() says why it
// could not be had.
class ScratchMount {
  public:
    ScratchMount(const std::string& type, int mib, const std::string& dir) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        if (::geteuid() != 0) {
            reason_ = "mounting a " + type + " needs root";
            return;
        }
        static bool unshared = false;
        if (!unshared) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                reason_ = "no mount namespace of our own: " + std::string(std::strerror(errno));
                return;
            }
            unshared = true;
        }
        if (type == "tmpfs") {
            const std::string size = "size=" + std::to_string(mib) + "m";
            if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                reason_ = "no tmpfs mount: " + std::string(std::strerror(errno));
                return;
            }
            mounted_ = true;
            return;
        }
        // The image beside the mount point, sparse: only what is written takes room.
        const std::string image = dir + ".img";
        if (::truncate(image.c_str(), static_cast<off_t>(mib) << 20) != 0) {
            const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(mib) << 20) != 0) {
                reason_ = "no room for a file system image";
                if (fd >= 0) ::close(fd);
                return;
            }
            ::close(fd);
        }
        const std::string mkfs = "mkfs." + type + " -q -F '" + image + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) {
            reason_ = "mkfs." + type + " is not there or failed";
            return;
        }
        const std::string mount = "mount -o loop '" + image + "' '" + dir + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            reason_ = "no loop device for a " + type + " image";
            return;
        }
        mounted_ = true;
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    const std::string& skip_reason() const { return reason_; }

  private:
    std::string dir_;
    std::string reason_;
    bool mounted_ = false;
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
