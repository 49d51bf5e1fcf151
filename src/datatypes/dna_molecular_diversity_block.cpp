// The molecular diversity block of a DNA sample (task 2; PopulDNA
// members): its section of the result document and its lines of the
// summary files of molecular diversity and nucleotide composition. The
// counts of the polymorphism scan, the weights, the nucleotide composition,
// the distance method with the gamma shape it really uses, the mean number
// of pairwise differences and the nucleotide diversity from the distance
// matrix (or, when a pair is refused, the note that says so and marks that
// keep the columns), and the theta estimators that ComputeTheta asks for.
//
// It owns the words and layout of these lines. It takes the method, gamma
// shape and weights of the block from the settings and asks the sample for
// the scan, the matrix and the estimators; it computes no statistic itself.
#include "datatypes/popul_dna.h"

#include <cstddef>
#include <ctime>
#include <ostream>

#include "datatypes/dna_method_names.h"
#include "datatypes/locus_data.h"
#include "datatypes/sequence_output.h"
#include "foundation/fixed_format.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "config/settings.h"

using datatypes::identify;
using datatypes::Label;
using datatypes::log_done;
using datatypes::log_line;
using datatypes::progress;
using datatypes::summary;
using datatypes::ThetaEstimates;
using datatypes::write_estimate;
using datatypes::write_section;
using datatypes::write_theta_summary;
using popstats::Fixed;

namespace {

// Bits of ComputeTheta.
constexpr int theta_hom_bit = 1;
constexpr int theta_s_bit = 2;
constexpr int theta_k_bit = 4;
constexpr int theta_pi_bit = 8;

using datatypes::method_name;
using datatypes::method_tag;

}  // namespace

void PopulDNA::molecular_diversity_block(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n" << "\n";
        return;
    }
    log_line("\tComputing molecular diversity indices ...\n");
    progress("Computing molecular diversity indices");
    std::clock_t const start = std::clock();
    if (result)
        write_section(*result, "Molecular diversity indices", name, 32,
                      {"Tajima1983", "Nei1987", "Tajima1993", "Ewens1972", "Watterson1975"});
    distanceMethod = s.DistanceMethod;
    gammaA = s.GammaAValue;
    take_weights(s);
    if (!dataChecked) {
        (void)check_data();
        (void)evaluate_polymorphism(s);
        dataChecked = true;
    }
    polymorphismDone = dataChecked;

    std::ostream* const molDiv = summary(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    print_site_counts(s, molDiv);
    print_composition(result);
    print_distance_method(result, molDiv);
    bool const matrix = compute_distance_matrix(nullptr, &s, 0) != 0;
    if (matrix) {
        (void)compute_molecular_diversity(s);
        if (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop)
            print_out_dist_mat(result, s);
        print_diversity(result, molDiv);
    } else {
        // The refused pairs are named in the log only, as they may be
        // many: the document says so.
        if (result && !refusalNote_.empty()) *result << refusalNote_ << "\n";
        // No distance matrix, no diversity: the line keeps its columns.
        if (molDiv) *molDiv << not_computed_mark << "\t" << not_computed_mark << "\n";
    }
    theta_estimators(s, matrix);
    molDivEnd = {matrix, meanPairDiff, thetaPi, thetaPiSD};
    log_done("\t", start);
}

void PopulDNA::print_site_counts(settings const& s, std::ostream* molDiv) const
{
    if (std::ostream* const result = s.result_file) {
        std::ostream& out = *result;
        out << "Sample size                                  : " << Plain{sampleSize} << "\n"
            << "No. of haplotypes                            : " << datatypes::HaplotypeCount{*this} << "\n";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0)
            out << "No. of original haplotypes in sample         : " << numEntries;
        out << "\nDeletion weight                              : " << Plain{deletionWeight}
            << "\nTransition weight                            : " << Plain{transitionWeight}
            << "\nTransversion weight                          : " << Plain{transversionWeight}
            << "\nAllowed level of missing data                : " << Plain{allowedMissingLevel * 100} << " %"
            << "\nNumber of observed transitions               : " << numTransitions
            << "\nNumber of observed transversions             : " << numTransversions
            << "\nNumber of substitutions                      : " << numSubstitutions
            << "\nNumber of observed indels                    : " << numIndels
            << "\nNumber of polymorphic sites                  : " << numPolymLoci
            << "\nNumber of observed sites with transitions    : " << numTransitionSites
            << "\nNumber of observed sites with transversions  : " << numTransversionSites
            << "\nNumber of observed sites with substitutions  : " << numSubstitutionSites
            << "\nNumber of observed sites with indels         : " << numIndelSites
            << "\nNumber of observed nucleotide sites          : " << numNucleotideSites
            << "\nNumber of usable nucleotide sites            : " << numUsableLoci << "\n";
    }
    if (molDiv) {
        identify(*molDiv, name);
        *molDiv << Plain{deletionWeight, 3} << "\t" << Plain{transitionWeight, 3} << "\t"
                << Plain{transversionWeight, 3} << "\t" << Plain{allowedMissingLevel, 3} << "\t"
                << numTransitionSites << "\t" << numTransversionSites << "\t"
                << numSubstitutionSites << "\t" << numIndelSites << "\t" << numPolymLoci << "\t"
                << numNucleotideSites << "\t" << numUsableLoci << "\t";
    }
}

void PopulDNA::print_composition(std::ostream* result)
{
    (void)comp_nucl_freq();
    double const total = nuclFreq[0] + nuclFreq[1] + nuclFreq[2] + nuclFreq[3];
    if (result) {
        std::ostream& out = *result;
        out << "\nNucleotide composition (Relative values)";
        char const* const labels[] = {"\n   C :", "\n   T :", "\n   A :", "\n   G :"};
        for (std::size_t b = 0; b < 4; ++b) out << labels[b] << Fixed{nuclFreq[b] * 100, 6, 2} << "%";
        out << "\n   Total :" << Fixed{total * 100, 6, 2} << "%" << "\n";
    }
    if (std::ostream* const nuc = summary(_NUCLEOTIDE_COMPOSITION_, ofs_nuc_comp)) {
        identify(*nuc, name);
        for (double f : nuclFreq) *nuc << Fixed{f * 100, 0, 2} << "\t";
        *nuc << Fixed{total * 100, 0, 2} << "\n";
    }
}

// The gamma shape printed is the one the method really uses: a method
// without a gamma form says "no Gamma correction" whatever GammaAValue is.
void PopulDNA::print_distance_method(std::ostream* result, std::ostream* molDiv) const
{
    double const gamma = datatypes::has_gamma_correction(distanceMethod) ? gammaA : 0.0;
    if (result) {
        *result << "\n" << "\nDistance method                              : " << method_name(distanceMethod);
        if (gamma == 0.0)
            *result << " (no Gamma correction)\n";
        else
            *result << " (Gamma correction : a=" << Fixed{gamma, 0, 2} << ")\n";
    }
    if (molDiv) {
        *molDiv << method_tag(datatypes::dna_method_in_use(distanceMethod));
        if (gamma == 0.0)
            *molDiv << " inf\t";
        else
            *molDiv << Fixed{gamma, 0, 3} << "\t";
    }
}

void PopulDNA::print_diversity(std::ostream* result, std::ostream* molDiv) const
{
    if (result) {
        std::ostream& out = *result;
        if (phased_or_haplotypic())
            datatypes::write_pairwise_differences(out, "Mean number of pairwise differences          : ",
                                                  pairwise_defined(), meanPairDiff, meanPairDiffSD);
        out << "\nNucleotide diversity (average over loci)     : "
            << FixedOrNA{pairwise_defined(), nucleotideDiversity, 12, 6} << " +/- "
            << FixedOrNA{pairwise_defined(), nucleotideDiversitySD, 12, 6} << "\n\n"
            << "(Standard deviations are for both the sampling and the stochastic processes)" << "\n";
    }
    // The lines of genotypes of unknown phase are no haplotypes: their
    // pairwise differences are not computed, as the document shows none.
    if (molDiv) {
        popstats::set_fixed(*molDiv, 6);
        popstats::value_or_mark(*molDiv, meanPairDiff, phased_or_haplotypic() && pairwise_defined());
        *molDiv << "\t";
        popstats::value_or_mark(*molDiv, nucleotideDiversity, pairwise_defined());
        *molDiv << "\n";
    }
}

void PopulDNA::theta_estimators(settings& s, bool matrix)
{
    std::ostream* const result = s.result_file;
    int const bits = s.ComputeTheta;
    int const n = static_cast<int>(sampleSize);
    ThetaEstimates estimates;
    if (datatypes::theta_hom_not_defined(*this, bits, result)) {
        // no Theta(Hom) nor Theta(k): the lines of the genotypes are no haplotypes
    } else if (static_cast<double>(numDistinctHaplotypes) == sampleSize) {
        if ((bits & theta_hom_bit) && result)
            *result << "\nUnable to compute Theta(Hom) when all gene copies are different" << "\n";
        if ((bits & theta_k_bit) && result)
            *result << "\nUnable to compute Theta(k) when all gene copies are different" << "\n";
    } else {
        if (bits & theta_hom_bit) {
            calc_theta_Hom();
            write_estimate(result, "Theta(Hom) : ", thetaHom, "S.D. Theta(Hom) : ", thetaHomSD);
            estimates.hom = thetaHom;
        }
        if ((bits & theta_k_bit) && phased_or_haplotypic()) {
            log_line("\t\tComputing BMat ...");
            log_line("\n");
            std::clock_t const start = std::clock();
            if (!get_B_num_mat()) {
                log_line("\t\t\tFile 500k100.bnb not found... skipping task !\n");
            } else {
                log_done("\t\t", start);
                theta_k(n, numDistinctHaplotypes, 0.05);
                if (result) *result << "\n" << Label{"Theta(k) : "} << Fixed{thetaK, 12, 6};
                if (numDistinctHaplotypes > 999 || sampleSize >= 5000) {
                    log_line("\t\t\tToo many aleles or gene copies in sample to compute Theta(k)\n");
                } else {
                    if (result)
                        *result << "\n95 % confidence interval limits for theta(k) : [ " << thetaKLow << ", "
                                << thetaKHigh << " ]\n";
                    estimates.k = thetaK;
                }
            }
        }
    }
    if (bits & theta_s_bit) {
        theta_S(n, numSubstitutionSites);
        write_estimate(result, "Theta(S) : ", thetaS, "S.D. Theta(S) : ", thetaSSD);
        estimates.S = thetaS;
    }
    if (bits & theta_pi_bit) estimates.pi = datatypes::write_theta_pi(*this, matrix, result);
    write_theta_summary(name, estimates);
}

