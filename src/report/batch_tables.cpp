#include "report/batch_tables.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"

namespace summaries {

namespace {

// A table of the batch: its name, its file once opened, or why it takes no
// lines; in the order the batch first added to them.
struct BatchTable {
    std::string name;
    FileDescriptor file;
    int error = 0;
};
std::vector<BatchTable> tables;

BatchTable& table_named(std::string const& name)
{
    for (BatchTable& table : tables)
        if (table.name == name) return table;
    return tables.emplace_back(BatchTable{name, FileDescriptor(), 0});
}

}  // namespace

int batch_table(std::string const& name, bool& failed_before)
{
    BatchTable& table = table_named(name);
    failed_before = table.error != 0;
    if (table.error == 0 && !table.file.is_open()) {
        // Continued as a file of the run's own: a link or special file at
        // the name is replaced, never written through.
        table.file = continue_own_file(name.c_str());
        if (!table.file.is_open()) table.error = errno == 0 ? EIO : errno;
    }
    if (table.error != 0) return errno = table.error, -1;
    return table.file.get();
}

FileDescriptor open_table(std::string const& name, bool create)
{
    int const flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    return FileDescriptor(openat(AT_FDCWD, name.c_str(), flags, 0666));
}

TableLock::TableLock(int fd) : fd_(fd)
{
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

TableLock::~TableLock()
{
    static_cast<void>(flock(fd_, LOCK_UN));
}

bool add_at_end(int fd, std::string_view bytes)
{
    return foundation::write_all(fd, bytes.data(), bytes.size());
}

void table_failed(std::string const& name, int error)
{
    table_named(name).error = error == 0 ? EIO : error;
}

std::vector<std::string> unwritable_summary_files()
{
    std::vector<std::string> files;
    for (BatchTable const& table : tables)
        if (table.error != 0) files.push_back(table.name + " (" + std::strerror(table.error) + ")");
    return files;
}

void close_batch_tables()
{
    tables.clear();
}

}  // namespace summaries
