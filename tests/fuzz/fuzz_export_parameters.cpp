// Fuzz target: the outlier scan's parameter file "simParamFile.txt". A file
// that is read holds counts within their bounds and at least one data set;
// a refused file is named in a WARNING of the log.
#include <sstream>

#include "config/count_limits.h"
#include "fuzz_common.h"
#include "simulation/outlier_scan_inputs.h"

namespace {

bool within(char const* key, int value)
{
    count_limits::Bound const bound = *count_limits::bound_of(key);
    return value >= bound.least && value <= bound.most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    std::string const path =
        fuzz::write_file("simParamFile.txt", std::string_view(reinterpret_cast<char const*>(data), size));
    simulation::ExportParameters e;
    std::ostringstream log;
    switch (simulation::read_export_parameters(my_string(path.c_str()), e, log)) {
    case simulation::ExportFile::read:
        if (!log.str().empty() || e.data_sets < 1 || !within(count_limits::exported_data_sets, e.data_sets) ||
            !within(count_limits::exported_loci, e.loci) || !within(count_limits::exported_groups, e.groups) ||
            !within(count_limits::exported_demes, e.demes))
            std::abort();
        break;
    case simulation::ExportFile::refused:
        if (log.str().rfind("WARNING: " + path + " line ", 0) != 0) std::abort();
        break;
    case simulation::ExportFile::absent:
        std::abort();   // the file was just written
    }
    return 0;
}
