// Text input of the identifier-based readers.
//
// The older project reader, explore mode and the reading of a haplotype's
// content walk a project file character by character. These routines are
// their tokenizer: they skip white space and '#' comments (a comment runs to
// the end of its line), recognise section headers ("[name]"), subsection
// headers ("[[name]]") and key lines ("name = value"), and read integers,
// quoted characters, quoted or bare strings and words. Names are compared
// in lower case. A routine that reads one character too many puts it back.
// Failures are reported once here through E and told to the caller by the
// result 0; a stream is bad when its fail or bad state is set.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>

#include "foundation/my_string.h"

inline constexpr int identifier_count = 40;
inline constexpr int subsection_count = 5;

// The keywords the identifier-based readers accept, lower case.
extern char const* const Identifiers[identifier_count];
// The subsection names; the position + 1 is the code get_next_subsection
// returns.
extern char const* const SubSections[subsection_count];

// The lines of in after its reading position that hold more than blanks,
// tabs and carriage returns (a last line without a line end counts); the
// position stays where it was; 0 for a stream that cannot seek. A reader
// that is told how many rows follow (a matrix size) checks it against this
// before it allocates: every row takes a line of its own, however short,
// and no row is blank.
std::int64_t filled_lines_left(std::istream& in);

// Reads an integer that starts with a digit on the current line, skipping
// invisible characters before it (a blank is not skipped). 1 when read.
int get_int(std::ifstream& ifs, int& value);

// Reads a character between quotes (single or double, either closes either
// kind) on the current line. 1 when read.
int get_qchar(std::ifstream& ifs, char& value);

// 1 at the end of the line (newline consumed), the end of the stream or a
// comment (consumed); 0 with the character put back when text follows.
int test_end_of_line(std::ifstream& ifs);

// Skips white space and comments up to the next token. 1 when positioned
// before '[', a letter or digit, '}' or a quote (or at the end of the file);
// 0 when the stream goes bad, or after ERROR 100 for any other character.
int skip_comments(std::istream& is);

// Reads a value: a double-quoted text, a single-quoted character or a bare
// word (cut before '}', which stays in the stream, and before '/'). 1 when
// read.
int get_qstring(std::istream& is, my_string& value);

// Reads the next word of the current line, lower case; comments end the
// line. 1 when read.
int get_word(std::ifstream& ifs, my_string& value);

// 1 when name is one of Identifiers (compared exactly: lower it first).
int is_identifier(my_string& name);

// Reads the next key name (the text up to '=', cut at its first blank,
// lower case). 0 at a '[' (put back) or the end of the stream.
int get_next_ident(std::ifstream& ifs, my_string& name);

// Positions the stream after the header of section, after the header of
// subsection inside it and after the '=' of key inside that; an empty name
// matches whatever comes next at its level. 1 when positioned; 0 after
// ERROR 102 when the stream ends first.
int position_after(std::ifstream& ifs, my_string section, my_string subsection, my_string key);

// Positions the stream after the header of section.
int go_to_section(std::ifstream& ifs, my_string section);

// Reads the next subsection header; its code (1 to 5), or 0.
int get_next_subsection(std::ifstream& ifs, my_string& name);
