// Escaping of names and texts that the result writers place inside markup or
// inside the string literals of the navigation-tree script.
//
// Sample names, project file names and directories come from the user's
// files and may hold any character. Written unchanged, a '<' or '&' breaks
// an XML result document and a double quote or backslash breaks the tree
// script. Ordinary names contain none of these characters and come out
// byte for byte unchanged.
#pragma once

#include "foundation/my_string.h"

// The text with '&', '<', '>' and '"' written as character entities, fit for
// XML or HTML element content and double-quoted attribute values.
my_string escape_markup(my_string const& text);

// The text fit for a JavaScript string literal in single or double quotes:
// backslash, both quote characters and line breaks are written as escapes.
my_string escape_js_string(my_string const& text);
