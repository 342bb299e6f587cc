// Files read and written byte for byte through large buffers. Every failure
// carries the classic error number that the reports show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    int code() const { return code_; }
    const std::string& file() const { return file_; }
    // strerror() of the system's error, else our reason, else the classic text.
    std::string reason() const;

  private:
    int code_;
    std::string file_;
    int sys_errno_ = 0;
    std::string reason_;
};

// Where the conversion reads bytes from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to n bytes; returns 0 only at the end. Throws IoError on failure.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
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
};

// A file opened for reading. Directories and other non-regular files are refused.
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
    std::uint64_t size_hint() const override { return size_; }
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

  private:
    InputFile() = default;
    int fd_ = -1;
    bool own_fd_ = true;
    std::uint64_t size_ = 0;
    std::string path_;
};

// A file created (or emptied) for writing, buffered for small pieces; large
// pieces (a writer's whole buffer) go to the file as they are, without a
// second copy. close() reports a failed final write or close; the destructor
// flushes what it can and never throws.
class OutputFile : public ByteSink {
  public:
    explicit OutputFile(const std::string& path);  // throws IoError
    // Standard output, under the given name. Flushed, not closed, at the end.
    static std::unique_ptr<OutputFile> standard_output(const std::string& name);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t n) override;
    // One writev(2) for what is buffered and the ranges.
    void write_gathered(const ByteRange* ranges, std::size_t count) override;
    // A file we created on a disk reserves room for the bytes at once: the
    // writes then skip the file system's block reservation, which on ext4
    // takes about a quarter of their time. What is not written is given back
    // when the file is closed, or destroyed after a failure. A file system in
    // memory gains nothing from it and is left alone, as are standard output
    // and small files.
    void expect(std::uint64_t bytes) override;
    void close();  // throws IoError
    const std::string& path() const { return path_; }

  private:
    OutputFile() = default;
    void flush_buffer();
    void give_back_reserved() noexcept;
    int fd_ = -1;
    bool own_fd_ = true;
    std::string path_;
    std::unique_ptr<char[]> buf_;  // not value-initialised
    std::size_t used_ = 0;
    bool reserved_ = false;  // room was reserved past what is written
};

}  // namespace korvel
