// Fuzz target: a whole project file, through the cleaner and the project
// reader of runs (every block reader included).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    if (!fuzz::hermetic(data, size)) return -1;
    fuzz::read_project_text(std::string_view(reinterpret_cast<char const*>(data), size));
    return 0;
}
