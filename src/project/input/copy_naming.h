// The name of an external file's cleaned copy in the result directory, or
// the refusal when no name fits: a pure decision over the names already
// taken, tested by a table of every case.
//
// The copy takes the last component of the name as written. When that name
// is taken, "_2", "_3", ... is inserted before the extension, the first
// that is free (haps.txt, haps_2.txt). A name is taken by an earlier copy
// of this run, by a file already in the result directory (a copy would
// overwrite it and then delete it), or as one of the names that the run
// writes into the result directory (the log "Tavimoro_log.txt",
// "ld_dis.xl", and every name made of the project's name followed by '.' or
// '_'); a numbered name that still is one of the run's gets a leading
// "x<n>_" instead. A name, numbered or not, longer than a file name holds
// in the result directory is refused: the refusal names the external file,
// the name, what took the name without the number, and what to do.
//
// It reads and writes nothing: the caller says what stands at a name.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

namespace project {

// What the names already taken are.
struct TakenNames {
    std::string result_dir;     // the result directory, ending with '/'
    std::string project_stem;   // the project's name without path or extension
    // The names given to this run's copies in the result directory.
    std::unordered_set<std::string> const& copies;
    // What stands at a name in the result directory (kind_named: "a file",
    // "a folder", ...), null when nothing does.
    std::function<char const*(std::string const&)> standing;
    long name_limit;   // the longest file name the result directory holds
};

// The name a copy gets.
struct CopyName {
    std::string name;      // in the result directory, one component
    int number = 1;        // the number in it (1: unnumbered)
    std::string refusal;   // why no copy may take it ("" when one may)
};

// The name of the copy of the external file read from source whose name as
// written has the last component base. The last copy named after base got
// the number last (0 for none): a name once taken stays taken while the
// copies are named, so the search goes on after it.
[[nodiscard]] CopyName name_copy(std::string const& base, std::string const& source, int last,
                                 TakenNames const& taken);

}  // namespace project
