// The staged files of a run put in place together, at the end of the run:
// a file the run writes anew replaces the earlier one by a rename, a file
// it continues replaces it when the earlier file is still the one copied,
// a directory of results that the result directory lacks is renamed in
// whole. A run that writes its result anew also sets aside the earlier
// run's files of the kinds a run writes that it did not write, so that the
// result directory holds one run's files (a user's notes stay, and so does
// a read-only file, named).
//
// The file system is flushed to the disk before the renames and after
// them. The batch summary lines of the run are added to their files once
// every file is in place (summary_appends.h). Before the first change, the
// record of every change is written in
// the directory of the earlier files (staging_record.h), so that the next
// run can finish or reverse a put-in-place that a kill cut short
// (leftover_recovery.h). When one step fails, the record is marked and the
// steps done are undone, the run's own files going back into the staging
// directory; when a step of the undoing fails too, the staging directory,
// which then holds the earlier bytes of the files that could not be put
// back, is kept aside and each such file named.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/file_descriptor.h"
#include "report/run_rows.h"
#include "report/staging_record.h"

// A file or directory the run has staged, relative to the result
// directory; a directory is staged before what it holds.
struct Staged {
    enum class Kind { file, continued, directory };
    std::string rel;
    Kind kind = Kind::file;
    staging::Identity earlier = {};   // continued: the earlier file, as it was copied
    bool document = false;            // put in place last
};

// The document's name less its four-character extension, from the name of
// its staging directory ("p.htm.tmp" gives "p").
inline std::string document_stem(std::string const& stage_leaf)
{
    return stage_leaf.substr(0, stage_leaf.size() - std::string(".htm.tmp").size());
}

class PutInPlace {
public:
    enum class Outcome {
        done,            // every file in place
        left,            // nothing in place: the earlier result is as it was
        partly_undone,   // the staging directory, kept aside, holds earlier bytes that could not be put back
    };

    // The staged files (staged, index: where each name is in it) of the
    // staging directory stage_leaf (open at stage) of the result directory
    // open at dir, whose path is result_dir (with its final '/'). With
    // append the run continues the earlier result and sets nothing aside.
    PutInPlace(int dir, int stage, std::string result_dir, std::string stage_leaf, std::vector<Staged> const& staged,
               std::unordered_map<std::string, std::size_t> const& index, bool append, RunRows rows);
    PutInPlace(PutInPlace const&) = delete;
    PutInPlace& operator=(PutInPlace const&) = delete;

    // Every staged file put in place, the document last, or none; the
    // failure reported.
    [[nodiscard]] Outcome run();

private:
    using Entry = staging::Record::Entry;
    struct Step;
    struct NotPutBack;

    [[nodiscard]] std::string flush_all() const;
    [[nodiscard]] std::string record_put_in_place(std::vector<Entry> const& aside);
    [[nodiscard]] std::string put(std::size_t index, Step& step);
    [[nodiscard]] std::string undo(std::size_t index, Step const& step);
    [[nodiscard]] bool under_moved_directory(std::string const& rel, std::vector<Step> const& steps) const;
    [[nodiscard]] std::string plan_set_aside(std::vector<Entry>& plan, std::string& failed);
    [[nodiscard]] std::string plan_set_aside_in(int dir, std::string const& folder, std::vector<Entry>& plan,
                                                std::string& failed, bool& emptied);
    [[nodiscard]] std::string set_aside(std::vector<Entry> const& plan, std::size_t& done, std::string& failed);
    void bring_back(std::vector<Entry> const& plan, std::size_t done, std::vector<NotPutBack>& not_back) const;
    void report_kept_read_only(std::string const& rel) const;
    void keep_partly_undone(std::vector<NotPutBack> const& not_back) const;
    [[nodiscard]] std::string kept_name(std::string const& name) const { return stageLeaf_ + "/" + name; }

    int dir_, stage_;
    std::string resultDir_, stageLeaf_;
    std::vector<Staged> const& staged_;
    std::unordered_map<std::string, std::size_t> const& index_;
    bool append_;
    RunRows rows_;   // the run's rows for the batch summary tables
    FileDescriptor record_;   // open for the mark of an undoing
};
