// The result of a run, staged: every file the run writes into its result
// directory (the result document, its frame and tree pages, its tree data,
// and the side files of the analyses: null distributions, spectra, allele
// frequencies, phase files, ...) is written in a staging directory beside
// the document (the document's name followed by ".tmp"), under its name
// relative to the result directory, and all of them are put in place
// together when the run ends:
// - a file the run writes anew replaces the earlier one by a rename;
// - a file the run continues (its document and tree data under the append
//   flag, the allele-frequency tables) is staged as a copy of the earlier
//   file (a continued XML document: up to the end of its last data block)
//   that the run then continues, and replaces the earlier file by a rename
//   as a new file does, when the earlier file is still the one copied: the
//   earlier file is never written over, so that whatever stops the run, it
//   is whole, and a continued run needs room for the whole file again;
// - a directory of results that the result directory lacks is renamed in
//   whole;
// - a run that writes its result anew (the run file's append flag 0) takes
//   the files of the kinds a run writes there that it did not write (the
//   earlier run's, in the folders of results too) away with the earlier
//   files it replaces, so that the result directory holds one run's
//   files; a file a run never writes (a user's notes) stays, with the
//   folder that holds it, and so does a read-only file, named.
// How they are put in place is put_in_place.h; how the next run deals
// with a run killed meanwhile is leftover_recovery.h.
//
// The log is not staged: it is written in place, so that a user can follow
// it while the run goes on and read it after a run that failed or was
// stopped (the run names it on standard error).
//
// A run stopped before its end (a stop signal, foundation/stop_signals.h:
// a job's time limit, Ctrl-C, a closed terminal) leaves the earlier result:
// the signal's handler removes the staged files and the staging directory
// (with the run's other clean-ups, foundation/run_exit.h), says so on
// standard error and in the log, and lets the signal end the process as it
// would have without the handler. The handler does nothing but openat,
// unlinkat, close, write and sigaction/raise on names and descriptors
// prepared beforehand: each staged name is removed beneath the staging
// directory's descriptor, the folders on its way opened without following
// a link, as every other name of the staging is.
// Once the run's files are put in place the stop signals stay held off to
// the end of the run (foundation::RunEnd), so that a stop then lets the
// run end whole and is said.
//
// A run killed outright (SIGKILL, a power cut) leaves its staging
// directory; the next run of the project recovers what it left, removes
// it, and that of the other kind of document, and names the one it cannot
// remove. A run marks its staging directory as its own before it stages
// anything there; a folder at the name that is not a run's by that mark
// (staging_mark.h) is kept aside whole (".kept") and named.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/my_string.h"
#include "report/put_in_place.h"

class ResultStaging : public StagedWrites {
public:
    // For the run whose result document is result_doc_path; the result
    // directory is the document's. With append (the run file's append
    // flag) the run continues the earlier result: it takes none of the
    // earlier files away, not even when it starts its document anew
    // (beside an earlier document of the other kind, which stays, or after
    // the earlier document was moved away).
    ResultStaging(my_string const& result_doc_path, bool append);
    ResultStaging(ResultStaging const&) = delete;
    ResultStaging& operator=(ResultStaging const&) = delete;
    // Removes what was staged and not put in place (when an exception
    // unwinds the run, as every way out does: the staged files alone),
    // hands the writes back to the result directory and gives the signals
    // their earlier actions.
    ~ResultStaging();

    // Removes the staging directories that killed runs of the project left,
    // prepares the stop by a signal and every other way out, makes the
    // run's own staging directory and takes the writes into the result
    // directory. False, reported, when the document
    // may not be replaced (a read-only file, another user's file) or the
    // staging directory cannot be made or a leftover one removed (named):
    // the run cannot put its result in place.
    [[nodiscard]] bool open();

    // The run's document, staged: anew, or, when earlier is open (the
    // earlier document, as read for its foot), a copy of its bytes before
    // at (its foot, from there on, is left out) that the run continues. Not
    // open when it cannot be made (reported, naming the document).
    OutputFile open_document(FileDescriptor earlier, std::uint64_t at);

    // Puts every staged file in place with the signals held off (once they
    // are in place, to the end of the run), the document last, undoing what
    // was done when a step fails; then removes the staging directory, or
    // keeps it aside when the undoing could not put every earlier file
    // back. When a file of the result or the log could not be written whole
    // during the run, or a folder of the result made, puts nothing in place.
    // False, reported, when the earlier result was left.
    [[nodiscard]] bool put_in_place();

    // The writes under the result directory (StagedWrites).
    bool covers(char const* path) const override;
    OutputFile open_file(char const* path, bool append) override;
    bool make_directory(char const* path) override;
    void note_unwritten() override { ++unwritten_; }

private:
    [[nodiscard]] bool remove_leftovers();
    [[nodiscard]] bool stage_parents(std::string const& rel);
    [[nodiscard]] bool add(Staged staged);
    OutputFile stage_copy(std::string const& rel, FileDescriptor const& earlier, std::uint64_t at,
                          std::string const& path);
    Staged* find(std::string const& rel);
    [[nodiscard]] bool log_whole() const;
    void report_left_as_they_were() const;
    void hold_stops_to_run_end() const;
    void prepare_stop(std::string const& stage_dir);
    void remove_staged();

    std::string resultDir_;    // with its final '/'
    std::string stageLeaf_;    // the staging directory's name in the result directory
    std::string docPath_;
    std::vector<Staged> staged_;
    std::unordered_map<std::string, std::size_t> index_;   // where each name is in staged_
    FileDescriptor dir_, stage_;
    int unwritten_ = 0;
    bool armed_ = false;       // the writes are staged
    bool cleaning_ = false;    // the clean-up of every way out is armed
    bool keep_stage_ = false;  // the staging directory holds earlier bytes that could not be put back
    bool append_ = false;      // the run continues the earlier result
};
