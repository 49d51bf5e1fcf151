#include "report/copies_record.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "foundation/file_descriptor.h"

namespace copies {

namespace {

constexpr std::size_t checksum_digits = 16;

// A 64-bit hash as the record writes it: 16 hexadecimal digits.
std::string hex_of(std::uint64_t hash)
{
    char digits[checksum_digits + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, hash);
    return digits;
}

std::string checksum_of(std::string const& text)
{
    ByteHash hash;
    hash.add(text.data(), text.size());
    return hex_of(hash.value());
}

// The line's text after its checksum: the index, the identity, the hash of
// the copy's bytes and the name.
std::string body_of(Entry const& entry, std::size_t index)
{
    Identity const& id = entry.identity;
    std::string text = std::to_string(index);
    for (auto const number : {id.device, id.inode, id.size}) text += ' ' + std::to_string(number);
    for (auto const number : {id.modified_s, id.modified_ns}) text += ' ' + std::to_string(number);
    return text + ' ' + std::to_string(id.mode) + ' ' + hex_of(entry.hash) + ' ' + entry.name;
}

// The entry that body (a line's text after its checksum) holds as the
// index-th; false when it holds none.
bool parse_body(std::string const& body, std::size_t index, Entry& entry)
{
    std::istringstream fields(body);
    Identity& id = entry.identity;
    std::size_t written = 0;
    if (!(fields >> written >> id.device >> id.inode >> id.size >> id.modified_s >> id.modified_ns >> id.mode >>
          std::hex >> entry.hash) ||
        written != index || fields.get() != ' ' || !std::getline(fields, entry.name))
        return false;
    // The numbers as written back: no sign, no leading zero, no blank more,
    // the hash in its 16 digits.
    return body == body_of(entry, index) && is_copy_name(entry.name);
}

}  // namespace

std::string line_of(Entry const& entry, std::size_t index)
{
    std::string const body = body_of(entry, index);
    return checksum_of(body) + ' ' + body + '\n';
}

bool parse(std::string const& text, std::vector<Entry>& entries)
{
    entries.clear();
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string const line = text.substr(at, end - at);
        Entry entry;
        if (line.size() <= checksum_digits || line[checksum_digits] != ' ') return false;
        std::string const body = line.substr(checksum_digits + 1);
        if (line.compare(0, checksum_digits, checksum_of(body)) != 0 ||
            !parse_body(body, entries.size() + 1, entry))
            return false;
        entries.push_back(std::move(entry));
    }
    // What follows the last line end is a line cut short: its copy never
    // took its name.
    return true;
}

bool is_copy_name(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\n") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool bytes_asked(Entry const& recorded, Identity const& standing)
{
    return !recorded.identity.absent() && S_ISREG(standing.mode) && standing.size == recorded.identity.size &&
           standing != recorded.identity;
}

Fate decide(Entry const& recorded, Standing const& standing, Makes const& makes)
{
    Identity const& now = standing.identity;
    if (now.absent()) return Fate::nothing;
    if (recorded.identity.absent() || !S_ISREG(now.mode)) return Fate::users;
    if (now == recorded.identity) return Fate::remove;
    if (!bytes_asked(recorded, now) || standing.hash != recorded.hash) return Fate::users;
    if (staging::keeps_time_of(recorded.identity, now)) return Fate::remove;
    switch (makes.known) {
    case Makes::Known::not_yet: return Fate::held;
    case Makes::Known::bytes:
        if (makes.size == recorded.identity.size && makes.hash == recorded.hash) return Fate::remove;
        break;
    case Makes::Known::nothing: break;
    }
    return Fate::set_aside;
}

}  // namespace copies
