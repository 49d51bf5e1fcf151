#include "report/staging_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "foundation/file_descriptor.h"

namespace staging {

namespace {

constexpr int hash_digits = 16;

// A 64-bit number as the record writes it: 16 hexadecimal digits.
std::string hex_of(std::uint64_t number)
{
    char digits[hash_digits + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, number);
    return digits;
}

std::string recorded_text(Recorded const& at)
{
    Identity const& id = at.identity;
    return std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' + std::to_string(id.size) + ' ' +
           std::to_string(id.modified_s) + ' ' + std::to_string(id.modified_ns) + ' ' + std::to_string(id.mode) +
           ' ' + hex_of(at.hash);
}

// Read as written: the hash in its 16 digits (the rest of the line is
// shown whole by the record's last line).
std::istream& operator>>(std::istream& in, Recorded& at)
{
    Identity& id = at.identity;
    std::string hash;
    in >> id.device >> id.inode >> id.size >> id.modified_s >> id.modified_ns >> id.mode >> hash;
    if (in && (hash.size() != hash_digits || hash.find_first_not_of("0123456789abcdef") != std::string::npos))
        in.setstate(std::ios::failbit);
    if (in) at.hash = std::stoull(hash, nullptr, 16);
    return in;
}

// True when name has no ".." part.
bool climbs_nowhere(std::string_view name)
{
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t const slash = std::min(name.find('/', at), name.size());
        if (name.substr(at, slash - at) == "..") return false;
        at = slash + 1;
    }
    return true;
}

// True when name, relative to a directory, names something inside it: it
// is not empty, not absolute, and has no ".." part.
bool inside(std::string_view name)
{
    return !name.empty() && name.front() != '/' && climbs_nowhere(name);
}

constexpr std::string_view whole_mark = "whole ";

// The line that shows the entries' lines (lines, as they stand in the
// record) whole: their count and their checksum.
std::string whole_line(std::size_t count, std::string_view lines)
{
    ByteHash hash;
    hash.add(lines.data(), lines.size());
    return std::string(whole_mark) + std::to_string(count) + ' ' + hex_of(hash.value()) + '\n';
}

// True when text holds nothing but marks of an undoing; undone is set when
// it holds one.
bool only_undo_marks(std::string_view text, bool& undone)
{
    std::string_view const mark = undo_mark;
    for (; !text.empty(); text.remove_prefix(mark.size())) {
        if (!text.starts_with(mark)) return false;
        undone = true;
    }
    return true;
}

}  // namespace

bool keeps_time_of(Identity const& recorded, Identity const& now)
{
    std::int64_t const ns = recorded.modified_ns;
    return now.modified_s == recorded.modified_s &&
           (now.modified_ns == ns || now.modified_ns == ns / 1000 * 1000 || now.modified_ns == 0);
}

std::string Record::Entry::line() const
{
    std::string text(1, kind);
    for (std::string const& field : {kept, recorded_text(earlier), recorded_text(staged), rel})
        text.append(1, ' ').append(field);
    return text.append(1, '\n');
}

std::string Record::text() const
{
    std::string lines;
    for (Entry const& entry : entries) lines += entry.line();
    return lines + whole_line(entries.size(), lines);
}

bool Record::parse(std::string const& text, Record& record)
{
    if (text.empty()) return true;   // made, and the run killed before it wrote it
    std::size_t const whole = text.starts_with(whole_mark) ? 0 : text.find(std::string("\n").append(whole_mark));
    if (whole == std::string::npos) return false;   // cut short, or not written by a run
    std::size_t const lines_end = whole == 0 ? 0 : whole + 1;
    std::size_t const whole_end = text.find('\n', lines_end);
    if (whole_end == std::string::npos || !only_undo_marks(std::string_view(text).substr(whole_end + 1), record.undone))
        return false;
    std::istringstream lines(text.substr(0, lines_end));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Entry entry;
        if (!(fields >> entry.kind >> entry.kept >> entry.earlier >> entry.staged) || fields.get() != ' ' ||
            !std::getline(fields, entry.rel) || !inside(entry.rel) || !inside(entry.kept) ||
            std::string_view("fdae").find(entry.kind) == std::string_view::npos)
            return false;
        record.entries.push_back(std::move(entry));
    }
    return text.compare(lines_end, whole_end + 1 - lines_end,
                        whole_line(record.entries.size(), std::string_view(text).substr(0, lines_end))) == 0;
}

bool Record::read(int fd, Record& record)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return parse(text, record);
}

}  // namespace staging
