#include "app/batch_messages.h"

#include "app/batch_driver.h"

namespace batch {

void open_log(my_string const& path)
{
    E.init_log_file(path, false);
    log("Log file path: ", path, '\n', "Core Program Directory: ", TavimoroExeDirectory, '\n');
}

}  // namespace batch
