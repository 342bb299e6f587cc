// Files read and written byte for byte through large buffers. Every failure
// carries the classic error number that the reports show.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

// Classic error numbers.
enum ErrorCode : int {
    kOutOfMemory = 7,
    kFileNotFound = 53,
    kDeviceIoError = 57,
    kDiskFull = 61,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// The classic text of an error number ("File not found" ...).
const char* error_text(int code);

// Maps an errno value to the classic error number.
int error_code_from_errno(int err);

// A failed file operation.
class IoError : public std::runtime_error {
  public:
    IoError(int code, std::string file);
    // With the system's error number, or a reason of our own, for the line
    // that tells a script what failed.
    IoError(int code, std::string file, int sys_errno);
    IoError(int code, std::string file, std::string reason);
    // A failure that concerns two files: the line says `file`, the reason,
    // then `other`.
    IoError(int code, std::string file, std::string reason, std::string other);
    int code() const { return code_; }
    const std::string& file() const { return file_; }
    const std::string& other_file() const { return other_; }
    // strerror() of the system's error, else our reason, else the classic text.
    std::string reason() const;

  private:
    int code_;
    std::string file_;
    int sys_errno_ = 0;
    std::string reason_;
    std::string other_;
};

// Threads started while one of these lives begin with every signal the
// program handles blocked (those that end it, and the terminal's stop,
// continue and new size), so that the kernel gives them to the thread that
// made them and interrupts its waits (a write to a pipe, say) rather than
// a worker's, and no handler runs beside that thread. The signals are
// unblocked again at its end.
class SignalsStayWithThisThread {
  public:
    SignalsStayWithThisThread();
    ~SignalsStayWithThisThread();
    SignalsStayWithThisThread(const SignalsStayWithThisThread&) = delete;
    SignalsStayWithThisThread& operator=(const SignalsStayWithThisThread&) = delete;

  private:
    sigset_t old_;
};

// What the output of an interrupted run holds, for the line that says so:
// "interrupted after 1234 records".
std::string interrupted_after(std::int64_t records);

// A standard descriptor (input, output, error) that was closed when the
// program started gets /dev/null opened the wrong way round in its place,
// so that no file the program opens takes its number: the log would then
// be written as standard output. Reading or writing it fails as it would
// have (EBADF).
void hold_standard_descriptors();

// Standard output as the program leaves it: what stdio holds is written and
// the descriptor closed, so that a full disk or a failing close is noticed.
// The system's reason when that failed, else "".
std::string finish_standard_output();

// Which file a name leads to, so that two names of one file are told: the
// device and inode of the regular file there, or for a name with nothing
// there yet the directory it would be made in and its last part. Names of
// anything else (a terminal, a pipe, a device) lead to no file that a run
// could both read and write, and have no identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string new_name;  // the last part of a name with nothing there yet
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identify_file(const std::string& path);
// Whether names in `dir` are told apart without regard to case: a FAT,
// exFAT or SMB file system, or a directory marked to fold case (ext4,
// f2fs, tmpfs). A name with nothing there yet is then compared by
// the ASCII lower case of its last part.
bool directory_folds_case(const std::string& dir);
// Puts `probe` in directory_folds_case's place (nullptr: back), for tests
// on a machine that cannot mount such a file system.
void set_case_folding_probe(bool (*probe)(const std::string& dir));
// The same for an open descriptor (standard input or output).
std::optional<FileIdentity> identify_descriptor(int fd);

// Where the conversion reads bytes from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to n bytes; returns 0 only at the end: of the input, or of
    // the reading, when one of the signals that end the program came
    // (stopped_by() then names it). Throws IoError on failure.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
    // The signal that ended the reading, else 0.
    virtual int stopped_by() const { return 0; }
    // How many bytes are likely to come, 0 when not known.
    virtual std::uint64_t size_hint() const { return 0; }
};

struct ByteRange {
    const char* data;
    std::size_t size;
};

// Where the conversion writes bytes to.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Throws IoError on failure.
    virtual void write(const char* data, std::size_t n) = 0;
    // The ranges one after the other, as one write where the sink can.
    virtual void write_gathered(const ByteRange* ranges, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) write(ranges[i].data, ranges[i].size);
    }
    // About this many bytes will be written: a hint, never an error.
    virtual void expect(std::uint64_t) {}
    // The signal that ended a write that waited, else 0: the rest of it and
    // every later write are dropped.
    virtual int stopped_by() const { return 0; }
};

// A file opened for reading. Directories and other non-regular files are refused.
//
// A signal that ends the program (SIGINT, SIGTERM, SIGHUP: pending_signal())
// ends the reading before the next read, and a read that waits on a pipe or
// a terminal, as stopped: a line that never ends is read in pieces, so it
// is ended too.
class InputFile : public ByteSource {
  public:
    explicit InputFile(const std::string& path);  // throws IoError
    // Standard input, under the given name; any kind of file. Its size is 0
    // unless it is a regular file. Left open at the end.
    static std::unique_ptr<InputFile> standard_input(const std::string& name);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t read(char* buf, std::size_t n) override;
    int stopped_by() const override { return stopped_by_; }
    std::uint64_t size_hint() const override { return size_; }
    std::uint64_t size() const { return size_; }
    // False for a pipe, a FIFO or a terminal: how much will come is not known.
    bool size_known() const { return size_known_; }
    const std::string& path() const { return path_; }

  private:
    InputFile() = default;
    int fd_ = -1;
    bool own_fd_ = true;
    std::uint64_t size_ = 0;
    bool size_known_ = true;
    int stopped_by_ = 0;
    std::string path_;
};

// A file created (or emptied) for writing, buffered for small pieces; large
// pieces (a writer's whole buffer) go to the file as they are, without a
// second copy. close() reports a failed final write or close; the destructor
// flushes what it can and never throws.
//
// A regular file is locked (flock, an advisory lock on the open file, so it
// goes with the process however that ends) before it is emptied: a second
// run on the same file is turned away ("being written by another korvel")
// without touching it. It is emptied when the first bytes go out, when
// expect() says the writing begins, or at close(): one destroyed before
// any of those keeps what it held. One that another program empties while
// it is written fails at the next write.
//
// Only a file other than a regular one (a pipe, a FIFO, a terminal) can keep
// a write or the open waiting: a signal that ends the program stops that
// wait (stopped_by()), and the file then takes nothing more.
class OutputFile : public ByteSink {
  public:
    explicit OutputFile(const std::string& path);  // throws IoError
    // Standard output, under the given name. Flushed, not closed, at the end.
    // Its failures name no file: "write error: REASON".
    static std::unique_ptr<OutputFile> standard_output(const std::string& name);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t n) override;
    // One writev(2) for what is buffered and the ranges.
    void write_gathered(const ByteRange* ranges, std::size_t count) override;
    int stopped_by() const override { return stopped_by_; }
    // A file we created on a disk reserves room for the bytes ahead of the
    // writes: they then skip the file system's block reservation, which on
    // ext4 takes about a quarter of their time. The room is taken in steps,
    // never more than kReserveAhead beyond what is written, so that a run
    // ended by any signal (SIGKILL too) leaves at most that much behind the
    // file's end; the rest is given back when the file is closed, or
    // destroyed after a failure. A file system in memory gains nothing from
    // it and is left alone, as are standard output and small files.
    void expect(std::uint64_t bytes) override;
    static constexpr std::uint64_t kReserveAhead = 64 << 20;
    void close();  // throws IoError
    const std::string& path() const { return path_; }

  private:
    OutputFile() = default;
    void flush_buffer();
    void write_all(const char* data, std::size_t n);
    // Before a write and when a signal interrupts one: true once the writing
    // has stopped.
    bool stopped_while_writing();
    IoError failure(int err) const;
    void wrote(std::size_t n);
    void reserve_ahead() noexcept;
    void give_back_reserved() noexcept;
    void release_standard_output() noexcept;
    void begin_writing();
    void check_not_emptied() const;
    int fd_ = -1;
    bool own_fd_ = true;
    bool regular_ = false;
    std::string path_;
    std::unique_ptr<char[]> buf_;  // not value-initialised
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;       // bytes handed to the file
    std::uint64_t expected_ = 0;      // bytes announced by expect(); 0: no reservation
    std::uint64_t reserved_end_ = 0;  // room is reserved up to here
    bool reserved_ = false;           // room was reserved past what is written
    bool unlock_ = false;             // standard output, locked by this run
    bool empty_first_ = false;        // old bytes, to go before the first write
    int stopped_by_ = 0;
};

}  // namespace korvel
