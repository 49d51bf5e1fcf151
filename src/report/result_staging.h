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
// The file system is flushed to the disk before the renames, and after
// them: two flushes, however many files the run staged. When one step
// fails the steps done are undone, so that the result directory holds
// every file of the earlier run or every file of the new one; a run during
// which a file of its result or its log could not be written whole, or a
// folder of its result could not be made, puts nothing in place, and says
// so.
//
// The log is not staged: it is written in place, so that a user can follow
// it while the run goes on and read it after a run that failed or was
// stopped (the run names it on standard error).
//
// A run stopped before its end (SIGTERM, SIGINT, SIGHUP: a job's time
// limit, Ctrl-C, a closed terminal) leaves the earlier result: the signal's
// handler removes the staged files and the staging directory, says so on
// standard error and in the log, and lets the signal end the process as it
// would have without the handler. The handler does nothing but unlinkat,
// write and sigaction/raise on names and descriptors prepared beforehand.
// Once the run's files are put in place the stop signals stay held off to
// the end of the run (foundation::RunEnd), so that a stop then lets the
// run end whole and is said.
//
// A run killed outright (SIGKILL, a power cut) leaves its staging
// directory; the next run of the project removes it, and that of the other
// kind of document, and names the one it cannot remove. Killed while its
// files were put in place, it leaves a directory of the earlier files in
// it, made once every file was staged whole and flushed, with a record,
// written before anything is moved, of every change the run makes: what
// stood at the name of each file and what the run put there, and the
// earlier files and folders it sets aside when it writes its result anew.
// The next run makes the rest of those changes before anything else (it
// sets aside the earlier files still at their names and puts the files
// still staged in place), so that the result directory holds that run's
// result whole, when what stands at their names is still what the record
// names. When one is not (the user edited, replaced or moved a file
// meanwhile), the user's file stays, the files that run had put in place
// are put back as they were (a folder it moved in whole goes back file by
// file, and stays when it holds a user's file), and so are those it had
// set aside, so that the result directory holds the earlier run's result
// with the user's file, and that run's result is kept aside whole (the
// staging directory's name followed by ".kept") and named, with every file
// that could not be put back because the user changed it too. A next run
// that writes its result anew then gives the user's files, which it
// replaces or takes away, a second name in "changed/" of that directory,
// and names it.
//
// A run that fails as it puts its files in place marks the record before
// it undoes anything: no later run puts its files in place. Its undoing
// moves its own files back into the staging directory as it puts the
// earlier ones back, so that a run killed then leaves them all there. When
// a step of the undoing fails too, the staging directory, which then holds
// the earlier bytes of the files that could not be put back, is kept aside
// likewise, and each such file is named with where its earlier bytes are;
// the next run puts back those of them that still can be, and keeps the
// rest aside.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/my_string.h"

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
    // Removes what was staged and not put in place, hands the writes back
    // to the result directory and gives the signals their earlier actions.
    ~ResultStaging();

    // Removes the staging directories that killed runs of the project left,
    // makes the run's own, prepares the stop by a signal and takes the
    // writes into the result directory. False, reported, when the document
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

    // What stands at a name: a file's device, inode, size, time of last
    // modification and mode; all 0 when nothing does. A second name that
    // the run gives the file changes none of them (it changes the time of
    // its last change).
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified_s = 0;
        std::int64_t modified_ns = 0;
        std::uint32_t mode = 0;
        bool operator==(Identity const&) const = default;
        bool same_file(Identity const& other) const { return device == other.device && inode == other.inode; }
    };

    // What the run has staged, relative to the result directory; a
    // directory is made before what it holds.
    struct Staged {
        enum class Kind { file, continued, directory };
        std::string rel;
        Kind kind = Kind::file;
        Identity earlier = {};              // continued: the earlier file, as it was copied
        bool document = false;              // put in place last
    };

    // The record, in the directory of the earlier files, of every change the
    // run makes to its result directory, written whole before the first one:
    // a line "KIND KEPT EARLIER STAGED NAME" for each, KIND f (a file put in
    // place), d (a directory put in place), a (an earlier file that a run
    // writing its result anew sets aside) or e (an earlier folder of results
    // that such a run empties, removed), in the order the run makes them (a
    // folder's files before it); KEPT the name under which the earlier file
    // is kept in that directory ("-" for a folder removed), EARLIER what stood
    // at the name, STAGED what the run puts there (each "device inode size
    // seconds nanoseconds mode", all 0 for nothing); and the line "undo" once
    // a run begins to undo what it did.
    struct Record {
        struct Entry {
            char kind = 'f';
            std::string kept;
            Identity earlier, staged;
            std::string rel;
            bool operator==(Entry const&) const = default;
            std::string line() const;   // with its final '\n'
        };
        std::vector<Entry> entries;
        bool undone = false;
        // The record that text holds; false when it is not one (cut short,
        // or a line of another form).
        static bool parse(std::string const& text, Record& record);
    };

    // A file of the result that a failed run could not put back (result_staging.cpp).
    struct NotPutBack;

private:
    struct Step;

    [[nodiscard]] bool remove_leftovers();
    [[nodiscard]] bool finish_put_in_place(std::string const& leaf, std::string const& path);
    [[nodiscard]] std::string changed_since_recorded(int left, Record const& record) const;
    // What a put-back leaves as a user left it: the files changed since,
    // each with where its earlier bytes are in the directory of earlier
    // files (empty: nowhere), and the folders moved in whole that stay as
    // they hold a user's files.
    struct LeftAsIs {
        std::vector<std::pair<std::string, std::string>> changed;
        std::vector<std::string> folders;
    };
    [[nodiscard]] bool roll_forward(int left, std::string const& leaf, std::string const& path,
                                    Record const& record) const;
    [[nodiscard]] std::string put_back(int left, std::string const& leaf, Record const& record,
                                       std::string const& changed, LeftAsIs& left_as_is) const;
    [[nodiscard]] std::string put_back_text(std::string const& path, std::string const& changed,
                                            LeftAsIs const& left_as_is, std::string const& aside) const;
    [[nodiscard]] bool keep_changed(std::string const& changed, LeftAsIs const& left_as_is,
                                    std::string const& aside) const;
    [[nodiscard]] bool keep_left_aside(std::string const& leaf, std::string const& path, std::string const& text) const;
    [[nodiscard]] std::string keep_aside(std::string const& leaf) const;
    [[nodiscard]] bool stage_parents(std::string const& rel);
    [[nodiscard]] bool add(Staged staged);
    OutputFile stage_copy(std::string const& rel, FileDescriptor const& earlier, std::uint64_t at,
                          std::string const& path);
    [[nodiscard]] bool earlier_unchanged(Staged const& staged) const;
    Staged* find(std::string const& rel);
    [[nodiscard]] std::string flush_all() const;
    [[nodiscard]] std::string record_put_in_place(std::vector<Record::Entry> const& aside);
    void record_line(std::string const& line) const;
    [[nodiscard]] std::string put(std::size_t index, Step& step);
    [[nodiscard]] std::string undo(std::size_t index, Step const& step);
    [[nodiscard]] bool under_moved_directory(std::string const& rel, std::vector<Step> const& steps) const;
    [[nodiscard]] bool log_whole() const;
    void report_left_as_they_were() const;
    void keep_partly_undone(std::vector<NotPutBack> const& not_back);
    void hold_stops_to_run_end() const;
    [[nodiscard]] std::string document_stem() const;
    [[nodiscard]] std::string plan_set_aside(std::vector<Record::Entry>& plan, std::string& failed);
    [[nodiscard]] std::string plan_set_aside_in(int dir, std::string const& folder, std::vector<Record::Entry>& plan,
                                                std::string& failed, bool& emptied);
    [[nodiscard]] std::string set_aside(std::vector<Record::Entry> const& plan, std::size_t& done,
                                        std::string& failed);
    void bring_back(std::vector<Record::Entry> const& plan, std::size_t done, std::vector<NotPutBack>& not_back) const;
    void report_kept_read_only(std::string const& rel) const;
    void remove_staged();

    std::string resultDir_;    // with its final '/'
    std::string stageLeaf_;    // the staging directory's name in the result directory
    std::string docPath_;
    std::vector<Staged> staged_;
    std::unordered_map<std::string, std::size_t> index_;   // where each name is in staged_
    FileDescriptor dir_, stage_;
    FileDescriptor record_;    // what stood at the names of the staged files, while they are put in place
    int unwritten_ = 0;
    bool armed_ = false;
    bool keep_stage_ = false;  // the staging directory holds earlier bytes that could not be put back
    bool append_ = false;      // the run continues the earlier result
};
