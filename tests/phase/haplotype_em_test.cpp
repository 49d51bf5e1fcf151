// Tests of the EM core: the fast enumeration of compatible genotypes
// against the phenotype's own enumeration, the estimates of the F-EM data
// against haplo.stats, the inbreeding model against its closed form on one
// locus, the kernels' step semantics, the genotypes compatible with an
// earlier estimate, and the stop flag.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "em_fixture.h"
#include "foundation/random.h"
#include "model/phenotype.h"
#include "phase/genotype_builder.h"
#include "phase/haplotype_em.h"

namespace {

using tavi_test::EmSample;
using tavi_test::frequencies;
using tavi_test::TextGenotype;
using tavi_test::text_of;

// The haplotype texts of a list in order, with their weights.
std::vector<std::string> listing(TPopHaploDB const& list)
{
    std::vector<std::string> out;
    for (long i = 0; i < list.haplotypes.count(); ++i) {
        TPopHaplotype const& h = *list.haplotypes[i];
        out.push_back(text_of(h) + ":" + std::to_string(h.freq) + ":" + std::to_string(h.fixed));
    }
    return out;
}

// The genotypes of every phenotype as positions of their haplotypes in list.
std::vector<std::vector<std::pair<long, long>>> genotype_positions(TPhenDB const& phen, TPopHaploDB const& list)
{
    auto position = [&list](TPopHaplotype const* h) {
        for (long i = 0; i < list.haplotypes.count(); ++i)
            if (list.haplotypes[i] == h) return i;
        return -1L;
    };
    std::vector<std::vector<std::pair<long, long>>> out;
    for (long i = 0; i < phen.phenotypes.count(); ++i) {
        std::vector<std::pair<long, long>> g;
        TPhenotype const& p = *phen.phenotypes[i];
        for (long k = 0; k < p.genotypes.count(); ++k)
            g.emplace_back(position(p.genotypes[k]->hapl1), position(p.genotypes[k]->hapl2));
        out.push_back(g);
    }
    return out;
}

// n phenotypes of random alleles A, C, G at `loci` loci, counts 1 to 3.
std::vector<TextGenotype> random_genotypes(std::mt19937& rng, int n, int loci)
{
    std::vector<TextGenotype> out;
    for (int i = 0; i < n; ++i) {
        std::string a, b;
        for (int k = 0; k < loci; ++k) {
            a += "ACG"[rng() % 3];
            b += "ACG"[rng() % 3];
        }
        out.push_back({1.0 + static_cast<double>(rng() % 3), a, b});
    }
    return out;
}

// The genotype lists of one data set built two ways: by the indexed
// builder, and one phenotype at a time through TPhenotype::build_genotypes.
// Both must give the same haplotypes with the same weights in the same
// order, and every phenotype the same genotypes in the same order.
struct BothWays {
    EmSample fast;
    EmSample slow;
    TPopHaploDB fastList;
    TPopHaploDB slowList;
    phase::EmData flat;
    std::vector<phase::PhenotypeRow> rows;

    explicit BothWays(std::vector<TextGenotype> const& genotypes) : fast(genotypes), slow(genotypes)
    {
        EXPECT_TRUE(phase::build_all_genotypes(fast.sample.phenotypes, fastList, '?', flat, rows));
        for (long i = 0; i < slow.sample.phenotypes.phenotypes.count(); ++i)
            slow.sample.phenotypes.phenotypes[i]->build_genotypes(slowList, &slow.db, 0, false);
        EXPECT_EQ(listing(fastList), listing(slowList));
        EXPECT_EQ(genotype_positions(fast.sample.phenotypes, fastList),
                  genotype_positions(slow.sample.phenotypes, slowList));
        for (long i = 0; i < fast.sample.phenotypes.phenotypes.count(); ++i) {
            TPhenotype const& f = *fast.sample.phenotypes.phenotypes[i];
            TPhenotype const& s = *slow.sample.phenotypes.phenotypes[i];
            EXPECT_EQ(f.numGenotypes, s.numGenotypes);
            EXPECT_EQ(f.numHetero, s.numHetero);
            EXPECT_EQ(f.allHomozygous, s.allHomozygous);
        }
    }
};

TEST(GenotypeBuilder, MatchesThePhenotypeEnumerationOnRandomPhenotypes)
{
    std::mt19937 rng(7);
    BothWays both(random_genotypes(rng, 40, 6));
    EXPECT_EQ(both.flat.phenotypes(), 40);
}

// Individuals of the same genotype, their gene copies written in every
// orientation locus by locus, share a row whose count is their sum; each
// still gets the genotype list (and gives the haplotypes the weights) that
// its own enumeration gives.
TEST(GenotypeBuilder, IdenticalPhenotypesInAnyOrientationShareARow)
{
    std::mt19937 rng(11);
    std::vector<TextGenotype> const bases = random_genotypes(rng, 6, 5);
    std::vector<TextGenotype> genotypes;
    std::vector<int> base_of;
    for (int i = 0; i < 60; ++i) {
        int const which = static_cast<int>(rng() % bases.size());
        TextGenotype g = bases[static_cast<std::size_t>(which)];
        for (int k = 0; k < 5; ++k)
            if (rng() % 2) std::swap(g.first[static_cast<std::size_t>(k)], g.second[static_cast<std::size_t>(k)]);
        g.count = 1.0 + static_cast<double>(rng() % 4);
        genotypes.push_back(g);
        base_of.push_back(which);
    }
    BothWays both(genotypes);
    phase::EmData const& flat = both.flat;

    // One row per distinct genotype met, holding the summed counts; the
    // genotype k of phenotype i is genotype k ^ mask of its row.
    std::set<int> distinct(base_of.begin(), base_of.end());
    EXPECT_EQ(flat.phenotypes(), static_cast<std::int64_t>(distinct.size()));
    std::vector<double> sums(static_cast<std::size_t>(flat.phenotypes()), 0.0);
    for (std::size_t i = 0; i < genotypes.size(); ++i) {
        phase::PhenotypeRow const& row = both.rows[i];
        sums[static_cast<std::size_t>(row.row)] += genotypes[i].count;
        TPhenotype const& p = *both.fast.sample.phenotypes.phenotypes[static_cast<long>(i)];
        std::size_t const r = static_cast<std::size_t>(row.row);
        for (long k = 0; k < p.genotypes.count(); ++k) {
            std::size_t const g = static_cast<std::size_t>(flat.first[r]) + (static_cast<std::size_t>(k) ^ row.mask);
            std::set<TPopHaplotype const*> const flatPair = {both.fastList.haplotypes[flat.hapA[g]],
                                                             both.fastList.haplotypes[flat.hapB[g]]};
            std::set<TPopHaplotype const*> const ownPair = {p.genotypes[k]->hapl1, p.genotypes[k]->hapl2};
            EXPECT_EQ(flatPair, ownPair) << i << " " << k;
        }
    }
    EXPECT_EQ(sums, flat.count);
}

TEST(GenotypeBuilder, IndexFindsHaplotypesAlreadyInTheList)
{
    EmSample data({{1, "AC", "GT"}});
    TPopHaploDB list;
    ASSERT_NE(list.insert(data.haplotype("GT"), 5.0), nullptr);
    phase::EmData flat;
    std::vector<phase::PhenotypeRow> rows;
    ASSERT_TRUE(phase::build_all_genotypes(data.sample.phenotypes, list, '?', flat, rows));
    // GT was there with weight 5 and gains 1; the others are new, in the
    // order of the enumeration (AC|GT, then AT|GC with the second first).
    EXPECT_EQ(listing(list),
              (std::vector<std::string>{"GT:6.000000:0", "AC:1.000000:0", "GC:1.000000:0", "AT:1.000000:0"}));
}

// Haplotype frequencies of the F-EM data. Reference: haplo.stats 1.9 on
// Debian, Rscript with
//   haplo.em(g, locus.label=c("s1","s2"),
//            control=haplo.em.control(n.try=20, tol=1e-10))
// g holding the 20 genotypes: hap.freq AC 0.475, AT 0.100, GT 0.425,
// lnlike -31.66270864. The tolerance 1e-6 covers the stopping epsilon.
// One estimation of the phenotypes of data without inbreeding: 20 starts
// iterated to 1e-10, the draws from a generator seeded with 12345; list
// receives the estimate and maxima the number of distinct maxima.
double estimate_plain(EmSample& data, TPopHaploDB& list, int& maxima)
{
    settings s;
    double F = 0.0;
    Ran3Generator gen;
    gen.seed(12345);
    return data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 0, F, nullptr, nullptr,
                                                   0, 20, 5000, 1e-10, gen);
}

TEST(EmCore, EstimatesTheFEmDataAsHaploStats)
{
    EmSample data(tavi_test::fem_genotypes());
    TPopHaploDB list;
    int maxima = -1;
    double const lnL = estimate_plain(data, list, maxima);
    EXPECT_NEAR(lnL, -31.66270864, 1e-6);
    EXPECT_EQ(maxima, 1);
    auto const f = frequencies(list);
    EXPECT_NEAR(f.at("AC"), 0.475, 1e-6);
    EXPECT_NEAR(f.at("AT"), 0.100, 1e-6);
    EXPECT_NEAR(f.at("GT"), 0.425, 1e-6);
    EXPECT_NEAR(f.at("GC"), 0.0, 1e-6);
    EXPECT_NEAR(data.sample.phenotypes.lnL, lnL, 1e-12);
    EXPECT_TRUE(data.sample.phenotypes.verify());
}

// Individuals with missing data at a locus estimated are left out: the
// estimate on incomplete_genotypes() is the one on its twelve complete
// individuals. Reference: haplo.stats 1.9.3 on Debian, Rscript with
//   set.seed(1); haplo.em(g, locus.label=c("l1","l2","l3"),
//                         control=haplo.em.control(n.try=20, tol=1e-10))
// g holding one row per complete individual (12 rows): hap.prob ACA
// 0.45632865, ACG 0.08533802, ATA 0.04166667, GCA 0.04166667, GTA
// 0.04367135, GTG 0.33132865; lnlike -26.97582833. The tolerance 1e-6
// covers both stopping rules; no haplotype holds "?".
TEST(EmCore, IndividualsWithMissingDataAreLeftOutAsByHaploStatsOnCompleteCases)
{
    EmSample data(tavi_test::incomplete_genotypes());
    data.sample.profile.MissingData = '?';
    TPopHaploDB list;
    int maxima = -1;
    double const lnL = estimate_plain(data, list, maxima);
    EXPECT_NEAR(lnL, -26.97582833, 1e-6);
    std::map<std::string, double> const expected = {{"ACA", 0.45632865}, {"ACG", 0.08533802},
                                                    {"ATA", 0.04166667}, {"GCA", 0.04166667},
                                                    {"GTA", 0.04367135}, {"GTG", 0.33132865}};
    double sum = 0.0;
    for (auto const& [text, f] : frequencies(list)) {
        EXPECT_EQ(text.find('?'), std::string::npos) << text;
        auto const known = expected.find(text);
        EXPECT_NEAR(f, known == expected.end() ? 0.0 : known->second, 1e-6) << text;
        sum += f;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // The individuals left out get no genotype; the others keep theirs.
    for (long i = 0; i < data.sample.phenotypes.phenotypes.count(); ++i) {
        TPhenotype const& p = *data.sample.phenotypes.phenotypes[i];
        EXPECT_EQ(p.genotypes.count() == 0, p.missing_data('?')) << i;
    }
}

// An individual heterozygous at more loci (33) than the phases enumerated
// is reported and left out: the estimate is the one on the others, its
// gene copies out of N, so the frequencies add up to 1. The others are
// heterozygous at locus 1 only, so their haplotypes are known: AX 3, BX 3,
// AY 2, BY 2 of 10 (X = 32 C, Y = 32 G), lnL = 3 ln(2 0.3 0.3) + 2 ln(2 0.2
// 0.2) (by hand). With every individual over the limit nothing is
// estimated: no likelihood (-FLT_MAX) and no maximum.
TEST(EmCore, IndividualHeterozygousAtTooManyLociIsLeftOut)
{
    std::string const X(32, 'C'), Y(32, 'G');
    std::vector<TextGenotype> const over = {{1, "A" + X, "B" + Y}, {1, "B" + Y, "A" + X}};
    std::vector<TextGenotype> genotypes = {{3, "A" + X, "B" + X}, {2, "A" + Y, "B" + Y}};
    genotypes.push_back(over[0]);
    EmSample data(genotypes);
    TPopHaploDB list;
    int maxima = -1;
    double const lnL = estimate_plain(data, list, maxima);
    EXPECT_NEAR(lnL, 3 * std::log(0.18) + 2 * std::log(0.08), 1e-9);
    EXPECT_EQ(maxima, 1);
    EXPECT_EQ(data.sample.phenotypes.estimated_gene_copies(), 10.0);
    EXPECT_EQ(data.sample.phenotypes.estimated_individuals(), 5);
    std::map<std::string, double> const expected = {{"A" + X, 0.3}, {"B" + X, 0.3}, {"A" + Y, 0.2}, {"B" + Y, 0.2}};
    double sum = 0.0;
    for (auto const& [text, f] : frequencies(list)) {
        EXPECT_NEAR(f, expected.at(text), 1e-9) << text;
        sum += f;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);

    EmSample none(over);
    TPopHaploDB empty;
    EXPECT_EQ(estimate_plain(none, empty, maxima), -static_cast<double>(FLT_MAX));
    EXPECT_EQ(maxima, 0);
    EXPECT_EQ(none.sample.phenotypes.estimated_gene_copies(), 0.0);
}

// One biallelic locus, 8 AA, 4 Aa, 8 aa. Under the inbreeding model the
// maximum-likelihood estimates are p = 0.5 and F = 1 - Hobs / (2pq) =
// 1 - 0.2 / 0.5 = 0.6; the EM's fixed point agrees (z_A = z_a = 8 x 0.6 /
// 0.8 = 6, Z = 12, F = 12 / 20, p = (16 + 4 - 6) / (40 - 12)). lnL = 16 ln
// 0.4 + 4 ln 0.2.
// One estimation of the phenotypes of data under the inbreeding model (F
// estimated when 0 on entry), with `starts` starts iterated to 1e-12, the
// draws from a generator seeded with seed; list receives the estimate.
double estimate_with_inbreeding(EmSample& data, TPopHaploDB& list, double& F, int starts, long seed)
{
    settings s;
    Ran3Generator gen;
    gen.seed(seed);
    int maxima = 0;
    return data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 1, F, nullptr, nullptr,
                                                   0, starts, 10000, 1e-12, gen);
}

std::vector<TextGenotype> inbred_locus()
{
    return {{8, "A", "A"}, {4, "A", "G"}, {8, "G", "G"}};
}

TEST(EmCore, EstimatesInbreedingAndHoldsItFixedWhenPassedAgain)
{
    EmSample data(inbred_locus());
    TPopHaploDB list;
    double F = 0.0;
    double const lnL = estimate_with_inbreeding(data, list, F, 5, 99);
    EXPECT_NEAR(F, 0.6, 1e-6);
    EXPECT_NEAR(data.sample.phenotypes.inbreedingCoeff, 0.6, 1e-6);
    EXPECT_NEAR(frequencies(list).at("A"), 0.5, 1e-6);
    EXPECT_NEAR(lnL, 16 * std::log(0.4) + 4 * std::log(0.2), 1e-6);

    // Passed again, 0.3 is held fixed: p stays 0.5 by symmetry and the
    // likelihood is that of F = 0.3: AA = aa = 0.3 x 0.5 + 0.7 x 0.25.
    EmSample again(inbred_locus());
    TPopHaploDB list2;
    double fixed = 0.3;
    double const held = estimate_with_inbreeding(again, list2, fixed, 3, 7);
    EXPECT_EQ(fixed, 0.3);
    EXPECT_NEAR(held, 16 * std::log(0.325) + 4 * std::log(0.35), 1e-6);
}

// The individual phenotypes of the zipper hold each homozygote apart: the
// same data exploded give the same estimates.
TEST(EmCore, InbreedingEstimateIsTheSameOnExplodedPhenotypes)
{
    EmSample data(inbred_locus());
    data.sample.phenotypes.explode_base();
    TPopHaploDB list;
    double F = 0.0;
    (void)estimate_with_inbreeding(data, list, F, 3, 5);
    EXPECT_NEAR(F, 0.6, 1e-6);
    EXPECT_NEAR(frequencies(list).at("A") + frequencies(list).at("G"), 1.0, 1e-9);
}

// A stop flag set on entry changes nothing; no start runs with 0 starts.
TEST(EmCore, StopFlagAndNoStart)
{
    EmSample data(tavi_test::fem_genotypes());
    settings s;
    TPopHaploDB list;
    int maxima = 7;
    double F = 0.0;
    s.stop_flag = 1;
    EXPECT_EQ(data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 0, F, nullptr,
                                                      nullptr, 0, 5, 100, 1e-7),
              -1000.0);
    EXPECT_EQ(list.haplotypes.count(), 0);
    EXPECT_EQ(maxima, 7);
    s.stop_flag = 0;
    EXPECT_EQ(data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 0, F, nullptr,
                                                      nullptr, 0, 0, 100, 1e-7),
              -static_cast<double>(FLT_MAX));
    EXPECT_EQ(maxima, 0);
}

// Kernels on a hand-made problem: haplotypes 0..3 = AC, AT, GC, GT; one
// double heterozygote AG/CT (genotypes AC|GT and AT|GC, count 1) and one
// single heterozygote AC/AT (one genotype, count 2). At p = (0.4, 0.1,
// 0.2, 0.3): P1 = 2(0.4)(0.3) + 2(0.1)(0.2) = 0.28, P2 = 2(0.4)(0.1) = 0.08;
// M step (N = 6): AC gets 0.24/0.28 + 2, GT 0.24/0.28, AT 0.04/0.28 + 2,
// GC 0.04/0.28.
TEST(EmKernel, OneStepByHand)
{
    phase::EmData d;
    d.haplotypes = 4;
    d.count = {1.0, 2.0};
    d.homozygote = {-1, -1};
    d.first = {0, 2, 3};
    d.hapA = {0, 1, 0};
    d.hapB = {3, 2, 1};
    phase::EmModel model;
    model.geneCopies = 6.0;
    model.individuals = 3.0;
    phase::EmState state(d);
    state.freq = {0.4, 0.1, 0.2, 0.3};
    (void)phase::em_step(d, model, state, true);
    EXPECT_NEAR(state.phenotypeProb[0], 0.28, 1e-12);
    EXPECT_NEAR(state.phenotypeProb[1], 0.08, 1e-12);
    EXPECT_NEAR(state.freq[0], (0.24 / 0.28 + 2) / 6, 1e-12);
    EXPECT_NEAR(state.freq[1], (0.04 / 0.28 + 2) / 6, 1e-12);
    EXPECT_NEAR(state.freq[2], (0.04 / 0.28) / 6, 1e-12);
    EXPECT_NEAR(state.freq[3], (0.24 / 0.28) / 6, 1e-12);
    // The likelihood is that of the E step, before the M step moved p.
    EXPECT_NEAR(phase::em_log_likelihood(d, state), std::log(0.28) + 2 * std::log(0.08), 1e-12);

    // One iteration at most: the same; none: the E step alone.
    phase::EmState once(d);
    once.freq = {0.4, 0.1, 0.2, 0.3};
    EXPECT_EQ(phase::em_iterate(d, model, once, 1, 0.0), 1);
    EXPECT_EQ(once.freq, state.freq);
    phase::EmState none(d);
    none.freq = {0.4, 0.1, 0.2, 0.3};
    EXPECT_EQ(phase::em_iterate(d, model, none, 0, 0.0), 0);
    EXPECT_NEAR(none.phenotypeProb[0], 0.28, 1e-12);
    EXPECT_EQ(none.freq[0], 0.4);
}

TEST(EmKernel, ImpossiblePhenotypeGivesTheLowestLikelihood)
{
    phase::EmData d;
    d.haplotypes = 2;
    d.count = {1.0, 1.0};
    d.homozygote = {0, -1};
    d.first = {0, 1, 1};   // the second phenotype has no genotype: left out
    d.hapA = {0};
    d.hapB = {0};
    phase::EmModel model;
    model.geneCopies = 4.0;
    phase::EmState state(d);
    state.freq = {0.5, 0.5};
    (void)phase::em_step(d, model, state, false);
    EXPECT_NEAR(phase::em_log_likelihood(d, state), std::log(0.25), 1e-12);
    state.freq = {0.0, 1.0};
    (void)phase::em_step(d, model, state, false);
    EXPECT_EQ(phase::em_log_likelihood(d, state), -static_cast<double>(FLT_MAX));
}

// Phenotype AAT/GCT over 3 loci against an estimate on loci 1 and 2 that
// knows AC and GA only: of the two assignments (AC|GA over the first two
// loci, and AA|GC) the first survives.
TEST(CompatibleGenotypes, KeepOnlyAssignmentsKnownToTheEarlierEstimate)
{
    EmSample data({{1, "ACT", "GAT"}});
    TPopHaploDB previous;
    int mask[] = {1, 1, 0};
    TPopHaplotype ac = data.haplotype("AC");
    TPopHaplotype ga = data.haplotype("GA");
    TPopHaplotype* stored = previous.insert(ac, 0.5);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(previous.insert(ga, 0.5), nullptr);
    TPhenotype& p = *data.sample.phenotypes.phenotypes[0];
    TPopHaploDB list;
    p.build_compatible_genotypes(previous, mask, list, &data.db, 0, 0.0);
    ASSERT_EQ(p.numGenotypes, 1);
    EXPECT_EQ(tavi_test::pair_text(text_of(*p.genotypes[0]->hapl1), text_of(*p.genotypes[0]->hapl2)),
              "ACT|GAT");
    EXPECT_EQ(p.numHetero, 2);
    EXPECT_EQ(p.allHomozygous, 0);

    // A frequency at the threshold is not above it: nothing is kept.
    stored->freq = 0.0;
    TPopHaploDB none;
    p.genotypes.Flush();
    p.numGenotypes = 0;
    p.build_compatible_genotypes(previous, mask, none, &data.db, 0, 0.0);
    EXPECT_EQ(p.numGenotypes, 0);
    EXPECT_EQ(none.haplotypes.count(), 0);
}

// Recessive data: at a homozygous-looking locus whose allele is not the
// recessive one (the first of the locus), the second gamete may carry the
// recessive allele. Loci: 0 has a (recessive) then B; phenotype B/B.
TEST(CompatibleGenotypes, RecessiveRuleHidesTheRecessiveAllele)
{
    EmSample data({{1, "a", "a"}, {1, "B", "B"}});
    TPopHaploDB previous;
    int mask[] = {1};
    ASSERT_NE(previous.insert(data.haplotype("a"), 0.5), nullptr);
    ASSERT_NE(previous.insert(data.haplotype("B"), 0.5), nullptr);
    TPhenotype& p = *data.sample.phenotypes.phenotypes[1];
    TPopHaploDB list;
    p.build_compatible_genotypes(previous, mask, list, &data.db, 1, 0.0);
    std::set<std::string> got;
    for (long k = 0; k < p.genotypes.count(); ++k)
        got.insert(tavi_test::pair_text(text_of(*p.genotypes[k]->hapl1), text_of(*p.genotypes[k]->hapl2)));
    EXPECT_EQ(got, (std::set<std::string>{"B|B", "B|a"}));
    EXPECT_EQ(p.allHomozygous, 0);
}

}  // namespace
