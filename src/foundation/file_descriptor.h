// File descriptors for writing without following links: an owner that
// closes its descriptor, the identity of a regular file (which file, its
// size and a hash of its bytes, so that a file can be recognised as the
// one written earlier), and an output stream buffer over a descriptor, for
// files created with openat relative to a directory held open.
#pragma once

#include <cstdint>
#include <streambuf>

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

private:
    int fd_ = -1;
};

// The identity of a regular file: the file (device and inode), its size and
// an FNV-1a hash of its bytes. Two identities are equal only for the same
// file holding the same bytes (a hash collision aside).
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    std::uint64_t hash = 0;
    bool operator==(FileIdentity const&) const = default;
};

// The identity of the regular file open for reading at fd, read from its
// start; false when it is not a regular file or cannot be read.
[[nodiscard]] bool identity_of(int fd, FileIdentity& id);

// The buffer of an output stream that writes to a file descriptor it does
// not own (std::ostream out(&buffer)); a failed write sets the stream's
// badbit at the next flush.
class DescriptorStreamBuf : public std::streambuf {
public:
    explicit DescriptorStreamBuf(int fd);
    DescriptorStreamBuf(DescriptorStreamBuf const&) = delete;
    DescriptorStreamBuf& operator=(DescriptorStreamBuf const&) = delete;
    ~DescriptorStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool write_out();

    int fd_;
    char buffer_[1 << 16];
};
