// Fuzz target: the selection of batch summary tables, glbstreams.txt, read
// at the start of a batch from the target's private directory; the tables
// it selects are then opened with their headers and closed again.
#include "fuzz_common.h"
#include "report/batch_streams.h"
#include "report/global_objects.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    fuzz::write_file("glbstreams.txt", std::string_view(reinterpret_cast<char const*>(data), size));
    (void)read_global_flags("");
    initialize_tavimoro_global_objects();
    close_all_global_streams();
    fuzz::clear_work_dir();
    return 0;
}
