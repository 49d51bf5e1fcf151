// cleaner: the normalised copies that a run reads instead of the user's files.
//
// Before a project is read, the run has the cleaner copy the project file
// and every external file that the project names after the word EXTERN
// into the project's result directory ("<project without extension>.res/"),
// each line normalised (line_normalisation.h): the readers then meet no tab
// and no comment. After the run rm_clean_files deletes the copies; so does
// the destructor, when the run ended before (an error, an exception,
// running out of memory).
// For each copy the cleaner registers which line of the user's file each
// of its lines came from (foundation/source_lines.h), so that the readers
// name the user's lines; the destructor withdraws these records.
//
// The cleaner reads the user's files where they are and writes or deletes
// nothing but its copies in the result directory:
// - An external file is read where its name says (external_names.h). Its
//   copy is the result directory followed by a name that no file there, no
//   other copy and none of the run's own files has (copy_naming.h). The same
//   name written twice shares one copy. The project copy then names the
//   copy, between the same quotes, so that the reader, which resolves
//   relative names against the result directory, reads it.
// - A copy is never written onto one of the files being read (as through a
//   link, or a name inside the result directory): that file then gets no
//   copy, and rm_clean_files leaves it alone. Each source's device and
//   inode are taken once, when it is registered, so that a project naming
//   thousands of external files costs the same per file.
// - The copies go only into a result directory that the run owns. A result
//   directory that is a symbolic link (to the project's own directory, or
//   to any other directory of the user) gives the project no copy: the run
//   stops with a log line and nothing is written or deleted there. A
//   copy's name that no file name in the result directory can hold is
//   refused before the copy is made, and the run stops.
// - Every copy is made, checked and deleted through one descriptor of the
//   result directory: the one that the run (or the translation) opened,
//   locked and holds for its writers (LockedResultDir), or, when none holds
//   it, one that the cleaner opens, locks and holds itself while it lives;
//   a directory locked by another process then gets no copy. A result
//   directory replaced by a link while the run goes on leads no copy and
//   no deletion elsewhere.
// - The copies are the run's own by its record of them (report/own_copies.h):
//   each is written in the run's folder of copies, recorded, and given its
//   name where nothing stands. rm_clean_files, and the cleaner's end
//   whatever ends the run, settle each copy by the record's rule (removed
//   when it still holds the bytes the run made there, set aside when only
//   a stopped run's bytes are).
//   Before the project copy is made, what a stopped run recorded is
//   settled, whatever the project holds now. A stopped run's copy held (its
//   bytes with another time) leaves its name free for a copy: the copy
//   replaces it where it holds those very bytes, else it is set aside.
//   Whatever else then stands at the project copy's name is no copy that a
//   record vouches for (the user's, a copy edited by hand, a folder, a
//   link): it stays, and the run stops naming it by its path and kind, in
//   the log and on standard error, and says what to do.
//
// Paths and names have no length limit below my_string's.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/my_string.h"
#include "foundation/value_array.h"
#include "project/input/copy_naming.h"
#include "project/input/external_names.h"
#include "report/own_copies.h"

class LineOrigins;

class cleaner {
public:
    cleaner();
    cleaner(cleaner const&) = delete;
    cleaner& operator=(cleaner const&) = delete;
    ~cleaner();

    // Makes all copies of the project projectPath; returns 1 whatever
    // happened (a file that could not be copied is left to the reader).
    // The separator given, the class-wide value that the previous project
    // of a batch left, is not used: the project's own declaration is.
    int execute(char separator, char const* projectPath);

    // Path of the project copy, or null when the project could not be read.
    char const* get_clean_proj() const;
    // False when a copy could not be made or written whole (reported, and
    // the cut copy deleted): the run must then read none of the copies.
    [[nodiscard]] bool copies_whole() const;
    // The result directory, ending with '/' ("" before a project was read).
    char const* get_proj_dir() const;
    // Deletes every copy that this run created and that is still as it
    // created it (a missing one is skipped silently; one that cannot be
    // deleted is named, and the next run deletes it).
    void rm_clean_files();

private:
    my_string projectPath;   // the project path given to execute
    my_string line;          // the line being copied, normalised in place
    MY_TArrayAsVector<my_string> sourceFiles;   // project path, then EXTERN names as written
    MY_TArrayAsVector<my_string> copyFiles;     // one copy path per source ("" for none)
    MY_TArrayAsVector<long> kinds;              // 0 project file, 1 external file
    char separator = '\0';   // the locus separator turned to blanks; NUL: none
    my_string projectDir;    // directory part of the project path, with its '/'
    my_string resultDir;     // project path without extension, then ".res/"
    int resultDirFd = -1;   // the result directory: the one held for the run, or ownResultDir
    LockedResultDir ownResultDir;   // the result directory when no run holds it
    // The file (device and inode) of each source, as stat gives it.
    struct FileKey {
        dev_t device;
        ino_t inode;
        bool operator==(FileKey const&) const = default;
    };
    struct FileKeyHash {
        std::size_t operator()(FileKey const& key) const;
    };
    std::unordered_set<FileKey, FileKeyHash> sourceKeys;
    std::unordered_map<std::string, long> sourceIndex;   // external name as written -> its entry
    std::unordered_set<std::string> copyNames;           // names given to copies in the result directory
    std::unordered_map<std::string, int> lastCopyNumber;  // base name -> number of its last copy (1: unnumbered)
    OwnCopies copies_;          // the copies this run made, recorded
    bool copyFailed = false;    // a copy could not be made or written whole

    // Copies source k as a project file; false when it cannot be opened.
    bool clean_proj_file(int const& k);
    // Copies source k as an external file; 0 when k is out of range, the
    // source cannot be opened or there is no copy path for it.
    int clean_haplo_file(int const& k);
    // The copy of the external file of that name as written in the
    // project: the one it has, else a new one registered when the file can
    // be copied; null when it gets none. userLine is the project's line
    // that names it.
    my_string copy_for_external(std::string const& name_as_written, long userLine);

    // Where source k is read from, and where an external name is read from.
    my_string source_path(long k) const;
    my_string external_source(my_string const& name) const;
    // The name of the copy of the external file read from source whose
    // name's last component is base: one that nothing in the result
    // directory, no other copy and none of the run's files has, or why none
    // fits.
    project::CopyName copy_name_for(std::string const& base, std::string const& source);
    // Takes the result directory held for the run, or opens (not through a
    // link), locks and holds it; why no copy may go there (it is a link, it
    // cannot be opened, another process holds its lock), empty when they may.
    std::string open_result_dir();
    // Why the project copy may not be written at copy (something stands
    // there, named by its path and kind); empty when it may.
    std::string copy_place_refusal(my_string const& copy) const;

    // The project copy's line for ref when its copy is named copy.
    std::string line_naming(project::ExternalName const& ref, std::string const& copy);
    // The bytes of the project copy, made from the project file read from
    // in and handed to sink. Each line is normalised; a line naming an
    // external file goes to sink.external(ref, userLine), which writes the
    // line naming the copy, or returns false when the file gets no copy;
    // the others, once their separator declaration is rewritten, go with
    // their line end to sink.put_line(bytes, userLine) unless empty; one
    // more line end ends the copy. The reading stops once sink.good() is
    // false.
    class CopyWriter;
    void project_copy_lines(std::istream& in, CopyWriter& sink);
    // The same for the copy of an external file: every line normalised,
    // with its line end; the read that meets the end of the input gives one
    // more, empty, line.
    void external_copy_lines(std::istream& in, CopyWriter& sink);
    // Writes a copy into the file open at fd, through the checked writer:
    // a failed write is reported with the copy's name and ends the copy.
    class CopyWriter {
    public:
        // origins, when given, learns the user's line of each line written.
        CopyWriter(cleaner& owner, int fd, my_string const& copy, LineOrigins* origins);
        // Writes text and a line end.
        void put_line(std::string_view text, long userLine);
        // Records that the user's line userLine, a comment alone, is left out.
        void left_comment(long userLine);
        bool external(project::ExternalName const& ref, long userLine);
        bool good() const { return buffer_.error() == 0; }
        // Writes out what is buffered; true when the whole copy was written.
        [[nodiscard]] bool finish();
        // Closes fd, the copy's descriptor; a failed close is reported as a
        // failed write. True when the whole copy was written and closed.
        [[nodiscard]] bool close(FileDescriptor& fd);

    private:
        cleaner& owner_;
        DescriptorStreamBuf buffer_;
        std::ostream out_;
        LineOrigins* origins_;
    };
    // Copy k could not be made (error, the system's) or written whole (0:
    // the writer reported it): what was written of it is deleted, and the
    // run reads none of the copies.
    void give_up_copy(long k, int error);
    // Registers the external name, read from path, with its copy.
    void add_external(my_string const& name, my_string const& copy);
    // Notes the file at path among the sources that no copy may overwrite.
    void note_source(char const* path);
    // Ends copy k, written by writer through fd from the source read from
    // in: true when the whole source was read and the copy was written out,
    // closed and given its name, recorded. Otherwise the source that could
    // not be read is named (the writer names a copy it could not write)
    // and the copy is given up.
    [[nodiscard]] bool keep_copy(long k, std::istream& in, CopyWriter& writer, FileDescriptor& fd);
    // Reports what cannot be copied ("<what>: nothing was run") in the log
    // and on standard error, and fails the copies.
    void refuse(std::string const& what);
    // Reports the file at path, which did not open as a regular file when
    // it was to be copied (kind: what stood at its name, errno telling why
    // it did not open), and fails the copies.
    void refuse_unopened(char const* what, char const* path, InputKind kind);
    // The name of a path inside the result directory.
    char const* name_in_result_dir(my_string const& path) const;
    // True when path is the same file as one of the sources.
    bool is_a_source(char const* path) const;
};
