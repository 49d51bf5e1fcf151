// The files a step of the run makes for its own use under fresh names and
// deletes when it ends: the translator's intermediate project and the file
// that takes its preparation's results. No file of the user is among them.
//
// A run stopped before that end (SIGTERM, SIGINT, SIGHUP: a job's time
// limit, Ctrl-C, a closed terminal) removes them too: the signal's handler
// unlinks them, says so on standard error, and lets the signal end the
// process as it would have without the handler. The handler does nothing
// but unlinkat, write and sigaction/raise on descriptors and names prepared
// when each file was made. A process killed outright (SIGKILL, a power cut)
// leaves them.
#pragma once

#include <string>
#include <vector>

#include "foundation/file_descriptor.h"

class TemporaryFiles {
public:
    // At most this many files are held at a time.
    static constexpr int capacity = 4;

    // what_stopped names the step for the line a stop writes on standard
    // error ("tavicore: <what_stopped> was stopped before its end: its
    // temporary files are removed").
    explicit TemporaryFiles(std::string what_stopped);
    TemporaryFiles(TemporaryFiles const&) = delete;
    TemporaryFiles& operator=(TemporaryFiles const&) = delete;
    // Removes every file still held.
    ~TemporaryFiles();

    // Makes a new file under a fresh name: path holds six X before its
    // extension ("trans_out_XXXXXX.txt"), which become the characters of
    // the name made. The file is removed by remove_all, or by a stop before
    // then. Closed (errno telling why) when no file could be made, or when
    // capacity files are held already (EMFILE).
    [[nodiscard]] FileDescriptor make(std::string& path);

    // Deletes every file made and gives the stop signals back their earlier
    // actions.
    void remove_all();

private:
    std::string message_;
    std::vector<FileDescriptor> dirs_;   // the directory of each file made, held open
};
