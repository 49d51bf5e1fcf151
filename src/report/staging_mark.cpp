/*
 * Decides from entry names and types alone whether a folder is a killed run's, and makes the mark
 * that this decision looks for.
 */
#include "report/staging_mark.h"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/file_descriptor.h"
#include "report/result_names.h"

namespace staging {

bool made_by_a_run(std::vector<std::pair<std::string, bool>> const& entries, std::string const& leaf,
                   std::string const& stem)
{
    for (auto const& [name, is_directory] : entries)
        if (is_directory && name == leaf) return true;
    bool marked = false;
    for (auto const& [name, is_directory] : entries) {
        if (!is_directory && name == mark_name)
            marked = true;
        else if (!is_result_file_name("", name, stem, is_directory))
            return false;
    }
    // An empty folder counts too: a run may be killed before it makes its mark.
    return marked || entries.empty();
}

bool make_mark(int stage)
{
    // O_EXCL makes an existing mark a failure; the temporary descriptor closes at once.
    return FileDescriptor(openat(stage, mark_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644))
        .is_open();
}

}  // namespace staging
