// The sums of squared distances from haplotype counts, checked against
// sums over every pair of gene copies (the definition of the AMOVA sums of
// the analysis of molecular variance, Genetics 1992) and, on F1, against the AMOVA table
// worked out for that fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amova/ssd_kernels.h"
#include "amova_fixture.h"
#include "foundation/tri_mat.h"

namespace {

using tavi_test::expand;

// Sum of d over all unordered pairs of the copies: the brute-force route.
double brute_within(std::vector<int> const& copies, TriMat const& d)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) sum += d(copies[i], copies[j]);
    return sum;
}

double brute_cross(std::vector<int> const& a, std::vector<int> const& b, TriMat const& d)
{
    double sum = 0.0;
    for (int i : a)
        for (int j : b) sum += d(i, j);
    return sum;
}

// The counts of a set of copies, through the recount kernel.
struct Counted {
    std::vector<double> counts;
    std::vector<int> present;
    int num_present = 0;

    Counted(std::vector<int> const& copies, int length) : counts(length), present(length)
    {
        int const bad = amova::recount_haplotypes(copies.data(), static_cast<double>(copies.size()), length,
                                                  counts.data(), present.data(), num_present);
        EXPECT_EQ(bad, -1);
    }

    double within(TriMat const& d) const
    {
        return amova::within_pair_sum(counts.data(), present.data(), num_present, d);
    }
    double cross(Counted const& other, TriMat const& d) const
    {
        return amova::cross_pair_sum(counts.data(), present.data(), num_present, other.counts.data(),
                                     other.present.data(), other.num_present, d);
    }
};

// F1's matrix of differences between its five sequences.
struct F1Matrix : TriMat {
    F1Matrix() : TriMat(5)
    {
        auto const distances = tavi_test::AmovaData::sequence_distances(tavi_test::f1_haplotypes);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j <= i; ++j) (*this)(i, j) = distances[i][j];
    }
};

TEST(SsdKernels, RecountListsPresentRowsInIncreasingOrder)
{
    std::vector<int> const copies = {3, 1, 3, 3, 0};
    Counted const c(copies, 5);
    EXPECT_EQ(c.counts, (std::vector<double>{1, 1, 0, 3, 0}));
    ASSERT_EQ(c.num_present, 3);
    EXPECT_EQ(std::vector<int>(c.present.begin(), c.present.begin() + 3), (std::vector<int>{0, 1, 3}));
}

TEST(SsdKernels, RecountStopsAtARowOutsideTheMatrix)
{
    std::vector<double> counts(3, 7.0);
    std::vector<int> present(3);
    int num_present = 9;
    for (int bad_row : {3, -1}) {
        std::vector<int> const copies = {0, 2, bad_row, 1};
        EXPECT_EQ(amova::recount_haplotypes(copies.data(), 4.0, 3, counts.data(), present.data(), num_present), 2);
        EXPECT_EQ(num_present, 0);
    }
}

TEST(SsdKernels, PairSumsEqualSumsOverEveryPairOfCopies)
{
    F1Matrix const d;
    auto const copies = expand(tavi_test::f1_counts);
    std::vector<Counted> counted;
    for (auto const& sample : copies) counted.emplace_back(sample, 5);
    for (std::size_t p = 0; p < copies.size(); ++p) {
        EXPECT_DOUBLE_EQ(counted[p].within(d), brute_within(copies[p], d)) << "sample " << p;
        for (std::size_t q = 0; q < copies.size(); ++q)
            EXPECT_DOUBLE_EQ(counted[p].cross(counted[q], d), brute_cross(copies[p], copies[q], d));
    }
}

// F1, one group of four samples. Expected (the fixture's worked table):
// among samples d.f. 3, SS 14.753, Va 0.45834 (50.36 %); within samples
// d.f. 35, SS 15.811, Vb 0.45175 (49.64 %); total d.f. 38, SS 30.564,
// variance 0.91009; FST 0.50363. The components follow from the sums by
// the formulas of the one-group AMOVA: n = (N - sum n_p^2 / N) / (P - 1),
// Va = (MSD_among - MSD_within) / n, Vb = MSD_within.
TEST(SsdKernels, F1SumsOfSquaresAndComponents)
{
    F1Matrix const d;
    auto const copies = expand(tavi_test::f1_counts);
    double N = 0, sum_sq = 0, within_div_n = 0, T = 0;
    std::vector<int> all;
    std::vector<Counted> counted;
    for (auto const& sample : copies) counted.emplace_back(sample, 5);
    for (std::size_t p = 0; p < copies.size(); ++p) {
        double const n = static_cast<double>(copies[p].size());
        N += n;
        sum_sq += n * n;
        within_div_n += counted[p].within(d) / n;
        T += counted[p].within(d);
        for (std::size_t q = p + 1; q < copies.size(); ++q) T += counted[p].cross(counted[q], d);
        all.insert(all.end(), copies[p].begin(), copies[p].end());
    }
    double const ss_total = T / N;
    EXPECT_NEAR(ss_total, brute_within(all, d) / N, 1e-12);

    double const ss_within = within_div_n;
    double const ss_among = ss_total - ss_within;
    int const P = 4;
    double const n = (N - sum_sq / N) / (P - 1);
    double const Va = (ss_among / (P - 1) - ss_within / (N - P)) / n;
    double const Vb = ss_within / (N - P);
    // Rounding of the worked table: 3 decimals for sums, 5 for components.
    EXPECT_EQ(N - P, 35);
    EXPECT_NEAR(ss_among, 14.753, 5e-4);
    EXPECT_NEAR(ss_within, 15.811, 5e-4);
    EXPECT_NEAR(ss_total, 30.564, 5e-4);
    EXPECT_NEAR(Va, 0.45834, 5e-6);
    EXPECT_NEAR(Vb, 0.45175, 5e-6);
    EXPECT_NEAR(Va + Vb, 0.91009, 5e-6);
    EXPECT_NEAR(Va / (Va + Vb), 0.50363, 5e-6);
    EXPECT_NEAR(100 * Va / (Va + Vb), 50.36, 5e-3);
}

TEST(SsdKernels, DegenerateSets)
{
    TriMat d(3);
    d(1, 0) = 2.0;
    d(2, 0) = 3.0;
    d(2, 1) = 5.0;
    // One haplotype only: no pair differs.
    EXPECT_EQ(Counted({1, 1, 1, 1}, 3).within(d), 0.0);
    // A non-zero diagonal counts for every pair of copies of one row:
    // 4 copies give 6 pairs.
    d(1, 1) = 0.5;
    EXPECT_DOUBLE_EQ(Counted({1, 1, 1, 1}, 3).within(d), 3.0);
    // An empty set has no pair, and crosses to nothing.
    Counted const empty({}, 3);
    Counted const some({0, 2}, 3);
    EXPECT_EQ(empty.within(d), 0.0);
    EXPECT_EQ(empty.cross(some, d), 0.0);
    EXPECT_EQ(some.cross(empty, d), 0.0);
    // No haplotype in common: every pair crosses, 1*1*d(0,1) + 1*2*d(2,1).
    EXPECT_DOUBLE_EQ(some.cross(Counted({1, 1}, 3), d), 2.0 * 2.0 + 2.0 * 5.0);
    // Unit mode: the number of pairs of copies that differ.
    d.unit_mode = 1;
    EXPECT_DOUBLE_EQ(Counted({0, 0, 1, 2, 2}, 3).within(d), 8.0);
}

TEST(SsdKernels, IndividualPairSums)
{
    TriMat d(3);
    d(1, 0) = 2.0;
    d(2, 0) = 3.0;
    d(2, 1) = 5.0;
    std::vector<int> const copies = {0, 1, 2, 2, 2, 0};
    std::vector<double> per_individual = {1.0, 1.0, 1.0};
    EXPECT_DOUBLE_EQ(amova::individual_pair_sum(copies.data(), 6.0, d, per_individual.data(), 3), 5.0);
    EXPECT_EQ(per_individual, (std::vector<double>{3.0, 1.0, 4.0}));
    // Room for fewer individuals than the slice holds: the others only sum.
    EXPECT_DOUBLE_EQ(amova::individual_pair_sum(copies.data(), 6.0, d, per_individual.data(), 1), 5.0);
    EXPECT_EQ(per_individual, (std::vector<double>{5.0, 1.0, 4.0}));
    EXPECT_EQ(amova::individuals_in(0.0), 0);
    EXPECT_EQ(amova::individuals_in(5.0), 3);
    EXPECT_EQ(amova::individuals_in(6.0), 3);
}

}  // namespace
