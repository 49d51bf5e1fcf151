// Times the manual's conversion recipe table2tvp.sh (docs/project-file.md)
// on a table of SNP genotypes of 1,000 individuals in two populations,
// cells "1/2" as adegenet's df2genind writes them, at 1,000 to 30,000 loci
// (the argument): a recipe whose time grows with the table takes about 30
// times as long for 30,000 loci as for 1,000. The table is written once per
// size into the temporary directory; the script is taken from the manual as
// it stands, so the figure is that of the recipe users copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/manual_blocks.h"

namespace {

namespace fs = std::filesystem;

// A table of 1,000 SNP genotypes by loci, written at path.
void write_table(fs::path const& path, int loci)
{
    std::mt19937 draw(7);
    std::bernoulli_distribution minor(0.3);
    std::ofstream table(path);
    table << "ind\tpop";
    for (int l = 1; l <= loci; ++l) table << "\tL" << l;
    table << "\n";
    for (int r = 1; r <= 1000; ++r) {
        table << "i" << r << (r % 2 ? "\teast" : "\twest");
        for (int l = 1; l <= loci; ++l) table << "\t" << 1 + minor(draw) << "/" << 1 + minor(draw);
        table << "\n";
    }
}

// A directory holding table2tvp.sh and a table of 1,000 rows by loci; empty
// when the manual holds no such recipe. The table is written under another
// name and renamed when whole, so that an interrupted write is never taken
// for a table.
fs::path table_of(int loci)
{
    std::string const script = manual_blocks::named_block("table2tvp.sh");
    if (script.empty()) return {};
    fs::path const dir = fs::temp_directory_path() / ("tavicore_recipe_" + std::to_string(loci));
    fs::create_directories(dir);
    std::ofstream(dir / "table2tvp.sh") << script;
    if (fs::exists(dir / "panel.txt")) return dir;
    write_table(dir / "panel.txt.part", loci);
    fs::rename(dir / "panel.txt.part", dir / "panel.txt");
    return dir;
}

void BM_Table2tvp(benchmark::State& state)
{
    fs::path const dir = table_of(static_cast<int>(state.range(0)));
    if (dir.empty()) {
        state.SkipWithError("the manual holds no table2tvp.sh");
        return;
    }
    std::string const command = "cd '" + dir.string() + "' && sh table2tvp.sh panel.txt panel.tvp STANDARD";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the recipe failed");
            break;
        }
    state.counters["table_MB"] = static_cast<double>(fs::file_size(dir / "panel.txt")) / 1048576.0;
}

}  // namespace

BENCHMARK(BM_Table2tvp)->Arg(1000)->Arg(4000)->Arg(30000)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
