// Gene diversity and theta estimators of PopGenetics: the sample's counts
// are gathered here and handed to the kernels of gene_diversity.h, theta.h
// and ewens.h; the results are stored in the sample's members.
#include <vector>

#include "popstats/ewens.h"
#include "popstats/gene_diversity.h"
#include "popstats/pop_genetics.h"
#include "popstats/theta.h"

namespace {

// The class values of the sample's haplotype entries (their counts).
std::vector<double> entry_values(Population const& p)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(p.haplotypeEntries.count()));
    for (long i = 0; i < p.haplotypeEntries.count(); ++i) values.push_back(p.haplotypeEntries[i]->count);
    return values;
}

// The first values of a class list.
std::vector<double> class_values(PopGenetics::ClassList const& classes)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(classes.count()));
    for (long i = 0; i < classes.count(); ++i) values.push_back(classes[i]->value);
    return values;
}

}  // namespace

double PopGenetics::calc_F()
{
    // Kept in a member because calc_sample_homozygosity() and the standard deviation read the sum
    // from there.
    sumSqFreqs = popstats::sum_freq_powers(entry_values(*this), sampleSize, 2);
    return sumSqFreqs;
}

// Works on a caller's class list and writes ewObsF, leaving sumSqFreqs alone. The divisor handed
// over is still the sampleSize member, so the list has to describe a sample of that size.
double PopGenetics::calc_F(ClassList const& classes)
{
    ewObsF = popstats::sum_freq_powers(class_values(classes), sampleSize, 2);
    return ewObsF;
}

void PopGenetics::calc_sample_homozygosity()
{
    double const k = numDistinctHaplotypes;
    // F is recomputed only when the kernel will use it; otherwise sumSqFreqs goes along unchanged.
    if (popstats::gene_diversity_uses_F(sampleSize, k)) calc_F();
    geneDiversity = popstats::gene_diversity(sampleSize, k, sumSqFreqs);
    homozygosity = 1.0 - geneDiversity;
}

// Returns the result without touching homozygosity or geneDiversity, which belong to the sample's
// own entries.
double PopGenetics::calc_sample_homozygosity(ClassList const& classes)
{
    double const m = static_cast<double>(classes.count());
    if (popstats::gene_diversity_uses_F(sampleSize, m)) calc_F(classes);
    return 1.0 - popstats::gene_diversity(sampleSize, m, ewObsF);
}

void PopGenetics::calc_sample_sd_heterozygosity()
{
    std::vector<double> const values = entry_values(*this);
    sumSqFreqs = popstats::sum_freq_powers(values, sampleSize, 2);
    double const cubes = popstats::sum_freq_powers(values, sampleSize, 3);
    // The kernel may give no value, in which case geneDiversitySD keeps what it held.
    if (auto const sd = popstats::gene_diversity_sd(sampleSize, sumSqFreqs, cubes)) geneDiversitySD = *sd;
}

void PopGenetics::calc_theta_Hom()
{
    // When each gene copy is its own haplotype, homozygosity is 0 and no finite theta fits.
    if (static_cast<double>(numDistinctHaplotypes) == sampleSize) {
        thetaHom = popstats::unbounded_theta;
        return;
    }
    if (sampleSize <= 1.0) {
        homozygosity = 1.0;
        geneDiversity = 0.0;
        thetaHom = thetaHomSD = 0.0;
        return;
    }
    calc_sample_homozygosity();
    theta_from_homozygosity(homozygosity);
}

double PopGenetics::calc_theta_Hom(ClassList const& classes)
{
    double const m = static_cast<double>(classes.count());
    if (m == sampleSize) return popstats::unbounded_theta;
    // Must precede the division by sampleSize - 1 below.
    if (sampleSize <= 1.0) {
        thetaHom = thetaHomSD = 0.0;
        return 0.0;
    }
    calc_F(classes);
    // With sampleSize 4 and ewObsF 0.375, h is 4/3 * 0.625 = 0.833, and the homozygosity passed on
    // is 0.167.
    double const h = sampleSize / (sampleSize - 1.0) * (1.0 - ewObsF);
    // The size correction can push h past 1. Exactly 1 goes on as f = 0 and ends in the unbounded
    // branch of theta_from_homozygosity().
    if (h > 1.0) {
        thetaHom = thetaHomSD = popstats::unbounded_theta;
        return thetaHom;
    }
    theta_from_homozygosity(1.0 - h);
    return thetaHom;
}

// Last step of both calc_theta_Hom() overloads. The two ends of the range are settled first, so
// the root is sought only for f strictly between 0 and 1 and f itself.
void PopGenetics::theta_from_homozygosity(double const f)
{
    if (f == 1.0) {
        thetaHom = thetaHomSD = 0.0;
        return;
    }
    if (f <= 0.0) {
        thetaHom = thetaHomSD = popstats::unbounded_theta;
        return;
    }
    thetaHom = popstats::theta_hom_root(f);
    // Has to run before the next line, which reads the geneDiversitySD it refreshes.
    calc_sample_sd_heterozygosity();
    thetaHomSD = popstats::theta_hom_sd(geneDiversitySD, thetaHom, f);
}

void PopGenetics::theta_S(int const& n, int const& S)
{
    // Without a pair of gene copies both stay not computed (-1).
    popstats::ThetaEstimate const e = popstats::theta_S(n, S);
    thetaS = n >= 2 ? e.theta : -1.0;
    thetaSSD = n >= 2 ? e.sd : -1.0;
}

void PopGenetics::theta_pi(double const& pi)
{
    popstats::ThetaEstimate const e = popstats::theta_pi(sampleSize, pi);
    thetaPi = pairwise_defined() ? e.theta : -1.0;
    thetaPiSD = pairwise_defined() ? e.sd : -1.0;
}

double PopGenetics::k_est(double const& theta, int const& n)
{
    // Shares expectedK with theta_k(), so the later call wins.
    expectedK = popstats::expected_alleles(theta, n);
    return expectedK;
}

void PopGenetics::theta_k(int const& n, int const& k, double const& alpha)
{
    if (k <= 1) {
        thetaK = thetaKLow = thetaKHigh = 0.0;
        return;
    }
    popstats::ThetaKPoint const point = popstats::theta_k_point(n, k);
    thetaK = point.theta;
    expectedK = point.expectedK;
    // Without a table row for n whose cells up to k are finite (or with an
    // unbounded estimate) the interval is written as unbounded.
    thetaKLow = 0.0;
    // Set before the checks, so that each early return below leaves a complete interval.
    thetaKHigh = popstats::theta_k_no_limit;
    // The unbounded case is tested first, which spares enlarging the table for nothing.
    if (thetaK == popstats::unbounded_theta || !ensure_B_num_mat(n, k)) return;
    if (n > BnumMat::max_rows - 1 || k > BnumMat::max_cols - 1) return;
    if (!popstats::table_covers(BMat, n, k)) return;
    popstats::ThetaKLimits const limits = popstats::theta_k_limits(BMat, n, k, thetaK, alpha);
    thetaKLow = limits.low;
    thetaKHigh = limits.high;
}

// Reads BMat as it stands; unlike theta_k(), it does not enlarge the table first.
double PopGenetics::proba_exactly_k(int const& k, int const& n, double const& theta) const
{
    return popstats::proba_exactly_k(BMat, k, n, theta);
}

double PopGenetics::proba_less_than_k(int const& k, int const& n, double const& theta) const
{
    return popstats::proba_less_than_k(BMat, k, n, theta);
}

int PopGenetics::get_B_num_mat()
{
    if (_B_num_exist) return 1;
    _B_num_exist = BMat.re_allocate_matrix(200, 80);
    return _B_num_exist;
}

int PopGenetics::ensure_B_num_mat(int const& n, int const& k)
{
    // Row n and column k must exist, so the counts have to exceed them: 200 rows serve n = 199,
    // but n = 200 asks for 210.
    if (n < BMat.row_count && k < BMat.col_count) return 1;
    // Both dimensions follow this request alone: n = 250, k = 5 asks for 260 by 15, even if the
    // table had 80 columns.
    _B_num_exist = BMat.re_allocate_matrix(n + 10, k + 10);
    return _B_num_exist;
}
