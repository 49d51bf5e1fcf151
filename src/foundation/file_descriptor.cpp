#include "foundation/file_descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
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

bool identity_of(int fd, FileIdentity& id)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    std::uint64_t hash = 14695981039346656037ULL;
    std::vector<char> block(1 << 16);
    for (off_t at = 0;;) {
        ssize_t const n = pread(fd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            hash ^= static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
            hash *= 1099511628211ULL;
        }
        at += n;
    }
    id.hash = hash;
    return true;
}

DescriptorStreamBuf::DescriptorStreamBuf(int fd) : fd_(fd)
{
    setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorStreamBuf::~DescriptorStreamBuf()
{
    write_out();
}

DescriptorStreamBuf::int_type DescriptorStreamBuf::overflow(int_type c)
{
    if (!write_out()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int DescriptorStreamBuf::sync()
{
    return write_out() ? 0 : -1;
}

bool DescriptorStreamBuf::write_out()
{
    char const* next = pbase();
    while (next < pptr()) {
        ssize_t const n = write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        next += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
}
