// POSIX files with the classic error numbers.
#include "io/files.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "io/signals.hpp"
#include "text/ascii.hpp"

namespace korvel {

namespace {

constexpr std::size_t kOutputBuffer = 1 << 16;
// Pieces from this size on are written as they come.
constexpr std::size_t kDirectWrite = kOutputBuffer / 2;
// Below this the reservation of room costs more than it saves.
constexpr std::uint64_t kLeastReserved = 1 << 20;

// How often a wait for input that no signal interrupts looks at the signals.
constexpr int kSignalLookMs = 20;

bool in_memory(const struct statfs& fs) {
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// Whether the directory that would hold `path` exists: it tells a missing
// file (53) from a missing directory on the way (76).
bool parent_is_directory(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int open_error_code(int err, const std::string& path) {
    if (err == ENOENT) return parent_is_directory(path) ? kFileNotFound : kPathNotFound;
    return error_code_from_errno(err);
}

}  // namespace

const char* error_text(int code) {
    switch (code) {
        case kOutOfMemory:
            return "Out of memory";
        case kFileNotFound:
            return "File not found";
        case kDeviceIoError:
            return "Device I/O error";
        case kDiskFull:
            return "Disk full";
        case kPathFileAccessError:
            return "Path/File access error";
        case kPathNotFound:
            return "Path not found";
        default:
            return "Unknown error";
    }
}

int error_code_from_errno(int err) {
    switch (err) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return kPathFileAccessError;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kDiskFull;
        case ENOMEM:
            return kOutOfMemory;
        default:
            return kDeviceIoError;
    }
}

IoError::IoError(int code, std::string file)
    : std::runtime_error(std::string(error_text(code)) + ": " + file),
      code_(code),
      file_(std::move(file)) {}

IoError::IoError(int code, std::string file, int sys_errno) : IoError(code, std::move(file)) {
    sys_errno_ = sys_errno;
}

IoError::IoError(int code, std::string file, std::string reason) : IoError(code, std::move(file)) {
    reason_ = std::move(reason);
}

IoError::IoError(int code, std::string file, std::string reason, std::string other)
    : IoError(code, std::move(file), std::move(reason)) {
    other_ = std::move(other);
}

std::string IoError::reason() const {
    if (sys_errno_ != 0) return std::strerror(sys_errno_);
    if (!reason_.empty()) return reason_;
    return error_text(code_);
}

namespace {
// Every signal the program handles: those that end it, and those the
// terminal's handlers answer (a stop, a continue, a new size). Their
// handlers run on the thread that made the others.
sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCONT, SIGTSTP, SIGWINCH}) sigaddset(&set, sig);
    return set;
}
}  // namespace

SignalsStayWithThisThread::SignalsStayWithThisThread() {
    const sigset_t set = handled_signals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsStayWithThisThread::~SignalsStayWithThisThread() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

std::string interrupted_after(std::int64_t records) {
    return "interrupted after " + std::to_string(records) + (records == 1 ? " record" : " records");
}

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd's own.
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
}

namespace {

// The reason of a write to standard output that failed earlier, when stdio
// has kept only the failure (the screen's text is flushed as it is
// written, and errno has moved on since): an empty write asks a device
// again (a full one, a closed descriptor); a disk without room is seen as
// such; anything else is an I/O error.
int earlier_write_error() {
    if (::write(STDOUT_FILENO, "", 0) != 0) return errno;
    struct stat st;
    struct statfs fs;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
        ::fstatfs(STDOUT_FILENO, &fs) == 0 && fs.f_bavail == 0)
        return ENOSPC;
    return EIO;
}

}  // namespace

std::string finish_standard_output() {
    // A stream that was never written to may have been closed from the
    // start (">&-"): nothing was lost then.
    const bool failed_before = std::ferror(stdout) != 0;
    const bool pending = failed_before || __fpending(stdout) > 0;
    if (std::fflush(stdout) != 0) return std::strerror(errno);
    if (failed_before) return std::strerror(earlier_write_error());
    if (::close(STDOUT_FILENO) != 0) {
        const int err = errno;
        if (err != EBADF || pending) return std::strerror(err);
    }
    return {};
}

namespace {

// File systems whose every directory folds case: FAT, exFAT, SMB.
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42);
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);

bool (*g_folds_case)(const std::string&) = &directory_folds_case;

std::optional<FileIdentity> identity_of(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
}

std::optional<FileIdentity> identify(const std::string& path, int links_left) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return identity_of(st);
    if (errno != ENOENT) return std::nullopt;
    const std::string::size_type slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    // A link to nothing yet: the file would be made where it points.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (links_left == 0) return std::nullopt;
        std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return std::nullopt;
        std::string to(target.data(), static_cast<std::size_t>(n));
        if (to[0] != '/') to = dir + "/" + to;
        return identify(to, links_left - 1);
    }
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return std::nullopt;
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Two names that the directory will make one file are one name.
    if (g_folds_case(dir)) last = ascii_lower(last);
    return FileIdentity{static_cast<std::uint64_t>(dst.st_dev),
                        static_cast<std::uint64_t>(dst.st_ino), std::move(last)};
}

}  // namespace

bool directory_folds_case(const std::string& dir) {
    struct statfs fs;
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    const auto type = static_cast<long>(fs.f_type);
    if (type == MSDOS_SUPER_MAGIC || type == kExfatMagic || type == kSmb2Magic ||
        type == kCifsMagic)
        return true;
    // ext4, f2fs and tmpfs fold case in the directories marked so; any
    // other file system tells case. Once per directory: a thousand logs in
    // one cost one look.
    if (type != EXT4_SUPER_MAGIC && type != F2FS_SUPER_MAGIC && type != TMPFS_MAGIC) return false;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return false;
    static std::mutex lock;
    static std::map<std::pair<dev_t, ino_t>, bool> known;
    const std::lock_guard<std::mutex> hold(lock);
    const auto [at, added] = known.try_emplace({st.st_dev, st.st_ino}, false);
    if (!added) return at->second;
    // Not read, only asked for its flags; nonblocking, should a FIFO have
    // taken its place meanwhile.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode) &&
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        at->second = (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return at->second;
}

void set_case_folding_probe(bool (*probe)(const std::string& dir)) {
    g_folds_case = probe ? probe : &directory_folds_case;
}

std::optional<FileIdentity> identify_file(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return identify(path, 40);
}

std::optional<FileIdentity> identify_descriptor(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identity_of(st);
}

// Opened without blocking, so a FIFO is refused rather than waited on.
InputFile::InputFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        const int err = errno;
        throw IoError(open_error_code(err, path), path, err);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        throw IoError(error_code_from_errno(err), path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        if (S_ISDIR(st.st_mode)) throw IoError(kPathFileAccessError, path, EISDIR);
        throw IoError(kPathFileAccessError, path, std::string("not a regular file"));
    }
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::unique_ptr<InputFile> InputFile::standard_input(const std::string& name) {
    std::unique_ptr<InputFile> in(new InputFile);
    in->fd_ = STDIN_FILENO;
    in->own_fd_ = false;
    in->path_ = name;
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0) {
        const int err = errno;
        throw IoError(error_code_from_errno(err), name, err);
    }
    if (S_ISDIR(st.st_mode)) throw IoError(kPathFileAccessError, name, EISDIR);
    in->size_known_ = S_ISREG(st.st_mode);
    if (S_ISREG(st.st_mode)) {
        // What is left of it from the current offset on.
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        in->size_ = static_cast<std::uint64_t>(st.st_size - (at > 0 ? at : 0));
    }
    return in;
}

InputFile::~InputFile() {
    if (fd_ >= 0 && own_fd_) ::close(fd_);
}

// The look comes before every read, not only after one that a signal
// interrupted: a terminal or a pipe waits, but a line that never ends (from
// /dev/zero, or a huge file) is read on and on without a wait.
std::size_t InputFile::read(char* buf, std::size_t n) {
    for (;;) {
        if (stopped_by_ != 0 || (stopped_by_ = pending_signal()) != 0) return 0;
        // A pipe, a FIFO or a terminal may wait for ever, in a thread that
        // no signal reaches: the wait looks at the signals now and then.
        if (!size_known_) {
            pollfd ready{fd_, POLLIN, 0};
            const int r = ::poll(&ready, 1, kSignalLookMs);
            if (r == 0 || (r < 0 && errno == EINTR)) continue;  // the read's own error else
        }
        ssize_t got = ::read(fd_, buf, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int err = errno;
        if (err != EINTR) throw IoError(error_code_from_errno(err), path_, err);
    }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    buf_.reset(new char[kOutputBuffer]);
    // Not emptied by the open: a second run on the file must be turned away
    // before it empties what the first one writes.
    for (;;) {
        // The open of a FIFO waits for its reader: a stopped one is no file.
        if ((stopped_by_ = pending_signal()) != 0) return;
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        const int err = errno;
        if (err != EINTR) throw IoError(open_error_code(err, path), path, err);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw IoError(error_code_from_errno(err), path, err);
    }
    regular_ = S_ISREG(st.st_mode);
    if (regular_) {
        // A file system without locks (some network ones) leaves the file
        // unlocked: only another holder of the lock turns the run away.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            throw IoError(kPathFileAccessError, path,
                          std::string("being written by another korvel"));
        }
        // Emptied only when the first bytes go out: a run that fails
        // before it writes anything (no memory for its buffers, say)
        // leaves the file as it was.
        empty_first_ = st.st_size != 0;
    }
}

void OutputFile::begin_writing() {
    if (!empty_first_) return;
    empty_first_ = false;
    if (::ftruncate(fd_, 0) != 0) {
        const int err = errno;
        throw IoError(error_code_from_errno(err), path_, err);
    }
}

std::unique_ptr<OutputFile> OutputFile::standard_output(const std::string& name) {
    std::unique_ptr<OutputFile> out(new OutputFile);
    out->fd_ = STDOUT_FILENO;
    out->own_fd_ = false;
    out->path_ = name;
    struct stat st;
    out->regular_ = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
    out->buf_.reset(new char[kOutputBuffer]);
    // A file that standard output was sent to is this run's output like
    // any other: locked, so that two runs never write it at once.
    if (out->regular_) {
        if (::flock(STDOUT_FILENO, LOCK_EX | LOCK_NB) == 0) {
            out->unlock_ = true;
        } else if (errno == EWOULDBLOCK) {
            out->fd_ = -1;
            throw IoError(kPathFileAccessError, "",
                          std::string("standard output is being written by another korvel"));
        }
    }
    return out;
}

bool OutputFile::stopped_while_writing() {
    if (stopped_by_ == 0 && !regular_) stopped_by_ = pending_signal();
    return stopped_by_ != 0;
}

IoError OutputFile::failure(int err) const {
    if (!own_fd_)
        return IoError(error_code_from_errno(err), "",
                       std::string("write error: ") + std::strerror(err));
    return IoError(error_code_from_errno(err), path_, err);
}

OutputFile::~OutputFile() {
    if (fd_ < 0) return;
    // A run that failed before its output began (a header in the buffer,
    // at most) leaves the old file whole rather than a header in its place.
    if (empty_first_) used_ = 0;
    try {
        flush_buffer();
    } catch (...) {
    }
    give_back_reserved();
    if (own_fd_) ::close(fd_);
    release_standard_output();
}

// The shell that sent standard output to the file may keep it open for
// later commands: the lock goes with this run, not with the descriptor.
void OutputFile::release_standard_output() noexcept {
    if (!unlock_) return;
    unlock_ = false;
    ::flock(STDOUT_FILENO, LOCK_UN);
}

void OutputFile::expect(std::uint64_t bytes) {
#if defined(FALLOC_FL_KEEP_SIZE)
    if (fd_ >= 0) begin_writing();  // the conversion has what it needs: it begins
    if (fd_ < 0 || !own_fd_ || expected_ != 0 || written_ != 0 || bytes < kLeastReserved) return;
    struct stat st;
    struct statfs fs;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
    if (::fstatfs(fd_, &fs) != 0 || in_memory(fs)) return;
    expected_ = bytes;
    reserve_ahead();
#else
    if (fd_ >= 0) begin_writing();
    (void)bytes;
#endif
}

// Room up to kReserveAhead beyond what is written, once what is written has
// come within half of that of the reserved end.
void OutputFile::wrote(std::size_t n) {
    written_ += n;
    if (reserved_end_ < expected_ && written_ + kReserveAhead / 2 > reserved_end_) reserve_ahead();
}

void OutputFile::reserve_ahead() noexcept {
#if defined(FALLOC_FL_KEEP_SIZE)
    const std::uint64_t end = std::min(expected_, written_ + kReserveAhead);
    if (end <= reserved_end_) return;
    const std::uint64_t from = std::max(reserved_end_, written_);
    struct statfs fs;
    // Never more than half the room left, so that a guess on the high side
    // cannot fill a disk that others write to.
    if (::fstatfs(fd_, &fs) != 0 ||
        end - from > static_cast<std::uint64_t>(fs.f_bavail) * fs.f_bsize / 2) {
        expected_ = reserved_end_;  // no more steps
        return;
    }
    // The size stays as written, so the file never shows bytes it was not
    // given, and a reservation that fails (no room, no support) was a hint;
    // the room a failed one may have taken is given back with the rest.
    reserved_ = true;
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                    static_cast<off_t>(end - from)) != 0) {
        expected_ = reserved_end_;
        return;
    }
    reserved_end_ = end;
#endif
}

// Cutting the file at its own size frees the blocks reserved past it.
void OutputFile::give_back_reserved() noexcept {
    if (!reserved_) return;
    reserved_ = false;
    expected_ = reserved_end_ = 0;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && ::ftruncate(fd_, st.st_size) != 0) {
        // Nothing is lost: the room stays taken until the file goes.
    }
}

// A file another program emptied under the run (a shell's "> FILE", say)
// would get its next bytes after a hole of NULs: the run fails instead.
void OutputFile::check_not_emptied() const {
    if (!regular_ || !own_fd_ || written_ == 0) return;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < written_)
        throw IoError(kPathFileAccessError, path_,
                      std::string("emptied by another program while it was written"));
}

void OutputFile::write_all(const char* data, std::size_t n) {
    if (n > 0) begin_writing();
    if (n > 0) check_not_emptied();
    while (n > 0) {
        if (stopped_while_writing()) return;
        ssize_t put = ::write(fd_, data, n);
        if (put < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            throw failure(err);
        }
        data += put;
        n -= static_cast<std::size_t>(put);
        wrote(static_cast<std::size_t>(put));
    }
}

// The buffer counts as written even when writing it fails, so the destructor
// does not try it again.
void OutputFile::flush_buffer() {
    std::size_t n = used_;
    used_ = 0;
    if (n > 0) write_all(buf_.get(), n);
}

void OutputFile::write(const char* data, std::size_t n) {
    if (stopped_by_ != 0) return;
    if (fd_ < 0) throw IoError(kDeviceIoError, path_);
    if (n >= kDirectWrite) {
        flush_buffer();
        write_all(data, n);
        return;
    }
    if (used_ + n > kOutputBuffer) flush_buffer();
    std::memcpy(buf_.get() + used_, data, n);
    used_ += n;
}

void OutputFile::write_gathered(const ByteRange* ranges, std::size_t count) {
    if (stopped_by_ != 0) return;
    if (fd_ < 0) throw IoError(kDeviceIoError, path_);
    std::vector<iovec> io;
    io.reserve(count + 1);
    if (used_ > 0) io.push_back({buf_.get(), used_});
    for (std::size_t i = 0; i < count; ++i)
        if (ranges[i].size > 0) io.push_back({const_cast<char*>(ranges[i].data), ranges[i].size});
    // The buffer counts as written even when writing it fails.
    used_ = 0;
    if (!io.empty()) {
        begin_writing();
        check_not_emptied();
    }
    std::size_t first = 0;
    while (first < io.size()) {
        const int n = static_cast<int>(std::min<std::size_t>(io.size() - first, IOV_MAX));
        if (stopped_while_writing()) return;
        ssize_t put = ::writev(fd_, io.data() + first, n);
        if (put < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            throw failure(err);
        }
        wrote(static_cast<std::size_t>(put));
        // Past what went out, and into a range written in part.
        auto left = static_cast<std::size_t>(put);
        while (first < io.size() && left >= io[first].iov_len) left -= io[first++].iov_len;
        if (left > 0) {
            io[first].iov_base = static_cast<char*>(io[first].iov_base) + left;
            io[first].iov_len -= left;
        }
    }
}

void OutputFile::close() {
    if (fd_ < 0) return;
    try {
        flush_buffer();
        begin_writing();  // a run that wrote nothing leaves the file empty
    } catch (...) {
        give_back_reserved();
        if (own_fd_) ::close(fd_);
        fd_ = -1;
        throw;
    }
    if (!own_fd_) {
        fd_ = -1;
        release_standard_output();
        return;
    }
    give_back_reserved();
    int rc = ::close(fd_);
    const int err = errno;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux and the data was handed over.
    if (rc != 0 && err != EINTR) throw failure(err);
}

}  // namespace korvel
