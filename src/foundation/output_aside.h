// A file written aside and renamed into place once whole: the output of a
// translation, which a run may write again over an earlier whole one, and
// the results sheet of the spatial-expansion fit.
//
// The new bytes go to a file under a fresh name beside the final one, made
// as one of the step's temporary files (temporary_files.h), so that a stop
// before its end removes it and leaves whatever stood at the final name as
// it was; a file written whole is flushed to the disk and renamed over the
// final name, which then holds either the earlier file or the new one,
// never a file cut short. The final name is replaced as a run replaces its
// files: a link or a second name there is replaced, never written through;
// a directory, a read-only file or one this user may not write stays, and
// nothing is written. A device at the final name (an output sent to
// /dev/null or a terminal) is written in place, as it cannot be renamed
// over. The rename is made with the stop signals held off, so that a stop
// that comes meanwhile acts once it is made or failed; a translation, whose
// output is its result, holds them from then on to its end
// (hold_stops_once_in_place).
#pragma once

#include <string>

#include "foundation/file_descriptor.h"
#include "foundation/temporary_files.h"

class OutputAside {
public:
    // For the final name path; the file aside is made among temporaries.
    OutputAside(std::string path, TemporaryFiles& temporaries);

    // The file to write: aside, or at the final name itself for a device.
    // Not open (errno telling why) when nothing may be written.
    OutputFile open();

    // Once the file is put in place, the stop signals are to be held off
    // to the end of the run (foundation::RunEnd), and a stop that comes
    // then said with said ("the ... was stopped ..."): the run ends whole.
    void hold_stops_once_in_place(std::string said);

    // Writes out and closes out (the stream open returned), then renames
    // the file aside into place. False (errno telling why; a failed write
    // has been reported by the stream) when it was not put in place: the
    // final name holds what it held.
    [[nodiscard]] bool put_in_place(OutputFile& out);

private:
    // Renames the file aside over the final name; false, errno telling
    // why, when it could not.
    [[nodiscard]] bool rename_into_place() const;

    std::string path_;
    std::string aside_;       // empty: written in place
    std::string stop_said_;   // empty: nothing held once in place
    TemporaryFiles& temporaries_;
};
