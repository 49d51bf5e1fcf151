#include "report/result_staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "foundation/errors.h"
#include "foundation/run_exit.h"
#include "foundation/stop_signals.h"
#include "report/batch_streams.h"
#include "report/leftover_recovery.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"
#include "report/result_names.h"
#include "report/staging_mark.h"

using foundation::end_by_signal;
using foundation::install_stop_handler;
using foundation::restore_stop_actions;
using foundation::SignalsHeldOff;
using foundation::StopActions;
using foundation::write_all;

namespace {

// What the handler of a stop signal removes and says, prepared before any
// file is staged, and the actions it gives the signals back. The list of
// staged files changes only while the signals are held off.
struct StopCleanup {
    int parent = -1;                               // the result directory
    int stage = -1;                                // the staging directory, once it is made and open
    char stage_leaf[NAME_MAX + 1] = {};
    char where[PATH_MAX] = {};                     // its path, named when it is left
    std::vector<Staged> const* staged = nullptr;
    int log = -1;
    char message[2048] = {};
    std::size_t message_length = 0;
    char log_message[2048] = {};
    std::size_t log_message_length = 0;
    StopActions actions;
};
StopCleanup stop;
// The same removal when the run ends without a signal and without unwinding
// (foundation/run_exit.h), while the staging directory is the run's.
std::optional<foundation::ExitCleanUp> exit_clean_up;

// Armed before the staging directory is made: one not made yet is nothing
// to remove.
foundation::CleanUpFate remove_staged_files()
{
    foundation::CleanUpFate fate{"staged files", foundation::Cleaned::nothing, stop.where};
    if (stop.parent < 0) return fate;
    bool const staged_any = stop.staged != nullptr && !stop.staged->empty();
    if (staged_any)
        for (std::size_t i = stop.staged->size(); i-- > 0;) {
            Staged const& staged = (*stop.staged)[i];
            staging::unlink_beneath_in_handler(stop.stage, staged.rel.c_str(),
                                               staged.kind == Staged::Kind::directory ? AT_REMOVEDIR : 0);
        }
    if (stop.stage >= 0) unlinkat(stop.stage, staging::mark_name, 0);
    if (unlinkat(stop.parent, stop.stage_leaf, AT_REMOVEDIR) == 0)
        fate.done = foundation::Cleaned::removed;
    else if (errno == ENOENT)
        fate.done = staged_any ? foundation::Cleaned::removed : foundation::Cleaned::nothing;
    else
        fate.done = foundation::Cleaned::left;
    return fate;
}

// Async-signal-safe calls only: the staged files go (with every other
// clean-up of the run, said by the last handler) and the messages are
// written before the signal ends the process.
extern "C" void on_stop_signal(int signal_number)
{
    end_by_signal(signal_number, stop.actions, [] {
        foundation::run_exit_clean_up();
        write_all(STDERR_FILENO, stop.message, stop.message_length);
        write_all(stop.log, stop.log_message, stop.log_message_length);
    });
}

// True when the folder leaf of the directory open at dir, at a staging
// directory's name, is a killed run's (staging_mark.h), for the project
// whose document's stem is stem.
bool made_by_a_run(int dir, std::string const& leaf, std::string const& stem)
{
    FileDescriptor const stage(openat(dir, leaf.c_str(), own_directory_flags));
    return stage.is_open() && staging::made_by_a_run(staging::entries_of(stage.get()), leaf, stem);
}

std::size_t copy_text(char* to, std::size_t size, std::string const& text)
{
    int const length = std::snprintf(to, size, "%s", text.c_str());
    return length < 0 ? 0 : std::min(static_cast<std::size_t>(length), size - 1);
}

}  // namespace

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
    staged_.reserve(64);
    prepare_stop(stage_dir);
    // Armed before the staging directory is made, with the stop signals
    // held off until it is made and open: no way out leaves it.
    SignalsHeldOff const held_off;
    install_stop_handler(on_stop_signal, stop.actions);
    exit_clean_up.emplace(remove_staged_files);
    cleaning_ = true;
    if (!make_own_directory(stage_dir.c_str())) return false;   // reported
    stage_ = FileDescriptor(openat(dir_.get(), stageLeaf_.c_str(), own_directory_flags));
    if (!stage_.is_open()) {
        report_not_written("cannot make the directory", stage_dir.c_str(), std::strerror(errno));
        return false;
    }
    stop.stage = stage_.get();
    if (!staging::make_mark(stage_.get())) {
        report_not_written("cannot make", (stage_dir + staging::mark_name).c_str(), std::strerror(errno));
        return false;
    }
    stage_writes(this);
    armed_ = true;
    return true;
}

// What the handler of a stop signal and the clean-up of every way out need,
// made while allocating is still possible.
void ResultStaging::prepare_stop(std::string const& stage_dir)
{
    stop.parent = dir_.get();
    copy_text(stop.stage_leaf, sizeof stop.stage_leaf, stageLeaf_);
    copy_text(stop.where, sizeof stop.where, stage_dir);
    stop.staged = &staged_;
    stop.log = E.log_file != nullptr ? E.log_file->descriptor() : -1;
    // Without an earlier document (the project's first run) there is no
    // earlier result to speak of: the run's last sentence says it all.
    struct stat st;
    if (fstatat(dir_.get(), docPath_.substr(resultDir_.size()).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        stop.message_length = stop.log_message_length = 0;
        return;
    }
    std::string const left = "the run was stopped before its end: " + docPath_ +
                             " and the other result files of " + resultDir_ + " are left as they were\n";
    stop.message_length = copy_text(stop.message, sizeof stop.message, "tavicore: " + left);
    stop.log_message_length = copy_text(stop.log_message, sizeof stop.log_message, "\nThe " + left.substr(4));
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
    std::string const stem = document_stem(stageLeaf_);
    if (stem.empty()) return true;
    for (char const* kind : {".htm.tmp", ".xml.tmp"}) {
        std::string const leaf = stem + kind;
        struct stat st;
        if (fstatat(dir_.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::string const path = resultDir_ + leaf + "/";
        // A folder that no run marked, or that holds what no run stages,
        // is not a killed run's: it is kept aside whole, and named.
        if (!made_by_a_run(dir_.get(), leaf, stem)) {
            if (std::string const aside = staging::keep_aside(dir_.get(), leaf); !aside.empty()) {
                report_and_say(WARNING, path + " holds files that no run staged there: it is kept as " + resultDir_ +
                                            aside + "/");
                continue;
            }
            report_not_written("cannot keep aside the folder at the staging directory's name,", path.c_str(),
                               std::strerror(errno));
            if (leaf == stageLeaf_) return false;
            continue;
        }
        if (!LeftoverRecovery(dir_.get(), resultDir_, append_).recover(leaf)) return false;
        // Gone when it was kept aside.
        if (staging::remove_tree(dir_.get(), leaf.c_str()) || errno == ENOENT) continue;
        report_not_written("cannot remove the staging directory that an earlier run left,", path.c_str(),
                           std::strerror(errno));
        if (leaf == stageLeaf_) return false;
    }
    return true;
}

bool ResultStaging::covers(char const* path) const
{
    std::string_view const p(path);
    return armed_ && !resultDir_.empty() && p.starts_with(resultDir_) && p.size() > resultDir_.size() &&
           !p.substr(resultDir_.size()).starts_with(stageLeaf_ + "/");
}

Staged* ResultStaging::find(std::string const& rel)
{
    auto const found = index_.find(rel);
    return found == index_.end() ? nullptr : &staged_[found->second];
}

bool ResultStaging::add(Staged staged)
{
    SignalsHeldOff const held_off;
    staged_.push_back(std::move(staged));
    Staged const& made = staged_.back();
    bool const created =
        made.kind == Staged::Kind::directory
            ? staging::mkdir_beneath(stage_.get(), made.rel, 0755)
            : staging::open_beneath(stage_.get(), made.rel, O_WRONLY | O_CREAT | O_EXCL, 0666).is_open();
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
        return OutputFile(staging::open_beneath(stage_.get(), rel, O_WRONLY | (append ? O_APPEND : O_TRUNC)), path);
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
    return OutputFile(staging::open_beneath(stage_.get(), rel, O_WRONLY | O_APPEND), path);
}

OutputFile ResultStaging::open_document(FileDescriptor earlier, std::uint64_t at)
{
    std::string const rel = docPath_.substr(resultDir_.size());
    OutputFile doc;
    if (earlier.is_open()) {
        doc = stage_copy(rel, earlier, at, docPath_);
    } else if (armed_ && add({rel})) {
        doc = OutputFile(staging::open_beneath(stage_.get(), rel, O_WRONLY), docPath_);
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
    if (!add({rel, Staged::Kind::continued, staging::identity_of(st)})) return OutputFile();
    FileDescriptor copy = staging::open_beneath(stage_.get(), rel, O_WRONLY);
    if (!copy.is_open() || !copy_start(earlier.get(), copy.get(), std::min(at, size)) ||
        fcntl(copy.get(), F_SETFL, O_APPEND) != 0)
        return OutputFile();
    return OutputFile(std::move(copy), path);
}

bool ResultStaging::put_in_place()
{
    if (!armed_) return false;
    SignalsHeldOff const held_off;
    bool done = unwritten_ == 0 && log_whole() && held_directory_complete();
    if (done) {
        PutInPlace::Outcome const outcome =
            PutInPlace(dir_.get(), stage_.get(), resultDir_, stageLeaf_, staged_, index_, append_, held_run_rows())
                .run();
        done = outcome == PutInPlace::Outcome::done;
        keep_stage_ = outcome == PutInPlace::Outcome::partly_undone;
    }
    if (!done && !keep_stage_) report_left_as_they_were();
    if (done) summary_lines_placed();
    if (done) hold_stops_to_run_end();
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

void ResultStaging::report_left_as_they_were() const
{
    std::string const text = "the results of this run are not put in place: " + resultDir_ +
                             " holds those of the earlier run as they were";
    if (_AOS_) *_AOS_ << "ERROR: " << text << std::endl;
    std::cerr << "tavicore: " << text << std::endl;
}

void ResultStaging::remove_staged()
{
    if (!cleaning_) return;
    SignalsHeldOff const held_off;
    stage_writes(nullptr);
    // An exception that unwinds the run: it ends as every other way out
    // ends it, removing only what it staged, and what it did is said.
    if (std::uncaught_exceptions() > 0)
        exit_clean_up->clean_up_now();
    else if (!keep_stage_)
        staging::remove_tree(dir_.get(), stageLeaf_.c_str());
    stage_ = FileDescriptor();
    restore_stop_actions(stop.actions);
    exit_clean_up.reset();
    stop = StopCleanup{};
    dir_ = FileDescriptor();
    armed_ = false;
    cleaning_ = false;
}
