// A project file of genotypic STANDARD data holding allele sizes, for the
// benchmarks that run whole analyses: samples of diploid individuals typed
// at many loci, the sizes of sample p drawn around p % classes, and one
// group holding every sample.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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
