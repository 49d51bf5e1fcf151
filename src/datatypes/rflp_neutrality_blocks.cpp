// The blocks of the RFLP per-sample sequence that describe the mismatch
// distribution (task 4) and test selective neutrality: Tajima's test
// (64), the Ewens-Watterson tests (128), Chakraborty's test (256) and Fu's
// Fs test (16384). These are the blocks shared with DNA
// samples (neutrality_blocks.h); this file gives them the RFLP distances,
// the RFLP simulated samples (two-state sites) and the RFLP texts.
#include "datatypes/mismatch_table.h"
#include "datatypes/neutrality_blocks.h"
#include "datatypes/popul_rflp.h"
#include "model/haplo_db.h"
#include "config/distance_method_use.h"
#include "config/settings.h"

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
    "Computing mismatch distribution ...",
    "\n\nEstimated parameters from the sudden expansion model:"
    "\n-----------------------------------------------------",
    "\n\nEstimated parameters from the spatial expansion model:"
    "\n------------------------------------------------------",
};

char const* method_text(int method)
{
    return method == proportion_method ? "Proportion of difference" : "Pairwise difference";
}

}  // namespace

// ------------------------------------------------------------ neutrality

// The RFLP sample as the neutrality blocks see it.
class PopulRFLP::Neutrality final : public datatypes::NeutralitySample {
public:
    explicit Neutrality(PopulRFLP& rflp) : rflp_(rflp) {}

    PopGenetics& sample() override { return rflp_; }
    bool phased() const override { return rflp_.phased_or_haplotypic(); }
    int segregating_sites() const override { return rflp_.segregating_sites(); }
    void check() override { (void)rflp_.check_data(); }
    void scan(settings& s) override { (void)rflp_.evaluate_polymorphism(s); }

    // Indels count in the distances of both tests, and in Tajima's S, when
    // the deletion weight is above 0.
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

    bool mismatch_distances(settings& s) override
    {
        rflp_.distanceMethod = distance_methods::used(RFLP, distance_methods::Use::mismatch, s.MismatchDistanceMethod);
        rflp_.deletionWeight = s.DeletionWeight;
        return rflp_.compute_distance_matrix(nullptr, &s, 1) != 0;
    }

    void write_mismatch_method(std::ostream& out, bool distribution) override
    {
        out << "Distance method : " << method_text(rflp_.distanceMethod) << "\n\n";
        if (distribution) datatypes::write_mismatch_table(out, rflp_);
    }

    void write_mismatch_tag(std::ostream& os) override { os << method_text(rflp_.distanceMethod) << "\t inf\t"; }

    // The simulated sample is analysed with its own method (number of
    // differences) and weight (1).
    datatypes::SimulatedStatistics simulate(settings& s, double theta, bool tajima) override
    {
        Mut_Type model;
        model.model = Mut_Type::BINARY;
        (void)rflp_.simulate_sample(theta, rflp_.numUsableLoci, model, 0.0, 1.0, 1.0, simulation_transition_ratio);
        Haplo_DB list;
        PopulRFLP sim;
        (void)sim.read_simulated_sample(rflp_.simulatedTips, list, model);
        sim.sampleSize = rflp_.sampleSize;
        (void)sim.check_data();
        (void)sim.evaluate_polymorphism(s);
        (void)sim.compute_distance_matrix(nullptr, &s, 0);
        (void)sim.compute_molecular_diversity(s);
        return datatypes::simulated_statistics(sim, sim.segregating_sites(), tajima);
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

// ------------------------------------------------------------ block 4

bool PopulRFLP::mismatch_block(settings& s, bool& scanned)
{
    Neutrality view(*this);
    return datatypes::mismatch_block(view, rflp_texts, s, !scanned, scanned);
}
