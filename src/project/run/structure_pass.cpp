// The genetic-structure pass of a run: the analyses that compare samples.
//
// After the within-population analyses of a pass, the run hands the pass's
// samples and structure to GenStructCalculations, which prepares the data
// (phenotypes turned into haplotype entries, allele vectors), computes the
// distance matrix between haplotypes and runs the AMOVA of the structure
// with the pairwise comparisons, the locus-by-locus AMOVA and the Mantel
// test, as the settings select, and ends with the exact tests of
// differentiation.
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

#include "amova/amova.h"
#include "amova/amova_results.h"
#include "amova/pairwise_matrices.h"
#include "foundation/errors.h"
#include "project/project.h"
#include "project/input/project_reader.h"
#include "project/result_anchors.h"
#include "report/tree_data.h"
#include "structure_tests/diff_inter_pop.h"

namespace {

constexpr int structure_not_computable = 202;   // "unable to compute Genetic Structure with current settings"

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t exact_test_task = 8192;
constexpr std::int64_t mantel_task = 65536;
constexpr std::int64_t structure_tasks = amova_task | pairwise_fst_task | exact_test_task | mantel_task;
constexpr std::int64_t amova_family_tasks = amova_task | pairwise_fst_task | mantel_task;
constexpr int heading_width = 79;

bool has_task(settings const& s, std::int64_t bits)
{
    return (s.TaskNumber & bits) != 0;
}

// Drops the AMOVA and the pairwise comparisons for the rest of the pass.
void drop_amova_tasks(settings& s)
{
    s.TaskNumber &= ~(amova_task | pairwise_fst_task);
}

void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text;
}

void write_text(std::ostream* out, std::string const& text)
{
    if (out) *out << text;
}

// The anchor suffix of a section of the pass: its group form in a pass on
// pooled samples, its population form otherwise.
char const* pass_suffix(Samples const& samples, char const* group_form, char const* population_form)
{
    return samples.GroupLevel ? group_form : population_form;
}

// Hides the AMOVA task bit for the length of a scope, when asked to.
class HiddenAmovaTask {
public:
    HiddenAmovaTask(settings& s, bool hide) : s_(s), hidden_(hide)
    {
        if (hidden_) s_.TaskNumber &= ~amova_task;
    }
    ~HiddenAmovaTask()
    {
        if (hidden_) s_.TaskNumber |= amova_task;
    }
    HiddenAmovaTask(HiddenAmovaTask const&) = delete;
    HiddenAmovaTask& operator=(HiddenAmovaTask const&) = delete;

private:
    settings& s_;
    bool hidden_;
};

// Step one of the pass: the data of the profile's kind made ready for the
// distances; the AMOVA and the pairwise comparisons are dropped for the
// pass where the data cannot carry them.
void prepare_structure_data(Project& p, std::ostream* out)
{
    settings& s = p.Settings;
    bool const microsat = ProfileSettings::DataType == MICROSAT;
    if (p.Profile.GenotypicData == 0) {
        if (microsat) p.convertMicrosatToNumberOfRepeats();
        return;
    }
    if (p.Profile.RecessiveData != 0) {
        if (microsat) p.convertMicrosatToNumberOfRepeats();
        drop_amova_tasks(s);
        write_text(out, "\n\nThe computation of AMOVA and PAIRWISE FST is"
                        "\nnot implemented yet with recessive data, sorry\n\n");
        if (out) out->flush();
        return;
    }
    if (p.Profile.GameticPhase == 0 && s.ComputeConventionalFST != 0) {
        std::string const text = "\n\nThe computation of AMOVA with the option \"CONVENTIONAL FST\" is"
                                 "\nnot possible with unknown gametic phase data.\n"
                                 "SKIPPING COMPUTATION OF GENETIC STRUCTURE\n\n";
        write_text(out, text);
        if (out) out->flush();
        log_text(text.c_str());
        if (_AOS_) _AOS_->flush();
        E.error(WARNING, "GenStructCalculations()", structure_not_computable);
        drop_amova_tasks(s);
    }
    log_text("\tConverting phenotypic to haplotypic data ...\n");
    std::clock_t const start = std::clock();
    if (p.PhenotypesConverted == 0) {
        p.SampleSet->phen_to_gam(&p.HaplotypeList, &p.Profile, &s);
        p.PhenotypesConverted = 1;
    }
    if (p.AlleleVectorsBuilt == 0) {
        p.build_all_vectors(p.AlleleDatabase);
        p.AlleleVectorsBuilt = 1;
    }
    if (_AOS_) *_AOS_ << "\tdone ! (" << project::elapsed_ms(start) << " ms)\n";
    if (microsat) p.convertMicrosatToNumberOfRepeats();
}

// Step four: the AMOVA with the pairwise comparisons, the locus-by-locus
// AMOVA and the time they took.
// The locus-by-locus AMOVA runs with the AMOVA task alone and without the
// pairwise comparisons; the settings are put back whatever way it ends.
void run_locus_by_locus(Project& p, std::ostream* out)
{
    settings& s = p.Settings;
    struct Restore {
        settings& s;
        std::int64_t tasks = s.TaskNumber;
        int pairwise = s.ComputePairwiseFST;
        int delta_mu = s.ComputeDeltaMuSqr;
        ~Restore()
        {
            s.TaskNumber = tasks;
            s.ComputePairwiseFST = pairwise;
            s.ComputeDeltaMuSqr = delta_mu;
        }
    } const restore{s};
    s.TaskNumber = amova_task;
    s.ComputePairwiseFST = 0;
    s.ComputeDeltaMuSqr = 0;
    p.LocusByLocusAMOVA(out);
}

// The analyses that read the distance matrix between haplotypes, when the
// run could not compute it (the log has said why): each selected one says
// in the result and in the log that it was not made and why, and writes
// NA in its batch summary files, where the refusal would otherwise read as
// a malformed matrix or leave no trace.
void say_matrix_not_computed(Project& p)
{
    settings& s = p.Settings;
    if (s.simulation_pass != 0) return;
    bool const groups = p.SampleSet->GroupLevel;
    std::string const why = ": the distance matrix between haplotypes (DistanceMethodAMOVA=" +
                            std::to_string(s.DistanceMethodAMOVA) + ") could not be computed";
    auto say = [&](char const* analysis) {
        write_text(s.result_file, std::string("\n") + analysis + " not performed" + why + "\n");
        E.report(WARNING, std::string(analysis) + " not performed" + why);
    };
    if (has_task(s, amova_task) && s.HaplAMOVA != 0) {
        say("AMOVA");
        amova::write_summary_not_computed(groups);
    }
    if (has_task(s, pairwise_fst_task)) {
        say("Pairwise comparisons of samples");
        write_pairwise_summaries_not_computed(s, groups);
    }
    if (has_task(s, mantel_task)) say("Mantel test");
}

void run_amova_family(Project& p, std::ostream* out, bool matrix_not_computed)
{
    settings& s = p.Settings;
    Samples const& samples = *p.SampleSet;
    bool const quiet = s.simulation_pass != 0;
    if (!quiet && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0)) log_text("\t\tComputing F statistics ...\n");
    std::clock_t const start = std::clock();
    if (!quiet) settings::message = "Computing population genetic structure...";
    bool const haplotypic_amova = s.HaplAMOVA != 0;
    if (haplotypic_amova && htmlOutput)
        print_js_doc_entry(result_doc_context(s), 2, pass_suffix(samples, "_gr_amova", "_pop_amova"), "AMOVA");
    if (haplotypic_amova || has_task(s, pairwise_fst_task | mantel_task)) {
        // For the pairwise comparisons alone the AMOVA task is hidden,
        // unless the Mantel test is asked for.
        HiddenAmovaTask const hidden(s, !haplotypic_amova && has_task(s, amova_task) && !has_task(s, mantel_task));
        if (matrix_not_computed)
            say_matrix_not_computed(p);
        else
            // A refused or abandoned analysis has reported its reason.
            (void)p.AMOVA(p.DistanceMatrix, p.HaplotypeList, *p.SampleSet, *p.GeneticStructure, p.AlleleDatabase,
                          &p.AmovaResults);
    }
    if (s.LocByLocAMOVA != 0) run_locus_by_locus(p, out);
    if (!quiet && _AOS_) *_AOS_ << "\t\tdone ! (" << project::elapsed_ms(start) << " ms)\n";
}

}  // namespace

void Project::GenStructCalculations(std::ostream* out)
{
    prepare_structure_data(*this, out);
    Samples const& samples = *SampleSet;

    if (has_task(Settings, structure_tasks)) {
        bool const amova = has_task(Settings, amova_task) && (Settings.HaplAMOVA != 0 || Settings.LocByLocAMOVA != 0);
        if (htmlOutput && (amova || has_task(Settings, pairwise_fst_task | exact_test_task)))
            print_js_aux_entry(result_doc_context(Settings), 2,
                               pass_suffix(samples, "_gr_gen_struct", "_pop_gen_struct"),
                               samples.GroupLevel ? "Genetic structure (samp=group)" : "Genetic structure (samp=pop)");
        if (amova || has_task(Settings, pairwise_fst_task)) {
            std::string const rule(heading_width, '=');
            write_text(Settings.result_file, rule + "\n== GENETIC STRUCTURE ANALYSIS\n" + rule + "\n\n");
        }
    }

    bool const distances_wanted =
        (has_task(Settings, amova_task) && Settings.HaplAMOVA != 0) ||
        (has_task(Settings, pairwise_fst_task) &&
         (Settings.ComputePairwiseFST != 0 || Settings.UnequalPopSizeDiv != 0 || Settings.PrintMissIntermatchs != 0)) ||
        has_task(Settings, mantel_task);
    bool matrix_not_computed = false;
    if ((Settings.ComputeDistanceMatrixAMOVA != 0 || Settings.ComputeConventionalFST != 0) && distances_wanted) {
        // A matrix that cannot be computed has been reported and leaves
        // the project without one: nothing is printed nor spanned by a
        // tree, and the analyses that read it say they were not made.
        matrix_not_computed = calc_dist_matrix(Settings.DistanceMethodAMOVA, Settings.GammaAValueAMOVA) == 0;
        if (!matrix_not_computed && (Settings.PrintDistanceMatrix != 0 || Settings.PrintMinSpannNetworkGlob != 0))
            print_distance_matrix();
    }

    if (has_task(Settings, amova_family_tasks)) run_amova_family(*this, out, matrix_not_computed);

    if (has_task(Settings, exact_test_task)) {
        print_js_doc_entry(result_doc_context(Settings), 2, pass_suffix(samples, "_gr_exct_tests", "_pop_exct_tests"),
                           "Exact tests");
        DiffInterPop test(&Settings, SampleSet.get());
        test.make_all_tests();
    }
}
