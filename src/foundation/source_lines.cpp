/*
 * Maps line numbers of a copied file back to the lines of its source. A LineOrigins, filled line
 * by line, is registered under the copy's path. ReadingFile looks that path up once, when it is
 * made, so registration must come first; the top of its stack then answers user_line,
 * comment_before and place.
 */
#include "foundation/source_lines.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

LineOrigins::LineOrigins(std::string source) : source_(std::move(source)) {}

void LineOrigins::add(long line)
{
    ++copied_;
    long const offset = line - copied_;
    if (shifts_.empty() ? offset != 0 : offset != shifts_.back().offset) shifts_.push_back({copied_, offset});
}

long LineOrigins::source_line(long line) const
{
    auto const after =
        std::upper_bound(shifts_.begin(), shifts_.end(), line, [](long l, Shift const& s) { return l < s.from; });
    return after == shifts_.begin() ? line : line + std::prev(after)->offset;
}

long LineOrigins::comment_between(long after, long before) const
{
    // The element before this bound is the last comment below before.
    auto const last = std::lower_bound(comments_.begin(), comments_.end(), before);
    return last == comments_.begin() || *std::prev(last) <= after ? 0 : *std::prev(last);
}

namespace source_lines {

namespace {

using Origins = std::shared_ptr<LineOrigins const>;

// Copies are found under one spelling of their path.
std::string key_of(std::string const& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::map<std::string, Origins>& copies()
{
    static std::map<std::string, Origins> registered;
    return registered;
}

std::vector<Origins>& files_read()
{
    static std::vector<Origins> stack;
    return stack;
}

}  // namespace

void register_copy(std::string const& path, LineOrigins origins)
{
    copies()[key_of(path)] = std::make_shared<LineOrigins const>(std::move(origins));
}

void forget_copy(std::string const& path)
{
    copies().erase(key_of(path));
}

ReadingFile::ReadingFile(std::string const& path)
{
    auto const found = copies().find(key_of(path));
    // Null for a file that is no copy hides an enclosing copy's origins and keeps the destructor's
    // pop matched.
    files_read().push_back(found != copies().end() ? found->second : nullptr);
}

ReadingFile::~ReadingFile()
{
    files_read().pop_back();
}

long user_line(long line)
{
    return files_read().empty() || !files_read().back() ? line : files_read().back()->source_line(line);
}

long comment_before(long line)
{
    if (files_read().empty() || !files_read().back() || line < 2) return 0;
    LineOrigins const& origins = *files_read().back();
    return origins.comment_between(origins.source_line(line - 1), origins.source_line(line));
}

Place place(long line)
{
    // The Place shares ownership, so it can still be printed after forget_copy or the reader's
    // end.
    return files_read().empty() ? Place{} : Place{files_read().back(), line};
}

std::ostream& operator<<(std::ostream& os, Place const& p)
{
    if (p.origins) os << " (line " << p.origins->source_line(p.line) << " of \"" << p.origins->source() << "\")";
    return os;
}

}  // namespace source_lines
