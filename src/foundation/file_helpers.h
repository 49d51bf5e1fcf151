// File helpers: the small file-system routines shared by the driver, the
// project cleaner and the project run, and the writers of the project-file
// head and sample blocks of the phase files.
//
// They create result directories (mode 0755), delete the cleaned copies and
// old result files, copy a file line by line, normalise and test paths
// ('/' is the separator), and write the head of a project file of phased
// genotypic data with its sample blocks, so that a phase file is read again
// as a project. None of them reports anything: a failed directory creation
// or deletion leaves the file system as it was.
#pragma once

#include <ostream>

#include "foundation/my_string.h"

// Creates the directory with mode 0755; an existing directory or a missing
// parent is not reported. Returns 1.
int MY_CreateDirectory(char const* path);

// Deletes the file when it may be written (a read-only file, a directory or
// a missing path stays as it is); a symbolic link is removed, never its
// target. The file is not emptied first. Returns 1.
int MY_DeleteFile(char const* path);

// Copies the file source to the path target (target first), line by line:
// every line of the source is written with a newline, and one more newline
// ends the copy. Lines may have any length. Returns true when the copy was
// made; false, writing nothing, when the source cannot be opened, when
// target names the source itself, or when the target cannot be written.
bool MY_CopyFile(char const* target, char const* source);

// Replaces every backslash of the text by a slash, in place.
void convert_to_slash(char* text);

// True when the name is an absolute path (its first character is '/').
bool detectFullPathInFileName(my_string const& name);

// The head of a project file of phased genotypic data: the [Profile]
// section (title, number of samples, the data type's keyword and locus
// separator) and the [Data] section opening [[Samples]]. data_type is the
// project's data type (DNA 0, RFLP 1, MICROSAT 2, STANDARD 3, FREQUENCY 4).
void write_Tavimoro_header_gibbs(my_string title, int const& numSamples, int const& data_type,
                                 std::ostream& os);

// Opens one sample block: its name, size and "SampleData= {".
void write_Tavimoro_sample_header_gibbs(my_string const& name, int const& size, std::ostream& os);

// Closes one sample block and flushes the stream.
void write_Tavimoro_sample_footer_gibbs(std::ostream& os);
