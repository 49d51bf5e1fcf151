// What a run killed outright (SIGKILL, a power cut) while it put its files
// in place left: its staging directory, holding its files still staged and
// the directory of the earlier files with the record of every change it
// makes. The next run of the project deals with it before anything else.
//
// When every change the record names can still be made as recorded (what
// stands at each name is what the run found there, or what it put there),
// the rest of them are made: the earlier files still to be set aside go,
// the emptied folders go, and the files still staged are put in place, the
// document last, so that the result directory holds that run's result
// whole. When one cannot (the user edited, replaced, moved or linked a
// file meanwhile), or the run had begun to undo what it did, the changes
// it made are put back: the result directory holds the earlier run's
// result with the user's files, and that run's result is kept aside whole
// (the staging directory's name followed by ".kept") and named, with every
// file that stays as the user left it and every change that could not be
// put back, each with where its earlier bytes are. A next run that writes
// its result anew first gives the user's files, which it then replaces or
// takes away, a second name in "changed/" of that directory, and says so.
//
// The batch summary lines that the killed run was adding are finished or
// cut back with its results (summary_appends.h).
//
// A record that cannot be read (cut short, edited by hand so that its last
// line no longer matches its entries, or not a regular file) is obeyed in
// nothing: the staging directory is kept aside as it is, and named.
//
// Which of these each change takes is decided by staging::decide; every
// name is opened beneath the result directory, never through a link. A
// step that can be neither finished nor reversed never stops a later run:
// what that run left is kept aside and named.
#pragma once

#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "report/staging_record.h"
#include "report/staging_recovery.h"

class LeftoverRecovery {
public:
    // For the result directory open at dir, whose path is result_dir (with
    // its final '/'). With append, the run continues the earlier result and
    // replaces none of the user's files.
    LeftoverRecovery(int dir, std::string result_dir, bool append);
    LeftoverRecovery(LeftoverRecovery const&) = delete;
    LeftoverRecovery& operator=(LeftoverRecovery const&) = delete;

    // The staging directory leaf that a killed run left rolled forward, or
    // put back and kept aside. True when done, or when there is nothing to
    // do (no record: the run was killed before it moved a file, or after it
    // put them all in place); the directory is then for the caller to
    // remove. False, reported, when nothing can be done.
    [[nodiscard]] bool recover(std::string const& leaf);

private:
    using Entry = staging::Record::Entry;
    // What stands at an entry's name and what the killed run left for it.
    struct Situation {
        staging::Identity found;
        staging::Stands at = staging::Stands::absent;
        staging::Left left;
    };
    // A change that the put-back leaves as a user left it, or cannot undo:
    // why, and where its earlier bytes are in the directory of the earlier
    // files (empty: nowhere).
    struct Named {
        std::string rel, why, kept;
    };
    struct PutBack {
        std::vector<Named> named;
        std::vector<std::string> folders;   // moved in whole, staying with a user's files
    };

    Situation situation(Entry const& entry) const;
    staging::Recovery decided(Entry const& entry, bool putting_back) const;
    std::string first_to_stop() const;
    [[nodiscard]] bool roll_forward(std::string& failed) const;
    [[nodiscard]] bool finish(Entry const& entry, Situation const& now) const;
    [[nodiscard]] bool put_back_and_keep(int fd, std::string const& changed, bool marked);
    [[nodiscard]] bool keep_users_files(std::string const& changed, std::vector<std::string>& kept) const;
    PutBack put_back(std::string const& changed) const;
    [[nodiscard]] bool set_aside_reached(Entry const& folder) const;
    [[nodiscard]] bool reverse(Entry const& entry, Situation const& now) const;
    std::string put_back_text(std::string const& changed, PutBack const& put_back, std::string const& aside) const;
    [[nodiscard]] bool keep_left_aside(std::string const& what) const;

    int dir_;
    std::string resultDir_;
    bool append_;
    std::string leaf_, path_;      // the staging directory's name, and its path
    FileDescriptor left_, kept_;   // the staging directory and its directory of the earlier files
    staging::Record record_;       // what the killed run recorded
};
