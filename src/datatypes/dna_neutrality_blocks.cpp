// The blocks of the DNA per-sample sequence that describe the mismatch
// distribution (task 4) and test selective neutrality: Tajima's test
// (64), the Ewens-Watterson tests (128), Chakraborty's test (256) and Fu's
// Fs test (16384). The neutrality tests are the blocks shared with RFLP
// samples (neutrality_blocks.h); this file gives them the DNA distances,
// the DNA simulated samples and the DNA texts.
#include <ctime>
#include <fstream>
#include <string>

#include "datatypes/dna_method_names.h"
#include "datatypes/expansion_fits.h"
#include "datatypes/neutrality_blocks.h"
#include "datatypes/popul_dna.h"
#include "datatypes/sequence_output.h"
#include "model/haplo_db.h"
#include "popstats/theta.h"
#include "run/batch_streams.h"
#include "run/settings.h"

using datatypes::identify;
using datatypes::log_done;
using datatypes::log_line;
using datatypes::progress;
using datatypes::summary;

namespace {

constexpr double simulation_transition_ratio = 0.33;

void gamma_tag(std::ostream& os, double gamma)
{
    if (gamma == 0.0)
        os << " inf\t";
    else
        os << gamma << "\t";
}

datatypes::NeutralityTexts const dna_texts{
    "PopulDNA::test_methods()",
    nullptr,
    nullptr,
    "Computing Tajima's D",
    "\n\t\tComputing Tajima's D ...\n",
    "No. of sites with substitutions (S)   : ",
    "Pairwise difference (no Gamma correction, indels not taken into account)\n\n",
    5,
    "Ewens-Watterson tests cannot be computed \n",
    "\t\tFile 500k100.bnb not found... skipping task !\n",
    "Ewens-Watterson tests",
    "Chakraborty's test",
    "\t\tFile not found... skipping task !\n",
    "Fu's Fs test",
    false,
    true,
};

}  // namespace

void PopulDNA::set_distance(int method, double gamma, double deletion, double transition, double transversion)
{
    distanceMethod = method;
    gammaA = gamma;
    deletionWeight = deletion;
    transitionWeight = transition;
    transversionWeight = transversion;
}

// ------------------------------------------------------------ block 4

bool PopulDNA::mismatch_block(settings& s, bool dataChecked, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    switch (datatypes::mismatch_opening(*this, s, phased_or_haplotypic(), "Computing mismatch distribution")) {
    case datatypes::Opening::refused: return true;
    case datatypes::Opening::stopped: return false;
    case datatypes::Opening::open: break;
    }
    if (!dataChecked) {
        (void)evaluate_polymorphism(s);
        polymorphismDone = true;
    }
    log_line("\tComputing mismatch distribution...\n");
    std::clock_t const start = std::clock();
    distanceMethod = s.MismatchDistanceMethod;
    gammaA = s.MismatchGammaAValue;
    take_weights(s);
    (void)compute_distance_matrix(nullptr, &s, 1);
    std::fstream nowhere;
    (void)compute_mm_distr(nowhere, s);

    if (result) {
        *result << "Distance method : " << datatypes::method_name(distanceMethod);
        if (gammaA == 0.0)
            *result << " (no Gamma correction)\n\n";
        else
            *result << " (Gamma correction : a=" << gammaA << ")\n\n";
    }
    std::ostream* const fits[] = {summary(_MISMATCH_, ofs_mismatch), summary(_MISMATCH_, ofs_mismatch_sp3),
                                  summary(_MISMATCH_, ofs_mismatch_sp4)};
    for (std::ostream* os : fits) {
        if (!os) continue;
        identify(*os, name);
        *os << datatypes::method_tag(datatypes::dna_method_in_use(distanceMethod));
        gamma_tag(*os, gammaA);
    }
    std::string const stars(54, '*');
    if (s.MismatchDemogExp &&
        datatypes::mismatch_fit_moments(
            *this, result, ("\n\n" + stars + "\nParameters estimated under the sudden expansion model:\n" + stars).c_str(),
            fits[0])) {
        (void)datatypes::est_demog_mis(*this, s, result);
        if (result) *result << std::endl;
    }
    if (s.MismatchSpatialExp)
        (void)datatypes::mismatch_fit_moments(
            *this, result, ("\n\n" + stars + "\nParameters estimated under the spatial expansion model:\n" + stars).c_str(),
            fits[1]);
    datatypes::mismatch_observed_counts(*this, fits[0], fits[1]);
    if (result) *result << std::endl;
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ neutrality

// The DNA sample as the neutrality blocks see it.
class PopulDNA::Neutrality final : public datatypes::NeutralitySample {
public:
    explicit Neutrality(PopulDNA& dna) : dna_(dna) {}

    PopGenetics& sample() override { return dna_; }
    bool phased() const override { return dna_.phased_or_haplotypic(); }
    int segregating_sites() const override { return dna_.numSubstitutionSites; }
    void check() override { (void)dna_.check_data(); }
    void scan(settings& s) override { (void)dna_.evaluate_polymorphism(s); }

    // Tajima's test ignores indels.
    void tajima_distances(settings& s, bool scanned) override
    {
        dna_.set_distance(0, 0.0, 0.0, s.TransitionWeight, s.TranversionWeight);
        if (!scanned) scan(s);
        (void)dna_.compute_distance_matrix(nullptr, &s, 0);
        (void)dna_.compute_molecular_diversity(s);
    }

    void fu_distances(settings& s) override
    {
        dna_.set_distance(0, 0.0, s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
        (void)dna_.compute_distance_matrix(nullptr, &s, 0);
        (void)dna_.compute_molecular_diversity(s);
    }

    void class_distances(settings& s) override
    {
        dna_.set_distance(0, 0.0, 1.0, 1.0, 1.0);
        (void)dna_.compute_distance_matrix(nullptr, &s, 0);
    }

    datatypes::SimulatedStatistics simulate(settings& s, double theta, bool tajima) override
    {
        Mut_Type model;
        model.model = Mut_Type::DNA;
        (void)dna_.simulate_sample(theta, dna_.numUsableLoci, model, dna_.gammaA, 1.0, 1.0,
                                   simulation_transition_ratio);
        Haplo_DB list;
        PopulDNA sim;
        sim.profile = dna_.profile;
        sim.name = "no_name";
        (void)sim.read_simulated_sample(dna_.tree, list, model);
        sim.sampleSize = dna_.sampleSize;
        (void)sim.check_data();
        (void)sim.evaluate_polymorphism(s);
        sim.set_distance(0, 0.0, tajima ? 0.0 : s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
        (void)sim.compute_distance_matrix(nullptr, &s, 0);
        (void)sim.compute_molecular_diversity(s);
        return datatypes::simulated_statistics(sim, sim.numSubstitutionSites, tajima);
    }

private:
    PopulDNA& dna_;
};

bool PopulDNA::neutrality_blocks(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    Neutrality view(*this);
    return datatypes::neutrality_blocks(view, dna_texts, s, dataChecked, polymorphismDone);
}
