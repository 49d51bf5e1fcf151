// A fact about the result directory that the user must know (a file kept
// aside, a file left as the user left it): said in the log, as a report
// of its type, and on standard error.
#pragma once

#include <string>

#include "foundation/errors.h"

void report_and_say(ErrorType type, std::string const& text);
