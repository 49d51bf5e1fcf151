/*
 * Runs the selected analyses of one sample in a fixed order and writes their sections to the
 * result document. The run method tests the bits of TaskNumber and calls one block for each; a
 * block that returns false ends the whole sequence, while a refused analysis prints its reason and
 * lets the next one go on. The blocks share the sample's distance matrix and two flags, through
 * which the data check and the locus scan are done on first need and not repeated. ListView passes
 * the same object to the shared neutrality blocks, which may ask for a check or scan to be done
 * afresh.
 */
#include "datatypes/locus_sequence.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>

#include "datatypes/mismatch_table.h"
#include "datatypes/neutrality_blocks.h"
#include "datatypes/sequence_output.h"
#include "datatypes/standard_diversity.h"
#include "foundation/errors.h"
#include "popstats/pop_genetics.h"
#include "project/profile_settings.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace datatypes {

namespace {

// These are bits of TaskNumber and can be added: 21 = 1 + 4 + 16 asks for the standard indices,
// the mismatch distribution and linkage disequilibrium.
constexpr std::int64_t standard_diversity_task = 1;
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t linkage_disequilibrium_task = 16;
constexpr std::int64_t hardy_weinberg_task = 32;
constexpr std::int64_t tajima_task = 64;
constexpr std::int64_t distance_matrix_task = 2048;
// Unlike the others, this value is compared with the whole of TaskNumber and not tested as a bit.
constexpr std::int64_t allele_vectors_task = 4096;
constexpr std::int64_t fu_fs_task = 16384;

// The texts of the Ewens-Watterson and Chakraborty blocks; those of the
// other neutrality tests are not used here.
NeutralityTexts list_texts(bool standard)
{
    // The values are matched to the members of NeutralityTexts by position, so their order here
    // must follow the order of the declaration there.
    return {standard ? "PopulStandard::test_methods(settings& www)" : "PopulMicrosat::test_methods(settings& www)",
            nullptr,
            nullptr,
            "",
            "",
            "",
            "",
            0,
            "Ewens-Watterson test cannot be computed \n",
            standard ? "\t\t\tFile *.bnb not found... skipping task !\n"
                     : "\t\tFile 500k100.bnb not found... skipping task !\n",
            "Testing neutrality: Ewens-Watterson tests ...",
            "Testing neutrality: Chakraborty's test ...",
            standard ? "\tFile not found... skipping task !\n" : "\t\t\tFile not found... skipping task !\n",
            "",
            false,
            false,
            "",
            "",
            ""};
}

// The sample of a sequence as the Ewens-Watterson and Chakraborty blocks
// see it: its classes at distance 0 come from its own distances, method 0
// for microsatellites and the sample's own method for standard data.
class ListView final : public NeutralitySample {
public:
    // Only a reference is kept, so the sequence must outlive the view.
    explicit ListView(LocusSequence& q) : q_(q) {}

    PopGenetics& sample() override { return q_.sample; }
    bool phased() const override
    {
        return q_.sample.profile.GenotypicData == 0 || q_.sample.profile.GameticPhase != 0;
    }
    int segregating_sites() const override { return 0; }
    void check() override
    {
        // Clearing the flag first forces check_data to run again even if an earlier block had it
        // done; ensure_check then sets the flag once more.
        q_.dataChecked = false;
        q_.ensure_check();
    }
    void scan(settings&) override
    {
        // As in check, the scan is repeated on purpose rather than taken from the flag.
        q_.polymorphismDone = false;
        q_.ensure_scan();
    }
    // Nothing to prepare here: this sequence answers requests for Tajima's and Fu's tests with a
    // refusal text in neutrality_refusals.
    void tajima_distances(settings&, bool) override {}
    void fu_distances(settings&) override {}
    void class_distances(settings&) override { (void)q_.distances(q_.variant.standard ? -1 : 0); }
    bool mismatch_distances(settings&) override { return true; }
    void write_mismatch_method(std::ostream&, bool) override {}
    void write_mismatch_tag(std::ostream&) override {}
    SimulatedStatistics simulate(settings&, double, bool) override { return {}; }

private:
    LocusSequence& q_;
};

}  // namespace

// The sample and the settings are held by reference and must outlive the object. The result stream
// is taken from the settings once, here, and may be null, so each block tests it before writing.
LocusSequence::LocusSequence(PopGenetics& p, settings& run, Variant const& v, Distances d)
    : sample(p), s(run), result(run.result_file), variant(v), distances(std::move(d))
{
}

void LocusSequence::ensure_check()
{
    if (dataChecked) return;
    (void)sample.check_data();
    // Set whatever check_data returned: the flag means that the check was run, not that the data
    // passed it.
    dataChecked = true;
}

void LocusSequence::ensure_scan()
{
    if (polymorphismDone) return;
    (void)sample.evaluate_polymorphism(s);
    // As with the check, the flag records that the scan ran, not its outcome, so a scan that
    // failed is not tried again by the next block.
    polymorphismDone = true;
}

void LocusSequence::line_break()
{
    if (!result) return;
    *result << "\n";
    if (variant.standard) result->flush();
}

void LocusSequence::run(Block const& molecularDiversity)
{
    std::int64_t const tasks = s.TaskNumber;
    begin_sequence(sample, s);
    // A false result means that the stop flag was seen, and the remaining blocks, the refusal
    // texts included, are skipped.
    if ((tasks & standard_diversity_task) && !standard_diversity()) return;
    // This block returns nothing, so a stop during it takes effect only at the next test of the
    // flag.
    if (tasks & molecular_diversity_task) molecularDiversity(*this);
    if ((tasks & mismatch_task) && !mismatch()) return;
    if ((tasks & haplotype_frequency_task) && !haplotype_frequencies()) return;
    if (tasks & linkage_disequilibrium_task) {
        if (s.stop_flag) return;
        sample.linkage_disequilibrium_block(s, polymorphismDone);
    }
    if (tasks & hardy_weinberg_task) {
        if (s.stop_flag) return;
        sample.hardy_weinberg_block(s);
    }
    if (tasks & distance_matrix_task) {
        if (s.stop_flag) return;
        distance_matrix_only();
    }
    neutrality_refusals();
    // The view is made after the other blocks, so it starts from the flags as they left them.
    ListView view(*this);
    if (!ewens_watterson_and_chakraborty(view, list_texts(variant.standard), s, dataChecked, polymorphismDone)) return;
    // Only the task on its own builds the vectors: 4096 does, 4097 does not.
    if (tasks == allele_vectors_task) build_permutation_alleles(sample, s);
}

bool LocusSequence::standard_diversity()
{
    bool const standard = variant.standard;
    // Microsatellite data with recessive alleles skip the block without a title or notice, whereas
    // standard data get the title and a short explanation further down.
    if (!standard && s.RecessiveAllelesEM != 0) return true;
    log_line("\tComputing standard diversity indices ...\n");
    progress("Computing standard diversity indices ...");
    // Testing the flag before the title is written avoids an empty section in the document of a
    // stopped run.
    if (s.stop_flag) return false;
    std::clock_t const start = std::clock();
    if (result) {
        if (standard)
            write_section(*result, "Standard diversity indices", sample.name, 31, {"Nei1987"});
        else
            write_section(*result, "Standard diversity indices", sample.name, 31, {"Nei1987", "GarzaWilliamson2001"});
    }
    if (standard && s.RecessiveAllelesEM != 0) {
        if (result)
            *result << "Most standard diversity indices cannot be computed \n" << "for recessive data\n\n"
                    << "No. of gene copies in sample       : " << static_cast<long>(sample.sampleSize);
        line_break();
        log_done("\t", start);
        return true;
    }
    // The indices are written from what the check and the scan leave in the sample, so both must
    // come before write_standard_diversity.
    ensure_check();
    ensure_scan();
    StandardDiversityLabels labels = locus_labels;
    labels.originalLine = ProfileSettings::DataType != FREQUENCY;
    write_standard_diversity(sample, s, labels);
    if (standard && result) result->flush();
    if (standard) {
        log_done("\t", start);
        return true;
    }
    // Reached for microsatellites only, since standard data have returned above; the phenotype
    // heterozygosity is computed just for genotypes of known phase.
    if (sample.profile.GenotypicData != 0 && sample.profile.GameticPhase != 0)
        sample.compute_phenotype_heterozygosity(s, sample.phenotypes);
    log_line("\tdone !\n");
    return true;
}

bool LocusSequence::mismatch()
{
    // Genotypes of unknown phase give no definite haplotypes to compare. Returning true keeps the
    // later blocks running.
    bool const unphased = sample.profile.GenotypicData != 0 && sample.profile.GameticPhase == 0;
    if (unphased) {
        write_unphased_refusal(result, "Mismatch distribution cannot be computed \n");
        return true;
    }
    if (result)
        write_section(*result, "Mismatch distribution", sample.name, 26,
                      {"Li1977", "Rogers1995", "Harpending1994", "RogersHarpending1992",
                       "MismatchRateHeterogeneity1999"});
    // Frequency data run as the standard variant, so the data type has to be asked for separately.
    // The refusal comes under the section title already written.
    if (variant.standard && ProfileSettings::DataType == FREQUENCY) {
        if (result) *result << "Mismatch distribution cannot be computed \n" << "in case of FREQUENCY data type.";
        line_break();
        return true;
    }
    progress("Computing mismatch distribution ...");
    if (s.stop_flag) return false;
    ensure_scan();
    log_line("\tComputing mismatch distribution...\n");
    std::clock_t const start = std::clock();
    // A matrix that could not be computed gives no distribution.
    bool const matrix = distances(s.MismatchDistanceMethod) != 0;
    // Distances that fail have two meanings: with the stop flag set the sequence ends here;
    // without it the section is still completed, with N.A. moments and the reason.
    if (!matrix && s.stop_flag) return false;
    // The distribution is not attempted without a matrix, because it is computed from the one the
    // sample holds.
    bool const distribution = matrix && mismatch_distribution();
    if (result) write_mismatch_results(*result, sample, distribution);
    line_break();
    log_done("\t", start);
    return true;
}

bool LocusSequence::mismatch_distribution()
{
    // The function's own file output is dropped: the stream is attached to
    // no file. Its results stay in the sample's mismatch members; the table
    // writer copes with missing counts.
    std::fstream nowhere;
    // On a 0, write_mismatch_moments looks at mmRefusedDifference to tell which reason to print.
    return sample.compute_mm_distr(nowhere, s) != 0;
}

bool LocusSequence::haplotype_frequencies()
{
    bool const going = write_haplotype_list_section(
        sample, s,
        {variant.standard ? "Computing ML haplotype frequencies ... " : "Computing haplotype frequencies ... ",
         "\tComputing haplotype frequencies ...\n", "\tdone!\n", "Computing ML haplotype frequencies ..."});
    // The batch stream may be null, and like the result document it is flushed for standard data
    // only.
    if (variant.standard && _AOS_) _AOS_->flush();
    return going;
}

// Leaves a matrix in the sample without writing it anywhere. Its method is the one set for AMOVA,
// not that of the mismatch distribution, so it is computed again even when mismatch has already
// made one. Conventional F-statistics take the separate 0/1 matrix instead.
void LocusSequence::distance_matrix_only()
{
    ensure_check();
    ensure_scan();
    if (s.ComputeConventionalFST != 0) {
        std::ofstream unopened;   // the 0/1 matrix stays in the sample, written nowhere
        (void)sample.compute_dist_mat_for_conventional_FST(unopened, &s);
        return;
    }
    // A stop or a refused allele leaves the matrix partly filled; the
    // genetic-structure pass takes whatever matrix the sample offers, so a
    // partial one is not left for it.
    if (!distances(s.DistanceMethodAMOVA)) sample.distMatrix.reset();
}

void LocusSequence::neutrality_refusals()
{
    std::int64_t const tasks = s.TaskNumber;
    // The refusals exist only as text in the result document, so without one there is nothing to
    // do. Each appears only if its test was requested, and the sequence goes on afterwards.
    if ((tasks & tajima_task) && result) {
        write_section(*result, "Tajima's test of selective neutrality", sample.name, 42,
                      {"Tajima1989a", "Tajima1993"});
        *result << (variant.standard ? "\n\n" : "\n\n ") << "Tajima's test is not possible for "
                << variant.dataTypeText << "\n\n";
        line_break();
    }
    if ((tasks & fu_fs_task) && result) {
        write_section(*result, "Fu's Fs test of selective neutrality", sample.name, 42, {"Fu1997"});
        *result << (variant.standard ? "\n " : "\n\n ") << "Fu's Fs test is not possible for "
                << variant.dataTypeText << "\n\n";
        line_break();
    }
}

}  // namespace datatypes
