#include "report/summary_appends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"
#include "report/staging_record.h"

namespace summaries {

namespace {

std::string reason(int error)
{
    return std::strerror(error == 0 ? EIO : error);
}

// The name of the file that holds the lines of the n-th summary file.
std::string lines_name(std::size_t n)
{
    return "lines-" + std::to_string(n);
}

// The run's lines of entry, read from the directory open at dir and
// checked against their record; false when they cannot be, or were changed.
// A file of another size than the one recorded is not read at all, so that
// whatever stands at the name costs no more than the lines would.
bool lines_of(int dir, staging::Record::Entry const& entry, std::string& lines)
{
    FileDescriptor const fd = staging::open_beneath(dir, entry.kept, O_RDONLY | O_NONBLOCK);
    std::uint64_t const size = entry.staged.identity.size;
    struct stat st;
    if (!fd.is_open() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != size || !read_at(fd.get(), lines, size, 0))
        return false;
    ByteHash hash;
    hash.add(lines.data(), lines.size());
    return hash.value() == entry.staged.hash;
}

// The summary file at the absolute path, opened for reading and writing
// without following a link at its name; not open when it cannot be.
FileDescriptor open_summary(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    FileDescriptor const folder(open(slash == 0 ? "/" : path.substr(0, slash).c_str(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) return FileDescriptor();
    return FileDescriptor(
        openat(folder.get(), path.c_str() + slash + 1, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// What stands in the summary file open at fd (none: not open), against the
// size before and the run's lines.
Found found_in(int fd, std::uint64_t before, std::string const& lines)
{
    Found found;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return found;
    found.regular = true;
    found.size = static_cast<std::uint64_t>(st.st_size);
    if (found.size < before) return found;
    std::string there;
    std::uint64_t const compared = std::min<std::uint64_t>(found.size - before, lines.size());
    if (!read_at(fd, there, compared, static_cast<off_t>(before))) return found;
    auto const differ = std::mismatch(there.begin(), there.end(), lines.begin());
    found.matching = static_cast<std::uint64_t>(differ.first - there.begin());
    return found;
}

// A summary file that could not take the run's lines, named.
void report_failed(std::string const& name, int error)
{
    report_unwritten_file(name.c_str(), reason(error).c_str());
    summary_file_failed(name, error);
    report_summary_lines_missing(name + " (" + reason(error) + ")");
}

// One step of the recovery carried out on the summary file open at fd.
void carry_out(Step step, int fd, staging::Record::Entry const& entry, std::string const& lines, Found const& found)
{
    std::uint64_t const before = entry.earlier.identity.size;
    std::string const& path = entry.rel;
    switch (step) {
    case Step::append_rest: {
        std::string const rest = lines.substr(found.size - before);
        if (lseek(fd, 0, SEEK_END) < 0 || !foundation::write_all(fd, rest.data(), rest.size()) || fsync(fd) != 0) {
            int const error = errno;
            static_cast<void>(ftruncate(fd, static_cast<off_t>(found.size)));
            report_not_written("cannot add the summary lines of a run killed while it put its results in place to",
                               path.c_str(), reason(error).c_str());
        }
        break;
    }
    case Step::cut_back:
        if (ftruncate(fd, static_cast<off_t>(before)) != 0 || fsync(fd) != 0)
            report_not_written("cannot take away the summary lines of a run killed while it put its results in "
                               "place from",
                               path.c_str(), reason(errno).c_str());
        break;
    case Step::not_added:
        report_and_say(WARNING, path + " is no longer the summary file that a run killed while it put its results "
                                       "in place was adding its lines to: they are not added to it");
        break;
    case Step::kept:
        report_and_say(WARNING, path + " holds the summary lines of a run killed while it put its results in "
                                       "place, and later lines after them: it is kept as it is, though that run's "
                                       "results are put back");
        break;
    case Step::nothing: break;
    }
}

}  // namespace

Step decide(std::uint64_t before, std::uint64_t held, Found const& found, bool putting_back)
{
    bool const grown = found.regular && found.size >= before;
    std::uint64_t const written = grown ? found.size - before : 0;
    if (!grown || found.matching < std::min(written, held)) return putting_back ? Step::nothing : Step::not_added;
    if (written > held) return putting_back ? Step::kept : Step::nothing;
    if (putting_back) return written == 0 ? Step::nothing : Step::cut_back;
    return written == held ? Step::nothing : Step::append_rest;
}

std::string Appends::record(int dir)
{
    if (held_.empty()) return "";
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return reason(errno);
    staging::Record record;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        HeldSummary const& held = held_[i];
        struct stat st;
        if (fstat(held.fd, &st) != 0) return reason(errno);
        before_.push_back(held.rewrite ? 0 : static_cast<std::uint64_t>(st.st_size));
        FileDescriptor const fd = staging::open_beneath(dir, lines_name(i), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!fd.is_open() || !foundation::write_all(fd.get(), held.text.data(), held.text.size()))
            return reason(errno);
        staging::Recorded earlier;
        earlier.identity.size = before_.back();
        record.entries.push_back({'s', lines_name(i), earlier, staging::recorded_beneath(dir, lines_name(i)),
                                  std::string(cwd) + "/" + held.name});
    }
    FileDescriptor const fd = staging::open_beneath(dir, record_name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    std::string const text = record.text();
    if (!fd.is_open() || !foundation::write_all(fd.get(), text.data(), text.size())) return reason(errno);
    return "";
}

void Appends::append(int dir)
{
    if (held_.empty()) return;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        HeldSummary const& held = held_[i];
        bool const added = (!held.rewrite || ftruncate(held.fd, 0) == 0) &&
                           foundation::write_all(held.fd, held.text.data(), held.text.size()) && fsync(held.fd) == 0;
        if (added) continue;
        int const error = errno;
        static_cast<void>(ftruncate(held.fd, static_cast<off_t>(before_[i])));
        report_failed(held.name, error);
    }
    static_cast<void>(staging::unlink_beneath(dir, record_name));
}

void recover(int dir, bool putting_back)
{
    FileDescriptor const fd = staging::open_beneath(dir, record_name, O_RDONLY | O_NONBLOCK);
    if (!fd.is_open()) return;   // the run held no lines, or added them all
    staging::Record record;
    bool const readable = staging::Record::read(fd.get(), record) &&
                          std::ranges::all_of(record.entries, [](auto const& entry) { return entry.kind == 's'; });
    if (!readable) {
        report_and_say(WARNING, "the record of the summary lines of a run killed while it put its results in place "
                                "cannot be read: the batch summary files are left as they are");
        return;
    }
    for (staging::Record::Entry const& entry : record.entries) {
        std::string lines;
        if (!lines_of(dir, entry, lines)) {
            report_and_say(WARNING, "the summary lines that a run killed while it put its results in place was "
                                    "adding to " + entry.rel + " cannot be read: the file is left as it is");
            continue;
        }
        FileDescriptor const summary = open_summary(entry.rel);
        Found const found = found_in(summary.get(), entry.earlier.identity.size, lines);
        carry_out(decide(entry.earlier.identity.size, lines.size(), found, putting_back), summary.get(), entry, lines,
                  found);
    }
}

}  // namespace summaries
