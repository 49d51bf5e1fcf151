// Mean number of pairwise differences and nucleotide diversity: a worked
// sample, a brute-force mean over all pairs of gene copies, and the
// degenerate samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datatypes/molecular_diversity.h"

using namespace datatypes;

// Sample F-D1: h1 x 3 "ACGTACGTAC", h2 x 1 "ACGTGCGTAA", 2 differences over
// 10 sites, n = 4. By hand: total 3 x 1 x 2 = 6 over 6 pairs, pi = 1;
// V = (3.4.5.1 + 2.23.1) / (176 - 28 + 6) = 106 / 154, sd 0.829646;
// pin = 0.1, Vn = 5 x 0.1 / 90 + 46 x 0.01 / 108, sd 0.099070 (values given
// to 6 decimals, hence the tolerance).
TEST(MolecularDiversity, ReferenceSampleFD1)
{
    std::vector<int> const counts = {3, 1};
    double const total = weighted_pair_sum(counts, [](int, int) { return 2.0; });
    EXPECT_DOUBLE_EQ(total, 6.0);
    MolecularDiversity const r = molecular_diversity(total, 4.0, 10);
    EXPECT_DOUBLE_EQ(r.mean_pair_diff, 1.0);
    EXPECT_NEAR(r.mean_pair_diff_sd, 0.829646, 5e-7);
    EXPECT_DOUBLE_EQ(r.nucleotide_diversity, 0.1);
    EXPECT_NEAR(r.nucleotide_diversity_sd, 0.099070, 5e-7);
}

TEST(MolecularDiversity, MeanOverAllPairsOfGeneCopies)
{
    // Haplotypes with counts 2, 1, 3 and distances d(1,0) = 6, d(2,0) = 4,
    // d(2,1) = 9: list every gene copy and average over every pair of them.
    std::vector<int> const counts = {2, 1, 3};
    double const d[3][3] = {{0, 6, 4}, {6, 0, 9}, {4, 9, 0}};
    std::vector<int> copies;
    for (int h = 0; h < 3; ++h)
        for (int c = 0; c < counts[static_cast<std::size_t>(h)]; ++c) copies.push_back(h);
    double sum = 0.0;
    int pairs = 0;
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) {
            sum += d[copies[i]][copies[j]];
            ++pairs;
        }
    double const total = weighted_pair_sum(counts, [&d](int i, int j) { return d[i][j]; });
    MolecularDiversity const r = molecular_diversity(total, 6.0, 20);
    EXPECT_DOUBLE_EQ(r.mean_pair_diff, sum / pairs);
    EXPECT_DOUBLE_EQ(r.nucleotide_diversity, sum / pairs / 20.0);
}

TEST(MolecularDiversity, DegenerateSamplesGiveZero)
{
    struct Case {
        double total, n;
        int sites;
    };
    // One gene copy, no gene copy, no usable site.
    for (Case const& c : {Case{0.0, 1.0, 10}, Case{0.0, 0.0, 10}, Case{5.0, 4.0, 0}}) {
        MolecularDiversity const r = molecular_diversity(c.total, c.n, c.sites);
        EXPECT_EQ(r.mean_pair_diff, 0.0);
        EXPECT_EQ(r.mean_pair_diff_sd, 0.0);
        EXPECT_EQ(r.nucleotide_diversity, 0.0);
        EXPECT_EQ(r.nucleotide_diversity_sd, 0.0);
    }
    // A monomorphic sample: pi 0 and no variance.
    MolecularDiversity const mono = molecular_diversity(0.0, 5.0, 10);
    EXPECT_EQ(mono.mean_pair_diff, 0.0);
    EXPECT_EQ(mono.mean_pair_diff_sd, 0.0);
    EXPECT_EQ(mono.nucleotide_diversity_sd, 0.0);
}

TEST(MolecularDiversity, LargeCountsDoNotOverflow)
{
    // 60000 x 60000 copies exceed a 32-bit product.
    std::vector<int> const counts = {60000, 60000};
    EXPECT_DOUBLE_EQ(weighted_pair_sum(counts, [](int, int) { return 1.0; }), 3.6e9);
}
