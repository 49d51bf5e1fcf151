// The per-sample sequence of analyses of a DNA sample (PopulDNA members):
// test_methods runs the blocks that TaskNumber selects in their order and
// stops when the stop flag is set; the standard diversity (task 1), the
// haplotype list (8) and the distance block (2048) are here, the molecular
// diversity block in dna_molecular_diversity_block.cpp, the mismatch and
// neutrality blocks in dna_neutrality_blocks.cpp.
//
// It owns the order of the blocks and the flags that say whether the data
// check and the polymorphism scan have run; it takes the weights, method and
// gamma shape of each block from the settings and writes the sections'
// headings and progress. The statistics are the sample's and the free
// functions' it calls.
#include "datatypes/popul_dna.h"

#include <cstdint>
#include <fstream>
#include <ostream>

#include "datatypes/sequence_output.h"
#include "datatypes/standard_diversity.h"
#include "popstats/test_output.h"
#include "config/settings.h"

using datatypes::log_line;
using datatypes::progress;
using datatypes::write_section;

namespace {

// Task bits of the blocks built here.
constexpr std::int64_t standard_diversity_task = 1;
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t linkage_disequilibrium_task = 16;
constexpr std::int64_t hardy_weinberg_task = 32;
constexpr std::int64_t distance_matrix_task = 2048;
constexpr std::int64_t allele_vectors_task = 4096;
constexpr std::int64_t fu_fs_task = 16384;

}  // namespace

void PopulDNA::test_methods(settings& s)
{
    std::int64_t const tasks = s.TaskNumber;
    datatypes::begin_sequence(*this, s);
    bool dataChecked = false;
    bool polymorphismDone = false;
    if ((tasks & standard_diversity_task) && !standard_diversity_block(s, dataChecked)) return;
    if (tasks & molecular_diversity_task) molecular_diversity_block(s, dataChecked, polymorphismDone);
    if ((tasks & mismatch_task) && !mismatch_block(s, dataChecked, polymorphismDone)) return;
    if ((tasks & haplotype_frequency_task) && !haplotype_frequency_block(s)) return;
    if (tasks & linkage_disequilibrium_task) {
        if (s.stop_flag) return;
        linkage_disequilibrium_block(s, polymorphismDone);
    }
    if (tasks & hardy_weinberg_task) {
        if (s.stop_flag) return;
        hardy_weinberg_block(s);
    }
    if (tasks & distance_matrix_task) {
        if (s.stop_flag) return;
        distance_matrix_block(s, dataChecked, polymorphismDone);
    }
    if (!neutrality_blocks(s, dataChecked, polymorphismDone)) return;
    if ((tasks & fu_fs_task) == 0) {
        fuFsValue = 0.0;
        fuFsPValue = -1.0;
        fuFsEnd = {};
        if (tasks == allele_vectors_task) datatypes::build_permutation_alleles(*this, s);
    }
}

bool PopulDNA::standard_diversity_block(settings& s, bool& dataChecked)
{
    if (s.RecessiveAllelesEM != 0) return true;
    log_line("\tComputing standard diversity indices ...\n");
    progress("Computing standard diversity indices ...");
    if (s.stop_flag) return false;
    if (std::ostream* const result = s.result_file)
        write_section(*result, "Standard diversity indices", name, 31, {"Nei1987"});
    take_weights(s);
    (void)check_data();
    (void)evaluate_polymorphism(s);
    datatypes::write_standard_diversity(*this, s, datatypes::sequence_labels);
    dataChecked = true;
    if (profile.GenotypicData != 0 && profile.GameticPhase != 0) compute_phenotype_heterozygosity(s, phenotypes);
    log_line("\tdone !\n");
    return true;
}

bool PopulDNA::haplotype_frequency_block(settings& s)
{
    return datatypes::write_haplotype_list_section(
        *this, s,
        {"Computing haplotype frequencies ...", "\tComputing haplotype frequencies ...\n", "\tdone !\n",
         "Computing haplotype frequencies ..."});
}

void PopulDNA::distance_matrix_block(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    if (!dataChecked) {
        (void)check_data();
        dataChecked = true;
    }
    if (!polymorphismDone) {
        (void)evaluate_polymorphism(s);
        polymorphismDone = true;
    }
    if (s.ComputeConventionalFST == 0) {
        distanceMethod = s.DistanceMethodAMOVA;
        gammaA = s.GammaAValueAMOVA;
        take_weights(s);
        // A refused pair or a stop leaves the matrix partly filled; the
        // genetic-structure pass takes whatever matrix the sample offers, so
        // a partial one is not left for it.
        if (!compute_distance_matrix(nullptr, &s, distanceMethod == 0 ? 0 : 1)) distMatrix.reset();
    } else {
        std::ofstream unopened;
        (void)compute_dist_mat_for_conventional_FST(unopened, &s);
    }
}
