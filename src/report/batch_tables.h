// The files of the batch summary tables: files of the folder tavicore runs
// in that every run of the folder adds to, one after another or at the same
// time.
//
// A table is opened by its bare name in the working folder at the batch's
// first addition to it (created when absent, never replaced while another
// run may be writing to it) and stays open to the batch's end. A run adds
// its block with a single write at the end of the file (O_APPEND), under
// the file's lock, so that no other run's rows come between its rows, and
// a recovery that must look at the end of a table before it adds or cuts
// sees no addition half made. A table that cannot be opened or written
// takes no more lines in the batch: it is named as not written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_descriptor.h"

namespace summaries {

// The table's file of the batch, open for reading and appending (opened at
// the first call); -1, errno telling why, when it cannot be opened or took
// no more lines. failed_before tells the latter: the table failed an
// earlier project of the batch, whose logs name it since.
[[nodiscard]] int batch_table(std::string const& name, bool& failed_before);

// The table of the working folder opened apart from the batch's, for the
// recovery of a killed run's block: for reading and appending, created
// when absent with create, never through a link.
[[nodiscard]] FileDescriptor open_table(std::string const& name, bool create);

// The lock of the table open at fd, held while the object lives, so that
// runs adding to it and a recovery looking at its end take turns.
class TableLock {
public:
    explicit TableLock(int fd);
    ~TableLock();
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;

private:
    int fd_;
};

// bytes added at the end of the table open at fd in one write; false
// (errno telling why) when not all could be.
[[nodiscard]] bool add_at_end(int fd, std::string_view bytes);

// The table could not take a run's lines (the system's error): it takes no
// more in this batch.
void table_failed(std::string const& name, int error);

// The tables that took no more lines in this batch, each as its name and
// the system's reason: "theta.sum (Permission denied)".
[[nodiscard]] std::vector<std::string> unwritable_summary_files();

// Every table file of the batch closed, their failures forgotten.
void close_batch_tables();

}  // namespace summaries
