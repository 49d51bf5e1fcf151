// The files of a run's result that must be whole or not there at all: the
// result document, its frame and tree pages and its tree data file. A run
// writes them in a staging directory beside the document (the document's
// name followed by ".tmp") under their own names, so that their contents
// and the links between them are those of the finished files, and puts them
// in place, one rename each, when it ends. Until then the result of the
// earlier run stays as it was.
//
// A run stopped before (SIGTERM, SIGINT, SIGHUP: a job's time limit,
// Ctrl-C, a closed terminal) leaves that earlier result: the signal's
// handler removes the staged files and the staging directory, says so on
// standard error, and lets the signal end the process as it would have
// without the handler. The handler does nothing but unlinkat, write and
// sigaction/raise on names and descriptors prepared beforehand. A run
// killed outright (SIGKILL, a power cut) leaves the staging directory; the
// next run of the project writes over what it holds.
#pragma once

#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/my_string.h"

class ResultStaging {
public:
    // For the run whose result document is result_doc_path.
    explicit ResultStaging(my_string const& result_doc_path);
    ResultStaging(ResultStaging const&) = delete;
    ResultStaging& operator=(ResultStaging const&) = delete;
    // Removes what was staged and not put in place, and gives the signals
    // back their earlier actions.
    ~ResultStaging();

    // Makes the staging directory and prepares the stop by a signal. False,
    // reported, when the directory cannot be made or the document may not
    // be replaced (a read-only file, another user's file): the run cannot
    // put its result in place.
    [[nodiscard]] bool open();

    // Where the run writes its document; the other files go beside it.
    my_string const& staged_doc_path() const { return stagedDoc_; }

    // Puts every staged file in place, the document last, with the signals
    // held off meanwhile; then removes the staging directory. False when a
    // file could not be put in place (reported).
    [[nodiscard]] bool put_in_place();

private:
    void remove_staged();

    struct File {
        std::string staged, final;
    };
    std::string stageDir_;          // the staging directory, with its final '/'
    my_string stagedDoc_;
    std::vector<File> files_;       // the tree data, the pages, the document
    FileDescriptor parent_, stage_;
    bool armed_ = false;
};
