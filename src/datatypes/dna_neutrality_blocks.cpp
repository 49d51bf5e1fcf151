// The blocks of the DNA per-sample sequence that describe the mismatch
// distribution (task 4) and test selective neutrality: Tajima's test
// (64), the Ewens-Watterson tests (128), Chakraborty's test (256) and Fu's
// Fs test (16384). These are the blocks shared with RFLP
// samples (neutrality_blocks.h); this file gives them the DNA distances,
// the DNA simulated samples and the DNA texts.
#include "datatypes/dna_method_names.h"
#include "datatypes/neutrality_blocks.h"
#include "datatypes/popul_dna.h"
#include "model/haplo_db.h"
#include "popstats/theta.h"
#include "config/settings.h"

namespace {

// Passed as the last argument of simulate_sample for each simulated sample, so the simulation does
// not follow the transition and transversion weights in the settings.
constexpr double simulation_transition_ratio = 0.33;

// The entries are matched to the fields of NeutralityTexts by position alone, so their order must
// follow that struct. Adjacent literals join into one entry: the last two entries are three
// literals each, and a comma between those would shift or overflow the fields.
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
    "Computing mismatch distribution",
    "\n\n******************************************************"
    "\nParameters estimated under the sudden expansion model:\n"
    "******************************************************",
    "\n\n******************************************************"
    "\nParameters estimated under the spatial expansion model:\n"
    "******************************************************",
};

}  // namespace

// Overwrites all five distance parameters together, so nothing of an earlier block's choice
// survives. It computes nothing: a matrix or diversity that should reflect the new values has to
// be computed after this call.
void PopulDNA::set_distance(int method, double gamma, double deletion, double transition, double transversion)
{
    distanceMethod = method;
    gammaA = gamma;
    deletionWeight = deletion;
    transitionWeight = transition;
    transversionWeight = transversion;
}

// ------------------------------------------------------------ neutrality

// The DNA sample as the neutrality blocks see it.
class PopulDNA::Neutrality final : public datatypes::NeutralitySample {
public:
    explicit Neutrality(PopulDNA& dna) : dna_(dna) {}

    PopGenetics& sample() override { return dna_; }
    bool phased() const override { return dna_.phased_or_haplotypic(); }
    // Returns the stored count as it stands, without starting a scan.
    int segregating_sites() const override { return dna_.numSubstitutionSites; }
    void check() override { (void)dna_.check_data(); }
    void scan(settings& s) override { (void)dna_.evaluate_polymorphism(s); }

    // Tajima's test ignores indels, and its pi counts each substitution
    // once, as S does: a substitution weight only says whether that kind
    // counts (above 0) or not.
    void tajima_distances(settings& s, bool scanned) override
    {
        set_tajima_distance(dna_, s);
        if (!scanned) scan(s);
        (void)dna_.compute_difference_diversity(s);
    }

    // Unlike Tajima's setup, this keeps the weights of the settings at their full values,
    // deletions included.
    void fu_distances(settings& s) override
    {
        dna_.set_distance(0, 0.0, s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
        (void)dna_.compute_distance_matrix(nullptr, &s, 0);
        (void)dna_.compute_molecular_diversity(s);
    }

    // Indels, transitions and transversions all weigh 1 here whatever the settings say, and only
    // the matrix is computed, no diversity.
    void class_distances(settings& s) override
    {
        dna_.set_distance(0, 0.0, 1.0, 1.0, 1.0);
        (void)dna_.compute_distance_matrix(nullptr, &s, 0);
    }

    // The one setup here that takes the method and gamma value from the settings, and the one that
    // passes failure on: false means the matrix returned 0.
    bool mismatch_distances(settings& s) override
    {
        dna_.distanceMethod = s.MismatchDistanceMethod;
        dna_.gammaA = s.MismatchGammaAValue;
        dna_.take_weights(s);
        return dna_.compute_distance_matrix(nullptr, &s, 1) != 0;
    }

    void write_mismatch_method(std::ostream& out, bool) override
    {
        out << "Distance method : " << datatypes::method_name(dna_.distanceMethod);
        // A gamma value of exactly 0 stands for no correction; 0.5 would print as "a=0.5".
        if (dna_.gammaA == 0.0)
            out << " (no Gamma correction)\n\n";
        else
            out << " (Gamma correction : a=" << dna_.gammaA << ")\n\n";
    }

    void write_mismatch_tag(std::ostream& os) override
    {
        os << datatypes::method_tag(datatypes::dna_method_in_use(dna_.distanceMethod));
        // No correction equals a gamma shape of infinity, hence "inf" rather than 0 in this
        // column.
        if (dna_.gammaA == 0.0)
            os << " inf\t";
        else
            os << dna_.gammaA << "\t";
    }

    // Makes one replicate: the observed sample generates the tips, a separate sample reads them,
    // and the statistics come from that second sample.
    datatypes::SimulatedStatistics simulate(settings& s, double theta, bool tajima) override
    {
        Mut_Type model;
        model.model = Mut_Type::DNA;
        (void)dna_.simulate_sample(theta, dna_.numUsableLoci, model, dna_.gammaA, 1.0, 1.0,
                                   simulation_transition_ratio);
        // Declared before sim so that it is destroyed after the sample that is filled with it.
        Haplo_DB list;
        PopulDNA sim;
        sim.profile = dna_.profile;
        sim.name = "no_name";
        (void)sim.read_simulated_sample(dna_.simulatedTips, list, model);
        sim.sampleSize = dna_.sampleSize;
        (void)sim.check_data();
        (void)sim.evaluate_polymorphism(s);
        // Mirrors the distances of the observed sample, tajima_distances or fu_distances, so that
        // observed and simulated statistics are comparable.
        if (tajima)
            set_tajima_distance(sim, s);
        else
            sim.set_distance(0, 0.0, s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
        (void)sim.compute_difference_diversity(s);
        return datatypes::simulated_statistics(sim, sim.numSubstitutionSites, tajima);
    }

private:
    // Takes the sample as a parameter because the observed and the simulated one both need it.
    static void set_tajima_distance(PopulDNA& p, settings const& s)
    {
        // A weight of 2.5 becomes 1, while 0 or a negative weight becomes 0.
        auto counted = [](double weight) { return weight > 0.0 ? 1.0 : 0.0; };
        p.set_distance(0, 0.0, 0.0, counted(s.TransitionWeight), counted(s.TranversionWeight));
    }

    // Not owned: the sample must outlive this view, and parameters set through it stay on the
    // sample afterwards.
    PopulDNA& dna_;
};

bool PopulDNA::neutrality_blocks(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    Neutrality view(*this);
    return datatypes::neutrality_blocks(view, dna_texts, s, dataChecked, polymorphismDone);
}

// ------------------------------------------------------------ block 4

bool PopulDNA::mismatch_block(settings& s, bool dataChecked, bool& polymorphismDone)
{
    Neutrality view(*this);
    // The shared block asks whether a check is still needed, hence the negation. dataChecked is a
    // copy here, so the caller's flag stays unchanged, unlike polymorphismDone.
    return datatypes::mismatch_block(view, dna_texts, s, !dataChecked, polymorphismDone);
}
