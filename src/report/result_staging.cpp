#include "report/result_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/stop_signals.h"
#include "report/result_names.h"

using foundation::end_by_signal;
using foundation::install_stop_handler;
using foundation::restore_stop_actions;
using foundation::SignalsHeldOff;
using foundation::StopActions;
using foundation::write_all;

namespace {

using Staged = ResultStaging::Staged;
using Identity = ResultStaging::Identity;
using Record = ResultStaging::Record;

char const record_name[] = "continued";
char const undo_mark[] = "undo\n";

// What the handler of a stop signal removes and says, prepared before any
// file is staged, and the actions it gives the signals back. The list of
// staged files changes only while the signals are held off.
struct StopCleanup {
    int parent = -1;                               // the result directory
    int stage = -1;                                // the staging directory
    char stage_leaf[NAME_MAX + 1] = {};
    std::vector<Staged> const* staged = nullptr;
    int log = -1;
    char message[2048] = {};
    std::size_t message_length = 0;
    char log_message[2048] = {};
    std::size_t log_message_length = 0;
    StopActions actions;
};
StopCleanup stop;

void remove_staged_files()
{
    if (stop.staged != nullptr)
        for (std::size_t i = stop.staged->size(); i-- > 0;) {
            Staged const& staged = (*stop.staged)[i];
            unlinkat(stop.stage, staged.rel.c_str(), staged.kind == Staged::Kind::directory ? AT_REMOVEDIR : 0);
        }
    unlinkat(stop.parent, stop.stage_leaf, AT_REMOVEDIR);
}

// Async-signal-safe calls only: the staged files go and the messages are
// written before the signal ends the process.
extern "C" void on_stop_signal(int signal_number)
{
    end_by_signal(signal_number, stop.actions, [] {
        remove_staged_files();
        write_all(STDERR_FILENO, stop.message, stop.message_length);
        write_all(stop.log, stop.log_message, stop.log_message_length);
    });
}

std::size_t copy_text(char* to, std::size_t size, std::string const& text)
{
    int const length = std::snprintf(to, size, "%s", text.c_str());
    return length < 0 ? 0 : std::min(static_cast<std::size_t>(length), size - 1);
}

std::string reason(int error)
{
    return std::strerror(error);
}

Identity identity_of(struct stat const& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::uint32_t>(st.st_mode)};
}

// What stands at the name rel in the directory open at dir.
Identity identity_at(int dir, char const* rel)
{
    struct stat st;
    return fstatat(dir, rel, &st, AT_SYMLINK_NOFOLLOW) == 0 ? identity_of(st) : Identity{};
}

bool stands(int dir, std::string const& rel)
{
    return identity_at(dir, rel.c_str()) != Identity{};
}

std::string identity_text(Identity const& id)
{
    return std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' + std::to_string(id.size) + ' ' +
           std::to_string(id.modified_s) + ' ' + std::to_string(id.modified_ns) + ' ' + std::to_string(id.mode);
}

std::istream& operator>>(std::istream& in, Identity& id)
{
    return in >> id.device >> id.inode >> id.size >> id.modified_s >> id.modified_ns >> id.mode;
}

// The line written whole at the end of the file open at fd (opened for
// appending).
bool append(int fd, std::string const& line)
{
    return write_all(fd, line.data(), line.size());
}

// True when name, relative to a directory, names something inside it: it
// is not empty, not absolute, and has no ".." part. The record's names
// are such names; the record, in the result directory, may have been
// edited.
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

// The record read from the file open at fd. False when it cannot be read.
bool read_record(int fd, Record& record)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return Record::parse(text, record);
}

// The entries of the directory open at dir: each name, and whether it is a
// directory (a link is not). The listing starts from the first entry
// however often dir was listed (its copy shares dir's position).
std::vector<std::pair<std::string, bool>> entries_of(int dir)
{
    std::vector<std::pair<std::string, bool>> entries;
    if (DIR* const listing = fdopendir(dup(dir))) {
        rewinddir(listing);
        for (dirent const* entry; (entry = readdir(listing)) != nullptr;) {
            std::string const name = entry->d_name;
            struct stat st;
            if (name == "." || name == "..") continue;
            entries.emplace_back(name,
                                 fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
        }
        closedir(listing);
    }
    return entries;
}

// Removes the directory leaf in dir with all it holds; a link in it is
// removed, never followed. False, errno telling why, when something stays.
bool remove_tree(int dir, char const* leaf)
{
    FileDescriptor const tree(openat(dir, leaf, own_directory_flags));
    if (!tree.is_open()) return false;
    bool all = true;
    for (auto const& [name, is_directory] : entries_of(tree.get()))
        all = (is_directory ? remove_tree(tree.get(), name.c_str()) : unlinkat(tree.get(), name.c_str(), 0) == 0) &&
              all;
    int const error = errno;
    if (unlinkat(dir, leaf, AT_REMOVEDIR) == 0) return true;
    if (!all) errno = error;
    return false;
}

// Puts what the directory open at from holds (but the entry skipped) in
// place in the directory open at to, under the same names: a directory
// that to holds already is filled entry by entry, anything else is renamed
// over what stands at its name. False, errno telling why, when something
// cannot be.
bool put_left_in_place(int from, int to, std::string const& skipped)
{
    for (auto const& [name, is_directory] : entries_of(from)) {
        if (name == skipped) continue;
        struct stat st;
        if (!is_directory || fstatat(to, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            if (renameat(from, name.c_str(), to, name.c_str()) != 0) return false;
            continue;
        }
        FileDescriptor const inner(openat(from, name.c_str(), own_directory_flags));
        FileDescriptor const there(openat(to, name.c_str(), own_directory_flags));
        if (!inner.is_open() || !there.is_open() || !put_left_in_place(inner.get(), there.get(), "")) return false;
    }
    return true;
}

// The folders that hold rel (a path relative to the directory open at
// dir) made where they are not. False, errno telling why, when one cannot
// be.
bool make_parents(int dir, std::string const& rel)
{
    for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
        if (mkdirat(dir, rel.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
    return true;
}

// A fact about the result directory that the user must know: in the log,
// as a report of type, and on standard error.
void report_and_say(ErrorType type, std::string const& text)
{
    E.report(type, text);
    std::cerr << "tavicore: " << text << std::endl;
}

// A file or directory that no write permission allows: the user protects
// it.
bool allows_no_write(struct stat const& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string ResultStaging::Record::Entry::line() const
{
    std::string text(1, kind);
    for (std::string const& field : {kept, identity_text(earlier), identity_text(staged), rel})
        text.append(1, ' ').append(field);
    return text.append(1, '\n');
}

bool ResultStaging::Record::parse(std::string const& text, Record& record)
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

// How one staged file was put in place, for its undoing.
struct ResultStaging::Step {
    enum class Done { nothing, replaced, created, moved } done = Done::nothing;
    bool earlier_kept = false;   // the earlier file or link is in the staging directory
};

ResultStaging::ResultStaging(my_string const& result_doc_path, bool append)
    : docPath_(result_doc_path.text()), append_(append)
{
    std::size_t const slash = docPath_.rfind('/');
    resultDir_ = slash == std::string::npos ? "" : docPath_.substr(0, slash + 1);
    stageLeaf_ = docPath_.substr(resultDir_.size()) + ".tmp";
}

ResultStaging::~ResultStaging()
{
    remove_staged();
}

bool ResultStaging::open()
{
    std::string leaf;
    dir_ = open_parent_directory(docPath_.c_str(), leaf);
    if (!dir_.is_open()) {
        report_unwritten_file(docPath_.c_str(), std::strerror(errno));
        return false;
    }
    // What a killed run left is dealt with first, whatever this run can do.
    if (!remove_leftovers()) return false;
    if (!may_replace(docPath_.c_str())) {
        report_unwritten_file(docPath_.c_str(), std::strerror(errno));
        return false;
    }
    std::string const stage_dir = resultDir_ + stageLeaf_ + "/";
    if (!make_own_directory(stage_dir.c_str())) return false;   // reported
    stage_ = FileDescriptor(openat(dir_.get(), stageLeaf_.c_str(), own_directory_flags));
    if (!stage_.is_open()) {
        report_not_written("cannot make the directory", stage_dir.c_str(), std::strerror(errno));
        return false;
    }
    staged_.reserve(64);
    stop.parent = dir_.get();
    stop.stage = stage_.get();
    copy_text(stop.stage_leaf, sizeof stop.stage_leaf, stageLeaf_);
    stop.staged = &staged_;
    stop.log = E.log_file != nullptr ? E.log_file->descriptor() : -1;
    std::string const left = "the run was stopped before its end: " + docPath_ +
                             " and the other result files of " + resultDir_ + " are left as they were\n";
    stop.message_length = copy_text(stop.message, sizeof stop.message, "tavicore: " + left);
    stop.log_message_length = copy_text(stop.log_message, sizeof stop.log_message, "\nThe " + left.substr(4));
    install_stop_handler(on_stop_signal, stop.actions);
    stage_writes(this);
    armed_ = true;
    return true;
}

// The staging directories of this project's documents (either kind: the
// settings may have changed) left by runs killed outright: what they hold
// is no one's but those runs'. One that cannot be removed (another user's
// in a shared folder) is named: when it is this run's own, the run cannot
// go on. A run killed while it put its files in place (its directory of
// the earlier files, made once every file was staged whole, is there) left
// some of them staged: they are put in place first, so that the result
// directory holds that run's result whole, and the run says so; or, when a
// file they would replace was changed since, the earlier result is put
// back whole beside the user's file and that run's result kept aside.
bool ResultStaging::remove_leftovers()
{
    // The stem is the document's name less its four-character extension: a
    // document named by its extension alone (".htm") has none, and no
    // leftover is looked for.
    std::string const stem = document_stem();
    if (stem.empty()) return true;
    for (char const* kind : {".htm.tmp", ".xml.tmp"}) {
        std::string const leaf = stem + kind;
        struct stat st;
        if (fstatat(dir_.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::string const path = resultDir_ + leaf + "/";
        if (!finish_put_in_place(leaf, path)) return false;
        // Gone when it was kept aside.
        if (remove_tree(dir_.get(), leaf.c_str()) || errno == ENOENT) continue;
        report_not_written("cannot remove the staging directory that an earlier run left,", path.c_str(),
                           std::strerror(errno));
        if (leaf == stageLeaf_) return false;
    }
    return true;
}

// What a run killed while it put its files in place left staged in the
// directory leaf, put in place; or, when what stands at the name of a file
// it would replace is no longer what its record names (the user edited,
// replaced or moved the file meanwhile), or when it had begun to undo what
// it did, the files it had put in place put back and the directory kept
// aside. Without a record, the run was killed before it moved any file, or
// after it put them all in place and took the record away first: the
// directory is removed. False, reported, when none of this can be done.
bool ResultStaging::finish_put_in_place(std::string const& leaf, std::string const& path)
{
    FileDescriptor const left(openat(dir_.get(), leaf.c_str(), own_directory_flags));
    if (!left.is_open() || !stands(left.get(), leaf)) return true;
    Record record;
    FileDescriptor const fd(
        openat(left.get(), (leaf + "/" + record_name).c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.is_open() && errno == ENOENT) return true;
    if (!fd.is_open() || !read_record(fd.get(), record))
        return keep_left_aside(leaf, path,
                               path + " holds what a run killed while it put its results in place left, with no "
                                      "record of it that can be read: it is kept as it is in ");
    if (record.entries.empty() && !record.undone) return true;   // killed before it wrote the record
    std::string const changed = record.undone ? "" : changed_since_recorded(left.get(), record);
    if (!record.undone && changed.empty()) return roll_forward(left.get(), leaf, path, record);
    // Marked first: a run killed while it puts the files back does the same.
    if (!record.undone && !append(fd.get(), undo_mark)) {
        report_not_written("cannot write", (path + leaf + "/" + record_name).c_str(), std::strerror(errno));
        return false;
    }
    LeftAsIs left_as_is;
    Identity const users = identity_at(dir_.get(), changed.c_str());
    if (std::string const failed = put_back(left.get(), leaf, record, changed, left_as_is); !failed.empty()) {
        report_not_written("cannot put back the earlier file of a run killed while it put its results in place at",
                           (resultDir_ + failed).c_str(), std::strerror(errno));
        return false;
    }
    std::string const aside = keep_aside(leaf);
    if (aside.empty()) {
        report_not_written("cannot keep aside the results that a run killed while it put them in place left in",
                           path.c_str(), std::strerror(errno));
        return false;
    }
    report_and_say(WARNING, put_back_text(path, changed, left_as_is, aside));
    // A file moved away is not the user's when its earlier file is put back
    // at its name.
    bool const still_users = users != Identity{} && identity_at(dir_.get(), changed.c_str()) == users;
    return append_ || keep_changed(still_users ? changed : "", left_as_is, aside);
}

// The rest of what a run killed while it put its files in place left in
// the directory leaf (open at left), recorded as it was, done: the earlier
// files it had yet to set aside go with its directory of earlier files,
// the folders it emptied go, and its files still staged are put in place.
// False, reported, when they cannot be.
bool ResultStaging::roll_forward(int left, std::string const& leaf, std::string const& path,
                                 Record const& record) const
{
    FileDescriptor const kept(openat(left, leaf.c_str(), own_directory_flags));
    bool any_left = false;
    for (Record::Entry const& entry : record.entries) {
        char const* const rel = entry.rel.c_str();
        Identity const at = identity_at(dir_.get(), rel);
        if (entry.kind == 'f') any_left = any_left || stands(left, entry.rel);
        if (entry.kind == 'e' && at.same_file(entry.earlier)) unlinkat(dir_.get(), rel, AT_REMOVEDIR);
        if (entry.kind != 'a' || at != entry.earlier) continue;
        any_left = true;
        if (!kept.is_open() || renameat(dir_.get(), rel, kept.get(), entry.kept.c_str()) != 0) {
            report_not_written("cannot set aside, as a run killed while it put its results in place had begun to, "
                               "the earlier file",
                               (resultDir_ + entry.rel).c_str(), std::strerror(errno));
            return false;
        }
    }
    if (!put_left_in_place(left, dir_.get(), leaf)) {
        report_not_written("cannot put in place the results that a run killed while it put them in place left in",
                           path.c_str(), std::strerror(errno));
        return false;
    }
    if (!any_left) return true;
    std::string const text = "a run killed while it put its results in place left some of them in " + path +
                             ": they are put in place now, and " + resultDir_ + " holds that run's results";
    if (_AOS_) *_AOS_ << "\n" << text << std::endl;
    std::cerr << "tavicore: " << text << std::endl;
    return true;
}

// What is said of a run killed while it put its files in place, whose
// files were put back: why (changed, the file a user changed since; or
// empty: its undoing had begun), what stays as a user left it, and where
// its results are kept (aside).
std::string ResultStaging::put_back_text(std::string const& path, std::string const& changed,
                                         LeftAsIs const& left_as_is, std::string const& aside) const
{
    std::string text =
        changed.empty()
            ? "a run whose putting in place of its results was being undone left them in " + path +
                  ": the files it had put in place are put back as they were"
            : resultDir_ + changed + " is no longer the file that a run killed while it put its results in place " +
                  "left there: " + (append_ ? "it is kept as it is, " : "") +
                  "the files that run had put in place are put back as they were";
    for (std::string const& folder : left_as_is.folders)
        text += " (" + resultDir_ + folder + "/ stays: it holds files that run did not write)";
    std::string const earlier = aside + path.substr(resultDir_.size());
    for (std::size_t i = 0; i < left_as_is.changed.size(); ++i) {
        auto const& [rel, kept] = left_as_is.changed[i];
        text += (i == 0 ? " but " : " and ") + resultDir_ + rel + ", changed too" +
                (append_ ? " and kept as it is" : "") +
                (kept.empty() ? "" : " (its earlier bytes are in " + earlier + kept + ")");
    }
    return text + ", and its results are kept in " + aside;
}

// A run that writes its result anew replaces the files a user changed
// since a run was killed as it put its files in place (changed, when it is
// still the user's, and those left as they are), or takes them away (but
// a read-only one): each is first given a second name in the directory
// that keeps the killed run's result (aside), under "changed/", and said.
// False, reported, when one cannot be.
bool ResultStaging::keep_changed(std::string const& changed, LeftAsIs const& left_as_is,
                                 std::string const& aside) const
{
    std::vector<std::string> names{changed};
    for (auto const& [rel, kept] : left_as_is.changed) names.push_back(rel);
    FileDescriptor const kept(openat(dir_.get(), aside.substr(resultDir_.size()).c_str(), own_directory_flags));
    for (std::string const& rel : names) {
        struct stat st;
        if (rel.empty() || fstatat(dir_.get(), rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            allows_no_write(st))   // a read-only file is neither replaced nor taken away
            continue;
        std::string const copy = "changed/" + rel;
        if (!kept.is_open() || !make_parents(kept.get(), copy) ||
            linkat(dir_.get(), rel.c_str(), kept.get(), copy.c_str(), 0) != 0) {
            report_not_written("cannot keep the file changed since a run was killed while it put its results in place,",
                               (resultDir_ + rel).c_str(), std::strerror(errno));
            return false;
        }
        report_and_say(WARNING, "this run writes its results anew: " + resultDir_ + rel +
                                    ", as it stood when the run began, is kept in " + aside + copy);
    }
    return true;
}

// The directory leaf, left by a run killed while it put its results in
// place, kept aside, and what, followed by where it is kept, said. False,
// reported, when it cannot be.
bool ResultStaging::keep_left_aside(std::string const& leaf, std::string const& path, std::string const& what) const
{
    std::string const aside = keep_aside(leaf);
    if (aside.empty()) {
        report_not_written("cannot keep aside the results that a run killed while it put them in place left in",
                           path.c_str(), std::strerror(errno));
        return false;
    }
    report_and_say(WARNING, what + aside);
    return true;
}

// The name of a file that the run whose staging directory is open at left
// would have put in place or set aside, when what stands at its name is
// no longer what stood there when the run recorded it. Empty when every
// one is.
std::string ResultStaging::changed_since_recorded(int left, Record const& record) const
{
    for (Record::Entry const& entry : record.entries) {
        Identity const at = identity_at(dir_.get(), entry.rel.c_str());
        if ((entry.kind == 'f' && stands(left, entry.rel) && at != entry.earlier) ||
            (entry.kind == 'a' && at != Identity{} && at != entry.earlier))
            return entry.rel;
    }
    return "";
}

// The files that the run whose staging directory leaf is open at left had
// put in place put back as they were, where they are still what it put
// there or nothing stands at their names, its own files back in the
// staging directory, and a second name it gave a file that stays removed;
// the files it set aside come back where nothing took their names, and
// the folders it emptied. A folder it moved in whole goes back file by
// file, and stays when it holds a user's file. What else a user changed
// since (but changed, the file that made the run put back) stays as it is,
// and is added to left_as_is. The name that cannot be put back (errno
// telling why), or empty.
std::string ResultStaging::put_back(int left, std::string const& leaf, Record const& record,
                                    std::string const& changed, LeftAsIs& left_as_is) const
{
    FileDescriptor const kept(openat(left, leaf.c_str(), own_directory_flags));
    if (!kept.is_open()) return leaf;
    std::vector<std::string> moved;
    for (Record::Entry const& entry : record.entries)
        if (entry.kind == 'd' && !stands(left, entry.rel) &&
            identity_at(dir_.get(), entry.rel.c_str()).same_file(entry.staged)) {
            if (mkdirat(left, entry.rel.c_str(), 0755) != 0 && errno != EEXIST) return entry.rel;
            moved.push_back(entry.rel);
        }
    for (auto entry = record.entries.rbegin(); entry != record.entries.rend(); ++entry) {
        char const* const rel = entry->rel.c_str();
        Identity const at = identity_at(dir_.get(), rel);
        Identity const earlier = identity_at(kept.get(), entry->kept.c_str());
        bool const own = at == entry->staged;
        if (entry->kind == 'd' || entry->kind == 'e') {
            bool const was_moved = std::find(moved.begin(), moved.end(), entry->rel) != moved.end();
            if (was_moved && unlinkat(dir_.get(), rel, AT_REMOVEDIR) != 0) left_as_is.folders.push_back(entry->rel);
            if (entry->kind == 'e' && at == Identity{} && mkdirat(dir_.get(), rel, entry->earlier.mode & 07777) != 0)
                return entry->rel;
            continue;
        }
        if (at != Identity{} && earlier.same_file(at)) {
            // The earlier file is still at its name: its second name goes.
            if (unlinkat(kept.get(), entry->kept.c_str(), 0) != 0) return entry->rel;
            continue;
        }
        if (at != Identity{} && !own && at != entry->earlier) {
            // Changed since: it stays, under its name alone (an undoing
            // killed may have given it a second name here); named when it
            // is no longer the earlier file (the run had replaced or set it
            // aside).
            bool const replaced = earlier != Identity{} || (entry->kind == 'f' && !stands(left, entry->rel));
            if (identity_at(left, rel).same_file(at) && unlinkat(left, rel, 0) != 0) return entry->rel;
            if (replaced && entry->rel != changed)
                left_as_is.changed.emplace_back(entry->rel, earlier != Identity{} ? entry->kept : "");
            continue;
        }
        if (entry->kind == 'f' && own && !stands(left, entry->rel) && linkat(dir_.get(), rel, left, rel, 0) != 0)
            return entry->rel;
        bool const failed = earlier != Identity{} ? renameat(kept.get(), entry->kept.c_str(), dir_.get(), rel) != 0
                                                  : own && unlinkat(dir_.get(), rel, 0) != 0;
        if (failed) return entry->rel;
    }
    return "";
}

// The staging directory leaf renamed, within the result directory, to its
// name followed by ".kept" (and a number when that is taken): its new path,
// or empty, errno telling why, when it cannot be.
std::string ResultStaging::keep_aside(std::string const& leaf) const
{
    for (int n = 1; n < 1000; ++n) {
        std::string const name = leaf + ".kept" + (n > 1 ? std::to_string(n) : "");
        struct stat st;
        if (fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT || renameat(dir_.get(), leaf.c_str(), dir_.get(), name.c_str()) != 0) return "";
        return resultDir_ + name + "/";
    }
    errno = EEXIST;
    return "";
}

bool ResultStaging::covers(char const* path) const
{
    std::string_view const p(path);
    return armed_ && !resultDir_.empty() && p.starts_with(resultDir_) && p.size() > resultDir_.size() &&
           !p.substr(resultDir_.size()).starts_with(stageLeaf_ + "/");
}

ResultStaging::Staged* ResultStaging::find(std::string const& rel)
{
    auto const found = index_.find(rel);
    return found == index_.end() ? nullptr : &staged_[found->second];
}

bool ResultStaging::add(Staged staged)
{
    SignalsHeldOff const held_off;
    staged_.push_back(std::move(staged));
    Staged const& made = staged_.back();
    int const new_file = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    bool const created = made.kind == Staged::Kind::directory
                             ? mkdirat(stage_.get(), made.rel.c_str(), 0755) == 0
                             : FileDescriptor(openat(stage_.get(), made.rel.c_str(), new_file, 0666)).is_open();
    int const error = errno;
    if (created)
        index_.emplace(made.rel, staged_.size() - 1);
    else
        staged_.pop_back();
    errno = error;
    return created;
}

// The directories that hold rel (a path relative to the result directory),
// staged when they are not yet.
bool ResultStaging::stage_parents(std::string const& rel)
{
    for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        std::string const dir = rel.substr(0, slash);
        if (dir.empty() || find(dir) != nullptr) continue;
        if (!add({dir, Staged::Kind::directory})) return false;
    }
    return true;
}

bool ResultStaging::make_directory(char const* path)
{
    std::string rel = std::string(path).substr(resultDir_.size());
    if (!rel.ends_with('/')) rel += '/';
    return stage_parents(rel);
}

OutputFile ResultStaging::open_file(char const* path, bool append)
{
    std::string const rel = std::string(path).substr(resultDir_.size());
    if (!stage_parents(rel)) return OutputFile();
    if (Staged* const staged = find(rel)) {
        if (staged->kind == Staged::Kind::directory) return errno = EISDIR, OutputFile();
        if (!append) staged->kind = Staged::Kind::file;   // no longer continues the earlier file
        int const flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        return OutputFile(FileDescriptor(openat(stage_.get(), rel.c_str(), flags)), path);
    }
    // What stands at the name: kept when it is the user's alone, continued
    // when the run appends to an earlier file of its own.
    std::string leaf;
    FileDescriptor const parent = open_parent_directory(path, leaf);
    struct stat st;
    if (parent.is_open() && fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!may_replace(path)) return OutputFile();
        if (append) {
            FileDescriptor const earlier = open_continuable_file(path);
            if (earlier.is_open()) return stage_copy(rel, earlier, UINT64_MAX, path);
            if (errno != 0) return OutputFile();
        }
    }
    if (!add({rel})) return OutputFile();
    return OutputFile(FileDescriptor(openat(stage_.get(), rel.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC)),
                      path);
}

OutputFile ResultStaging::open_document(FileDescriptor earlier, std::uint64_t at)
{
    std::string const rel = docPath_.substr(resultDir_.size());
    OutputFile doc;
    if (earlier.is_open()) {
        doc = stage_copy(rel, earlier, at, docPath_);
    } else if (armed_ && add({rel})) {
        doc = OutputFile(FileDescriptor(openat(stage_.get(), rel.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)),
                         docPath_);
    }
    if (Staged* const staged = find(rel)) staged->document = true;
    if (!doc.is_open()) report_unwritten_file(docPath_.c_str(), std::strerror(errno));
    return doc;
}

// The staged file rel, made a copy of the bytes of the earlier file (open
// at earlier) before at (at most its end), and opened for the run to
// continue it; the earlier file, as it was copied, is noted, so that it is
// replaced only when it is still that file. Not open (errno telling why)
// when the copy cannot be made whole.
OutputFile ResultStaging::stage_copy(std::string const& rel, FileDescriptor const& earlier, std::uint64_t at,
                                     std::string const& path)
{
    struct stat st;
    if (!armed_ || fstat(earlier.get(), &st) != 0) return OutputFile();
    auto const size = static_cast<std::uint64_t>(st.st_size);
    if (!add({rel, Staged::Kind::continued, identity_of(st)})) return OutputFile();
    FileDescriptor copy(openat(stage_.get(), rel.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy.is_open() || !copy_start(earlier.get(), copy.get(), std::min(at, size)) ||
        fcntl(copy.get(), F_SETFL, O_APPEND) != 0)
        return OutputFile();
    return OutputFile(std::move(copy), path);
}

// True when the file at the staged file's name is still the earlier file
// that was copied, as it was then.
bool ResultStaging::earlier_unchanged(Staged const& staged) const
{
    return identity_at(dir_.get(), staged.rel.c_str()) == staged.earlier;
}

// A file of the result that could not be put back as it was when the
// undoing failed, why, and where its earlier bytes are in the staging
// directory (empty: it had none).
struct ResultStaging::NotPutBack {
    std::string rel;
    std::string why;
    std::string earlier;
};

bool ResultStaging::put_in_place()
{
    if (!armed_) return false;
    SignalsHeldOff const held_off;
    bool done = unwritten_ == 0 && log_whole() && held_directory_complete();
    if (done) {
        std::vector<Step> steps(staged_.size());
        std::vector<std::size_t> order;   // the document last
        for (bool const document : {false, true})
            for (std::size_t i = 0; i < staged_.size(); ++i)
                if (staged_[i].document == document) order.push_back(i);
        std::string failed = resultDir_ + stageLeaf_ + "/";
        std::string failure = flush_all();
        if (failure.empty() && mkdirat(stage_.get(), stageLeaf_.c_str(), 0700) != 0) failure = reason(errno);
        std::vector<Record::Entry> aside;
        if (failure.empty()) failure = plan_set_aside(aside, failed);
        if (failure.empty()) failure = record_put_in_place(aside);
        std::size_t set_aside_done = 0;
        if (failure.empty()) failure = set_aside(aside, set_aside_done, failed);
        std::size_t made = 0;
        for (; failure.empty() && made < order.size(); ++made) {
            if (under_moved_directory(staged_[order[made]].rel, steps)) continue;
            failure = put(order[made], steps[order[made]]);
            if (!failure.empty()) failed = resultDir_ + staged_[order[made]].rel;
        }
        if (failure.empty() && !(failure = flush_all()).empty()) failed = resultDir_;
        if (!failure.empty()) {
            // Marked before anything is undone: no later run puts these
            // files in place.
            record_line(undo_mark);
            report_unwritten_file(failed.c_str(), failure.c_str());
            std::vector<NotPutBack> not_back;
            while (made-- > 0) {
                Step const& step = steps[order[made]];
                if (std::string why = undo(order[made], step); !why.empty())
                    not_back.push_back({staged_[order[made]].rel, std::move(why),
                                        step.earlier_kept ? stageLeaf_ + "/" + std::to_string(order[made]) : ""});
            }
            bring_back(aside, set_aside_done, not_back);
            // The earlier files are back: the sign that the files were
            // being put in place goes before any staged file does. When some
            // are not, the staging directory holds their earlier bytes.
            if (not_back.empty())
                remove_tree(stage_.get(), stageLeaf_.c_str());
            else
                keep_partly_undone(not_back);
            done = false;
        }
    }
    if (!done && !keep_stage_) report_left_as_they_were();
    if (done) {
        // Taken away first: a run killed while the rest goes leaves nothing
        // that a next run would take for a result to put in place.
        FileDescriptor const earlier_files(openat(stage_.get(), stageLeaf_.c_str(), own_directory_flags));
        unlinkat(earlier_files.get(), record_name, 0);
        hold_stops_to_run_end();
    }
    remove_staged();
    return done;
}

// True when the log, which is not staged, is whole up to now: a run that
// could not write it (a full disk, a file-size limit, from its first line
// on) has failed, and puts nothing in place. The failed write was reported.
bool ResultStaging::log_whole() const
{
    if (E.log_file == nullptr) return true;
    E.log_file->flush();
    return E.log_file->error() == 0;
}

// The document's name in the result directory less its four-character
// extension.
std::string ResultStaging::document_stem() const
{
    return stageLeaf_.substr(0, stageLeaf_.size() - std::string(".htm.tmp").size());
}

// The files of the kinds a run writes in its result directory that a run
// writing its result anew did not write (a spectrum or table that its
// settings no longer ask for, a bootstrap replicate past the new number)
// belong to the earlier run: they go with it, set aside beside the earlier
// files this run replaces, and come back with them when the run's files
// cannot all be put in place. A run under the append flag leaves them: its
// document (or, when it starts one of the other kind, the earlier document
// beside it) holds the earlier runs and may name their files. What goes is
// planned whole before anything moves, so that the record names it all:
// the entries are added to plan. The reason why the plan cannot be made,
// with the folder in failed.
std::string ResultStaging::plan_set_aside(std::vector<Record::Entry>& plan, std::string& failed)
{
    auto const document = std::find_if(staged_.begin(), staged_.end(), [](Staged const& s) { return s.document; });
    if (append_ || document == staged_.end()) return "";
    bool emptied = false;
    return plan_set_aside_in(dir_.get(), "", plan, failed, emptied);
}

// The earlier files of the folder open at dir (its path in the result
// directory, "" or with its final '/') planned to be set aside, and those
// of the folders of results in it; a folder of results that then holds
// nothing, and that the run did not write, is planned to go too, after its
// files (emptied tells the caller). Anything else stays (a user's notes,
// and a folder of results holding them), and so does a read-only file or
// folder, which the user protects: it is named.
std::string ResultStaging::plan_set_aside_in(int dir, std::string const& folder, std::vector<Record::Entry>& plan,
                                             std::string& failed, bool& emptied)
{
    std::string const stem = document_stem();
    emptied = true;
    for (auto const& [name, is_directory] : entries_of(dir)) {
        std::string const rel = folder + name;
        bool const staged = index_.contains(rel);
        struct stat st;
        if (!is_result_file_name(folder, name, stem, is_directory) || (staged && !is_directory) ||
            fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (allows_no_write(st)) {
            if (!staged) report_kept_read_only(rel + (is_directory ? "/" : ""));
            emptied = false;
            continue;
        }
        if (!is_directory) {
            plan.push_back({'a', std::string("-").append(std::to_string(plan.size())), identity_of(st), {}, rel});
            continue;
        }
        FileDescriptor const inner(openat(dir, name.c_str(), own_directory_flags));
        if (!inner.is_open()) {
            failed = resultDir_ + rel + "/";
            return reason(errno);
        }
        bool inner_emptied = false;
        if (std::string failure = plan_set_aside_in(inner.get(), rel + "/", plan, failed, inner_emptied);
            !failure.empty())
            return failure;
        if (staged || !inner_emptied)
            emptied = false;
        else
            plan.push_back({'e', "-", identity_of(st), {}, rel});
    }
    return "";
}

// The planned set-aside made, from entry done on (done counts those made):
// an earlier file renamed into the directory of the earlier files, an
// emptied folder removed (one that a user filled meanwhile stays). The
// reason why one cannot be, with its name in failed.
std::string ResultStaging::set_aside(std::vector<Record::Entry> const& plan, std::size_t& done, std::string& failed)
{
    for (; done < plan.size(); ++done) {
        Record::Entry const& entry = plan[done];
        if (entry.kind == 'e') {
            unlinkat(dir_.get(), entry.rel.c_str(), AT_REMOVEDIR);
            continue;
        }
        if (renameat(dir_.get(), entry.rel.c_str(), stage_.get(), (stageLeaf_ + "/" + entry.kept).c_str()) != 0) {
            failed = resultDir_ + entry.rel;
            return reason(errno);
        }
    }
    return "";
}

// What was set aside brought back, the last first (a folder before what
// it held); what cannot be is added to not_back.
void ResultStaging::bring_back(std::vector<Record::Entry> const& plan, std::size_t done,
                               std::vector<NotPutBack>& not_back) const
{
    while (done-- > 0) {
        Record::Entry const& entry = plan[done];
        char const* const rel = entry.rel.c_str();
        std::string const kept = stageLeaf_ + "/" + entry.kept;
        if (entry.kind == 'e') {
            if (mkdirat(dir_.get(), rel, entry.earlier.mode & 07777) != 0 && errno != EEXIST)
                not_back.push_back({entry.rel, reason(errno), ""});
        } else if (renameat(stage_.get(), kept.c_str(), dir_.get(), rel) != 0) {
            not_back.push_back({entry.rel, reason(errno), kept});
        }
    }
}

// An earlier file or folder of results that the run did not write, kept
// because it is read-only, named in the log and on standard error.
void ResultStaging::report_kept_read_only(std::string const& rel) const
{
    std::string const text = resultDir_ + rel + " is read-only: kept, although this run did not write it";
    report_and_say(WARNING, text);
}

// A stop signal that comes once the files are put in place, or came while
// they were, ends the run once it has ended whole; said then, so that the
// run is not taken for one that left the earlier result (and run again to
// continue a document twice).
void ResultStaging::hold_stops_to_run_end() const
{
    std::string const when = foundation::stop_pending() ? "while its results were put in place, after them: "
                                                        : "after its results were put in place, once it ended: ";
    foundation::hold_stops_to_run_end("the run was stopped " + when + resultDir_ + " holds the results of this run");
}

// Puts the record of what stands at the name of each staged file and what
// the run puts there, and of the earlier files it sets aside (aside), in
// the directory of the earlier files, before anything is moved, and keeps
// it open for the mark of an undoing; the reason why not, when it cannot
// be written. A continued file is recorded as it was copied.
std::string ResultStaging::record_put_in_place(std::vector<Record::Entry> const& aside)
{
    std::string const name = stageLeaf_ + "/" + record_name;
    record_ = FileDescriptor(
        openat(stage_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!record_.is_open()) return reason(errno);
    std::string text;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged const& staged = staged_[i];
        char const* const rel = staged.rel.c_str();
        Identity const earlier = staged.kind == Staged::Kind::continued ? staged.earlier : identity_at(dir_.get(), rel);
        text += Record::Entry{staged.kind == Staged::Kind::directory ? 'd' : 'f', std::to_string(i), earlier,
                              identity_at(stage_.get(), rel), staged.rel}
                    .line();
    }
    for (Record::Entry const& entry : aside) text += entry.line();
    if (!append(record_.get(), text)) return reason(errno == 0 ? ENOSPC : errno);
    return "";
}

// A line added to the record.
void ResultStaging::record_line(std::string const& line) const
{
    static_cast<void>(append(record_.get(), line));
}

// Everything written to the file system of the result directory flushed
// to the disk at once, one flush for all the staged files whatever their
// number: before the renames, so that a power cut after them never shows a
// renamed file without its bytes, and after them, so that the renames
// last. The reason why not, when the disk reports a failed write.
std::string ResultStaging::flush_all() const
{
    return syncfs(dir_.get()) == 0 ? "" : reason(errno);
}

bool ResultStaging::under_moved_directory(std::string const& rel, std::vector<Step> const& steps) const
{
    for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
        if (auto const dir = index_.find(rel.substr(0, slash));
            dir != index_.end() && steps[dir->second].done == Step::Done::moved)
            return true;
    return false;
}

// Puts the staged file at index in place; the reason why not, after undoing
// its own part, when it cannot.
std::string ResultStaging::put(std::size_t index, Step& step)
{
    Staged const& staged = staged_[index];
    if (staged.kind == Staged::Kind::continued && !earlier_unchanged(staged))
        return "it was changed while the run went on";
    char const* const rel = staged.rel.c_str();
    std::string const keep = stageLeaf_ + "/" + std::to_string(index);
    struct stat st;
    bool const earlier = fstatat(dir_.get(), rel, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!earlier && errno != ENOENT) return reason(errno);
    if (staged.kind == Staged::Kind::directory && earlier && S_ISDIR(st.st_mode)) return "";   // filled file by file
    bool const file = staged.kind != Staged::Kind::directory;
    if (earlier && file && !may_replace((resultDir_ + staged.rel).c_str())) return reason(errno);
    // The earlier file stays under its name until the new one replaces it
    // (a second name keeps it for the undoing); a directory, or a file
    // system without second names, has it moved aside first.
    if (earlier) {
        bool const linked = file && linkat(dir_.get(), rel, stage_.get(), keep.c_str(), 0) == 0;
        if (!linked && renameat(dir_.get(), rel, stage_.get(), keep.c_str()) != 0) return reason(errno);
        step.earlier_kept = true;
    }
    // Failed, the earlier file is put back by the undoing.
    if (renameat(stage_.get(), rel, dir_.get(), rel) != 0) return reason(errno);
    step.done = staged.kind == Staged::Kind::directory ? Step::Done::moved
                : earlier                              ? Step::Done::replaced
                                                       : Step::Done::created;
    return "";
}

// Undoes what put did for the staged file at index; the reason why not,
// when it cannot be. The run's own file goes back to the staging directory
// (a file it replaced keeps a second name there until its earlier file is
// back), so that a run killed as it undoes leaves all its results there.
std::string ResultStaging::undo(std::size_t index, Step const& step)
{
    Staged const& staged = staged_[index];
    char const* const rel = staged.rel.c_str();
    std::string const keep = stageLeaf_ + "/" + std::to_string(index);
    switch (step.done) {
    case Step::Done::nothing: break;
    case Step::Done::replaced: linkat(dir_.get(), rel, stage_.get(), rel, 0); break;
    case Step::Done::moved:
    case Step::Done::created:
        if (renameat(dir_.get(), rel, stage_.get(), rel) != 0) return reason(errno);
        break;
    }
    if (!step.earlier_kept) return "";
    // Its own rename failed, the earlier file is still at its name: the
    // second name goes (a rename between two names of one file does
    // nothing).
    if (identity_at(dir_.get(), rel).same_file(identity_at(stage_.get(), keep.c_str())))
        return unlinkat(stage_.get(), keep.c_str(), 0) == 0 ? "" : reason(errno);
    if (renameat(stage_.get(), keep.c_str(), dir_.get(), rel) == 0) return "";
    // The run's file stays at the name: with no other name, so that a next
    // run may continue it.
    int const error = errno;
    if (identity_at(stage_.get(), rel).same_file(identity_at(dir_.get(), rel))) unlinkat(stage_.get(), rel, 0);
    return reason(error);
}

// The undoing was not whole: the staging directory, which holds the
// earlier bytes of the files that could not be put back, is kept aside (or
// under its name when it cannot be), and each such file named with where
// its earlier bytes are.
void ResultStaging::keep_partly_undone(std::vector<NotPutBack> const& not_back)
{
    keep_stage_ = true;
    std::string kept = keep_aside(stageLeaf_);
    if (kept.empty()) kept = resultDir_ + stageLeaf_ + "/";
    for (NotPutBack const& file : not_back) {
        std::string const text = "cannot put back " + resultDir_ + file.rel + " as it was (" + file.why + "): " +
                                 (file.earlier.empty() ? std::string("this run made it")
                                                       : "its earlier bytes are in " + kept + file.earlier);
        report_and_say(ERROR, text);
    }
    std::string const text = "the results of this run are not put in place, and " + resultDir_ +
                             " holds those of the earlier run but the files named above; " + kept +
                             " keeps this run's files and those earlier bytes";
    report_and_say(ERROR, text);
}

void ResultStaging::report_left_as_they_were() const
{
    std::string const text = "the results of this run are not put in place: " + resultDir_ +
                             " holds those of the earlier run as they were";
    if (_AOS_) *_AOS_ << "ERROR: " << text << std::endl;
    std::cerr << "tavicore: " << text << std::endl;
}

void ResultStaging::remove_staged()
{
    if (!armed_) return;
    SignalsHeldOff const held_off;
    stage_writes(nullptr);
    stage_ = FileDescriptor();
    record_ = FileDescriptor();
    if (!keep_stage_) remove_tree(dir_.get(), stageLeaf_.c_str());
    restore_stop_actions(stop.actions);
    stop = StopCleanup{};
    dir_ = FileDescriptor();
    armed_ = false;
}
