// The rows of the benchmarks of the expansion fits on the tests' samples:
// the name of a row for one cell of the true parameters, and the run of
// the registered rows in a scratch directory (the spatial fits make their
// results sheet in the current one).
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "simulation/expansion_fit_grid.h"

// "<fit>/n<copies>/tau<tau>/theta0_<theta0>/theta1_<theta1>".
inline std::string cell_row_name(std::string const& fit, tavi_test::GridCell const& cell)
{
    return fit + "/n" + std::to_string(cell.copies) + "/tau" + std::to_string(int(cell.tau)) + "/theta0_" +
           std::to_string(int(cell.theta0)) + "/theta1_" + std::to_string(int(cell.theta1));
}

// Runs the rows registered in the directory `scratch` of the temporary
// directory.
inline int run_rows_in_scratch(char const* scratch, int argc, char** argv)
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / scratch;
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
