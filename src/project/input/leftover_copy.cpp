/*
 * Compares a file with the bytes about to be written without holding either whole: expected text
 * gathers in pending_ and is checked in blocks against the file from offset_ on. Reading a line
 * and giving the verdict both flush pending_ first, since only then does offset_ stand where the
 * expected bytes end. Once differs_ or cut_ is set, expect ignores further text.
 */
#include "project/input/leftover_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::size_t compare_block = 1 << 16;   // expected bytes gathered before the file is read

}  // namespace

LeftoverCopy::LeftoverCopy(int dir, char const* name)
    : file_(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
{
    // The descriptor is examined, not the name, so the type and size belong to the very file that
    // is read. O_NONBLOCK lets a named pipe get this far without waiting for a writer.
    struct stat st;
    found_ = file_.is_open() && fstat(file_.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (found_) size_ = st.st_size;
}

bool LeftoverCopy::expect(std::string_view text)
{
    if (differs_ || cut_) return !differs_;
    pending_.append(text);
    if (pending_.size() >= compare_block) compare_pending();
    return !differs_;
}

LeftoverCopy::Line LeftoverCopy::next_line(std::size_t max, std::string& text)
{
    compare_pending();
    text.clear();
    if (differs_) return Line::too_long;
    if (offset_ == size_) {
        cut_ = true;
        return Line::ended;
    }
    std::string read;
    // The extra byte leaves room for the line end: with max 10, ten characters and '\n' are a
    // whole line, while eleven characters are too long.
    read_here(std::min(max + 1, static_cast<std::size_t>(size_ - offset_)), read);
    std::size_t const end = read.find('\n');
    if (end != std::string::npos) {
        text = read.substr(0, end);
        offset_ += static_cast<off_t>(end + 1);
        return Line::whole;
    }
    if (read.size() > max || offset_ + static_cast<off_t>(read.size()) < size_) {
        differs_ = true;
        return Line::too_long;
    }
    text = read;
    offset_ = size_;
    cut_ = true;
    return Line::cut;
}

LeftoverCopy::Verdict LeftoverCopy::verdict()
{
    compare_pending();
    if (!found_ || differs_ || offset_ != size_) return Verdict::other;
    return cut_ ? Verdict::start : Verdict::whole;
}

void LeftoverCopy::compare_pending()
{
    if (!differs_ && !cut_ && !pending_.empty()) {
        std::string read;
        // With 100 bytes pending and 40 left in the file, only 40 are compared; if they match,
        // cut_ is set.
        read_here(std::min(pending_.size(), static_cast<std::size_t>(size_ - offset_)), read);
        if (pending_.compare(0, read.size(), read) != 0)
            differs_ = true;
        else if (read.size() < pending_.size())
            cut_ = true;
        offset_ += static_cast<off_t>(read.size());
    }
    pending_.clear();
}

void LeftoverCopy::read_here(std::size_t n, std::string& text)
{
    text.resize(n);
    std::size_t got = 0;
    while (got < n) {
        ssize_t const r = pread(file_.get(), text.data() + got, n - got, offset_ + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    text.resize(got);
    // A file that shrank meanwhile ends where the reading did.
    if (got < n) size_ = offset_ + static_cast<off_t>(got);
}
