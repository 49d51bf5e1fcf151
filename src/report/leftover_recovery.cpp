#include "report/leftover_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"
#include "report/summary_appends.h"

using staging::Identity;
using staging::Record;
using staging::Recovery;
using staging::Stands;

namespace {

// Something of the killed run's own stands there: not nothing, and not a
// link on the way, which is never followed.
bool present(Identity const& id)
{
    return !id.absent() && !staging::link_on_the_way(id);
}

}  // namespace

LeftoverRecovery::LeftoverRecovery(int dir, std::string result_dir, bool append)
    : dir_(dir), resultDir_(std::move(result_dir)), append_(append)
{
}

bool LeftoverRecovery::recover(std::string const& leaf)
{
    leaf_ = leaf;
    path_ = resultDir_ + leaf + "/";
    left_ = FileDescriptor(openat(dir_, leaf.c_str(), own_directory_flags));
    if (!left_.is_open()) return true;
    kept_ = staging::open_beneath(left_.get(), leaf, own_directory_flags);
    if (!kept_.is_open()) return true;   // killed before every file was staged whole
    // Opened without waiting: what is not a regular file (a named pipe, a
    // socket planted at its name) is a record that cannot be read.
    FileDescriptor const fd =
        staging::open_beneath(kept_.get(), staging::record_name, O_RDWR | O_APPEND | O_NONBLOCK);
    if (!fd.is_open() && errno == ENOENT) return true;
    if (!fd.is_open() || !Record::read(fd.get(), record_))
        return keep_left_aside(path_ + " holds what a run killed while it put its results in place left, with no "
                                       "record of it that can be read: it is kept as it is in ");
    if (record_.entries.empty() && !record_.undone) return true;   // killed before it wrote the record
    std::string const changed = first_to_stop();
    bool const marked = record_.undone;
    if (!marked && changed.empty()) {
        std::string failed;
        if (roll_forward(failed)) {
            summaries::recover(kept_.get(), false);
            return true;
        }
        report_not_written("cannot put in place, as a run killed while it put its results in place had begun to,",
                           (resultDir_ + failed).c_str(), std::strerror(errno));
        record_.undone = true;   // what it did is put back instead
    }
    return put_back_and_keep(fd.get(), changed, marked);
}

LeftoverRecovery::Situation LeftoverRecovery::situation(Entry const& entry) const
{
    Situation now;
    now.found = staging::identity_beneath(dir_, entry.rel);
    staging::Standing standing{now.found, std::nullopt};
    if (staging::bytes_asked(entry, now.found)) standing.hash = staging::hash_beneath(dir_, entry.rel, now.found);
    now.at = staging::stands(entry, standing);
    if (entry.kind == 'f' || entry.kind == 'd') now.left.staged = present(staging::identity_beneath(left_.get(), entry.rel));
    if (entry.kind == 'e') {
        now.left.kept = set_aside_reached(entry);
        return now;
    }
    Identity const kept = staging::identity_beneath(kept_.get(), entry.kept);
    now.left.kept = present(kept);
    now.left.second_name = now.left.kept && present(now.found) && kept.same_file(now.found);
    return now;
}

// True when the killed run's set-aside had come to the folder entry, so
// that it may have removed it: the run sets its earlier files aside in the
// record's order, a folder after its files, so it had when the last file
// recorded before the folder is in the directory of the earlier files (or
// when no file is recorded before it). A folder the run never came to is
// no change of its.
bool LeftoverRecovery::set_aside_reached(Entry const& folder) const
{
    auto const at = std::find_if(record_.entries.rbegin(), record_.entries.rend(),
                                 [&folder](Entry const& entry) { return &entry == &folder; });
    auto const file = std::find_if(at, record_.entries.rend(), [](Entry const& entry) { return entry.kind == 'a'; });
    return file == record_.entries.rend() || present(staging::identity_beneath(kept_.get(), file->kept));
}

Recovery LeftoverRecovery::decided(Entry const& entry, bool putting_back) const
{
    Situation const now = situation(entry);
    return staging::decide(entry.kind, now.at, now.left, putting_back);
}

// The name of the first change that cannot be finished as recorded (the
// user changed what stands there), or empty when every one can.
std::string LeftoverRecovery::first_to_stop() const
{
    for (Entry const& entry : record_.entries)
        if (decided(entry, false) == Recovery::reverse) return entry.rel;
    return "";
}

// The rest of the recorded changes made, as the run makes them: the
// earlier files set aside and the emptied folders removed, then the files
// still staged put in place, the document last. False, with the name in
// failed and errno telling why, when one cannot be.
bool LeftoverRecovery::roll_forward(std::string& failed) const
{
    std::string const document = leaf_.substr(0, leaf_.size() - std::string(".tmp").size());
    auto const rank = [&document](Entry const* entry) {
        return entry->kind == 'a' || entry->kind == 'e' ? 0 : entry->rel == document ? 2 : 1;
    };
    std::vector<Entry const*> order;
    for (Entry const& entry : record_.entries) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), [&rank](Entry const* a, Entry const* b) { return rank(a) < rank(b); });
    bool any_left = false;
    for (Entry const* entry : order) {
        Situation const now = situation(*entry);
        Recovery const step = staging::decide(entry->kind, now.at, now.left, false);
        if (step == Recovery::nothing) continue;
        if (step == Recovery::reverse) errno = ESTALE;   // changed since it was looked at
        if (step == Recovery::reverse || !finish(*entry, now)) {
            failed = entry->rel;
            return false;
        }
        any_left = any_left || entry->kind != 'e';
    }
    if (!any_left) return true;
    std::string const text = "a run killed while it put its results in place left some of them in " + path_ +
                             ": they are put in place now, and " + resultDir_ + " holds that run's results";
    if (_AOS_) *_AOS_ << "\n" << text << std::endl;
    std::cerr << "tavicore: " << text << std::endl;
    return true;
}

// One recorded change made. What stood at a staged file's name is kept
// first in the directory of the earlier files (a second name, else moved),
// as the run keeps it, so that a later put-back can still restore it; an
// earlier folder is filled file by file. A folder to remove that a user
// filled meanwhile stays.
bool LeftoverRecovery::finish(Entry const& entry, Situation const& now) const
{
    switch (entry.kind) {
    case 'a': return staging::rename_beneath(dir_, entry.rel, kept_.get(), entry.kept);
    case 'e': static_cast<void>(staging::unlink_beneath(dir_, entry.rel, AT_REMOVEDIR)); return true;
    default: break;
    }
    bool const folder_filled = entry.kind == 'd' && S_ISDIR(now.found.mode);
    if (folder_filled) return true;
    if (!now.found.absent() && !now.left.kept) {
        bool const linked = entry.kind == 'f' && staging::link_beneath(dir_, entry.rel, kept_.get(), entry.kept);
        if (!linked && !staging::rename_beneath(dir_, entry.rel, kept_.get(), entry.kept)) return false;
    }
    return staging::rename_beneath(left_.get(), entry.rel, dir_, entry.rel);
}

// The changes that the killed run made put back, after the user's files
// that this run replaces got their second names and the record its mark
// (a run killed meanwhile leaves the next one to do the same), and what it
// left kept aside and said.
bool LeftoverRecovery::put_back_and_keep(int fd, std::string const& changed, bool marked)
{
    std::vector<std::string> users;
    if (!append_ && !keep_users_files(changed, users)) return false;
    if (!marked && !foundation::write_all(fd, staging::undo_mark, std::strlen(staging::undo_mark))) {
        report_not_written("cannot write", (path_ + leaf_ + "/" + staging::record_name).c_str(),
                           std::strerror(errno));
        return false;
    }
    // The name that made the run put back is said first, not among the rest.
    std::string const said = record_.undone ? "" : changed;
    PutBack const done = put_back(said);
    summaries::recover(kept_.get(), true);
    left_ = FileDescriptor();
    kept_ = FileDescriptor();
    // Said before the directory takes the name it is kept under: a run
    // killed in between leaves the directory to the next run, which keeps
    // it under that name and says so again.
    std::string const aside_leaf = staging::kept_aside_name(dir_, leaf_);
    std::string const aside = resultDir_ + aside_leaf + "/";
    if (!aside_leaf.empty()) {
        report_and_say(WARNING, put_back_text(said, done, aside));
        for (std::string const& rel : users)
            report_and_say(WARNING, "this run writes its results anew: " + resultDir_ + rel +
                                        ", as it stood when the run began, is kept in " + aside + "changed/" + rel);
    }
    if (aside_leaf.empty() || renameat(dir_, leaf_.c_str(), dir_, aside_leaf.c_str()) != 0) {
        report_not_written("cannot keep aside the results that a run killed while it put them in place left in",
                           path_.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// A run that writes its result anew replaces the files a user changed
// since a run was killed as it put its files in place (changed, and those
// the put-back leaves as they are), or takes them away (but a read-only
// one): each is first given a second name under "changed/" of the staging
// directory, kept aside with it; their names are added to kept. False,
// reported, when one cannot be.
bool LeftoverRecovery::keep_users_files(std::string const& changed,
                                        std::vector<std::string>& kept) const
{
    std::set<std::string> done;
    for (Entry const& entry : record_.entries) {
        Situation const now = situation(entry);
        bool const users = entry.rel == changed ||
                           staging::decide(entry.kind, now.at, now.left, true) == Recovery::keep;
        if (!users || !S_ISREG(now.found.mode) || staging::allows_no_write(now.found.mode) ||
            !done.insert(entry.rel).second)
            continue;
        std::string const copy = "changed/" + entry.rel;
        Identity const there = staging::identity_beneath(left_.get(), copy);
        if (!there.same_file(now.found) &&
            (!staging::make_parents_beneath(left_.get(), copy) ||
             !staging::link_beneath(dir_, entry.rel, left_.get(), copy))) {
            report_not_written("cannot keep the file changed since a run was killed while it put its results in place,",
                               (resultDir_ + entry.rel).c_str(), std::strerror(errno));
            return false;
        }
        kept.push_back(entry.rel);
    }
    return true;
}

// The changes the killed run made put back, the last first. A folder it
// moved in whole gets its place in the staging directory back first and
// goes back file by file; it stays when it holds a user's files. What a
// user changed since stays as it is, and is named when the run had
// replaced or set it aside (but changed, the name that made the run put
// back); so is a change that cannot be undone.
LeftoverRecovery::PutBack LeftoverRecovery::put_back(std::string const& changed) const
{
    PutBack done;
    std::vector<std::string> moved;
    for (Entry const& entry : record_.entries) {
        if (entry.kind != 'd' || decided(entry, true) != Recovery::reverse) continue;
        if (staging::mkdir_beneath(left_.get(), entry.rel, 0755) || errno == EEXIST)
            moved.push_back(entry.rel);
        else
            done.named.push_back({entry.rel, std::string("not put back (") + std::strerror(errno) + ")", ""});
    }
    for (auto entry = record_.entries.rbegin(); entry != record_.entries.rend(); ++entry) {
        if (entry->kind == 'd') {
            if (std::find(moved.begin(), moved.end(), entry->rel) != moved.end() &&
                !staging::unlink_beneath(dir_, entry->rel, AT_REMOVEDIR))
                done.folders.push_back(entry->rel);
            continue;
        }
        Situation const now = situation(*entry);
        std::string const kept = now.left.kept ? entry->kept : "";
        switch (staging::decide(entry->kind, now.at, now.left, true)) {
        case Recovery::keep:
            // Under its name alone: an undoing killed may have given it a
            // second name in the staging directory.
            if (staging::identity_beneath(left_.get(), entry->rel).same_file(now.found))
                static_cast<void>(staging::unlink_beneath(left_.get(), entry->rel));
            if (entry->rel != changed)
                done.named.push_back({entry->rel,
                                      now.at == Stands::link ? "not put back: a symbolic link stands at its name or "
                                                               "on its way, never followed"
                                                             : "changed too",
                                      kept});
            break;
        case Recovery::reverse:
            if (!reverse(*entry, now))
                done.named.push_back({entry->rel, std::string("not put back (") + std::strerror(errno) + ")", kept});
            break;
        default: break;
        }
    }
    return done;
}

// One change undone: the earlier file back at its name (the run's own file
// back in the staging directory first), or the earlier file's second name
// removed where the earlier file is still at its name (edited in place
// since, or not); the folder emptied made again.
bool LeftoverRecovery::reverse(Entry const& entry, Situation const& now) const
{
    char const* const rel = entry.rel.c_str();
    switch (entry.kind) {
    case 'a': return staging::rename_beneath(kept_.get(), entry.kept, dir_, rel);
    case 'e': return staging::mkdir_beneath(dir_, rel, entry.earlier.identity.mode & 07777);
    default: break;
    }
    if (now.left.second_name) return staging::unlink_beneath(kept_.get(), entry.kept);
    if (now.at == Stands::staged && !now.left.staged && !staging::link_beneath(dir_, rel, left_.get(), rel))
        return false;
    return now.left.kept ? staging::rename_beneath(kept_.get(), entry.kept, dir_, rel)
                         : staging::unlink_beneath(dir_, rel);
}

// What is said of a run killed while it put its files in place, whose
// files were put back: why (changed, the file a user changed since; or
// empty: its undoing had begun), what stays as a user left it or could
// not be put back, and where its results are kept (aside).
std::string LeftoverRecovery::put_back_text(std::string const& changed, PutBack const& put_back,
                                            std::string const& aside) const
{
    std::string text =
        changed.empty()
            ? "a run whose putting in place of its results was being undone left them in " + path_ +
                  ": the files it had put in place are put back as they were"
            : resultDir_ + changed + " is no longer the file that a run killed while it put its results in place " +
                  "left there" + (S_ISLNK(staging::identity_beneath(dir_, changed).mode)
                                      ? " (a symbolic link stands at its name or on its way: it is never followed)"
                                      : "") +
                  ": " + (append_ ? "it is kept as it is, " : "") +
                  "the files that run had put in place are put back as they were";
    for (std::string const& folder : put_back.folders)
        text += " (" + resultDir_ + folder + "/ stays: it holds files that run did not write)";
    std::string const earlier = aside + leaf_ + "/";
    for (std::size_t i = 0; i < put_back.named.size(); ++i) {
        Named const& named = put_back.named[i];
        bool const users = named.why.starts_with("changed too");
        text += (i == 0 ? " but " : " and ") + resultDir_ + named.rel + ", " + named.why +
                (users && append_ ? " and kept as it is" : "") +
                (named.kept.empty() ? "" : " (its earlier bytes are in " + earlier + named.kept + ")");
    }
    return text + ", and its results are kept in " + aside;
}

// What, followed by where the staging directory is kept, said, and the
// directory kept there. False, reported, when it cannot be.
bool LeftoverRecovery::keep_left_aside(std::string const& what) const
{
    std::string const aside = staging::kept_aside_name(dir_, leaf_);
    if (!aside.empty()) report_and_say(WARNING, what + resultDir_ + aside + "/");
    if (aside.empty() || renameat(dir_, leaf_.c_str(), dir_, aside.c_str()) != 0) {
        report_not_written("cannot keep aside the results that a run killed while it put them in place left in",
                           path_.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
