/*
 * Turns the blocks of a run into one checksummed text and back. Record::text writes a line per
 * entry, a closing line with count and checksum, then the raw bytes; Record::parse checks that
 * closing line first and only then cuts the bytes up, in the order of the lines. Both sides share
 * the mark, the hash and the digit form, so they must change together.
 */
#include "report/summary_record.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "foundation/file_descriptor.h"
#include "report/batch_streams.h"

namespace summaries {

namespace {

constexpr std::string_view whole_mark = "whole ";
constexpr std::size_t hash_digits = 16;

std::string hex_of(std::uint64_t number)
{
    char digits[hash_digits + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, number);
    return digits;
}

std::uint64_t checksum(std::string_view lines, std::string_view bytes)
{
    ByteHash hash;
    hash.add(lines.data(), lines.size());
    hash.add(bytes.data(), bytes.size());
    return hash.value();
}

// The next field of line, up to a blank or its end, taken off it.
std::string_view field(std::string_view& line)
{
    // Without a blank, find gives npos and the whole rest is taken; the second minimum keeps the
    // removal within the line.
    std::size_t const end = std::min(line.find(' '), line.size());
    std::string_view const word = line.substr(0, end);
    line.remove_prefix(std::min(end + 1, line.size()));
    return word;
}

// A decimal number of at most 19 digits, as the record writes it.
bool number(std::string_view word, std::uint64_t& value)
{
    // Nineteen nines still fit in 64 bits, so the sum below cannot overflow. A leading zero is
    // refused, but "0" itself passes.
    if (word.empty() || word.size() > 19 || (word.size() > 1 && word.front() == '0')) return false;
    value = 0;
    for (char const c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// The lengths an entry line gives; false when it is not one.
struct Lengths {
    std::uint64_t before = 0, block = 0;
};
bool entry_of(std::string_view line, Record::Entry& entry, Lengths& lengths)
{
    std::string_view const kind = field(line);
    if (kind != "a" && kind != "r") return false;
    entry.kind = kind.front();
    entry.table = field(line);
    std::string_view const before = field(line);
    // The last number is whatever remains of the line, so an extra field fails here on its blank.
    return is_summary_table(entry.table) && number(before, lengths.before) && number(line, lengths.block);
}

}  // namespace

std::string Record::text() const
{
    std::string lines, bytes;
    for (Entry const& entry : entries) {
        std::uint64_t const before = entry.kind == 'r' ? entry.earlier.size() : entry.before;
        lines += std::string(1, entry.kind) + ' ' + entry.table + ' ' + std::to_string(before) + ' ' +
                 std::to_string(entry.block.size()) + '\n';
        if (entry.kind == 'r') bytes += entry.earlier;
        bytes += entry.block;
    }
    return lines + std::string(whole_mark) + std::to_string(entries.size()) + ' ' +
           hex_of(checksum(lines, bytes)) + '\n' + bytes;
}

bool Record::parse(std::string_view text, Record& record)
{
    record.entries.clear();
    // The first match is the right one even when a block holds such a line, since the entry lines
    // come earlier and begin with their kind. A record without entries starts with the mark
    // itself.
    std::size_t const whole = text.starts_with(whole_mark) ? 0 : text.find(std::string("\n").append(whole_mark));
    if (whole == std::string_view::npos) return false;
    // Keeps the last newline with the entry lines, so the loop below finds one for each.
    std::size_t const lines_end = whole == 0 ? 0 : whole + 1;
    std::size_t const whole_end = text.find('\n', lines_end);
    if (whole_end == std::string_view::npos) return false;
    std::string_view const lines = text.substr(0, lines_end);
    std::string_view bytes = text.substr(whole_end + 1);
    std::string_view whole_line = text.substr(lines_end + whole_mark.size(), whole_end - lines_end - whole_mark.size());
    std::uint64_t count = 0;
    if (!number(field(whole_line), count) || whole_line != hex_of(checksum(lines, bytes))) return false;

    std::string_view rest = lines;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        Record::Entry entry;
        Lengths lengths;
        if (!entry_of(rest.substr(0, end), entry, lengths)) return false;
        rest.remove_prefix(end + 1);
        std::uint64_t const earlier = entry.kind == 'r' ? lengths.before : 0;
        // Subtracting avoids an overflowing sum: of 30 bytes left, 10 earlier ones leave room for
        // a block of at most 20.
        if (earlier > bytes.size() || lengths.block > bytes.size() - earlier) return false;
        entry.earlier = bytes.substr(0, earlier);
        entry.block = bytes.substr(earlier, lengths.block);
        entry.before = entry.kind == 'r' ? 0 : lengths.before;
        bytes.remove_prefix(earlier + lengths.block);
        record.entries.push_back(std::move(entry));
    }
    // Bytes left over or a differing count refuse the record, whose entries are by then filled:
    // use them only after true.
    return bytes.empty() && count == record.entries.size();
}

}  // namespace summaries
