// Fixtures of the AMOVA tests: small data sets of gene copies laid out as
// a genetic structure, and an Amova object prepared over them.
//
// F1 (five haplotypes of six DNA sites, four samples in one group) is the
// fixture whose AMOVA table is worked out in the tests; its distances are
// the numbers of differing sites, counted here from the sequences.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_results.h"
#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/random.h"
#include "model/haplo_def.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"

namespace tavi_test {

inline std::vector<std::string> const f1_haplotypes = {"ACGTAC", "ACGTAT", "ACTTAT", "GCTTAT", "GCTAAT"};
// Copies of H1 .. H5 in P1 .. P4.
inline std::vector<std::vector<int>> const f1_counts = {
    {5, 3, 1, 0, 0}, {1, 4, 4, 1, 0}, {0, 1, 2, 4, 3}, {0, 0, 1, 3, 6}};

// Number of sites at which two sequences differ.
inline int differences(std::string const& a, std::string const& b)
{
    int d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d += a[i] != b[i];
    return d;
}

// The gene copies of each sample as rows, in the order the counts list
// them (counts[p][h] copies of row h).
inline std::vector<std::vector<int>> expand(std::vector<std::vector<int>> const& counts)
{
    std::vector<std::vector<int>> copies(counts.size());
    for (std::size_t p = 0; p < counts.size(); ++p)
        for (std::size_t h = 0; h < counts[p].size(); ++h)
            for (int c = 0; c < counts[p][h]; ++c) copies[p].push_back(static_cast<int>(h));
    return copies;
}

// Samples of gene copies in a structure, and an Amova prepared over them.
// Its construction selects no analysis (no task in the settings), so it
// does nothing; prepare() then runs initialize, which lays the gene copies
// out and counts them, as the construction does when the AMOVA is asked
// for.
struct AmovaData {
    std::vector<std::unique_ptr<HaploDef>> defs;
    std::vector<std::unique_ptr<Population>> samples;
    DistMat matrix;
    Structure structure;
    Samples collection;
    settings set;
    amova_results results;
    std::unique_ptr<Amova> amova;

    // One definition per matrix row (distances given); each sample's copies
    // as rows. With gene_copies, each copy is an entry of count 1 in the
    // order given (genotypic data: copies 2k and 2k + 1 are individual k);
    // otherwise the copies are counted into haplotype entries by row.
    // group_sizes: samples per group, in sample order.
    AmovaData(std::vector<std::vector<double>> const& distances, std::vector<std::vector<int>> const& copies,
              std::vector<int> const& group_sizes, bool gene_copies = false)
    {
        int const rows = static_cast<int>(distances.size());
        matrix.initializeMatrixAndArrays(rows);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j <= i; ++j) matrix(i, j) = distances[i][j];
            defs.push_back(std::make_unique<HaploDef>());
            defs.back()->matrixRow = i;
            defs.back()->id = ("h" + std::to_string(i + 1)).c_str();
        }
        for (std::size_t p = 0; p < copies.size(); ++p) {
            auto sample = std::make_unique<Population>();
            sample->name = ("pop" + std::to_string(p + 1)).c_str();
            sample->index = static_cast<int>(p);
            sample->sampleSize = static_cast<double>(copies[p].size());
            if (gene_copies) {
                for (int row : copies[p]) sample->geneCopyEntries.Add(new PHaploDef{defs[row].get(), 1});
                sample->gene_copy_list = &sample->geneCopyEntries;
            } else {
                for (int h = 0; h < rows; ++h) {
                    int n = 0;
                    for (int row : copies[p]) n += row == h;
                    if (n > 0) sample->haplotypeEntries.Add(new PHaploDef{defs[h].get(), n});
                }
            }
            samples.push_back(std::move(sample));
        }
        structure.NbGroups = static_cast<int>(group_sizes.size());
        structure.NbPopulations = static_cast<int>(copies.size());
        structure.make_groups(structure.NbGroups);
        std::size_t next = 0;
        for (std::size_t g = 0; g < group_sizes.size(); ++g) {
            structure.GroupSizes[g] = group_sizes[g];
            for (int k = 0; k < group_sizes[g]; ++k) structure.Groups[g]->Add(samples[next++].get());
        }
        set.NumPermutationsAMOVA = 0;
    }

    // The data set as a matrix of differences between sequences.
    static std::vector<std::vector<double>> sequence_distances(std::vector<std::string> const& sequences)
    {
        std::vector<std::vector<double>> d(sequences.size(), std::vector<double>(sequences.size()));
        for (std::size_t i = 0; i < sequences.size(); ++i)
            for (std::size_t j = 0; j < sequences.size(); ++j) d[i][j] = differences(sequences[i], sequences[j]);
        return d;
    }

    Amova& prepare(int individual_level = 0)
    {
        set.IncludeIndividualLevel = individual_level;
        amova = std::make_unique<Amova>(set, &structure, &collection, &matrix, nullptr, nullptr, nullptr, 0, 0,
                                        &results);
        amova->initialize();
        return *amova;
    }
};

// F1 as haplotype entries, one group.
inline AmovaData f1_data()
{
    return AmovaData(AmovaData::sequence_distances(f1_haplotypes), expand(f1_counts), {4});
}

// The design run by the Amova object, with the log open and the result
// document in a string.
class AmovaRunTest : public tavi_test::LogDirTest {
protected:
    std::ostringstream doc;

    // Runs the AMOVA of data as the project's driver does; false when the
    // construction gave up.
    bool run(AmovaData& data, std::int64_t permutations, long seed = 12345)
    {
        settings& s = data.set;
        s.TaskNumber = 512;
        s.HaplAMOVA = 1;
        s.NumPermutationsAMOVA = permutations;
        // The permuted values reach the record only when they are kept.
        s.KeepNullDistrib = 1;
        s.result_file = &doc;
        s.result_doc_path = (dir / "r.htm").c_str();
        global_ran3().seed(seed);
        try {
            Amova const analysis(s, &data.structure, &data.collection, &data.matrix, nullptr, nullptr, nullptr, 1, 0,
                                 &data.results);
        } catch (Amova::AmovaFatalError const&) {
            return false;
        }
        return true;
    }

    int reports(std::string const& type, std::string const& origin, int code)
    {
        int n = 0;
        std::string const tail = "] from function \"" + origin + "\" : " + E.message(code);
        for (std::string const& line : log_lines())
            if (line.find("#[" + type + " # ") != std::string::npos && line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        return n;
    }

    bool doc_has_line(std::string const& line) const
    {
        return ("\n" + doc.str()).find("\n" + line + "\n") != std::string::npos;
    }
};

}  // namespace tavi_test
