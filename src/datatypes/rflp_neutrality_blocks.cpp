// The blocks of the RFLP per-sample sequence that describe the mismatch
// distribution (task 4) and test selective neutrality: Tajima's test
// (64), the Ewens-Watterson tests (128), Chakraborty's test (256) and Fu's
// Fs test (16384). The neutrality tests are the blocks shared with DNA
// samples (neutrality_blocks.h); this file gives them the RFLP distances,
// the RFLP simulated samples (two-state sites) and the RFLP texts.
#include <ctime>
#include <fstream>

#include "datatypes/expansion_fits.h"
#include "datatypes/mismatch_table.h"
#include "datatypes/neutrality_blocks.h"
#include "datatypes/popul_rflp.h"
#include "datatypes/sequence_output.h"
#include "model/haplo_db.h"
#include "run/batch_streams.h"
#include "run/settings.h"

using datatypes::identify;
using datatypes::log_done;
using datatypes::log_line;
using datatypes::progress;
using datatypes::summary;

namespace {

constexpr double simulation_transition_ratio = 0.33;
constexpr int proportion_method = 1;

datatypes::NeutralityTexts const rflp_texts{
    "PopulRFLP::test_methods()",
    "PopulRFLP::test_methods#Tajima's test()",
    "PopulRFLP::test_methods#Fu's test()",
    "Testing neutrality: Computing Tajima's D ...",
    "\tComputing Tajima's D ...\n",
    "No. of segregating sites (S)          : ",
    "Pairwise difference (no Gamma correction)\n",
    4,
    "Ewens-Watterson test cannot be computed \n",
    "\t\tFile 500k100.bnb not found... skipping task !\n",
    "Testing neutrality: Ewens-Watterson tests ...",
    "Testing neutrality: Chakraborty's test ...",
    "\t\t\tFile not found... skipping task !\n",
    "Testing neutrality: Fu's Fs test ...",
    true,
    false,
};

char const* method_text(int method)
{
    return method == proportion_method ? "Proportion of difference" : "Pairwise difference";
}

}  // namespace

// ------------------------------------------------------------ block 4

bool PopulRFLP::mismatch_block(settings& s, bool& scanned)
{
    std::ostream* const result = s.result_file;
    switch (datatypes::mismatch_opening(*this, s, phased_or_haplotypic(), "Computing mismatch distribution ...")) {
    case datatypes::Opening::refused: return true;
    case datatypes::Opening::stopped: return false;
    case datatypes::Opening::open: break;
    }
    if (!scanned) {
        (void)evaluate_polymorphism(s);
        scanned = true;
    }
    log_line("\tComputing mismatch distribution...\n");
    std::clock_t const start = std::clock();
    distanceMethod = s.MismatchDistanceMethod;
    deletionWeight = s.DeletionWeight;
    (void)compute_distance_matrix(nullptr, &s, 1);
    std::fstream nowhere;
    (void)compute_mm_distr(nowhere, s);
    if (result) {
        *result << "Distance method : " << method_text(distanceMethod) << "\n\n";
        datatypes::write_mismatch_table(*result, *this);
    }
    std::ostream* const sudden = summary(_MISMATCH_, ofs_mismatch);
    std::ostream* const spatial = summary(_MISMATCH_, ofs_mismatch_sp3);
    for (std::ostream* os : {sudden, spatial}) {
        if (!os) continue;
        identify(*os, name);
        *os << method_text(distanceMethod) << " inf\t";
    }
    if (s.MismatchDemogExp &&
        datatypes::mismatch_fit_moments(*this, result,
                                        "\n\nEstimated parameters from the sudden expansion model:"
                                        "\n-----------------------------------------------------",
                                        sudden)) {
        (void)datatypes::est_demog_mis(*this, s, result);
        if (result) *result << std::endl;
    }
    if (s.MismatchSpatialExp)
        (void)datatypes::mismatch_fit_moments(*this, result,
                                              "\n\nEstimated parameters from the spatial expansion model:"
                                              "\n------------------------------------------------------",
                                              spatial);
    datatypes::mismatch_observed_counts(*this, sudden, spatial);
    if (result) *result << std::endl;
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ neutrality

// The RFLP sample as the neutrality blocks see it.
class PopulRFLP::Neutrality final : public datatypes::NeutralitySample {
public:
    explicit Neutrality(PopulRFLP& rflp) : rflp_(rflp) {}

    PopGenetics& sample() override { return rflp_; }
    bool phased() const override { return rflp_.phased_or_haplotypic(); }
    int segregating_sites() const override { return rflp_.numSubstitutionSites; }
    void check() override { (void)rflp_.check_data(); }
    void scan(settings& s) override { (void)rflp_.evaluate_polymorphism(s); }

    // Indels count in the distances of both tests when the deletion weight
    // is above 0.
    void tajima_distances(settings& s, bool scanned) override
    {
        rflp_.distanceMethod = 0;
        rflp_.deletionWeight = s.DeletionWeight;
        if (!scanned) scan(s);
        diversity(s);
    }

    void fu_distances(settings& s) override
    {
        rflp_.distanceMethod = 0;
        rflp_.deletionWeight = s.DeletionWeight;
        diversity(s);
    }

    void class_distances(settings& s) override
    {
        rflp_.distanceMethod = 0;
        rflp_.deletionWeight = 1.0;
        (void)rflp_.compute_distance_matrix(nullptr, &s, 0);
    }

    // The simulated sample is analysed with its own method (number of
    // differences) and weight (1).
    datatypes::SimulatedStatistics simulate(settings& s, double theta, bool tajima) override
    {
        Mut_Type model;
        model.model = Mut_Type::BINARY;
        (void)rflp_.simulate_sample(theta, rflp_.numUsableLoci, model, 0.0, 1.0, 1.0, simulation_transition_ratio);
        Haplo_DB list;
        PopulRFLP sim;
        (void)sim.read_simulated_sample(rflp_.tree, list, model);
        sim.sampleSize = rflp_.sampleSize;
        (void)sim.check_data();
        (void)sim.evaluate_polymorphism(s);
        (void)sim.compute_distance_matrix(nullptr, &s, 0);
        (void)sim.compute_molecular_diversity(s);
        return datatypes::simulated_statistics(sim, sim.numSubstitutionSites, tajima);
    }

private:
    void diversity(settings& s)
    {
        (void)rflp_.compute_distance_matrix(nullptr, &s, 0);
        (void)rflp_.compute_molecular_diversity(s);
    }

    PopulRFLP& rflp_;
};

bool PopulRFLP::neutrality_blocks(settings& s, bool& checked, bool& scanned)
{
    Neutrality view(*this);
    return datatypes::neutrality_blocks(view, rflp_texts, s, checked, scanned);
}
