#include "report/put_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"
#include "report/result_names.h"
#include "report/summary_appends.h"

using staging::Identity;

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

}  // namespace

// How one staged file was put in place, for its undoing.
struct PutInPlace::Step {
    enum class Done { nothing, replaced, created, moved } done = Done::nothing;
    bool earlier_kept = false;   // the earlier file or link is in the staging directory
};

// A file of the result that could not be put back as it was when the
// undoing failed, why, and where its earlier bytes are in the staging
// directory (empty: it had none).
struct PutInPlace::NotPutBack {
    std::string rel;
    std::string why;
    std::string earlier;
};

PutInPlace::PutInPlace(int dir, int stage, std::string result_dir, std::string stage_leaf,
                       std::vector<Staged> const& staged, std::unordered_map<std::string, std::size_t> const& index,
                       bool append, RunRows rows)
    : dir_(dir), stage_(stage), resultDir_(std::move(result_dir)), stageLeaf_(std::move(stage_leaf)),
      staged_(staged), index_(index), append_(append), rows_(std::move(rows))
{
}

PutInPlace::Outcome PutInPlace::run()
{
    std::vector<Step> steps(staged_.size());
    std::vector<std::size_t> order;   // the document last
    for (bool const document : {false, true})
        for (std::size_t i = 0; i < staged_.size(); ++i)
            if (staged_[i].document == document) order.push_back(i);
    std::string failed = resultDir_ + stageLeaf_ + "/";
    std::string failure = flush_all();
    if (failure.empty() && mkdirat(stage_, stageLeaf_.c_str(), 0700) != 0) failure = reason(errno);
    std::vector<Entry> aside;
    if (failure.empty()) failure = plan_set_aside(aside, failed);
    // The batch summary rows are recorded first and added last: a run
    // killed before its record was whole added none.
    summaries::Appends summary_lines(std::move(rows_));
    FileDescriptor const kept = staging::open_beneath(stage_, stageLeaf_, own_directory_flags);
    if (failure.empty()) failure = kept.is_open() ? summary_lines.record(kept.get()) : reason(errno);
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
    if (failure.empty()) {
        summary_lines.append(kept.get());
        // Taken away first: a run killed while the rest goes leaves nothing
        // that a next run would take for a result to put in place.
        static_cast<void>(staging::unlink_beneath(stage_, kept_name(staging::record_name)));
        return Outcome::done;
    }
    // Marked before anything is undone: no later run puts these files in
    // place.
    static_cast<void>(foundation::write_all(record_.get(), staging::undo_mark, std::strlen(staging::undo_mark)));
    report_unwritten_file(failed.c_str(), failure.c_str());
    std::vector<NotPutBack> not_back;
    while (made-- > 0) {
        Step const& step = steps[order[made]];
        if (std::string why = undo(order[made], step); !why.empty())
            not_back.push_back({staged_[order[made]].rel, std::move(why),
                                step.earlier_kept ? kept_name(std::to_string(order[made])) : ""});
    }
    bring_back(aside, set_aside_done, not_back);
    // The earlier files are back: the sign that the files were being put in
    // place goes before any staged file does. When some are not, the
    // staging directory holds their earlier bytes.
    if (not_back.empty()) {
        staging::remove_tree(stage_, stageLeaf_.c_str());
        return Outcome::left;
    }
    keep_partly_undone(not_back);
    return Outcome::partly_undone;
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
std::string PutInPlace::plan_set_aside(std::vector<Entry>& plan, std::string& failed)
{
    auto const document = std::find_if(staged_.begin(), staged_.end(), [](Staged const& s) { return s.document; });
    if (append_ || document == staged_.end()) return "";
    bool emptied = false;
    return plan_set_aside_in(dir_, "", plan, failed, emptied);
}

// The earlier files of the folder open at dir (its path in the result
// directory, "" or with its final '/') planned to be set aside, and those
// of the folders of results in it; a folder of results that then holds
// nothing, and that the run did not write, is planned to go too, after its
// files (emptied tells the caller). Anything else stays (a user's notes,
// and a folder of results holding them, a link), and so does a read-only
// file or folder, which the user protects: it is named.
std::string PutInPlace::plan_set_aside_in(int dir, std::string const& folder, std::vector<Entry>& plan,
                                          std::string& failed, bool& emptied)
{
    std::string const stem = document_stem(stageLeaf_);
    emptied = true;
    for (auto const& [name, is_directory] : staging::entries_of(dir)) {
        std::string const rel = folder + name;
        bool const staged = index_.contains(rel);
        struct stat st;
        if (!is_result_file_name(folder, name, stem, is_directory) || (staged && !is_directory) ||
            fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (staging::allows_no_write(st.st_mode)) {
            if (!staged) report_kept_read_only(rel + (is_directory ? "/" : ""));
            emptied = false;
            continue;
        }
        if (!is_directory) {
            plan.push_back({'a', std::string("-").append(std::to_string(plan.size())),
                            staging::recorded_beneath(dir, name), {}, rel});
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
            plan.push_back({'e', "-", {staging::identity_of(st)}, {}, rel});
    }
    return "";
}

// The planned set-aside made, from entry done on (done counts those made):
// an earlier file renamed into the directory of the earlier files, an
// emptied folder removed (one that a user filled meanwhile stays). The
// reason why one cannot be, with its name in failed.
std::string PutInPlace::set_aside(std::vector<Entry> const& plan, std::size_t& done, std::string& failed)
{
    for (; done < plan.size(); ++done) {
        Entry const& entry = plan[done];
        if (entry.kind == 'e') {
            static_cast<void>(staging::unlink_beneath(dir_, entry.rel, AT_REMOVEDIR));
            continue;
        }
        // Into the directory of the earlier files, which this run made a
        // moment ago: its name is the run's own.
        staging::NameBeneath const name(dir_, entry.rel);
        if (name.folder() < 0) errno = name.error();
        if (name.folder() < 0 || renameat(name.folder(), name.leaf(), stage_, kept_name(entry.kept).c_str()) != 0) {
            failed = resultDir_ + entry.rel;
            return reason(errno);
        }
    }
    return "";
}

// What was set aside brought back, the last first (a folder before what
// it held); what cannot be is added to not_back.
void PutInPlace::bring_back(std::vector<Entry> const& plan, std::size_t done, std::vector<NotPutBack>& not_back) const
{
    while (done-- > 0) {
        Entry const& entry = plan[done];
        std::string const kept = kept_name(entry.kept);
        if (entry.kind == 'e') {
            if (!staging::mkdir_beneath(dir_, entry.rel, entry.earlier.identity.mode & 07777) && errno != EEXIST)
                not_back.push_back({entry.rel, reason(errno), ""});
        } else if (!staging::rename_beneath(stage_, kept, dir_, entry.rel)) {
            not_back.push_back({entry.rel, reason(errno), kept});
        }
    }
}

// An earlier file or folder of results that the run did not write, kept
// because it is read-only, named in the log and on standard error.
void PutInPlace::report_kept_read_only(std::string const& rel) const
{
    report_and_say(WARNING, resultDir_ + rel + " is read-only: kept, although this run did not write it");
}

// Puts the record of what stands at the name of each staged file and what
// the run puts there, and of the earlier files it sets aside (aside), in
// the directory of the earlier files, before anything is moved, and keeps
// it open for the mark of an undoing; the reason why not, when it cannot
// be written. A continued file is recorded as it was copied (with the hash
// of its bytes when it is still that file: else it is not replaced).
std::string PutInPlace::record_put_in_place(std::vector<Entry> const& aside)
{
    record_ = staging::open_beneath(stage_, kept_name(staging::record_name), O_WRONLY | O_CREAT | O_EXCL | O_APPEND,
                                    0600);
    if (!record_.is_open()) return reason(errno);
    staging::Record record;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged const& staged = staged_[i];
        staging::Recorded earlier = staging::recorded_beneath(dir_, staged.rel);
        if (staged.kind == Staged::Kind::continued && earlier.identity != staged.earlier) earlier = {staged.earlier};
        record.entries.push_back({staged.kind == Staged::Kind::directory ? 'd' : 'f', std::to_string(i), earlier,
                                  staging::recorded_beneath(stage_, staged.rel), staged.rel});
    }
    record.entries.insert(record.entries.end(), aside.begin(), aside.end());
    std::string const text = record.text();
    if (!foundation::write_all(record_.get(), text.data(), text.size())) return reason(errno == 0 ? ENOSPC : errno);
    return "";
}

// Everything written to the file system of the result directory flushed
// to the disk at once, one flush for all the staged files whatever their
// number: before the renames, so that a power cut after them never shows a
// renamed file without its bytes, and after them, so that the renames
// last. The reason why not, when the disk reports a failed write.
std::string PutInPlace::flush_all() const
{
    return syncfs(dir_) == 0 ? "" : reason(errno);
}

bool PutInPlace::under_moved_directory(std::string const& rel, std::vector<Step> const& steps) const
{
    for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
        if (auto const dir = index_.find(rel.substr(0, slash));
            dir != index_.end() && steps[dir->second].done == Step::Done::moved)
            return true;
    return false;
}

// Puts the staged file at index in place; the reason why not, after undoing
// its own part, when it cannot.
std::string PutInPlace::put(std::size_t index, Step& step)
{
    Staged const& staged = staged_[index];
    Identity const at = staging::identity_beneath(dir_, staged.rel);
    if (staged.kind == Staged::Kind::continued && at != staged.earlier) return "it was changed while the run went on";
    if (staging::link_on_the_way(at)) return reason(ELOOP);
    std::string const& rel = staged.rel;
    std::string const keep = kept_name(std::to_string(index));
    bool const earlier = !at.absent();
    if (staged.kind == Staged::Kind::directory && S_ISDIR(at.mode)) return "";   // filled file by file
    bool const file = staged.kind != Staged::Kind::directory;
    if (earlier && file && !may_replace((resultDir_ + rel).c_str())) return reason(errno);
    // The earlier file stays under its name until the new one replaces it
    // (a second name keeps it for the undoing); a directory, or a file
    // system without second names, has it moved aside first.
    if (earlier) {
        bool const linked = file && staging::link_beneath(dir_, rel, stage_, keep);
        if (!linked && !staging::rename_beneath(dir_, rel, stage_, keep)) return reason(errno);
        step.earlier_kept = true;
    }
    // Failed, the earlier file is put back by the undoing.
    if (!staging::rename_beneath(stage_, rel, dir_, rel)) return reason(errno);
    step.done = staged.kind == Staged::Kind::directory ? Step::Done::moved
                : earlier                              ? Step::Done::replaced
                                                       : Step::Done::created;
    return "";
}

// Undoes what put did for the staged file at index; the reason why not,
// when it cannot be. The run's own file goes back to the staging directory
// (a file it replaced keeps a second name there until its earlier file is
// back), so that a run killed as it undoes leaves all its results there.
std::string PutInPlace::undo(std::size_t index, Step const& step)
{
    std::string const& rel = staged_[index].rel;
    std::string const keep = kept_name(std::to_string(index));
    switch (step.done) {
    case Step::Done::nothing: break;
    case Step::Done::replaced: static_cast<void>(staging::link_beneath(dir_, rel, stage_, rel)); break;
    case Step::Done::moved:
    case Step::Done::created:
        if (!staging::rename_beneath(dir_, rel, stage_, rel)) return reason(errno);
        break;
    }
    if (!step.earlier_kept) return "";
    // Its own rename failed, the earlier file is still at its name: the
    // second name goes (a rename between two names of one file does
    // nothing).
    if (staging::identity_beneath(dir_, rel).same_file(staging::identity_beneath(stage_, keep)))
        return staging::unlink_beneath(stage_, keep) ? "" : reason(errno);
    if (staging::rename_beneath(stage_, keep, dir_, rel)) return "";
    // The run's file stays at the name: with no other name, so that a next
    // run may continue it.
    int const error = errno;
    if (staging::identity_beneath(stage_, rel).same_file(staging::identity_beneath(dir_, rel)))
        static_cast<void>(staging::unlink_beneath(stage_, rel));
    return reason(error);
}

// The undoing was not whole: the staging directory, which holds the
// earlier bytes of the files that could not be put back, is kept aside (or
// under its name when it cannot be), and each such file named with where
// its earlier bytes are.
void PutInPlace::keep_partly_undone(std::vector<NotPutBack> const& not_back) const
{
    std::string const aside = staging::keep_aside(dir_, stageLeaf_);
    std::string const kept = resultDir_ + (aside.empty() ? stageLeaf_ : aside) + "/";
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
