// Fuzz target: the simulation file of an earlier outlier scan, read under
// the finite island model and under the hierarchical one. Every line read
// adds one (FST, H_B) pair, and the bounds of H_B hold every H_B added.
#include <algorithm>
#include <sstream>

#include "fuzz_common.h"
#include "simulation/outlier_scan_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    std::string const path =
        fuzz::write_file("sim.txt", std::string_view(reinterpret_cast<char const*>(data), size));
    for (bool const hierarchical : {false, true}) {
        simulation::OutlierNullDistribution null;
        std::ostringstream log;
        int const read = simulation::read_simulation_file(my_string(path.c_str()), hierarchical, null, log);
        if (read < 0 || static_cast<std::size_t>(read) != null.fst.size() || null.fst.size() != null.het.size())
            std::abort();
        for (double const H : null.het)
            if (H > null.het_max || H < null.het_min) std::abort();
    }
    return 0;
}
