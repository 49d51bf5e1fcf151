#include "datatypes/popul_microsat.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "datatypes/locus_data.h"
#include "datatypes/locus_sequence.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"
#include "popstats/allele_tables.h"
#include "popstats/locus_scan.h"
#include "popstats/neutrality.h"
#include "popstats/stream_format.h"
#include "report/batch_streams.h"
#include "config/settings.h"

using popstats::Fixed;

namespace {

constexpr int allele_not_integer = 121;     // "microsatellite allele not coded as an integer value"

// The mark of a missing size in a row of sizes.
constexpr double missing_size = -99999;

bool is_missing(TAllele const* a, char missing)
{
    return a == nullptr || popstats::is_missing_allele(a->name.text(), missing);
}

// The size of an allele: its text read as a decimal number.
double size_of(TAllele const* a)
{
    return std::strtod(a->name.text(), nullptr);
}

// Names the allele size that stops the distances, and where it stands.
void log_refused_size(TAllele const* allele, HaploDef const* def, int locus)
{
    if (!_AOS_) return;
    std::string const holder = std::string("haplotype \"").append(def->id.text()).append("\"");
    *_AOS_ << "\t" << popstats::refused_size_text(allele->name.text(), holder, locus + 1)
           << ": no distances between haplotypes are computed\n";
}

}  // namespace

PopulMicrosat::PopulMicrosat()
{
    distanceMethod = 1;
}

PopulMicrosat::PopulMicrosat(Population const& p) : PopulMicrosat()
{
    Population::operator=(p);
}

int PopulMicrosat::check_data()
{
    char const* const origin = "PopulMicrosat::check_data()";
    return datatypes::check_entry_counts(*this, {origin, origin, ERROR, true, 0});
}

int PopulMicrosat::evaluate_polymorphism(settings const& s)
{
    datatypes::scan_loci(*this, s);
    return 1;
}

int PopulMicrosat::compute_distance_matrix(std::ofstream*, settings* s, int)
{
    char const* const origin = "PopulMicrosat::compute_distance_matrix()";
    HaploDef const* const first = haplotypeEntries.count() > 0 ? haplotypeEntries[0]->def : nullptr;
    int const loci = first ? static_cast<int>(first->alleles.count()) : 0;
    char const missing = profile.MissingData;
    auto usable = [this](int l) { return !usableLocus || l >= scannedLoci || usableLocus[l] == 1; };
    auto allele = [this](int e, int l) -> TAllele const* {
        HaploDef const* const d = haplotypeEntries[e]->def;
        return d && l < d->alleles.count() ? d->alleles[l] : nullptr;
    };
    // The sizes of the row's entry are read once and reused for every column.
    std::vector<double> sizes(static_cast<std::size_t>(loci), 0.0);
    return datatypes::fill_distance_matrix(*this, s, origin, [&](int i) {
        for (int l = 0; l < loci; ++l)
            if (usable(l))
                sizes[static_cast<std::size_t>(l)] =
                    is_missing(allele(i, l), missing) ? missing_size : size_of(allele(i, l));
        for (int j = 0; j < i; ++j) {
            double d = 0.0;
            for (int l = 0; l < loci; ++l) {
                double const a = sizes[static_cast<std::size_t>(l)];
                if (!usable(l) || is_missing(allele(j, l), missing) || a == missing_size) continue;
                double const b = size_of(allele(j, l));
                // A size beyond the largest one taken (one that reads as
                // infinite among them) would make the size tables and the
                // sums of squared differences wrong or infinite.
                if (a > popstats::largest_allele_size || b > popstats::largest_allele_size) {
                    E.error(ERROR, origin, allele_not_integer);
                    int const at = a > popstats::largest_allele_size ? i : j;
                    log_refused_size(allele(at, l), haplotypeEntries[at]->def, l);
                    return false;
                }
                if (distanceMethod != 0)
                    d += (a - b) * (a - b);
                else if (a != b)
                    d += 1.0;
            }
            (*distMatrix)(i, j) = d;
            maxDifference = std::max(maxDifference, popstats::mismatch_class(d));
        }
        return true;
    });
}

int PopulMicrosat::compute_molecular_diversity(settings& s)
{
    return datatypes::locus_molecular_diversity(*this, s, "PopulMicrosat::compute_molecular_diversity()",
                                                            "PopulMicrosat::compute_molecular_diversity()",
                                                            distanceMethod == 0 ? 1.0 : 0.0,
                                                {meanPairDiff, meanPairDiffSD, locusDiversity, locusDiversitySD});
}

void PopulMicrosat::test_methods(settings& s)
{
    datatypes::LocusSequence q(*this, s, {false, "Microsatellite data"}, [this, &s](int method) {
        if (method >= 0) distanceMethod = method;
        return compute_distance_matrix(nullptr, &s, 0);
    });
    q.run([this](datatypes::LocusSequence& seq) { molecular_diversity_block(seq); });
}

namespace {

// Tells that the distance method of the settings was not used.
void write_distance_setting_not_used(std::ostream& out, int method)
{
    // The indices of this section count different alleles whatever the
    // settings ask: a user who set the sum of squared size differences must
    // not read them as computed under it.
    out << "\n(DistanceMethod=" << method;
    if (method == 1) out << ", Sum of squared size difference,";
    out << " is not used by these indices:\n"
        << " they always count different alleles)";
}

}  // namespace

void PopulMicrosat::molecular_diversity_block(datatypes::LocusSequence& q)
{
    settings& s = q.s;
    std::ostream* const result = q.result;
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n" << "\n";
        return;
    }
    if (result)
        datatypes::write_section(*result, "Molecular diversity indices", name, 32,
                                 {"Tajima1983", "Tajima1993", "Nei1987", "Watterson1975", "Ewens1972"});
    if (!q.dataChecked) {
        (void)check_data();
        (void)evaluate_polymorphism(s);
        q.dataChecked = q.polymorphismDone = true;
    }
    datatypes::log_line("\tComputing molecular diversity...\n");
    std::clock_t const start = std::clock();
    // A matrix that could not be computed gives no pairwise statistics.
    bool const matrix = q.distances(0) != 0;
    if (matrix) (void)compute_molecular_diversity(s);
    bool const pairwise = matrix && pairwise_defined();
    if (result) {
        *result << "Sample size                         : " << Plain{sampleSize} << "\n"
                << "No. of haplotypes                   : " << datatypes::HaplotypeCount{*this} << "\n";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0)
            *result << "No. of original haplotypes in sample         : " << numEntries;
        *result << "\nAllowed level of missing data       : " << Plain{allowedMissingLevel * 100} << " %"
                << "\nNumber of usable loci               : " << numUsableLoci << "\n" << "\n";
    }
    std::ostream* const row = datatypes::summary(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    datatypes::write_locus_diversity_row_start(row, *this);
    bool const phased = profile.GenotypicData == 0 || profile.GameticPhase != 0;
    if (result) {
        *result << "\nDistance method                     : "
                << (distanceMethod == 1 ? "Sum of squared size difference" : "No. of different alleles");
        if (s.DistanceMethod != 0) write_distance_setting_not_used(*result, s.DistanceMethod);
        if (matrix && (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop)) print_out_dist_mat(result, s);
        if (phased)
            datatypes::write_pairwise_differences(*result, "Mean number of pairwise differences : ", pairwise,
                                                  meanPairDiff, meanPairDiffSD);
        // Like the pairwise differences it comes from, none for one gene copy.
        datatypes::write_pairwise_differences(*result, "Average gene diversity over loci    : ", pairwise,
                                              locusDiversity, locusDiversitySD);
        *result << "\n"
                << "(Standard deviations are for both the sampling and the stochastic processes)" << "\n";
    }
    // The lines of genotypes of unknown phase are no haplotypes: their
    // pairwise differences are not computed, as the document shows none.
    datatypes::write_locus_diversity_row_end(row, phased && pairwise ? std::optional<double>(meanPairDiff) : std::nullopt,
                                             pairwise ? std::optional<double>(locusDiversity) : std::nullopt);
    int const bits = s.ComputeTheta;
    if ((bits & 15) && result) *result << "\nUnable to compute some theta values for microsatellite data type\n";
    // Of the estimators only theta(Hom) is computed for microsatellites.
    datatypes::ThetaEstimates estimates;
    bool const lines = lines_are_haplotypes();
    if (lines && static_cast<double>(numDistinctHaplotypes) == sampleSize) {
        if ((bits & 1) && result) *result << "\nUnable to compute theta(Hom) when all gene copies are different\n";
    } else if (bits & 1) {
        if (result) *result << "\nInfinite allele model:\n";
        if (!datatypes::theta_hom_not_defined(*this, bits, result)) {
            calc_theta_Hom();
            if (result) {
                *result << "\n";
                datatypes::write_estimate_lines(*result, "Theta(Hom) : ", thetaHom, "S.D. Theta(Hom) : ", thetaHomSD);
            }
            estimates.hom = thetaHom;
        }
    }
    datatypes::write_theta_summary(name, estimates);
    datatypes::log_done("\t", start);
}
