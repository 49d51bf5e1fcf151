// A project file of genotypic STANDARD data holding allele sizes, for the
// benchmarks that run whole analyses: samples of diploid individuals typed
// at many loci, the sizes of sample p drawn around p % classes, and one
// group holding every sample; and the in-process run of such a project.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/errors.h"
#include "project/project.h"
#include "app/batch_driver.h"
#include "config/settings.h"

struct AlleleSizeProject {
    char const* directory;   // below the temporary directory
    char const* file;        // the project file's name
    char const* title;
    int samples;
    int individuals;         // per sample
    int loci;
    unsigned seed;
    int classes;             // samples differ in their mean size modulo this
};

// Writes the project once into its directory and returns the directory.
inline std::filesystem::path write_allele_size_project(AlleleSizeProject const& p)
{
    std::filesystem::path const d = std::filesystem::temp_directory_path() / p.directory;
    std::filesystem::create_directories(d);
    std::mt19937 gen(p.seed);
    std::ofstream out(d / p.file);
    out << "[Profile]\n  Title=\"" << p.title << "\"\n  NbSamples=" << p.samples
        << "\n  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n"
           "  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int s = 0; s < p.samples; ++s) {
        std::normal_distribution<double> size(s % p.classes, 2.0);
        out << "  SampleName=\"S" << s + 1 << "\"\n  SampleSize=" << p.individuals << "\n  SampleData={\n";
        for (int i = 0; i < p.individuals; ++i)
            for (int copy = 0; copy < 2; ++copy) {
                out << (copy == 0 ? "    i" + std::to_string(s) + "_" + std::to_string(i) + " 1" : "          ");
                for (int l = 0; l < p.loci; ++l) out << " " << 100 + 2 * static_cast<int>(size(gen));
                out << "\n";
            }
        out << "}\n";
    }
    out << "[[Structure]]\n  StructureName=\"One group\"\n  NbGroups=1\n  Group={\n";
    for (int s = 0; s < p.samples; ++s) out << "    \"S" << s + 1 << "\"\n";
    out << "  }\n";
    return d;
}

// Runs the project `file` of dir once per iteration of state, in process
// and from dir, as the batch driver would, with the settings that
// configure(settings&) gives; the log goes to dir.
template <class Configure>
void run_project_in_process(benchmark::State& state, std::filesystem::path const& dir, char const* file,
                            Configure configure)
{
    std::filesystem::path const previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    TavimoroExeDirectory = (dir.string() + "/").c_str();
    settings::input_file = file;
    for (auto _ : state) {
        E.init_log_file("bench_log.txt", false);
        Project p;
        p.ValidProject = 1;
        p.Settings.XMLOutput = 0;
        configure(p.Settings);
        benchmark::DoNotOptimize(p.run());
        E.CloseLog_file();
    }
    std::filesystem::current_path(previous);
}
