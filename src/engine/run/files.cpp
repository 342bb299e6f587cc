// POSIX files with the classic error numbers.
#include "engine/run/files.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace korvel {

namespace {

constexpr std::size_t kOutputBuffer = 1 << 16;
// Pieces from this size on are written as they come.
constexpr std::size_t kDirectWrite = kOutputBuffer / 2;
// Below this the reservation of room costs more than it saves.
constexpr std::uint64_t kLeastReserved = 1 << 20;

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

std::string IoError::reason() const {
    if (sys_errno_ != 0) return std::strerror(sys_errno_);
    if (!reason_.empty()) return reason_;
    return error_text(code_);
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

std::size_t InputFile::read(char* buf, std::size_t n) {
    for (;;) {
        ssize_t got = ::read(fd_, buf, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int err = errno;
        if (err != EINTR) throw IoError(error_code_from_errno(err), path_, err);
    }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int err = errno;
        throw IoError(open_error_code(err, path), path, err);
    }
    buf_.reset(new char[kOutputBuffer]);
}

std::unique_ptr<OutputFile> OutputFile::standard_output(const std::string& name) {
    std::unique_ptr<OutputFile> out(new OutputFile);
    out->fd_ = STDOUT_FILENO;
    out->own_fd_ = false;
    out->path_ = name;
    out->buf_.reset(new char[kOutputBuffer]);
    return out;
}

OutputFile::~OutputFile() {
    if (fd_ < 0) return;
    try {
        flush_buffer();
    } catch (const IoError&) {
    }
    give_back_reserved();
    if (own_fd_) ::close(fd_);
}

void OutputFile::expect(std::uint64_t bytes) {
#if defined(FALLOC_FL_KEEP_SIZE)
    if (fd_ < 0 || !own_fd_ || reserved_ || bytes < kLeastReserved) return;
    struct stat st;
    struct statfs fs;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
    if (::fstatfs(fd_, &fs) != 0 || in_memory(fs)) return;
    // Never more than half the room left, so that a guess on the high side
    // cannot fill a disk that others write to.
    if (bytes > static_cast<std::uint64_t>(fs.f_bavail) * fs.f_bsize / 2) return;
    // The size stays as written, so the file never shows bytes it was not
    // given, and a reservation that fails (no room, no support) was a hint.
    reserved_ = true;
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0)
        give_back_reserved();  // a failed one may have taken part of the room
#else
    (void)bytes;
#endif
}

// Cutting the file at its own size frees the blocks reserved past it.
void OutputFile::give_back_reserved() noexcept {
    if (!reserved_) return;
    reserved_ = false;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && ::ftruncate(fd_, st.st_size) != 0) {
        // Nothing is lost: the room stays taken until the file goes.
    }
}

namespace {

void write_all(int fd, const char* data, std::size_t n, const std::string& path) {
    while (n > 0) {
        ssize_t put = ::write(fd, data, n);
        if (put < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            throw IoError(error_code_from_errno(err), path, err);
        }
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

}  // namespace

// The buffer counts as written even when writing it fails, so the destructor
// does not try it again.
void OutputFile::flush_buffer() {
    std::size_t n = used_;
    used_ = 0;
    if (n > 0) write_all(fd_, buf_.get(), n, path_);
}

void OutputFile::write(const char* data, std::size_t n) {
    if (fd_ < 0) throw IoError(kDeviceIoError, path_);
    if (n >= kDirectWrite) {
        flush_buffer();
        write_all(fd_, data, n, path_);
        return;
    }
    if (used_ + n > kOutputBuffer) flush_buffer();
    std::memcpy(buf_.get() + used_, data, n);
    used_ += n;
}

void OutputFile::write_gathered(const ByteRange* ranges, std::size_t count) {
    if (fd_ < 0) throw IoError(kDeviceIoError, path_);
    std::vector<iovec> io;
    io.reserve(count + 1);
    if (used_ > 0) io.push_back({buf_.get(), used_});
    for (std::size_t i = 0; i < count; ++i)
        if (ranges[i].size > 0) io.push_back({const_cast<char*>(ranges[i].data), ranges[i].size});
    // The buffer counts as written even when writing it fails.
    used_ = 0;
    std::size_t first = 0;
    while (first < io.size()) {
        const int n = static_cast<int>(std::min<std::size_t>(io.size() - first, IOV_MAX));
        ssize_t put = ::writev(fd_, io.data() + first, n);
        if (put < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            throw IoError(error_code_from_errno(err), path_, err);
        }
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
    } catch (...) {
        give_back_reserved();
        if (own_fd_) ::close(fd_);
        fd_ = -1;
        throw;
    }
    if (!own_fd_) {
        fd_ = -1;
        return;
    }
    give_back_reserved();
    int rc = ::close(fd_);
    const int err = errno;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux and the data was handed over.
    if (rc != 0 && err != EINTR) throw IoError(error_code_from_errno(err), path_, err);
}

}  // namespace korvel
