// External names: the files that a project names after the word EXTERN, as
// the cleaner finds them on the project's lines, where each is read from,
// and whether it can be copied.
//
// An external file is read from the name as written when it begins with
// '/', else from the project's directory followed by the name (so
// "../x.txt" and "sub/x.txt" are read where they are). A name without a
// last component, or whose file cannot be read, gets no copy and its line
// stays as written: the reader reports a missing file; a name that names a
// folder, or a file that is there but cannot be read as a file, is refused
// here with the reason.
//
// It holds no state and writes nothing; it only looks at the file a name
// gives (its kind, whether it opens) to say whether it can be copied.
#pragma once

#include <string>

#include "foundation/file_helpers.h"
#include "foundation/my_string.h"

namespace project {

// An external name on a line: the line up to and with the opening quote,
// the name, and the line from the closing quote.
struct ExternalName {
    std::string before, name, after;
};

// Finds the name that line (normalised) gives after EXTERN (a line of at
// most 1,000 characters holding a quote); false when none.
[[nodiscard]] bool external_name_on(my_string const& line, ExternalName& found);

// The last component of a name.
my_string base_of(std::string const& name);

// Where the external name is read from, for a project in projectDir (with
// its '/', or empty).
my_string external_source(my_string const& projectDir, my_string const& name);

// True when the external name gets a copy: it has a last component and
// names a readable regular file.
[[nodiscard]] bool copyable(std::string const& name, my_string const& projectDir);

// Why the external name, which is not copyable, is refused: a name that is
// empty or names a folder ("", ".", "..", "dir/"), with the project's line
// userLine that gives it; a file that is there but cannot be read as a file
// (a directory, a named pipe or a device, a file that does not open), with
// the reason. Empty for a missing file, which the reader reports in its own
// words.
std::string unreadable_external(std::string const& name, my_string const& projectDir, char const* projectPath,
                                long userLine);

// Why the file at path, which the run was about to copy, is not a regular
// file that opens (its kind as an open found it; errno tells why one did
// not open): "<what> <path> <why>".
std::string unreadable_input(char const* what, char const* path, InputKind kind);

}  // namespace project
