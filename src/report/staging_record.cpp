#include "report/staging_record.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string_view>

namespace staging {

namespace {

std::string identity_text(Identity const& id)
{
    return std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' + std::to_string(id.size) + ' ' +
           std::to_string(id.modified_s) + ' ' + std::to_string(id.modified_ns) + ' ' + std::to_string(id.mode);
}

std::istream& operator>>(std::istream& in, Identity& id)
{
    return in >> id.device >> id.inode >> id.size >> id.modified_s >> id.modified_ns >> id.mode;
}

// True when name, relative to a directory, names something inside it: it
// is not empty, not absolute, and has no ".." part.
bool inside(std::string_view name)
{
    if (name.empty() || name.front() == '/') return false;
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t const slash = std::min(name.find('/', at), name.size());
        if (name.substr(at, slash - at) == "..") return false;
        at = slash + 1;
    }
    return true;
}

}  // namespace

std::string Record::Entry::line() const
{
    std::string text(1, kind);
    for (std::string const& field : {kept, identity_text(earlier), identity_text(staged), rel})
        text.append(1, ' ').append(field);
    return text.append(1, '\n');
}

bool Record::parse(std::string const& text, Record& record)
{
    if (!text.empty() && !text.ends_with('\n')) return false;   // cut short
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line + '\n' == undo_mark) {
            record.undone = true;
            continue;
        }
        std::istringstream fields(line);
        Entry entry;
        if (!(fields >> entry.kind >> entry.kept >> entry.earlier >> entry.staged) || fields.get() != ' ' ||
            !std::getline(fields, entry.rel) || !inside(entry.rel) || !inside(entry.kept) ||
            std::string_view("fdae").find(entry.kind) == std::string_view::npos)
            return false;
        record.entries.push_back(std::move(entry));
    }
    return true;
}

bool Record::read(int fd, Record& record)
{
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
