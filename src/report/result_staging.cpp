#include "report/result_staging.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/file_helpers.h"
#include "report/result_names.h"

namespace {

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int stop_signal_count = sizeof stop_signals / sizeof stop_signals[0];
constexpr int staged_file_count = 4;
constexpr std::size_t leaf_size = NAME_MAX + 1;

// What the handler of a stop signal removes and says, prepared before any
// staged file is made, and the actions it gives the signals back.
struct StopCleanup {
    int parent = -1;                                  // the directory holding the staging directory
    int stage = -1;                                   // the staging directory
    char stage_leaf[leaf_size] = {};
    char leaves[staged_file_count][leaf_size] = {};   // the staged files
    char message[1024] = {};
    std::size_t message_length = 0;
    struct sigaction earlier[stop_signal_count] = {};
};
StopCleanup stop;

void remove_staged_files()
{
    for (char const* leaf : stop.leaves)
        if (leaf[0] != '\0') unlinkat(stop.stage, leaf, 0);
    unlinkat(stop.parent, stop.stage_leaf, AT_REMOVEDIR);
}

void restore_signals()
{
    for (int i = 0; i < stop_signal_count; ++i) sigaction(stop_signals[i], &stop.earlier[i], nullptr);
}

// Async-signal-safe calls only: the staged files go, the message is
// written, and the signal, given its earlier action again, is raised anew;
// it is held off while the handler runs and acts when it returns.
extern "C" void on_stop_signal(int signal_number)
{
    int const saved_errno = errno;
    remove_staged_files();
    ssize_t const written = write(STDERR_FILENO, stop.message, stop.message_length);
    static_cast<void>(written);
    restore_signals();
    raise(signal_number);
    errno = saved_errno;
}

void install_stop_handler()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int const s : stop_signals) sigaddset(&action.sa_mask, s);
    for (int i = 0; i < stop_signal_count; ++i) {
        sigaction(stop_signals[i], nullptr, &stop.earlier[i]);
        // A signal the user's shell ignores (nohup, a job in the background)
        // stays ignored.
        if (stop.earlier[i].sa_handler != SIG_IGN) sigaction(stop_signals[i], &action, nullptr);
    }
}

void copy_leaf(char (&to)[leaf_size], std::string const& leaf)
{
    std::snprintf(to, sizeof to, "%s", leaf.c_str());
}

std::string leaf_of(std::string const& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Holds the stop signals off from its making until it goes.
class SignalsHeldOff {
public:
    SignalsHeldOff()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int const s : stop_signals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &earlier_);
    }
    SignalsHeldOff(SignalsHeldOff const&) = delete;
    SignalsHeldOff& operator=(SignalsHeldOff const&) = delete;
    ~SignalsHeldOff() { sigprocmask(SIG_SETMASK, &earlier_, nullptr); }

private:
    sigset_t earlier_;
};

}  // namespace

ResultStaging::ResultStaging(my_string const& result_doc_path)
{
    std::string const doc = result_doc_path.text();
    stageDir_ = doc + ".tmp/";
    stagedDoc_ = (stageDir_ + leaf_of(doc)).c_str();
    std::string const stem = result_doc_stem(result_doc_path).text();
    for (char const* suffix : {".js", "_tree.htm", "_main.htm"})
        files_.push_back({stageDir_ + leaf_of(stem) + suffix, stem + suffix});
    files_.push_back({stagedDoc_.text(), doc});
}

ResultStaging::~ResultStaging()
{
    remove_staged();
}

bool ResultStaging::open()
{
    File const& doc = files_.back();
    if (!may_replace(doc.final.c_str())) {
        report_unwritten_file(doc.final.c_str(), std::strerror(errno));
        return false;
    }
    if (!make_own_directory(stageDir_.c_str())) return false;   // reported
    std::string stage_leaf;
    parent_ = open_parent_directory(stageDir_.c_str(), stage_leaf);
    if (parent_.is_open())
        stage_ = FileDescriptor(openat(parent_.get(), stage_leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!stage_.is_open()) {
        report_unwritten_file(stageDir_.c_str(), std::strerror(errno));
        return false;
    }
    stop.parent = parent_.get();
    stop.stage = stage_.get();
    copy_leaf(stop.stage_leaf, stage_leaf);
    for (int i = 0; i < staged_file_count; ++i) copy_leaf(stop.leaves[i], leaf_of(files_[i].staged));
    int const length = std::snprintf(stop.message, sizeof stop.message,
                                     "tavicore: the run was stopped before its end: %s and its pages are left as "
                                     "they were\n",
                                     doc.final.c_str());
    stop.message_length = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof stop.message - 1);
    install_stop_handler();
    armed_ = true;
    return true;
}

bool ResultStaging::put_in_place()
{
    if (!armed_) return false;
    SignalsHeldOff const held_off;
    bool all = true;
    for (File const& file : files_) {
        struct stat st;
        if (fstatat(stage_.get(), leaf_of(file.staged).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            all = ::put_in_place(file.staged.c_str(), file.final.c_str()) && all;
    }
    remove_staged();
    return all;
}

void ResultStaging::remove_staged()
{
    if (!armed_) return;
    SignalsHeldOff const held_off;
    remove_staged_files();
    restore_signals();
    stop = StopCleanup{};
    stage_ = FileDescriptor();
    parent_ = FileDescriptor();
    armed_ = false;
}
