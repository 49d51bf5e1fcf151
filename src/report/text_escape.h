// Escaping of names and texts that the result writers place inside markup or
// inside the string literals of the navigation-tree script.
//
// Sample, individual, haplotype and allele names, project file names and
// directories come from the user's files and may hold any byte. Written
// unchanged, a '<' or '&' breaks an XML result document, a control byte is
// a character that XML 1.0 refuses everywhere (even as a character
// reference), and a double quote or backslash breaks the tree script.
// Ordinary names contain none of these and come out byte for byte unchanged.
// The result document declares ISO-8859-1, in which every byte from 0x80
// up is a character XML allows, so such bytes are kept as they are.
#pragma once

#include "foundation/my_string.h"

// The text with '&', '<', '>' and '"' written as character entities, fit for
// XML or HTML element content and double-quoted attribute values. Each
// byte below 0x20 other than TAB, LF and CR, which XML 1.0 refuses, is
// replaced by the replacement character U+FFFD (as "&#xFFFD;") rather than
// dropped, so that the reader sees that something stood there and names
// that differ only in such bytes still differ.
my_string escape_markup(my_string const& text);

// A path as a link of a page: blanks written as "%20" and backslashes as
// "%5C". A backslash is a character of a file name on this system, and a
// browser takes a bare one in a file link for a slash, which would lead to
// the file of another folder.
my_string link_to_path(my_string const& path);

// The text fit for a JavaScript string literal in single or double quotes:
// backslash, both quote characters and line breaks are written as escapes.
my_string escape_js_string(my_string const& text);
