#include "foundation/output_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"

namespace {

// The file aside's name pattern beside path: "p.gen" gives
// "p.gen_XXXXXX.tmp" (the X become the characters of the name made).
std::string aside_pattern(std::string const& path)
{
    return path + "_XXXXXX.tmp";
}

// The mode a new file of the run gets (0666 less the umask), as the file
// written in place would have had.
mode_t new_file_mode()
{
    mode_t const mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool is_device(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

}  // namespace

OutputAside::OutputAside(std::string path, TemporaryFiles& temporaries)
    : path_(std::move(path)), temporaries_(temporaries)
{
}

OutputFile OutputAside::open()
{
    if (is_device(path_)) return open_own_file(path_.c_str(), false);
    if (!may_replace(path_.c_str())) return OutputFile();
    std::string aside = aside_pattern(path_);
    FileDescriptor made = temporaries_.make(aside);
    if (!made.is_open() || fchmod(made.get(), new_file_mode()) != 0) return OutputFile();
    aside_ = std::move(aside);
    // Failed writes name the output, the file the user asked for.
    return OutputFile(std::move(made), path_);
}

void OutputAside::hold_stops_once_in_place(std::string said)
{
    stop_said_ = std::move(said);
}

bool OutputAside::put_in_place(OutputFile& out)
{
    bool const flushed = (out.flush(), !out.fail()) && (aside_.empty() || fsync(out.descriptor()) == 0);
    int const error = errno;
    out.close();
    if (!flushed || out.fail()) return errno = flushed ? errno : error, false;
    // A stop that comes as the file is renamed waits for the rename: it
    // then finds the earlier file or the new one at the final name, and,
    // once the new one is there, the end of the run when asked for.
    foundation::SignalsHeldOff const held_off;
    if (!aside_.empty() && !rename_into_place()) return false;
    if (!stop_said_.empty()) foundation::hold_stops_to_run_end(stop_said_);
    return true;
}

bool OutputAside::rename_into_place() const
{
    std::string leaf;
    FileDescriptor const dir = open_parent_directory(path_.c_str(), leaf);
    std::string const aside_leaf = leaf + aside_.substr(path_.size());
    return dir.is_open() && renameat(dir.get(), aside_leaf.c_str(), dir.get(), leaf.c_str()) == 0;
}
