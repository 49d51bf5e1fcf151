/*
 * Opens the batch's log and hands out run-file lines, counting the refused ones.
 */
#include "app/batch_messages.h"

#include "app/batch_driver.h"

namespace batch {

void open_log(my_string const& path)
{
    E.init_log_file(path, false);
    log("Log file path: ", path, '\n', "Core Program Directory: ", TavimoroExeDirectory, '\n');
}

my_string LinesTaken::take(RunFileLine const& line)
{
    if (line.refused) {
        ++refused_;
        tell("line ", line.number, " of the run file ", run_file, " is longer than ", my_string::max_line,
             " characters: it is refused");
    }
    // A refused line's text is still returned; only refused() tells the caller.
    return line.text;
}

}  // namespace batch
