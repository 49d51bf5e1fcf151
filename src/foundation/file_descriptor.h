// File descriptors for writing without following links: an owner that
// closes its descriptor, a hash of bytes (the checksums of the run's
// records, the bytes of its cleaned copies), an output stream buffer over a
// descriptor, and an output stream that owns its descriptor, for files
// created with openat relative to a directory held open.
//
// The buffer is the one checked writer of the run's files: every write is
// checked, the first that fails (a full disk, a quota, a file-size limit)
// is reported once, naming the file and the system's reason, and counted
// among the files not written (file_helpers.h); nothing is written to the
// file after it, so a file is either whole or visibly cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

// An open file descriptor, closed when its owner goes; -1 holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release();
    void swap(FileDescriptor& other) noexcept { std::swap(fd_, other.fd_); }

private:
    int fd_ = -1;
};

// A 64-bit hash of bytes given in pieces, as they are read: FNV-1a steps
// over their little-endian 64-bit words, then over their last bytes one by
// one. The same bytes give the same hash however they are cut.
class ByteHash {
public:
    void add(char const* data, std::size_t size);
    std::uint64_t value() const;

private:
    std::uint64_t hash_ = 14695981039346656037ULL;   // FNV-1a offset basis
    unsigned char held_[8] = {};                     // the bytes of an unfinished word
    std::size_t heldCount_ = 0;
};

// The hash (ByteHash) of the first size bytes of the file open for reading
// at fd, read from its start; false, errno telling why (EIO: it holds
// fewer), when it cannot be read. No more than size bytes are read, and
// nothing is allocated.
[[nodiscard]] bool hash_of_bytes(int fd, std::uint64_t size, std::uint64_t& hash);

// The buffer of an output stream that writes to a file descriptor it does
// not own (std::ostream out(&buffer)); a failed write sets the stream's
// badbit at the next flush. The first failure is reported as the file at
// path not written (with its reason), and every later write fails at once.
class DescriptorStreamBuf : public std::streambuf {
public:
    DescriptorStreamBuf(int fd, std::string path);
    DescriptorStreamBuf(DescriptorStreamBuf const&) = delete;
    DescriptorStreamBuf& operator=(DescriptorStreamBuf const&) = delete;
    ~DescriptorStreamBuf() override;

    // The system's error of the first failed write; 0 while none failed.
    int error() const { return error_; }
    // A failure of the file met outside the writes (closing it): the file
    // is not written whole. Reported unless a write failed before.
    void fail(int error);
    // From now on the file is written in whole lines: a flush, or a buffer
    // that is full, writes up to the last line end and keeps the rest (a
    // line longer than the buffer goes out as it is), so that a process
    // stopped at any moment leaves whole lines. Closing writes the rest.
    void write_whole_lines() { wholeLines_ = true; }
    // Writes out all that is held, an unfinished line too; false when a
    // write failed.
    bool write_all() { return write_out(true); }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes out what is held, or its whole lines only unless all is set.
    bool write_out(bool all);

    int fd_;
    std::string path_;
    int error_ = 0;
    bool wholeLines_ = false;
    char buffer_[1 << 16];
};

// An output stream writing to the file at path through a descriptor it
// owns, closed when the stream goes; a write, flush or close that fails is
// reported as the buffer reports it. A stream made without a descriptor is
// not open, and writes to it only set its badbit, as with an unopened
// std::ofstream (its opening reports why it failed).
class OutputFile : public std::ostream {
public:
    OutputFile();
    OutputFile(FileDescriptor fd, std::string path);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile() override;

    bool is_open() const { return fd_.is_open(); }
    int descriptor() const { return fd_.get(); }
    // The system's error of the first failed write; 0 while none failed.
    int error() const { return buffer_ ? buffer_->error() : 0; }
    // Writes out what is buffered and closes the file; a failed write or
    // close sets the failbit.
    void close();
    // Writes the file in whole lines (DescriptorStreamBuf::write_whole_lines).
    void write_whole_lines()
    {
        if (buffer_) buffer_->write_whole_lines();
    }

private:
    FileDescriptor fd_;
    std::unique_ptr<DescriptorStreamBuf> buffer_;
};
