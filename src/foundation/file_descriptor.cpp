/*
 * Carries output from a stream to a file descriptor, and hashes bytes read from one. Characters
 * put into an OutputFile gather in its DescriptorStreamBuf; a full buffer arrives at overflow and
 * a flush at sync, and both go through write_out. The first error is kept in error_ and stops
 * further writing. Held bytes must go out before the descriptor is closed, so OutputFile::close
 * writes, closes, then drops the buffer.
 */
#include "foundation/file_descriptor.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/file_helpers.h"

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) close(fd_);
}

int FileDescriptor::release()
{
    int const fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

constexpr std::uint64_t fnv_prime = 1099511628211ULL;

// One FNV-1a step over the little-endian 64-bit word at data (one
// multiplication per eight bytes: the copies hashed are as large as the
// projects).
std::uint64_t word_step(std::uint64_t hash, unsigned char const* data)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, data, sizeof word);
    } else {
        // Starting from data[7] leaves data[0] in the lowest byte, as the copy above does: bytes
        // 1, 2 and six zeros give 0x0201 either way.
        for (int b = 7; b >= 0; --b) word = (word << 8) | data[b];
    }
    return (hash ^ word) * fnv_prime;
}

}  // namespace

// Between calls heldCount_ stays within 0 to 7. Pieces of 5 and then 6 bytes: the first is held
// whole, the second gives 3 bytes to complete the word, and its last 3 are held.
void ByteHash::add(char const* data, std::size_t size)
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(data);
    while (heldCount_ > 0 && heldCount_ < 8 && size > 0) {   // the word the last piece began
        held_[heldCount_++] = *bytes++;
        --size;
    }
    if (heldCount_ == 8) {
        hash_ = word_step(hash_, held_);
        heldCount_ = 0;
    }
    for (; size >= 8; bytes += 8, size -= 8) hash_ = word_step(hash_, bytes);
    for (; size > 0; --size) held_[heldCount_++] = *bytes++;
}

// Works on a copy of hash_, so more bytes may be added afterwards.
std::uint64_t ByteHash::value() const
{
    std::uint64_t hash = hash_;
    for (std::size_t i = 0; i < heldCount_; ++i) hash = (hash ^ held_[i]) * fnv_prime;   // the last bytes one at a time
    return hash;
}

// pread leaves the descriptor's own position alone, and hash is set only on success.
bool hash_of_bytes(int fd, std::uint64_t size, std::uint64_t& hash)
{
    ByteHash bytes;
    char block[1 << 14];
    for (std::uint64_t at = 0; at < size;) {
        std::size_t const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size - at));
        ssize_t const n = pread(fd, block, wanted, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;    // fewer bytes than asked
        if (n <= 0) return false;
        bytes.add(block, static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    hash = bytes.value();
    return true;
}

DescriptorStreamBuf::DescriptorStreamBuf(int fd, std::string path) : fd_(fd), path_(std::move(path))
{
    setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorStreamBuf::~DescriptorStreamBuf()
{
    write_out(true);
}

DescriptorStreamBuf::int_type DescriptorStreamBuf::overflow(int_type c)
{
    // Success leaves room for at least one character, so the sputc below cannot come back here.
    if (!write_out(!wholeLines_)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int DescriptorStreamBuf::sync()
{
    return write_out(!wholeLines_) ? 0 : -1;
}

void DescriptorStreamBuf::fail(int error)
{
    if (error_ != 0) return;
    // Set before the report, which may write to this same file: write_out then skips its write
    // loop.
    error_ = error;
    // Nothing more is taken in: every later write reaches overflow and
    // fails there, also the report's own lines when this file is the log.
    setp(buffer_, buffer_);
    report_unwritten_file(path_.c_str(), std::strerror(error));
}

bool DescriptorStreamBuf::write_out(bool all)
{
    char* end = pptr();
    if (!all) {
        char* line_end = end;
        while (line_end > pbase() && line_end[-1] != '\n') --line_end;
        // With "ab\ncd" held, "ab\n" goes out and "cd" stays. Without a line end nothing is
        // written, unless the buffer is full.
        if (line_end > pbase() || end < epptr()) end = line_end;
    }
    char const* next = pbase();
    while (error_ == 0 && next < end) {
        ssize_t const n = write(fd_, next, static_cast<std::size_t>(end - next));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            break;
        }
        next += n;
    }
    // Must come before rest is computed, since fail has moved pptr back to the start of the
    // buffer.
    if (error_ != 0) return false;
    std::size_t const rest = static_cast<std::size_t>(pptr() - end);
    std::memmove(buffer_, end, rest);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(rest));
    return true;
}

namespace {

// The buffer of a stream that is not open: every write fails.
std::streambuf* unwritable()
{
    struct Unwritable : std::streambuf {};
    static Unwritable buffer;
    return &buffer;
}

}  // namespace

OutputFile::OutputFile() : std::ostream(unwritable()) {}

OutputFile::OutputFile(FileDescriptor fd, std::string path) : std::ostream(unwritable()), fd_(std::move(fd))
{
    if (!fd_.is_open()) return;
    buffer_ = std::make_unique<DescriptorStreamBuf>(fd_.get(), std::move(path));
    // rdbuf also clears the stream's error state; the moves and close use set_rdbuf, which keeps
    // it.
    rdbuf(buffer_.get());
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : std::ostream(std::move(other)), fd_(std::move(other.fd_)), buffer_(std::move(other.buffer_))
{
    // The base class move does not carry the buffer pointer over, so it is set here.
    set_rdbuf(buffer_ ? buffer_.get() : unwritable());
    other.set_rdbuf(unwritable());
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        close();
        std::ostream::swap(other);   // states and formats; the buffers stay with their streams
        fd_.swap(other.fd_);
        buffer_.swap(other.buffer_);
        set_rdbuf(buffer_ ? buffer_.get() : unwritable());
        other.set_rdbuf(other.buffer_ ? other.buffer_.get() : unwritable());
        other.close();
    }
    return *this;
}

OutputFile::~OutputFile()
{
    close();
}

void OutputFile::close()
{
    if (buffer_ && !buffer_->write_all()) setstate(std::ios::failbit);
    // Some file systems (NFS, a quota) tell a failed write only at the close.
    if (buffer_ && ::close(fd_.release()) != 0 && errno != EINTR) {
        buffer_->fail(errno);
        setstate(std::ios::failbit);
    }
    // The stream lets go of the buffer before it is freed. A second close finds none and does
    // nothing more.
    set_rdbuf(unwritable());
    buffer_.reset();
    fd_ = FileDescriptor();
}
