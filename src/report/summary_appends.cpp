#include "report/summary_appends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/batch_streams.h"
#include "report/batch_tables.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"

namespace summaries {

namespace {

std::string reason(int error)
{
    return std::strerror(error == 0 ? EIO : error);
}

// The whole text of the regular file open at fd; false when it cannot be
// read.
bool whole_text(int fd, std::string& text)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_at(fd, text, static_cast<std::size_t>(st.st_size), 0);
}

// The table's size, as a file offset; -1 when it cannot be told.
off_t size_of(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The table open at fd made to hold bytes alone.
bool replace_with(int fd, std::string_view bytes)
{
    return ftruncate(fd, 0) == 0 && add_at_end(fd, bytes);
}

// A table that could not take the run's block, named.
void report_failed(std::string const& name, int error)
{
    report_unwritten_file(name.c_str(), reason(error).c_str());
    table_failed(name, error);
    report_summary_lines_missing(name + " (" + reason(error) + ")");
}

// The first part of block that ends table, beginning at a line's start
// at or past start; none when there is none.
Located part_at_end(std::string_view table, std::string_view block, std::size_t start)
{
    std::size_t const size = table.size();
    std::size_t p = size + 1 > block.size() ? size + 1 - block.size() : 0;
    for (p = std::max(p, start); p < size; ++p)
        if ((p == 0 || table[p - 1] == '\n') && block.starts_with(table.substr(p))) return {Block::part_at_end, p};
    return {};
}

// What stands at the table's name for the recovery, open at fd when it is
// a table; why not, when something else stands there.
struct Opened {
    FileDescriptor fd;
    Stands stands = Stands::absent;
    int error = 0;
};
Opened open_for_recovery(std::string const& name)
{
    Opened opened;
    opened.fd = open_table(name, false);
    struct stat st;
    if (!opened.fd.is_open()) {
        opened.error = errno;
        opened.stands = errno == ENOENT ? Stands::absent : Stands::other;
    } else if (fstat(opened.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.error = EINVAL;
        opened.stands = Stands::other;
        opened.fd = FileDescriptor();
    } else {
        opened.stands = Stands::table;
    }
    return opened;
}

// The step decided for one table, carried out on the table open at fd
// (not open: absent, made first when something is added), whose text was
// table.
void carry_out(Step step, Record::Entry const& entry, Opened& opened, std::string_view table, Located const& where)
{
    std::string const& name = entry.table;
    bool const adds = step == Step::add_whole || step == Step::add_rest || step == Step::rewrite;
    if (adds && !opened.fd.is_open()) opened.fd = open_table(name, true);
    int const fd = opened.fd.get();
    bool done = true;
    switch (step) {
    case Step::add_whole: done = fd >= 0 && add_at_end(fd, entry.block); break;
    case Step::add_rest: done = add_at_end(fd, std::string_view(entry.block).substr(table.size() - where.at)); break;
    case Step::rewrite: done = fd >= 0 && replace_with(fd, entry.block); break;
    case Step::cut_back: done = ftruncate(fd, static_cast<off_t>(where.at)) == 0; break;
    case Step::restore_earlier: done = replace_with(fd, entry.earlier); break;
    case Step::kept:
        report_and_say(WARNING, name + " holds the summary lines of a run killed while it put its results in place, "
                                       "and later lines after them: it is kept as it is, though that run's results "
                                       "are put back");
        break;
    case Step::not_added:
        report_and_say(WARNING, name + " cannot take the summary lines of a run killed while it put its results in "
                                       "place (" + (opened.error == EINVAL ? std::string("not a regular file")
                                                                            : reason(opened.error)) +
                                    "): they are not added to it");
        break;
    case Step::nothing: break;
    }
    if (done) return;
    int const error = errno;
    if (fd >= 0 && adds) static_cast<void>(ftruncate(fd, static_cast<off_t>(table.size())));
    bool const putting_back = step == Step::cut_back || step == Step::restore_earlier;
    report_not_written(putting_back ? "cannot take away the summary lines of a run killed while it put its results "
                                      "in place from"
                                    : "cannot add the summary lines of a run killed while it put its results in "
                                      "place to",
                       name.c_str(), reason(error).c_str());
}

// One table of the killed run's record recovered, under the table's lock.
void recover_table(Record::Entry const& entry, bool putting_back)
{
    Opened opened = open_for_recovery(entry.table);
    std::optional<TableLock> lock;
    std::string table;
    if (opened.stands == Stands::table) {
        lock.emplace(opened.fd.get());
        if (!whole_text(opened.fd.get(), table)) {
            report_and_say(WARNING, entry.table + " cannot be read (" + reason(errno) + "): the summary lines of a "
                                    "run killed while it put its results in place are not looked for in it");
            return;
        }
    }
    Located const where = locate(entry, table);
    Found const found{opened.stands, where.block, entry.kind == 'r' && table == entry.earlier};
    carry_out(decide(entry.kind, found, putting_back), entry, opened, table, where);
}

}  // namespace

Step decide(char kind, Found const& found, bool putting_back)
{
    if (found.stands == Stands::other) return putting_back ? Step::nothing : Step::not_added;
    Step const add = kind == 'r' ? Step::rewrite : Step::add_whole;
    if (found.stands == Stands::absent) return putting_back ? Step::nothing : add;
    Step const take_away = kind == 'r' ? Step::restore_earlier : Step::cut_back;
    switch (found.block) {
    case Block::whole_at_end: return putting_back ? take_away : Step::nothing;
    case Block::whole_then_more: return putting_back ? Step::kept : Step::nothing;
    case Block::part_at_end:
        if (found.earlier) return putting_back ? Step::nothing : add;
        return putting_back ? take_away : Step::add_rest;
    case Block::none: break;
    }
    // Not there: added at the end; but the rewritten table that holds
    // neither its earlier bytes nor the block was rewritten by a later batch,
    // whose table stands.
    if (putting_back) return Step::nothing;
    return kind == 'a' || found.earlier ? add : Step::nothing;
}

Located locate(Record::Entry const& entry, std::string_view table)
{
    std::string_view const block = entry.block;
    if (entry.kind == 'r') {
        if (table.starts_with(block)) return {table.size() == block.size() ? Block::whole_at_end : Block::whole_then_more, 0};
        return block.starts_with(table) ? Located{Block::part_at_end, 0} : Located{};
    }
    // Others only add after the size recorded; a table found shorter was
    // cut or replaced since, and is searched whole.
    std::size_t const start = entry.before <= table.size() ? static_cast<std::size_t>(entry.before) : 0;
    if (std::size_t const at = table.find(block, start); at != std::string_view::npos)
        return {at + block.size() == table.size() ? Block::whole_at_end : Block::whole_then_more, at};
    return part_at_end(table, block, start);
}

std::string Appends::record(int dir)
{
    if (rows_.empty()) return "";
    Record record;
    for (TableRows const& rows : rows_) {
        Pending& pending = pending_.emplace_back();
        pending.fd = batch_table(rows.table, pending.failed_before);
        off_t const size = pending.fd < 0 ? -1 : size_of(pending.fd);
        if (size < 0 || (rows.rewrite && !read_at(pending.fd, pending.earlier, static_cast<std::size_t>(size), 0))) {
            pending.error = errno;
            pending.fd = -1;
            continue;
        }
        record.entries.push_back({rows.rewrite ? 'r' : 'a', rows.table, rows.rewrite ? 0 : static_cast<std::uint64_t>(size),
                                  pending.earlier, rows.bytes});
    }
    FileDescriptor const fd = staging::open_beneath(dir, record_name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    std::string const text = record.text();
    if (!fd.is_open() || !foundation::write_all(fd.get(), text.data(), text.size())) return reason(errno);
    return "";
}

void Appends::append(int dir)
{
    if (rows_.empty()) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        TableRows const& rows = rows_[i];
        Pending const& pending = pending_[i];
        if (pending.fd < 0) {
            // A table that failed an earlier project is named in this
            // project's log from its start on (unwritable_summary_files).
            if (!pending.failed_before) report_failed(rows.table, pending.error);
            continue;
        }
        TableLock const lock(pending.fd);
        off_t const size = size_of(pending.fd);
        if (rows.rewrite ? replace_with(pending.fd, rows.bytes) : add_at_end(pending.fd, rows.bytes)) continue;
        int const error = errno;
        if (rows.rewrite)
            static_cast<void>(replace_with(pending.fd, pending.earlier));
        else if (size >= 0)
            static_cast<void>(ftruncate(pending.fd, size));
        report_failed(rows.table, error);
    }
    static_cast<void>(staging::unlink_beneath(dir, record_name));
}

void recover(int dir, bool putting_back)
{
    FileDescriptor const fd = staging::open_beneath(dir, record_name, O_RDONLY | O_NONBLOCK);
    if (!fd.is_open()) return;   // the run had no rows, or added them all
    std::string text;
    Record record;
    if (!whole_text(fd.get(), text) || !Record::parse(text, record)) {
        report_and_say(WARNING, "the record of the summary lines of a run killed while it put its results in place "
                                "cannot be read: the batch summary files are left as they are");
        return;
    }
    for (Record::Entry const& entry : record.entries) recover_table(entry, putting_back);
}

}  // namespace summaries
