// Conversions: the system's own number parsers and the keyword = value
// helpers of the project readers.
//
// The integer parsers read a text from its last character to its first:
// each digit adds its value at the current place, '-' negates what stands
// to its right and every other character is skipped, so they never fail.
// my_atof reads a standard decimal number (with or without exponent) as
// that number and any other text by the same digit rule, split into
// integer, fraction and exponent parts. The keyword = value helpers take
// one line of a project file, report a malformed line as a WARNING followed
// by a plain line naming the line number and the keyword on the log, and
// leave the decision to the reader.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "foundation/my_string.h"

// Writes value in decimal into buffer (at least 12 bytes) and returns it;
// any radix but 10 leaves an empty text and returns nullptr.
char* my_itoa(int value, char* buffer, int radix);

int my_atoi(char const* text);
std::int64_t my_atol(char const* text);
double my_atof(char const* text);

// True for a number in standard decimal notation, which my_atof reads as
// the number written: optional blanks, an optional sign, digits with an
// optional '.', an optional exponent marked by 'e' or 'E' with an optional
// sign, optional blanks, nothing else ("0.05", " -1.5e-7 ", "1E3").
// "inf", "nan", "0,5" and "0.5x" are not.
bool is_standard_number(char const* text);

// The value my_atol gives text, or nullopt when the digit rule's running
// value leaves the 64-bit range at any step (my_atol would wrap): callers
// that must not take a wrapped count refuse it instead.
std::optional<std::int64_t> exact_integer_value(char const* text);

// Reverses a text in place; an empty text or one longer than 3000
// characters is left unchanged.
void my_strrev(char* text);

// Position of the first '=' of line; 0 when the line starts with it, and 0
// after a WARNING when it has none.
int checkForPresenceOfEqualSign(my_string const& line, char const* key, int lineNumber);

// Cuts line at its first '#', which starts a comment.
void clearLineAfterPoundSign(my_string& line);

// True when line holds one of keys (written in capitals) with its letters
// a-z in any case: what an upper-cased copy of the line would show, found
// in one scan of the line without the copy.
bool containsAnyCase(my_string const& line, std::initializer_list<std::string_view> keys);

// The text between the quotes after the '=' of line (double quotes, else
// single quotes): 1, or 0 after a WARNING.
int getQuotedString(my_string const& line, my_string& value, char const* key,
                    int lineNumber);

// Everything after the first '=' of line, unchanged (the whole line without
// '='); always 1.
int getUnQuotedString(my_string const& line, my_string& value, char const* key,
                      int lineNumber);

// The number after the first '=' of line, stored in value in every case;
// false after a WARNING when text follows the number or the value is not a
// finite double.
[[nodiscard]] bool getValue(my_string const& line, double& value, char const* key,
                            int lineNumber);
