// The gene copies of a structure laid out for the permutations, the
// samples' recounts and the pair sums of the Amova object, checked against
// sums over every pair of gene copies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "amova_fixture.h"
#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"

namespace {

using tavi_test::AmovaData;

// With same set, a and b must be the same list: j then starts at i + 1, so each unordered pair
// counts once and no copy is paired with itself. Otherwise every copy of a meets every copy of b.
// Two copies of one row still add that row's diagonal value.
double brute_pairs(std::vector<int> const& a, std::vector<int> const& b, TriMat const& d, bool same)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = same ? i + 1 : 0; j < b.size(); ++j) sum += d(a[i], b[j]);
    return sum;
}

// Returns a copy, so a later shuffle leaves it unchanged. The caller keeps start + n within the
// vector, as nothing is checked here.
std::vector<int> slice(Amova const& a, int start, int n)
{
    return {a.HaplotypeIndexVector.begin() + start, a.HaplotypeIndexVector.begin() + start + n};
}

TEST(AmovaSums, LoadLaysTheCopiesOutAndCountsEverySample)
{
    AmovaData data = tavi_test::f1_data();
    Amova& a = data.prepare();
    auto const copies = tavi_test::expand(tavi_test::f1_counts);
    int start = 0;
    for (std::size_t p = 0; p < copies.size(); ++p) {
        int const n = static_cast<int>(copies[p].size());
        EXPECT_EQ(slice(a, start, n), copies[p]) << "sample " << p;
        Population const& s = *a.population_table[p];
        ASSERT_EQ(s.perm_length, 5);
        std::vector<double> expected(5, 0.0);
        for (int h = 0; h < 5; ++h) expected[h] = tavi_test::f1_counts[p][h];
        EXPECT_EQ(s.perm_counts, expected);
        // Samples lie end to end in table order, so the next one begins where this one's n copies
        // stop.
        start += n;
    }
    EXPECT_EQ(a.N, 39.0);
}

TEST(AmovaSums, PairSumsMatchSumsOverEveryPairOfCopies)
{
    AmovaData data = tavi_test::f1_data();
    Amova& a = data.prepare();
    a.compute_SSDP();
    auto const copies = tavi_test::expand(tavi_test::f1_counts);
    std::vector<int> all;
    double within_div_n = 0.0;
    for (std::size_t p = 0; p < copies.size(); ++p) {
        EXPECT_DOUBLE_EQ(a.pair_sums(p, p), brute_pairs(copies[p], copies[p], data.matrix, true));
        // The larger sample index comes first, while the brute-force sum takes the samples the
        // other way round; the order makes no difference to a sum over all cross pairs.
        for (std::size_t q = p + 1; q < copies.size(); ++q)
            EXPECT_DOUBLE_EQ(a.pair_sums(q, p), brute_pairs(copies[p], copies[q], data.matrix, false));
        // Each sample's sum is already divided by its own size, so the accumulated value is
        // compared below without a further division by N.
        within_div_n += a.population_table[p]->pair_sum_div_n;
        all.insert(all.end(), copies[p].begin(), copies[p].end());
    }
    // Pooling the copies covers the pairs within samples and those across them, so this one sum
    // checks both kinds together. It is not yet divided by N.
    double const total = brute_pairs(all, all, data.matrix, true);
    EXPECT_DOUBLE_EQ(a.compute_total_SSD(), total);
    EXPECT_DOUBLE_EQ(a.pair_sum_total, total);
    // F1: SSD total 30.564 and within samples 15.811 (3 decimals).
    EXPECT_NEAR(total / a.N, 30.564, 5e-4);
    EXPECT_NEAR(within_div_n, 15.811, 5e-4);
}

TEST(AmovaSums, RecountFollowsTheShuffledVector)
{
    AmovaData data = tavi_test::f1_data();
    Amova& a = data.prepare();
    // Move the first copy of P1 (H1) and the last copy of P4 (H5) across.
    std::swap(a.HaplotypeIndexVector[0], a.HaplotypeIndexVector[38]);
    // The swap changes only the vector of copies; the counts follow once the samples are recounted
    // from it.
    a.distribute_HaplotypeIndexVector();
    // P1 held 5, 3, 1, 0, 0: it gives up one H1 and gains one H5, still 9 copies. P4 goes from 0,
    // 0, 1, 3, 6 to the counts below, still 10.
    EXPECT_EQ(a.population_table[0]->perm_counts, (std::vector<double>{4, 3, 1, 0, 1}));
    EXPECT_EQ(a.population_table[3]->perm_counts, (std::vector<double>{1, 0, 1, 3, 5}));
    ASSERT_EQ(a.population_table[0]->num_present, 4);
    // Row 3 has no copy in P1, so the present rows are 0, 1, 2, 4 and the last entry is 4, not 3.
    EXPECT_EQ(a.population_table[0]->present_haplotypes[3], 4);
    double const within = a.population_table[0]->SSDWP_div_freq(data.matrix);
    std::vector<int> const moved = slice(a, 0, 9);
    EXPECT_DOUBLE_EQ(within, brute_pairs(moved, moved, data.matrix, true) / 9);
}

// Two samples of genotypic data, two individuals each, and an empty one
// between them (size 0, so the position does not advance). Distances
// d(0,1) = 1, d(0,2) = 2, d(1,2) = 4.
AmovaData individuals_data()
{
    std::vector<std::vector<double>> const d = {{0, 1, 2}, {1, 0, 4}, {2, 4, 0}};
    // Consecutive copies form individuals: (0,1) and (2,2) in the first sample, (0,2) and (1,2) in
    // the last. All three samples belong to one group.
    return AmovaData(d, {{0, 1, 2, 2}, {}, {0, 2, 1, 2}}, {3}, true);
}

TEST(AmovaSums, WithinIndividualsHalvesEachIndividualsDistance)
{
    AmovaData data = individuals_data();
    Amova& a = data.prepare(1);
    // Eight copies make four individuals; the empty sample adds no entry.
    ASSERT_EQ(a.indiv_SSDWI.size(), 4u);
    EXPECT_DOUBLE_EQ(a.compute_SSDWI(), 0.5 * (1 + 0) + 0.5 * (2 + 4));
    EXPECT_DOUBLE_EQ(a.population_table[0]->SSD_WI_pop, 0.5);
    EXPECT_DOUBLE_EQ(a.population_table[1]->SSD_WI_pop, 0.0);
    EXPECT_DOUBLE_EQ(a.population_table[2]->SSD_WI_pop, 3.0);
    // The entries per individual are the full distances; the half is applied only in the sums per
    // sample and in the returned total.
    EXPECT_EQ(a.indiv_SSDWI, (std::vector<double>{1, 0, 2, 4}));
    // A second call starts the sum again but adds into the individuals again.
    EXPECT_DOUBLE_EQ(a.compute_SSDWI(), 3.5);
    EXPECT_EQ(a.indiv_SSDWI, (std::vector<double>{2, 0, 4, 8}));
}

TEST(AmovaSums, DistributePopulationsRefillsTheGroupsInTableOrder)
{
    // One haplotype at distance 0 is enough, since only the order of the samples matters here.
    std::vector<std::vector<double>> const d = {{0}};
    AmovaData data(d, {{0}, {0}, {0}, {0}, {0}}, {2, 3});
    Amova& a = data.prepare();
    // A reference, so the swaps below reorder the object's own table, to pop5, pop3, pop2, pop4,
    // pop1. The groups keep their sizes 2 and 3.
    std::vector<Population*>& table = a.population_table;
    std::swap(table[0], table[4]);
    std::swap(table[1], table[2]);
    a.distribute_populations();
    ASSERT_EQ(a.group_members.size(), 2u);
    EXPECT_EQ(a.group_members[0], (std::vector<Population*>{table[0], table[1]}));
    EXPECT_EQ(a.group_members[1], (std::vector<Population*>{table[2], table[3], table[4]}));
    // The checks above compare with the reordered table itself; the name ties the result to a
    // particular sample.
    EXPECT_STREQ(a.group_members[0][0]->name.text(), "pop5");
}

class AmovaSumsLog : public tavi_test::LogDirTest {};

TEST_F(AmovaSumsLog, ARowOutsideTheMatrixEndsTheRun)
{
    Population p;
    p.name = "odd";
    p.sampleSize = 3;
    // Two rows allow only 0 and 1, so the third copy, row 2 at i = 2, is the first one out of
    // range.
    p.CreatePermutationVectors(2);
    int const copies[] = {0, 1, 2};
    EXPECT_THROW(p.SetUpVectorsAfterPermutation(copies), ExceptionType);
    std::string log;
    // The lines are joined again because the expected message spans several of them.
    for (std::string const& line : log_lines()) log += line + "\n";
    EXPECT_NE(log.find("\nAbnormal behaviour for pop:odd\nnb_gene_copies=3\nHDB.Nb_haplo=0\ni=2 H_vect:2\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("from function \"Population::SetUpVectorsAfterPermutation\" : array out of bounds"),
              std::string::npos);
}

TEST(AmovaSums, PermutationVectorsAreMadeZeroAndFreed)
{
    Population p;
    p.CreatePermutationVectors(4);
    EXPECT_EQ(p.perm_length, 4);
    EXPECT_EQ(p.perm_counts, std::vector<double>(4, 0.0));
    EXPECT_EQ(p.present_haplotypes, std::vector<int>(4, 0));
    p.DeletePermutationVectors();
    EXPECT_EQ(p.perm_length, 0);
    EXPECT_TRUE(p.perm_counts.empty());
}

}  // namespace
