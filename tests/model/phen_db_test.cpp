// Tests of the phenotype list: the log-likelihoods (by hand and by a
// brute-force sum over haplotype pairs), the printed genotype-frequency
// block, one phenotype per individual, merging, restricted lists, random
// and resampled lists, the allele permutation and its degrees of freedom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/allele.h"
#include "model/phen_db.h"
#include "model_fixture.h"

namespace {

using tavi_test::AlleleTable;
using tavi_test::text_of;

// Loci: A, C at locus 0 and G, A at locus 1.
AlleleTable two_loci()
{
    return AlleleTable({{"A", "C"}, {"G", "A"}});
}

void add(TPhenDB& list, std::unique_ptr<TPhenotype> p)
{
    list.phenotypes.Add(p.release());
}

// The two-locus sample of the likelihood tests: ind1 (count 2) is A/C at
// locus 0 and G/A at locus 1; ind2 (count 1) is AG on both copies. Their
// genotypes are built into db, whose haplotypes then get the frequencies
// AG 0.5, AA 0.3, CA 0.05, CG 0.15.
struct Sample {
    AlleleTable t = two_loci();
    TPhenDB list;
    TPopHaploDB db;

    Sample()
    {
        add(list, t.phenotype("ind1", 2.0, {"A", "G"}, {"C", "A"}));
        add(list, t.phenotype("ind2", 1.0, {"A", "G"}, {"A", "G"}));
        for (long i = 0; i < list.phenotypes.count(); ++i)
            list.phenotypes[i]->build_genotypes(db, &t.db, 0, false);
        set_freq("AG", 0.5);
        set_freq("AA", 0.3);
        set_freq("CA", 0.05);
        set_freq("CG", 0.15);
    }

    void set_freq(std::string const& text, double f)
    {
        for (long i = 0; i < db.haplotypes.count(); ++i)
            if (text_of(*db.haplotypes[i]) == text) db.haplotypes[i]->freq = f;
    }
};

// Brute force: the probability of a phenotype is the sum of p_i x p_j over
// the ordered pairs of haplotypes of db that carry, at every locus, the
// phenotype's two alleles in some order.
double brute_force_prob(TPhenotype const& p, TPopHaploDB const& db)
{
    double sum = 0.0;
    for (long i = 0; i < db.haplotypes.count(); ++i)
        for (long j = 0; j < db.haplotypes.count(); ++j) {
            TPopHaplotype const& hi = *db.haplotypes[i];
            TPopHaplotype const& hj = *db.haplotypes[j];
            bool fits = true;
            for (long l = 0; l < p.pseudoHapl1->alleles.count(); ++l) {
                TAllele const* x = p.pseudoHapl1->alleles[l];
                TAllele const* y = p.pseudoHapl2->alleles[l];
                TAllele const* u = hi.alleles[l];
                TAllele const* v = hj.alleles[l];
                if (!((u == x && v == y) || (u == y && v == x))) fits = false;
            }
            if (fits) sum += hi.freq * hj.freq;
        }
    return sum;
}

std::vector<std::string> names(TPhenDB const& list)
{
    std::vector<std::string> out;
    for (long i = 0; i < list.phenotypes.count(); ++i) out.emplace_back(list.phenotypes[i]->name.text());
    return out;
}

// The first-locus alleles of all gene copies in list order, by name.
std::vector<std::string> first_locus(TPhenDB const& list)
{
    std::vector<std::string> out;
    for (long i = 0; i < list.phenotypes.count(); ++i) {
        out.emplace_back(list.phenotypes[i]->pseudoHapl1->alleles[0]->name.text());
        out.emplace_back(list.phenotypes[i]->pseudoHapl2->alleles[0]->name.text());
    }
    return out;
}

// P(ind1) = 2 x p(AG) x p(CA) + 2 x p(AA) x p(CG) = 2(0.5)(0.05) + 2(0.3)(0.15)
//         = 0.05 + 0.09 = 0.14
// P(ind2) = p(AG)^2 = 0.25
// lnL = 2 ln 0.14 + ln 0.25 = 2(-1.966113) - 1.386294 = -5.318520
// (python3: 2*math.log(0.14)+math.log(0.25) = -5.318520073865556)
TEST(PhenDB, LogLikelihoodByHandAndByBruteForce)
{
    Sample s;
    std::ostringstream sink;
    s.list.printGenotypeFrequencies(sink, 0.0);   // sets every prob
    EXPECT_NEAR(s.list.phenotypes[0]->prob, 0.14, 1e-15);
    EXPECT_NEAR(s.list.phenotypes[1]->prob, 0.25, 1e-15);
    double const lnL = s.list.calc_ln_likelihood();
    EXPECT_NEAR(lnL, -5.318520073865556, 1e-12);
    EXPECT_EQ(s.list.lnL, lnL);

    double brute = 0.0;
    for (long i = 0; i < s.list.phenotypes.count(); ++i) {
        TPhenotype const& p = *s.list.phenotypes[i];
        EXPECT_NEAR(p.prob, brute_force_prob(p, s.db), 1e-15) << p.name;
        brute += p.count * std::log(brute_force_prob(p, s.db));
    }
    EXPECT_NEAR(lnL, brute, 1e-12);
    EXPECT_TRUE(s.list.verify());
}

TEST(PhenDB, LogLikelihoodOfAnImpossiblePhenotypeIsTheLowestFloat)
{
    Sample s;
    s.list.phenotypes[0]->prob = 0.5;
    s.list.phenotypes[1]->prob = 0.0;
    EXPECT_EQ(s.list.calc_ln_likelihood(), -3.4028234663852886e+38);
    EXPECT_EQ(s.list.lnL, -3.4028234663852886e+38);
    TPhenDB empty;
    EXPECT_EQ(empty.calc_ln_likelihood(), 0.0);
    EXPECT_EQ(empty.link_equil_ln_likelihood(), 0.0);
}

// Allele frequencies A 0.8, C 0.2 (locus 0) and G 0.55, A 0.45 (locus 1):
// ind1 = (2 x 0.8 x 0.2) x (2 x 0.55 x 0.45) = 0.32 x 0.495 = 0.1584
// ind2 = 0.8^2 x 0.55^2 = 0.64 x 0.3025 = 0.1936
// lnL = 2 ln 0.1584 + ln 0.1936 = 2(-1.842653) - 1.641919 = -5.327225
// (python3: -5.327224703343283)
TEST(PhenDB, LinkageEquilibriumLogLikelihood)
{
    Sample s;
    s.t.at(0, "A")->count = 0.8;
    s.t.at(0, "C")->count = 0.2;
    s.t.at(1, "G")->count = 0.55;
    s.t.at(1, "A")->count = 0.45;
    s.list.lnL = 1.0;
    EXPECT_NEAR(s.list.link_equil_ln_likelihood(), -5.327224703343283, 1e-12);
    EXPECT_EQ(s.list.lnL, 1.0);   // not stored
    s.t.at(0, "C")->count = 0.0;
    EXPECT_EQ(s.list.link_equil_ln_likelihood(), -3.4028234663852886e+38);
}

// Over 400 loci the probabilities themselves underflow a double (0.01^200
// x 0.04^200 = 1e-680), while their logs are summed locus by locus. At
// every locus a has frequency 0.1 and b 0.2. x (count 2) is a/a at loci 1
// to 200 and a/b at loci 201 to 400: 200 ln 0.01 + 200 ln 0.04 =
// -1564.8092021712582; y (count 1) is a/b everywhere: 400 ln 0.04 =
// -1287.5503299472803; lnL = 2 x (-1564.809202) - 1287.550330 =
// -4417.168734289797 (python3). An allele of frequency 0 at one locus
// makes the list impossible.
TEST(PhenDB, LinkageEquilibriumLogLikelihoodOverManyLoci)
{
    constexpr int loci = 400;
    AlleleTable t(std::vector<std::vector<std::string>>(loci, {"a", "b"}));
    for (int l = 0; l < loci; ++l) {
        t.at(l, "a")->count = 0.1;
        t.at(l, "b")->count = 0.2;
    }
    std::vector<std::string> const all_a(loci, "a");
    std::vector<std::string> half_b(all_a);
    std::fill(half_b.begin() + loci / 2, half_b.end(), "b");
    TPhenDB list;
    add(list, t.phenotype("x", 2.0, all_a, half_b));
    add(list, t.phenotype("y", 1.0, all_a, std::vector<std::string>(loci, "b")));
    EXPECT_EQ(std::exp(list.phenotypes[0]->link_equil_ln_pheno_prob()), 0.0);   // the product underflows
    EXPECT_NEAR(list.phenotypes[0]->link_equil_ln_pheno_prob(), -1564.8092021712582, 1e-9);
    EXPECT_NEAR(list.link_equil_ln_likelihood(), -4417.168734289797, 1e-9);
    t.at(loci - 1, "b")->count = 0.0;
    EXPECT_EQ(list.phenotypes[1]->link_equil_ln_pheno_prob(), -HUGE_VAL);
    EXPECT_EQ(list.link_equil_ln_likelihood(), -3.4028234663852886e+38);
}

// The haplotype block with threshold 0.1 numbers AA 1, AG 2, CG 3 and CA
// -1. ind1's genotypes: {AG, CA} = 2(0.5)(0.05) = 0.05 and {AA, CG} =
// 2(0.3)(0.15) = 0.09, prob 0.14; sorted, {AA, CG} comes first with share
// 0.09 / 0.14 = 0.642857; {AG, CA} has share 0.357143, below the genotype
// threshold 0.4, and is not written. ind2: {AG, AG} = 0.25, share 1. A
// phenotype with no compatible genotype writes the one undefined line.
TEST(PhenDB, GenotypeFrequencyBlock)
{
    Sample s;
    add(s.list, std::make_unique<TPhenotype>(my_string("bare"), 1.0));
    std::ostringstream haplotypes;
    s.db.print(haplotypes, 1, 0.1);
    std::ostringstream out;
    s.list.printGenotypeFrequencies(out, 0.4);
    std::string const golden =
        "\n\n"
        "-------------------------------------------\n"
        "Maximum-likelihood frequencies of genotypes\n"
        "-------------------------------------------\n"
        "\n"
        "(Haplotypes that are not listed above have a negative id)\n"
        "\n"
        "\n"
        "================\n"
        "Phenotype #    1\n"
        "================\n"
        "  Name\t  Abs. Freq.\t Rel. Freq.\n"
        "  ind1\t      2\t          0.140000\n"
        "\n"
        "List of genotypes (    2)\n"
        "-------------------------\n"
        "Gen. #\t  Rel. Freq.\t  Exp. Freq.\t   Hapl. IDs\tHaplotypes\n"
        "    1\t    0.642857\t    0.090000\t           1\tAA\n"
        "     \t            \t            \t           3\tCG\n"
        "\n"
        "================\n"
        "Phenotype #    2\n"
        "================\n"
        "  Name\t  Abs. Freq.\t Rel. Freq.\n"
        "  ind2\t      1\t          0.250000\n"
        "\n"
        "List of genotypes (    1)\n"
        "-------------------------\n"
        "Gen. #\t  Rel. Freq.\t  Exp. Freq.\t   Hapl. IDs\tHaplotypes\n"
        "    1\t    1.000000\t    0.250000\t           2\tAG\n"
        "     \t            \t            \t           2\tAG\n"
        "\n"
        "Genotypes are undefined for this phenotype...\n";
    EXPECT_EQ(out.str(), golden);
    EXPECT_EQ(s.list.phenotypes[2]->prob, 0.0);

    // With threshold 0 the second genotype of ind1 is written as number 2.
    std::ostringstream all;
    s.list.printGenotypeFrequencies(all, 0.0);
    EXPECT_NE(all.str().find("    2\t    0.357143\t    0.050000\t           2\tAG\n"
                             "     \t            \t            \t          -1\tCA\n"),
              std::string::npos);
}

TEST(PhenDB, GenotypeFrequencyUsesTheInbreedingTerms)
{
    Sample s;
    TPopHaplotype* ag = s.db.haplotypes[1];
    ASSERT_EQ(text_of(*ag), "AG");
    ag->inbreedingTerm = 0.5;
    s.db.haplotypes[0]->inbreedingTerm = 0.2;   // CA, hapl2 of {AG, CA}
    std::ostringstream sink;
    s.list.printGenotypeFrequencies(sink, 0.0);
    // {AG, AG}: 0.25 x (1 + 0.5 x 0.5 x 0.5) = 0.28125.
    EXPECT_DOUBLE_EQ(s.list.phenotypes[1]->prob, 0.28125);
    // {AG, CA}: 2 x 0.5 x 0.05 x (1 - 0.2) = 0.04, plus {AA, CG} 0.09.
    EXPECT_DOUBLE_EQ(s.list.phenotypes[0]->prob, 0.13);
}

TEST(PhenDB, IndividualsLociAndRelativeFrequencies)
{
    AlleleTable t = two_loci();
    TPhenDB list;
    EXPECT_EQ(list.num_loci(), 0);
    EXPECT_EQ(list.nb_individuals(), 0);
    add(list, t.phenotype("a", 2.7, {"A", "G"}, {"C", "A"}));
    add(list, t.phenotype("b", 1.0, {"A", "G"}, {"A", "G"}));
    add(list, t.phenotype("c", 0.5, {"A", "G"}, {"A", "G"}));
    EXPECT_EQ(list.num_loci(), 2);
    EXPECT_EQ(list.nb_individuals(), 3);
    list.convert_freq_to_real();
    EXPECT_DOUBLE_EQ(list.phenotypes[0]->relFreq, 2.7 / 4.2);
    EXPECT_DOUBLE_EQ(list.phenotypes[2]->relFreq, 0.5 / 4.2);

    // Sums beyond 2^31 individuals.
    TPhenDB large;
    add(large, t.phenotype("x", 3e9, {"A", "G"}, {"A", "G"}));
    add(large, t.phenotype("y", 3e9, {"A", "G"}, {"A", "G"}));
    EXPECT_EQ(large.nb_individuals(), 6000000000L);

    TPhenDB zero;
    add(zero, std::make_unique<TPhenotype>(my_string("z"), 0.0));
    zero.convert_freq_to_real();
    EXPECT_EQ(zero.phenotypes[0]->relFreq, 0.0);
}

class PhenDBLogTest : public tavi_test::ModelLogTest {};

TEST_F(PhenDBLogTest, ExplodeGivesOnePhenotypePerIndividual)
{
    AlleleTable t = two_loci();
    TPhenDB list;
    add(list, t.phenotype("P", 3.0, {"A", "G"}, {"C", "A"}));
    add(list, t.phenotype("Q", 1.0, {"A", "G"}, {"A", "G"}));
    list.phenotypes[0]->relFreq = 0.6;
    list.phenotypes[1]->relFreq = 0.2;
    list.explode_base();
    EXPECT_EQ(names(list), (std::vector<std::string>{"P", "Q", "P", "P"}));
    for (long i = 0; i < 4; ++i) EXPECT_EQ(list.phenotypes[i]->count, 1.0);
    EXPECT_DOUBLE_EQ(list.phenotypes[0]->relFreq, 0.2);
    EXPECT_DOUBLE_EQ(list.phenotypes[3]->relFreq, 0.2);
    EXPECT_NE(list.phenotypes[3]->pseudoHapl1.get(), list.phenotypes[0]->pseudoHapl1.get());
    EXPECT_TRUE(list.verify());
    EXPECT_EQ(reports("ERROR", "TPhenDB::explode_base()", "number of phenotypes changed after DB expansion"), 0);

    TPhenDB zero;
    add(zero, t.phenotype("Z", 0.0, {"A", "G"}, {"C", "A"}));
    zero.explode_base();
    EXPECT_EQ(zero.phenotypes.count(), 1);
    EXPECT_EQ(zero.phenotypes[0]->count, 1.0);
    EXPECT_EQ(reports("ERROR", "TPhenDB::explode_base()", "number of phenotypes changed after DB expansion"), 1);
}

TEST(PhenDB, RedundantPhenotypesMergeIntoTheFirst)
{
    AlleleTable t({{"a", "b"}});
    TPhenDB list;
    add(list, t.phenotype("ab", 1.0, {"a"}, {"b"}));
    add(list, t.phenotype("ba", 2.0, {"b"}, {"a"}));
    add(list, t.phenotype("aa", 1.0, {"a"}, {"a"}));
    list.phenotypes[0]->relFreq = 0.25;
    list.phenotypes[1]->relFreq = 0.5;
    list.phenotypes[2]->redundant = 1;   // cleared first
    list.check_pheno_redundancy();
    EXPECT_EQ(names(list), (std::vector<std::string>{"ab", "aa"}));
    EXPECT_EQ(list.phenotypes[0]->count, 3.0);
    EXPECT_EQ(list.phenotypes[0]->relFreq, 0.75);
    EXPECT_EQ(list.phenotypes[1]->redundant, 0);
    EXPECT_TRUE(list.verify());
}

TEST(PhenDB, RestrictedLists)
{
    AlleleTable t({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    TPhenDB src;
    add(src, t.phenotype("p", 2.0, {"a", "c", "e"}, {"b", "d", "f"}));
    add(src, t.phenotype("q", 1.0, {"a", "c", "e"}, {"a", "c", "f"}));
    TPopHaploDB db;
    src.phenotypes[0]->build_genotypes(db, &t.db, 0, false);
    src.lnL = -7.0;

    TPhenDB restricted;
    add(restricted, t.phenotype("old", 1.0, {"a"}, {"a"}));
    int const loci[] = {1, 2};
    restricted.create_temp_PhenDB(loci, src);
    EXPECT_EQ(names(restricted), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(restricted.lnL, -7.0);
    EXPECT_EQ(restricted.num_loci(), 1);
    EXPECT_EQ(text_of(*restricted.phenotypes[1]->pseudoHapl2), "f");
    EXPECT_EQ(restricted.phenotypes[0]->genotypes.count(), 0);
    EXPECT_EQ(restricted.phenotypes[0]->count, 2.0);
    EXPECT_TRUE(restricted.verify());

    int const mask[] = {1, 1, 0};
    TPhenDB sub;
    sub.build_sub_PhenDB(mask, src);
    EXPECT_EQ(sub.num_loci(), 2);
    EXPECT_EQ(text_of(*sub.phenotypes[0]->pseudoHapl2), "bd");

    // A list restricted onto itself.
    int const first[] = {1, 0};
    src.create_temp_PhenDB(first, src);
    EXPECT_EQ(src.num_loci(), 1);
    EXPECT_EQ(names(src), (std::vector<std::string>{"p", "q"}));
}

TEST(PhenDB, DeepCopy)
{
    Sample s;
    s.list.lnL = -2.0;
    s.list.inbreedingCoeff = 0.1;
    TPhenDB copy;
    add(copy, s.t.phenotype("old", 1.0, {"A", "G"}, {"A", "G"}));
    copy = s.list;
    EXPECT_EQ(names(copy), (std::vector<std::string>{"ind1", "ind2"}));
    EXPECT_EQ(copy.lnL, -2.0);
    EXPECT_EQ(copy.inbreedingCoeff, 0.1);
    EXPECT_NE(copy.phenotypes[0], s.list.phenotypes[0]);
    EXPECT_EQ(copy.phenotypes[0]->genotypes.count(), 2);
    TPhenDB const& same = copy;
    copy = same;
    EXPECT_EQ(copy.phenotypes.count(), 2);
    TPhenDB constructed(s.list);
    EXPECT_EQ(constructed.phenotypes.count(), 2);
}

TEST(PhenDB, DegreesOfFreedomOfTheTwoLocusTest)
{
    AlleleTable t({{"a", "b", "c"}, {"x", "y"}});
    TPhenDB list;
    EXPECT_EQ(list.get_num_of_deg_freed(), 1);
    add(list, t.phenotype("1", 1, {"a", "x"}, {"b", "y"}));
    add(list, t.phenotype("2", 1, {"c", "x"}, {"a", "x"}));
    EXPECT_EQ(list.get_num_of_deg_freed(), 2);   // (3 - 1)(2 - 1)
    add(list, t.phenotype("3", 1, {"a"}, {"a"}));
    EXPECT_EQ(list.get_num_of_deg_freed(), 1);
}

// Two phenotypes (a1/b1, x) and (a2/b2, y): the gene copies a1 b1 a2 b2.
// Draws 0.5, 0.9, 0, 0: j = 0 takes i = 0 + 0.5 x 4 = 2 (a1 <-> a2), j = 1
// takes i = 1 + 0.9 x 3 = 3 (b1 <-> b2), j = 2 and 3 stay: a2 b2 a1 b1.
TEST_F(PhenDBLogTest, PermutationShufflesTheFirstLocus)
{
    AlleleTable t({{"a1", "b1", "a2", "b2"}, {"x", "y"}});
    TPhenDB list;
    add(list, t.phenotype("1", 1, {"a1", "x"}, {"b1", "x"}));
    add(list, t.phenotype("2", 1, {"a2", "y"}, {"b2", "y"}));
    tavi_test::ScriptedGenerator gen({0.5, 0.9, 0.0, 0.0});
    int const loci[] = {2, 0, 1};
    long seed = 1;
    list.permute_alleles(loci, seed, gen);
    EXPECT_EQ(first_locus(list), (std::vector<std::string>{"a2", "b2", "a1", "b1"}));
    EXPECT_EQ(text_of(*list.phenotypes[0]->pseudoHapl1), "a2x");
    EXPECT_EQ(text_of(*list.phenotypes[1]->pseudoHapl2), "b1y");
    EXPECT_EQ(reports("ERROR", "TPhenDB::permute_alleles()", "invalid number of selected loci"), 0);

    // With the real stream the multiset of first-locus alleles and every
    // second-locus allele stay.
    Ran3Generator real;
    real.seed(-11);
    for (int round = 0; round < 20; ++round) {
        list.permute_alleles(loci, seed, real);
        std::vector<std::string> alleles = first_locus(list);
        std::sort(alleles.begin(), alleles.end());
        EXPECT_EQ(alleles, (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
        EXPECT_EQ(list.phenotypes[0]->pseudoHapl1->alleles[1], t.at(1, "x"));
        EXPECT_EQ(list.phenotypes[1]->pseudoHapl2->alleles[1], t.at(1, "y"));
    }
    EXPECT_TRUE(list.verify());
}

TEST_F(PhenDBLogTest, PermutationWithAnInvalidLocusCount)
{
    AlleleTable t({{"a", "b"}});
    TPhenDB list;
    add(list, t.phenotype("1", 1, {"a"}, {"b"}));
    long seed = 1;
    int const none[] = {0};
    tavi_test::ScriptedGenerator no_draws({});
    list.permute_alleles(none, seed, no_draws);   // reported, nothing done
    EXPECT_EQ(no_draws.used(), 0u);
    int const three[] = {3, 0, 0, 0};
    tavi_test::ScriptedGenerator gen({0.9, 0.0});
    list.permute_alleles(three, seed, gen);   // reported, permuted all the same
    EXPECT_EQ(first_locus(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(reports("ERROR", "TPhenDB::permute_alleles()", "invalid number of selected loci"), 2);

    // A phenotype without a first locus stops the permutation.
    add(list, t.phenotype("2", 1, {}, {}));
    tavi_test::ScriptedGenerator unused({});
    int const one[] = {1, 0};
    list.permute_alleles(one, seed, unused);
    EXPECT_EQ(unused.used(), 0u);
    EXPECT_EQ(reports("ERROR", "TPhenDB::permute_alleles()", "allele index exceeds vector size"), 1);
}

TEST_F(PhenDBLogTest, RandomListDrawsPhenotypesFromHaplotypeFrequencies)
{
    AlleleTable t = two_loci();
    TPopHaploDB db;
    db.insert(t.haplotype({"A", "G"}), 0.5);
    db.insert(t.haplotype({"C", "A"}), 0.5);
    // Draws 0.2 and 0.7 make phenotype 0 of AG and CA, 0.9 and 0.1 make
    // phenotype 1 of CA and AG.
    tavi_test::ScriptedGenerator gen({0.2, 0.7, 0.9, 0.1});
    TPhenDB list(2, db, gen);
    EXPECT_EQ(names(list), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(list.phenotypes.capacity(), 11);
    EXPECT_EQ(list.phenotypes[0]->count, 1.0);
    EXPECT_EQ(text_of(*list.phenotypes[0]->pseudoHapl1), "AG");
    EXPECT_EQ(text_of(*list.phenotypes[0]->pseudoHapl2), "CA");
    EXPECT_EQ(text_of(*list.phenotypes[1]->pseudoHapl1), "CA");
    EXPECT_EQ(reports("ERROR", "TPhenDB::create_random_list()", "unable to find specified allele"), 0);

    // Frequencies summing to 0: every draw fails; the list stops after 101.
    db.reset_freq();
    Ran3Generator real;
    real.seed(-3);
    TPhenDB failed(5, db, real);
    EXPECT_EQ(failed.phenotypes.count(), 0);
    EXPECT_EQ(reports("ERROR", "TPhenDB::create_random_list()", "unable to find specified allele"), 101);
}

TEST_F(PhenDBLogTest, ResampledListsForRecessiveData)
{
    AlleleTable t({{"R", "a"}, {"S", "b"}});
    TPopHaploDB list1;
    list1.insert(t.haplotype({"R"}), 0.5);
    list1.insert(t.haplotype({"a"}), 0.5);
    TPopHaploDB list2;
    TPopHaplotype s;
    s.alleles.Add(t.at(1, "S"));
    TPopHaplotype b;
    b.alleles.Add(t.at(1, "b"));
    list2.insert(s, 0.25);
    list2.insert(b, 0.75);

    TPhenDB list;
    add(list, t.phenotype("old", 1, {"a", "b"}, {"a", "b"}));
    long seed = 1;
    tavi_test::ScriptedGenerator gen(std::vector<double>(12, 0.9));
    list.resample(3, list1, list2, seed, &t.db, gen);
    EXPECT_EQ(gen.used(), 12u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"0", "2", "4"}));
    EXPECT_DOUBLE_EQ(list.phenotypes[1]->relFreq, 1.0 / 3);
    EXPECT_EQ(text_of(*list.phenotypes[2]->pseudoHapl1), "ab");

    // Frequencies that do not sum to 1 leave the list empty.
    list2.haplotypes[1]->freq = 0.7;
    tavi_test::ScriptedGenerator none({});
    list.resample(3, list1, list2, seed, &t.db, none);
    EXPECT_EQ(list.phenotypes.count(), 0);
    std::vector<std::string> const lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "     TPhenDB::resample:  summ of freqs is not 1"),
              lines.end());
}

}  // namespace

namespace {

// Missing data: a phenotype holding the missing-data character at a locus
// of either gene copy is left out; a phenotype without any is kept, also
// when a name only starts with the character ("?x" is an allele, as "01" is
// with '0', for the EM, the linkage test and the assignment as for every
// other analysis and reader). Counts are truncated as nb_individuals
// truncates them.
TEST(PhenDB, PhenotypesWithMissingDataAreLeftOut)
{
    AlleleTable t({{"A", "C", "?"}, {"G", "A", "?", "?x"}});
    struct Case {
        char const* name;
        double count;
        std::vector<std::string> first;
        std::vector<std::string> second;
        bool missing;
    };
    std::vector<Case> const cases = {
        {"complete", 2.0, {"A", "G"}, {"C", "A"}, false},
        {"first copy, locus 0", 1.0, {"?", "G"}, {"C", "A"}, true},
        {"second copy, locus 1", 3.5, {"A", "G"}, {"C", "?"}, true},
        {"both copies", 1.0, {"?", "?"}, {"?", "?"}, true},
        {"name starting with the character", 1.0, {"A", "?x"}, {"A", "G"}, false},
        {"complete, homozygous", 4.0, {"C", "A"}, {"C", "A"}, false},
    };
    TPhenDB list;
    for (Case const& c : cases) {
        auto p = t.phenotype(c.name, c.count, c.first, c.second);
        EXPECT_EQ(p->missing_data('?'), c.missing) << c.name;
        EXPECT_FALSE(p->missing_data('-')) << c.name;
        add(list, std::move(p));
    }
    EXPECT_EQ(list.nb_individuals(), 12);
    EXPECT_EQ(list.missing_individuals('?'), 5);   // 1 + 3 + 1

    EXPECT_EQ(list.leave_out_missing('?'), 5);
    ASSERT_EQ(list.phenotypes.count(), 3);
    EXPECT_STREQ(list.phenotypes[0]->name.text(), "complete");
    EXPECT_STREQ(list.phenotypes[1]->name.text(), "name starting with the character");
    EXPECT_STREQ(list.phenotypes[2]->name.text(), "complete, homozygous");
    EXPECT_EQ(list.leave_out_missing('?'), 0);
    EXPECT_TRUE(list.verify());
}

// The one rule of missing data, on names and on alleles: the name is the
// missing-data character itself. Rows: name, character, missing.
TEST(MissingData, NameIsTheCharacter)
{
    struct Case {
        char const* name;
        char missing;
        bool is;
    };
    for (Case const& c : {Case{"?", '?', true}, Case{"0", '0', true}, Case{"01", '0', false}, Case{"?x", '?', false},
                          Case{"x?", '?', false}, Case{"", '?', false}, Case{"-", '?', false}, Case{"-", '-', true}}) {
        SCOPED_TRACE(std::string("\"") + c.name + "\" with '" + c.missing + "'");
        EXPECT_EQ(model::is_missing_name(c.name, c.missing), c.is);
        TAllele allele;
        allele.name = c.name;
        EXPECT_EQ(model::is_missing(&allele, c.missing), c.is);
    }
    EXPECT_TRUE(model::is_missing(nullptr, '?'));   // no allele at all
}

}  // namespace
