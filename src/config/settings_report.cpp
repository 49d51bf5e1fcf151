// The settings block at the head of every result document, the names of the
// distance methods and the table of significant linkage disequilibrium.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <string>

#include "config/distance_method_use.h"
#include "foundation/fixed_format.h"
#include "foundation/tri_mat.h"
#include "project/profile_settings.h"
#include "report/citations.h"
#include "report/global_objects.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

// Bits of TaskNumber that have a block in the settings report.
enum TaskBit : std::int64_t {
    // Each value is a distinct power of two, so one TaskNumber can carry any combination of tasks.
    // For example, 48 selects linkage (16) and hardy_weinberg (32). A new entry needs an unused
    // bit, or two blocks would be switched together.
    standard_indices = 1,
    molecular_diversity = 2,
    mismatch = 4,
    haplotype_frequencies = 8,
    linkage = 16,
    hardy_weinberg = 32,
    tajima = 64,
    ewens_watterson = 128,
    chakraborty = 256,
    amova = 512,
    pairwise_fst = 1024,
    population_differentiation = 8192,
    fu = 16384,
    genotype_assignment = 32768,
    mantel = 65536,
};

// Column widths of the linkage table: p-values, or the symbols '+', '-' and
// '*', widened to hold "N.A." when a pair was not tested.
constexpr int p_value_width = 7;
// These widths leave out the one-character separator that follows each cell, which is why
// write_rule counts width + 1 for each column.
constexpr int symbol_width = 3;
constexpr int untested_symbol_width = 4;
char const* const not_tested = "N.A.";

// The mask leaves one bit, so the test is against zero and not against 1: with TaskNumber 48,
// asking for linkage yields 16.
bool has_task(settings const& s, TaskBit bit)
{
    return (s.TaskNumber & bit) != 0;
}

// Haplotypic data, or genotypic data whose gametic phase is known.
bool haplotypic_or_phased(settings const& s)
{
    // The phase matters only for genotypic data. For haplotypic data the first test already
    // decides, whatever gametic_phase holds.
    return s.genotypic_data == 0 || s.gametic_phase != 0;
}

// Name of distance method `method` for the project's data type, or null.
char const* distance_method_name(int method)
{
    // The data type comes from ProfileSettings and not from a settings object, so the same method
    // number can give another name, or null, once DataType changes.
    return distance_methods::name(ProfileSettings::DataType, method);
}

// The end of a report line that names a distance method: the name and its
// newline; where the data type has no name for the method (FREQUENCY
// data) the newline alone, so that the next setting does not run on after
// the label.
void write_distance_name(settings const& s, std::ostream& out, int method)
{
    // Exactly one newline is written on either path. The test is needed here because
    // print_distance_method writes nothing at all, not even the newline, when the name is null.
    if (distance_method_name(method))
        s.print_distance_method(out, method);
    else
        out << "\n";
}

// Significant digits implied by the frequency threshold: 1e-5 gives 5.
int significant_digits(double frequency_threshold)
{
    // The cast cuts toward zero, so the 0.1 keeps a logarithm that lands just above a whole number
    // from losing a digit. For 1e-5, log10 gives about -5, less 0.1 is -5.1, cut to -5, and abs
    // makes it 5. For 0.05 it is -1.3, then -1.4, giving 1. The argument must be positive and
    // finite, which write_general checks before the call, since converting an infinite or NaN
    // logarithm to int is undefined.
    return std::abs(static_cast<int>(std::log10(frequency_threshold) - 0.1));
}

// The banner text is the same in both output modes; xmlOutput only decides whether the opening and
// closing tags surround it. Both tag lines must depend on the same flag to stay paired.
void write_title(std::ostream& out)
{
    TXmlTag const title("title");
    if (xmlOutput) out << title.open() << "\n";
    out << "==============================\n"
        << "Settings used for Calculations\n"
        << "==============================\n"
        << "\n";
    if (xmlOutput) out << title.close() << "\n";
}

// This block does not depend on TaskNumber. A zero, negative or NaN threshold fails the comparison
// with 0 and is reported as unspecified, so significant_digits is not called with a value it
// cannot convert.
void write_general(settings const& s, std::ostream& out)
{
    out << " General settings:\n"
        << " -----------------\n"
        << "        Deletion Weight                = " << s.DeletionWeight << "\n"
        << "        Transition Weight Weight       = " << s.TransitionWeight << "\n"
        << "        Tranversion Weight Weight      = " << s.TranversionWeight << "\n"
        << "        Epsilon Value                  = " << s.EpsilonValue << "\n";
    // A threshold too large for a digit count (infinite) is unspecified too.
    if (s.FrequencyThreshold > 0 && std::isfinite(s.FrequencyThreshold))
        out << "        Significant digits for output  = " << significant_digits(s.FrequencyThreshold)
            << "\n";
    else
        out << "        Significant digits for output  = unspecified\n";
    out << (s.InferHaplotypeDefinitionFromDistanceMatrix != 0
                ? "        Infer haplotype definition from distance matrix"
                : "        Use original haplotype definition")
        << "\n"
        << "        Alllowed level of missing data = " << s.AllowedLevelOfMissingData << "\n"
        << "\n";
}

void write_molecular_diversity(settings const& s, std::ostream& out)
{
    out << "    Molecular Diversity:\n"
        << "    --------------------\n"
        << "        Molecular Distance :";
    // The label before this ends without a newline, so this call has to finish the line before the
    // GammaA value is written.
    write_distance_name(s, out, s.DistanceMethod);
    out << "        GammaA Value       = " << s.GammaAValue << "\n"
        << "        Theta estimators   : \n";
    // The order of these lines is tied to the bits of ComputeTheta: entry i is printed when bit i
    // is set. Reordering the array would change which estimator a stored setting reports.
    char const* const theta_lines[] = {"            Theta(Hom)\n", "            Theta(S)\n",
                                       "            Theta(k)\n", "            Theta(Pi)\n"};
    // The bits are tested independently, so several lines can appear. With ComputeTheta 5, bits 0
    // and 2 are set and the lines for Theta(Hom) and Theta(k) are printed; with 0 none is.
    for (int i = 0; i < 4; ++i)
        if (s.ComputeTheta & (1 << i)) out << theta_lines[i];
    out << "\n";
    if (s.PrintMinSpannNetworkPop)
        out << "        Compute minimum spanning network between haplotypes" << "\n";
    if (s.PrintHaplDistMat) out << "        Print out inter-haplotypic distance matrix" << "\n";
}

void write_mismatch(settings const& s, std::ostream& out)
{
    out << "    Mismatch Distribution:\n"
        << "    ----------------------\n";
    // For genotypic data of unknown phase the heading stands alone, with no distance, gamma or
    // bootstrap lines under it.
    if (!haplotypic_or_phased(s)) return;
    out << "        Molecular Distance             : ";
    write_distance_name(s, out, s.MismatchDistanceMethod);
    out << "        GammaA Value                   = " << s.MismatchGammaAValue << "\n"
        << "        Number of bootstrap replicates : " << s.NumBootExpDem << "\n";
}

void write_haplotype_frequencies(settings const& s, std::ostream& out)
{
    out << "    Haplotypic Frequency estimation:\n"
        << "    --------------------------------\n"
        << "        Make estimations at the:" << "\n";
    // With haplotypes directly known, the haplotypic level is listed without consulting
    // ComputeAllHaplotypesEM, and only the locus level is optional. The starting conditions,
    // iteration limit and bootstrap settings are reported only in the other branch, for genotypes
    // of unknown phase.
    if (haplotypic_or_phased(s)) {
        out << "            Haplotypic level" << "\n";
        if (s.ComputeAllAllelesEM) out << "            Locus level" << "\n";
    } else {
        if (s.ComputeAllHaplotypesEM) out << "            Haplotypic level" << "\n";
        if (s.ComputeAllSubHaplotypesEM) out << "            Pairs of loci" << "\n";
        if (s.ComputeAllAllelesEM) out << "            Locus level" << "\n";
        if (!s.ComputeAllAllelesEM && !s.ComputeAllHaplotypesEM)
            out << "            no Estimation selected" << "\n";
        out << "        Initial Conditions               = " << s.InitialConditionsEM << "\n"
            << "        Maximum No. Of Iterations        = " << s.MaximumNumOfIterationsEM << "\n"
            << "        Bootstrap Replicates             = " << s.NumBootstrapReplicatesEM << "\n"
            << "        Initial Conditions for Bootstrap = " << s.NumInitCondBootstrapEM << "\n"
            << (s.RecessiveAllelesEM ? "        Recessive Data" : "        No recessive Data") << "\n"
            << (s.CompactHaplotypeDataBaseEM ? "        Compact Haplotypes"
                                             : "        Do not Compact Haplotypes")
            << "\n";
    }
    out << "\n";
}

// No task bit guards these lines. Each flag adds its own line, without a heading, so with all
// three off nothing is written, and otherwise the lines follow directly on whatever block was
// printed before.
void write_site_frequency_spectra(settings const& s, std::ostream& out)
{
    if (s.ComputePopSFS) out << "        Compute Site Frequency Spectrum within populations" << "\n";
    if (s.ComputeJointSFS)
        out << "        Compute joint Site Frequency Spectrum between all pairs of populations" << "\n";
    if (s.ComputeMultiSFS)
        out << "        Compute joint multidimensional Site Frequency Spectrum" << "\n";
}

void write_linkage(settings const& s, std::ostream& out)
{
    out << "    Linkage disequilibrium test:\n"
        << "    ----------------------------\n";
    // MarkovChainStepsLD has two meanings, chosen here: the length of the Markov chain when the
    // phase is known or not needed, and the number of permutations when it is unknown. A change to
    // that setting affects both kinds of run.
    if (haplotypic_or_phased(s)) {
        out << "        No. of steps in Markov chain      = " << s.MarkovChainStepsLD << "\n"
            << "        No. of Dememorisation Steps       = " << s.MarkovChainDememorisationStepsLD << "\n"
            << "        Required precision on Probability = " << s.PrecisionOnPValueLD << "\n"
            << (s.ComputeDvalues ? "        D and D' coefficients for all pairs of alleles : Yes"
                                 : "        D and D' coefficients for all pairs of alleles : No")
            << "\n";
    } else {
        out << "        No. of permutations          = " << s.MarkovChainStepsLD << "\n"
            << "        No. of Initial conditions    = " << s.InitialCondEMLD << "\n";
    }
    // Any nonzero flag counts as Yes here, while print_diseq_table tells mode 1 from the others.
    // The significance level is listed only when the table is requested.
    if (s.PrintFlagHistogramLD)
        out << "        Print Histogram and table : Yes" << "\n"
            << "        Significance level        = " << s.SignificanceLevelLD << "\n";
    else
        out << "        Print Histogram and table : No" << "\n";
    out << "\n";
}

void write_hardy_weinberg(settings const& s, std::ostream& out)
{
    out << "    Hardy-Weinberg equilibrium test:\n"
        << "    --------------------------------\n";
    // Haplotypic data get the heading and the closing blank line only. Unlike the linkage block,
    // this one looks at genotypic_data alone, so a known gametic phase does not suppress the
    // parameters.
    if (s.genotypic_data) {
        out << "        No. of steps in Markov chain      = " << s.MarkovChainStepsHW << "\n"
            << "        No. of Dememorisation Steps       = " << s.MarkovChainDememorisationStepsHW << "\n"
            << "        Required precision on Probability = " << s.PrecisionOnPValueHW << "\n";
        char const* const levels[] = {"        Test association at the Locus level",
                                      "        Test association at the Haplotype level",
                                      "        Test association at the Locus and Haplotype levels"};
        // The range check keeps the index inside the three-entry array. Any other value of
        // TypeOfTestHW prints no level line, so a new test type needs both a new entry and a wider
        // check.
        if (s.TypeOfTestHW >= 0 && s.TypeOfTestHW <= 2) out << levels[s.TypeOfTestHW] << "\n";
    }
    out << "\n";
}

// The blocks of the neutrality tests; the Ewens-Watterson and Fu tests name
// the number of simulated samples unless the phase of genotypic data is unknown.
void write_neutrality(settings const& s, std::ostream& out)
{
    // The four tests are checked bit by bit in here, so the caller invokes this function
    // unconditionally and any subset of the blocks can appear.
    if (has_task(s, tajima))
        out << "    Tajima's selective neutrality test\n"
            << "    -----------------------------------\n"
            << "\n";
    if (has_task(s, ewens_watterson)) {
        out << "    Ewens-Watterson neutrality test\n"
            << "    --------------------------------\n";
        if (haplotypic_or_phased(s))
            out << "        No. of Simultated Samples = " << s.NumIterationsNeutralityTests << "\n";
        out << "\n";
    }
    if (has_task(s, chakraborty))
        out << "    Chakraborty's amalgammation test\n"
            << "    --------------------------------\n"
            << "\n";
    if (has_task(s, fu)) {
        out << "    Fu's Neutraliy test:\n"
            << "    --------------------\n";
        if (haplotypic_or_phased(s)) out << "        No. of Simultated Samples = " << s.NumSimulFuTest << "\n";
        out << "\n";
    }
}

void write_amova(settings const& s, std::ostream& out)
{
    out << "    Analysis of Molecular Variance:\n"
        << "    -------------------------------\n"
        << "        No. of Permutations = " << s.NumPermutationsAMOVA << "\n";
    // All three conditions must hold: an individual level is listed only for genotypic data with
    // known phase, even if IncludeIndividualLevel is set for other data.
    if (s.genotypic_data && s.gametic_phase && s.IncludeIndividualLevel)
        out << "        Include Individual level" << "\n";
    if (s.PrintMinSpannNetworkGlob)
        out << "        Compute minimum spanning network between all haplotypes in the sample" << "\n";
    if (s.PrintDistanceMatrix) out << "        Print out inter-haplotypic distance matrix" << "\n";
    out << "\n";
}

void write_pairwise_fst(settings const& s, std::ostream& out)
{
    out << "    Population pairwise Fst values:\n"
        << "    -------------------------------\n";
    if (s.PrintMissIntermatchs) out << "        Compute pairwise differences\n";
    if (s.UnequalPopSizeDiv) out << "        Compute relative population sizes\n";
    if (s.PrintConcestryCoeff) out << "        Compute coancestry coefficients\n";
    if (s.PrintSlatkinsDist) out << "        Compute Slatkin's distances\n";
    out << "        No. of permutations for significance = " << s.NumPermutationsFST << "\n";
    // The Mantel test's permutations, in a run that makes it.
    if (has_task(s, mantel)) out << "        No. of permutations for Mantel test  = " << s.NumPermMantel << "\n";
}

// The distance matrix used by the AMOVA and the pairwise comparisons.
void write_distance_matrix(settings const& s, std::ostream& out)
{
    out << "       Distance matrix:" << "\n";
    // The order of the tests sets the priority. ComputeConventionalFST wins even if
    // ComputeDistanceMatrixAMOVA is also set, and a pre-defined matrix is reported only when both
    // are off.
    if (s.ComputeConventionalFST) {
        out << "            Compute F-statistics on haplotype frequencies only" << "\n";
    } else if (s.ComputeDistanceMatrixAMOVA) {
        out << "            Compute distance matrix" << "\n"
            << "            Molecular distance : ";
        write_distance_name(s, out, s.DistanceMethodAMOVA);
        out << "            Gamma a value      = " << s.GammaAValueAMOVA << "\n";
    } else {
        out << "            Use pre-defined distance matrix" << "\n";
    }
    out << "\n";
}

void write_genetic_structure(settings const& s, std::ostream& out)
{
    // The amova bit alone is not enough: at least one of the two AMOVA variants must be on as
    // well. Otherwise the block is left out, and it does not trigger the distance matrix lines
    // either.
    bool const amova_block = has_task(s, amova) && (s.HaplAMOVA || s.LocByLocAMOVA);
    bool const pairwise_block = has_task(s, pairwise_fst);
    if (amova_block) write_amova(s, out);
    if (pairwise_block) write_pairwise_fst(s, out);
    // Both analyses share one set of distance matrix settings, so the block is written once after
    // them, whether one or both were printed.
    if (amova_block || pairwise_block) write_distance_matrix(s, out);
}

// The significance level is listed here whether or not the histogram and table are requested,
// unlike in the linkage block.
void write_population_differentiation(settings const& s, std::ostream& out)
{
    out << "    Exact test of population differentiation:\n"
        << "    -----------------------------------------\n"
        << "        No. of steps in Markov chain      = " << s.NumPermutPopDiff << "\n"
        << "        No. of Dememorisation Steps       = " << s.NumDememoPopDiff << "\n"
        << "        Required precision on Probability = " << s.PrecProbPopDiff << "\n"
        << (s.PrintHistoPopDiff ? "        Print Histogram and table : Yes"
                                : "        Print Histogram and table : No")
        << "\n"
        << "        Significance level        = " << s.SignLevelPopDiff << "\n"
        << "\n";
}

void write_genotype_assignment(settings const& s, std::ostream& out)
{
    out << "\n    Assignement of individual genotypes to populations\n"
        << "    --------------------------------------------------\n\n";
    // This only writes the notice. The settings are const here, so the task bit stays set and the
    // report still shows the heading above it.
    if (haplotypic_or_phased(s))
        out << "\n      Test is only possible for genotypic data with unknown gametic phase, skipping task...\n\n";
}

// NumPermMantel also appears in the pairwise Fst block when both tasks are selected, so a change
// to its wording may concern both places.
void write_mantel(settings const& s, std::ostream& out)
{
    out << "\n    Correlation between distance matrices.\n"
        << "    --------------------------------------------------------\n\n"
        << "        No. of Permutations for significance = " << s.NumPermMantel << "\n";
}

// The rule of the linkage table: blanks under the ten characters of the row
// labels, then a dash under every character of the cells (width + 1 each).
void write_rule(std::ostream& out, int num_loci, int width)
{
    // With 3 loci and width 7 this gives 8 * 3 = 24 dashes. The clamp to 0 matters because a
    // negative product converted to size_t would become a huge string length.
    auto const dashes = static_cast<std::size_t>((width + 1) * std::max(num_loci, 0));
    out << std::string(10, ' ') << std::string(dashes, '-') << "\n";
}

}  // namespace

// A method without a name for the current data type leaves the stream untouched. Callers that have
// already written a label need write_distance_name, which ends the line in that case too.
void settings::print_distance_method(std::ostream& out, int method) const
{
    if (char const* name = distance_method_name(method)) out << name << "\n";
}

// The sequence of calls is the order of the blocks in the report. Functions called without
// has_task in front make their own checks, because they cover several tasks or depend on flags
// outside TaskNumber.
void settings::print_pretty_settings(std::ostream& out) const
{
    write_title(out);
    write_general(*this, out);
    out << " Active Tasks:\n"
        << " -------------\n\n";
    if (has_task(*this, standard_indices))
        out << "    Standard indices:\n"
            << "    -----------------\n\n";
    if (has_task(*this, molecular_diversity)) write_molecular_diversity(*this, out);
    if (has_task(*this, mismatch)) write_mismatch(*this, out);
    if (has_task(*this, haplotype_frequencies)) write_haplotype_frequencies(*this, out);
    write_site_frequency_spectra(*this, out);
    if (has_task(*this, linkage)) write_linkage(*this, out);
    if (has_task(*this, hardy_weinberg)) write_hardy_weinberg(*this, out);
    write_neutrality(*this, out);
    write_genetic_structure(*this, out);
    if (has_task(*this, population_differentiation)) write_population_differentiation(*this, out);
    if (has_task(*this, genotype_assignment)) write_genotype_assignment(*this, out);
    if (has_task(*this, mantel)) write_mantel(*this, out);
}

// Mode 1 of PrintFlagHistogramLD shows the p-values; every other mode shows
// '+' for a pair linked at the significance level and '-' otherwise. A pair
// that was not tested (NaN) gets no verdict: "N.A." in either mode.
int settings::print_diseq_table(TriMat const& p_values, int num_loci, int const* locus_numbers) const
{
    // Without a result file nothing is written, and the caller receives the same 1 as after a
    // complete table.
    if (result_file == nullptr) return 1;
    std::ostream& out = *result_file;
    bool const show_p_values = PrintFlagHistogramLD == 1;
    // The pairs are scanned before any output because the column width must be settled for the
    // rule and the header. Only the lower triangle (i > j) is read, so row 0 has nothing to check,
    // and with fewer than two loci untested stays false.
    bool untested = false;
    for (int i = 1; i < num_loci; ++i)
        for (int j = 0; j < i; ++j) untested = untested || std::isnan(p_values(i, j));
    // setw sets a minimum and does not cut text, so "N.A." in a three-character column would push
    // the rest of its row to the right. One untested pair therefore widens every symbol column to
    // 4; the p-value width of 7 already has room.
    int const width = show_p_values ? p_value_width : untested ? untested_symbol_width : symbol_width;
    // The level and the P values with four significant digits, whatever
    // format (a shown point, fixed notation) the tables before left.
    out.unsetf(std::ios::floatfield);
    out << std::right << std::setprecision(4)
        << "\nTable of significant linkage disequilibrium (significance level=" << Plain{SignificanceLevelLD, 4}
        << "):\n\n";
    write_rule(out, num_loci, width);
    // The label fills its field of 8 exactly and the bar takes 2 more, matching the ten blanks
    // that write_rule puts in front of its dashes. The row labels below use the same two widths.
    out << std::setw(8) << "Locus  #" << std::setw(2) << "|";
    for (int j = 0; j < num_loci; ++j) out << std::setw(width) << locus_numbers[j] << "|";
    out << "\n";
    write_rule(out, num_loci, width);
    for (int i = 0; i < num_loci; ++i) {
        out << std::setw(8) << locus_numbers[i] << std::setw(2) << "|";
        // The whole square is printed, so each pair of different loci appears twice, once on
        // either side of the diagonal, with the same value.
        for (int j = 0; j < num_loci; ++j) {
            // The width holds for the next formatted insertion only, so it is set afresh for each
            // cell, and nothing may be written between this line and the cell's text.
            out << std::setw(width);
            // Locus numbers are compared, not indices, so besides the diagonal any two entries
            // carrying the same number would show '*'.
            if (locus_numbers[i] == locus_numbers[j]) {
                out << "*";
            } else {
                // Taking the larger index first maps both halves of the square to the lower
                // triangle: cell (0, 2) reads p_values(2, 0). NaN has to be tested before the
                // level, since every ordered comparison with NaN is false and the pair would come
                // out as '-'. The comparison is strict: at level 0.05, a p of 0.03 gives '+' and
                // exactly 0.05 gives '-'.
                double const p = p_values(std::max(i, j), std::min(i, j));
                if (std::isnan(p))
                    out << not_tested;
                else if (show_p_values)
                    out << Plain{p, 4};
                else
                    out << (SignificanceLevelLD > p ? "+" : "-");
            }
            // This blank stands under the '|' of the header and is the extra character per column
            // that write_rule counts.
            out << " ";
        }
        out << "\n";
    }
    return 1;
}
