/*
 * Passes one message to E first, then prints it, prefixed, to standard error.
 */
#include "report/result_dir_notice.h"

#include <iostream>

void report_and_say(ErrorType type, std::string const& text)
{
    E.report(type, text);
    std::cerr << "tavicore: " << text << std::endl;
}
