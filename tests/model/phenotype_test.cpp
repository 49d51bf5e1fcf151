// Tests of phenotypes and genotypes: the enumeration of compatible
// genotypes (checked against a brute-force enumeration written here), the
// recessive cases, the limits, the linkage-equilibrium probability,
// equality, copies, restrictions and the resampled two-locus phenotype.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "model/genotype.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "model_fixture.h"

namespace {

using tavi_test::AlleleTable;
using tavi_test::pair_text;
using tavi_test::text_of;

// The names of a text's characters as one-letter allele names.
std::vector<std::string> letters(std::string const& s)
{
    std::vector<std::string> out;
    for (char c : s) out.emplace_back(1, c);
    return out;
}

// n loci, each holding the alleles a, b and c.
AlleleTable abc_loci(int n)
{
    return AlleleTable(std::vector<std::vector<std::string>>(static_cast<std::size_t>(n), {"a", "b", "c"}));
}

std::set<std::string> genotype_set(TPhenotype const& p)
{
    std::set<std::string> out;
    for (long i = 0; i < p.genotypes.count(); ++i)
        out.insert(pair_text(text_of(*p.genotypes[i]->hapl1), text_of(*p.genotypes[i]->hapl2)));
    return out;
}

// Brute force: every way of putting one allele of each locus on the first
// gamete and the other on the second, kept as unordered pairs of gametes.
std::set<std::string> all_phasings(std::string const& first, std::string const& second)
{
    std::set<std::string> out;
    std::size_t const n = first.size();
    for (unsigned long choice = 0; choice < (1ul << n); ++choice) {
        std::string g1;
        std::string g2;
        for (std::size_t i = 0; i < n; ++i) {
            bool const swap = (choice >> i) & 1ul;
            g1 += swap ? second[i] : first[i];
            g2 += swap ? first[i] : second[i];
        }
        out.insert(pair_text(g1, g2));
    }
    return out;
}

double total_weight(TPopHaploDB const& db)
{
    double sum = 0.0;
    for (long i = 0; i < db.haplotypes.count(); ++i) sum += db.haplotypes[i]->freq;
    return sum;
}

TEST(Phenotype, CompatibleGenotypesMatchABruteForceEnumeration)
{
    struct Case {
        char const* first;
        char const* second;
        long genotypes;
        int hetero;
        int allHomozygous;
    };
    Case const cases[] = {
        {"aaa", "bbb", 4, 3, 0},        // 2^(3-1)
        {"abc", "abc", 1, 0, 1},        // homozygous everywhere
        {"aab", "aac", 1, 1, 0},        // one heterozygous locus
        {"ab", "ba", 2, 2, 0},
        {"abcb", "baac", 8, 4, 0},
        {"abcabc", "bcabca", 32, 6, 0},
        {"aabcab", "abbaca", 8, 4, 0},  // heterozygous at loci 1, 3, 4, 5
    };
    for (Case const& c : cases) {
        AlleleTable t = abc_loci(static_cast<int>(std::string(c.first).size()));
        auto p = t.phenotype("x", 1.0, letters(c.first), letters(c.second));
        TPopHaploDB db;
        p->build_genotypes(db, &t.db, 0, false);
        EXPECT_EQ(p->numGenotypes, c.genotypes) << c.first << "/" << c.second;
        EXPECT_EQ(p->genotypes.count(), c.genotypes) << c.first << "/" << c.second;
        EXPECT_EQ(p->numHetero, c.hetero);
        EXPECT_EQ(p->allHomozygous, c.allHomozygous);
        EXPECT_EQ(genotype_set(*p), all_phasings(c.first, c.second)) << c.first << "/" << c.second;
        // Every step inserts two haplotypes with weight 1.
        EXPECT_EQ(total_weight(db), 2.0 * static_cast<double>(c.genotypes));
        for (long i = 0; i < p->genotypes.count(); ++i) {
            EXPECT_EQ(p->genotypes[i]->freq, 0.0);
            EXPECT_EQ(p->genotypes[i]->relFreq, 0.0);
        }
    }
}

// Step s exchanges the second heterozygous locus when bit 0 of s is set and
// the third when bit 1 is set; the first keeps its orientation. Each step
// inserts the second gamete, then the first.
TEST(Phenotype, ThreeHeterozygousLociGiveFourGenotypesInCounterOrder)
{
    AlleleTable t = abc_loci(3);
    auto p = t.phenotype("x", 1.0, letters("aaa"), letters("bbb"));
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 0, false);
    ASSERT_EQ(p->genotypes.count(), 4);
    char const* first[] = {"aaa", "aba", "aab", "abb"};
    char const* second[] = {"bbb", "bab", "bba", "baa"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text_of(*p->genotypes[i]->hapl1), first[i]);
        EXPECT_EQ(text_of(*p->genotypes[i]->hapl2), second[i]);
    }
    std::vector<std::string> inserted;
    for (long i = 0; i < db.haplotypes.count(); ++i) inserted.push_back(text_of(*db.haplotypes[i]));
    EXPECT_EQ(inserted, (std::vector<std::string>{"bbb", "aaa", "bab", "aba", "bba", "aab", "baa", "abb"}));
}

TEST(Phenotype, HomozygousPhenotypeGivesOneGenotypeOfOneHaplotype)
{
    AlleleTable t = abc_loci(2);
    auto p = t.phenotype("x", 1.0, letters("ab"), letters("ab"));
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 0, false);
    ASSERT_EQ(p->genotypes.count(), 1);
    EXPECT_EQ(p->genotypes[0]->hapl1, p->genotypes[0]->hapl2);
    ASSERT_EQ(db.haplotypes.count(), 1);
    EXPECT_EQ(db.haplotypes[0]->freq, 2.0);
}

// Recessive data: R and S are the first alleles (the recessive ones) of
// loci 0 and 1. A homozygous-looking locus whose allele is not recessive
// may hide R on the second gamete; the counts are worked out by hand.
TEST(Phenotype, RecessiveDataHidesTheRecessiveAllele)
{
    struct Case {
        char const* first;
        char const* second;
        std::set<std::string> genotypes;
        long steps;
    };
    std::vector<Case> const cases = {
        // Homozygous-looking a, heterozygous b/S: 4 steps, (ab, aS) twice.
        {"ab", "aS", {"aS|ab", "RS|ab", "Rb|aS"}, 4},
        // Homozygous everywhere, neither allele recessive: R hidden at
        // neither, either or both loci.
        {"ab", "ab", {"ab|ab", "Rb|ab", "aS|ab", "RS|ab"}, 4},
        // The allele of locus 0 is the recessive one: nothing to hide there.
        {"Rb", "Rb", {"Rb|Rb", "RS|Rb"}, 4},
        // Every locus heterozygous: the phases only, 2^(2-1) steps.
        {"RS", "ab", {"RS|ab", "Rb|aS"}, 2},
    };
    for (Case const& c : cases) {
        AlleleTable t({{"R", "a"}, {"S", "b"}});
        auto p = t.phenotype("x", 1.0, letters(c.first), letters(c.second));
        TPopHaploDB db;
        p->build_genotypes(db, &t.db, 1, false);
        EXPECT_EQ(genotype_set(*p), c.genotypes) << c.first << "/" << c.second;
        EXPECT_EQ(p->numGenotypes, static_cast<long>(c.genotypes.size()));
        EXPECT_EQ(p->allHomozygous, 0);
        EXPECT_EQ(total_weight(db), 2.0 * static_cast<double>(c.steps)) << c.first << "/" << c.second;
    }
}

TEST(Phenotype, HiddenRecessiveCopyMarksTheHaplotypeFixed)
{
    AlleleTable t({{"R", "a"}});
    auto p = t.phenotype("x", 1.0, {"a"}, {"a"});
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 1, false);
    ASSERT_EQ(p->genotypes.count(), 2);
    TPopHaplotype const* hidden = p->genotypes[1]->hapl2;
    EXPECT_EQ(text_of(*hidden), "R");
    EXPECT_EQ(hidden->fixed, 1);
    EXPECT_EQ(p->genotypes[1]->hapl1->fixed, 0);
}

TEST(Phenotype, RecessiveAlleleIsFoundBySubPositionWhenAsked)
{
    for (bool bySub : {false, true}) {
        AlleleTable t({{"R0", "a"}, {"R1", "b"}});
        t.at(0, "a")->subPosition = 1;
        auto p = t.phenotype("x", 1.0, {"a"}, {"a"});
        TPopHaploDB db;
        p->build_genotypes(db, &t.db, 1, bySub);
        std::set<std::string> const expected = {"a|a", bySub ? "R1|a" : "R0|a"};
        EXPECT_EQ(genotype_set(*p), expected) << "bySubPosition " << bySub;
    }
}

TEST(Phenotype, BinaryCounterStep)
{
    struct Case {
        std::vector<int> before;
        int n;
        std::vector<int> after;
    };
    std::vector<Case> const cases = {
        {{0, 0, 0, 0}, 3, {1, 0, 0, 0}},
        {{1, 0, 0, 0}, 3, {0, 1, 0, 0}},
        {{1, 1, 0, 0}, 3, {0, 0, 1, 0}},
        {{1, 1, 1, 0}, 3, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, 3, {0, 0, 0, 1}},   // at most n cleared
        {{1, 0}, 0, {1, 0}},
    };
    for (Case c : cases) {
        TPhenotype::binary_inc(c.before.data(), c.n);
        EXPECT_EQ(c.before, c.after);
    }
}

TEST(Phenotype, GenotypeCountsAreSixtyFourBit)
{
    static_assert(std::is_same_v<decltype(TPhenotype::numGenotypes), long>);
    static_assert(sizeof(long) == 8);
}

class PhenotypeLogTest : public tavi_test::ModelLogTest {};

TEST_F(PhenotypeLogTest, MoreThanThirtyTwoHeterozygousLociAreRefused)
{
    AlleleTable t(std::vector<std::vector<std::string>>(33, {"a", "b"}));
    auto p = t.phenotype("x", 1.0, letters(std::string(33, 'a')), letters(std::string(33, 'b')));
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 0, false);
    EXPECT_EQ(p->genotypes.count(), 0);
    EXPECT_EQ(p->numGenotypes, 0);
    EXPECT_EQ(p->numHetero, 33);
    EXPECT_EQ(db.haplotypes.count(), 0);
    EXPECT_EQ(reports("ERROR", "TPhenotype::build_genotypes()", "too many heterozygous loci"), 1);
}

TEST_F(PhenotypeLogTest, RecessiveEnumerationOverMoreThanThirtyTwoLociIsRefused)
{
    AlleleTable t(std::vector<std::vector<std::string>>(33, {"r", "a"}));
    std::vector<std::string> const same = letters(std::string(33, 'a'));
    auto p = t.phenotype("x", 1.0, same, same);
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 1, false);
    EXPECT_EQ(p->genotypes.count(), 0);
    EXPECT_EQ(p->numHetero, 0);
    EXPECT_EQ(reports("ERROR", "TPhenotype::build_genotypes()", "too many heterozygous loci"), 1);
}

TEST_F(PhenotypeLogTest, PhenotypeWithoutTwoEqualGeneCopiesHasNoGenotype)
{
    AlleleTable t = abc_loci(2);
    TPhenotype bare(my_string("bare"), 1.0);
    auto uneven = t.phenotype("uneven", 1.0, letters("ab"), letters("a"));
    TPopHaploDB db;
    bare.build_genotypes(db, &t.db, 0, false);
    uneven->build_genotypes(db, &t.db, 0, false);
    EXPECT_EQ(bare.genotypes.count(), 0);
    EXPECT_EQ(uneven->genotypes.count(), 0);
    EXPECT_EQ(uneven->numGenotypes, 0);
    EXPECT_EQ(db.haplotypes.count(), 0);
    EXPECT_EQ(reports("ERROR", "TPhenotype::build_genotypes()", "a phenotype has zero probability"), 2);
}

TEST_F(PhenotypeLogTest, LinkageEquilibriumProbability)
{
    AlleleTable t({{"a", "b"}, {"c", "d"}});
    for (char const* name : {"a", "b"}) t.at(0, name)->count = 0.5;
    for (char const* name : {"c", "d"}) t.at(1, name)->count = 0.5;
    // The probability from its log.
    auto probability = [](TPhenotype const& p) { return std::exp(p.link_equil_ln_pheno_prob()); };
    // Heterozygous at both loci: (0.5 x 0.5 x 2) x (0.5 x 0.5 x 2).
    EXPECT_DOUBLE_EQ(probability(*t.phenotype("x", 1, {"a", "c"}, {"b", "d"})), 0.25);

    t.at(0, "a")->count = 0.3;
    t.at(1, "c")->count = 0.6;
    // Homozygous: 0.3^2 x 0.6^2.
    EXPECT_DOUBLE_EQ(probability(*t.phenotype("x", 1, {"a", "c"}, {"a", "c"})), 0.0324);

    // A non-selected allele leaves the product as it is; the heterozygote
    // still doubles it: 2 x 0.6^2.
    t.at(0, "a")->selected = 0;
    EXPECT_DOUBLE_EQ(probability(*t.phenotype("x", 1, {"a", "c"}, {"b", "c"})), 0.72);
    EXPECT_EQ(reports("WARNING", "TPhenotype::link_equil_pheno_prob()",
                      "attempt to do computation on non-selected alleles"),
              1);

    EXPECT_EQ(probability(*t.phenotype("x", 1, {}, {})), 1.0);   // no locus
    EXPECT_EQ(probability(TPhenotype(my_string("x"), 1)), 0.0);  // no gene copies
}

TEST(Phenotype, EqualityComparesUnorderedAllelePairsAtEveryLocus)
{
    AlleleTable t({{"a", "b"}, {"c", "d"}});
    struct Case {
        std::vector<std::string> p1, p2, q1, q2;
        int equal;
    };
    std::vector<Case> const cases = {
        {{"a", "c"}, {"b", "d"}, {"b", "c"}, {"a", "d"}, 1},   // (a/b, c/d) vs (b/a, c/d)
        {{"a", "c"}, {"b", "d"}, {"b", "d"}, {"a", "c"}, 1},
        {{"a", "c"}, {"b", "d"}, {"a", "d"}, {"b", "d"}, 0},   // (a/b, c/d) vs (a/b, d/d)
        {{"a", "c"}, {"a", "c"}, {"a", "c"}, {"a", "c"}, 1},
        {{}, {}, {"a", "c"}, {"b", "d"}, 1},                   // no loci: equals any
        {{"a", "c"}, {"b", "d"}, {"a"}, {"b"}, 0},             // the other is shorter
    };
    for (Case const& c : cases) {
        auto p = t.phenotype("p", 1, c.p1, c.p2);
        auto q = t.phenotype("q", 1, c.q1, c.q2);
        EXPECT_EQ(*p == *q, c.equal);
    }
    auto p = t.phenotype("p", 1, {"a", "c"}, {"b", "d"});
    EXPECT_EQ(*p == TPhenotype(my_string("bare"), 1), 0);
}

TEST(Phenotype, ConstructionFromTwoHaplotypes)
{
    AlleleTable t = abc_loci(2);
    TPopHaplotype const h1 = t.haplotype({"a", "b"});
    TPopHaplotype const h2 = t.haplotype({"c", "c"});
    TPhenotype p(&h1, &h2, 5);
    EXPECT_STREQ(p.name.text(), "5");
    EXPECT_EQ(p.count, 1.0);
    ASSERT_TRUE(p.pseudoHapl1);
    ASSERT_TRUE(p.pseudoHapl2);
    EXPECT_EQ(*p.pseudoHapl1 == h1, 1);
    EXPECT_EQ(*p.pseudoHapl2 == h2, 1);
    EXPECT_NE(p.pseudoHapl1.get(), &h1);
    TPhenotype half(&h1, nullptr, 0);
    EXPECT_TRUE(half.pseudoHapl1);
    EXPECT_FALSE(half.pseudoHapl2);
}

TEST(Phenotype, AssignmentAppendsCopiesOfTheGenotypes)
{
    AlleleTable t = abc_loci(2);
    auto src = t.phenotype("src", 3.0, letters("ab"), letters("ba"));
    src->alleles1 = "a b";
    src->alleles2 = "b a";
    src->relFreq = 0.5;
    src->redundant = 1;
    TPopHaploDB db;
    src->build_genotypes(db, &t.db, 0, false);
    auto dst = t.phenotype("dst", 1.0, letters("cc"), letters("cc"));
    dst->build_genotypes(db, &t.db, 0, false);
    *dst = *src;
    EXPECT_STREQ(dst->name.text(), "src");
    EXPECT_EQ(dst->count, 3.0);
    EXPECT_EQ(dst->relFreq, 0.5);
    EXPECT_EQ(dst->numGenotypes, 2);
    EXPECT_EQ(dst->numHetero, 2);
    EXPECT_STREQ(dst->alleles1.text(), "a b");
    EXPECT_STREQ(dst->alleles2.text(), "b a");
    EXPECT_EQ(dst->redundant, 1);
    EXPECT_NE(dst->pseudoHapl1.get(), src->pseudoHapl1.get());
    EXPECT_EQ(*dst->pseudoHapl1 == *src->pseudoHapl1, 1);
    // The genotype it held stays first; the copies share the haplotypes.
    ASSERT_EQ(dst->genotypes.count(), 3);
    EXPECT_EQ(text_of(*dst->genotypes[0]->hapl1), "cc");
    EXPECT_EQ(dst->genotypes[1]->hapl1, src->genotypes[0]->hapl1);
    EXPECT_NE(dst->genotypes[1], src->genotypes[0]);

    TPhenotype copy(*src);
    EXPECT_EQ(copy.genotypes.count(), 2);
    EXPECT_EQ(copy == *src, 1);
}

TEST(Phenotype, RestrictedCopies)
{
    AlleleTable t = abc_loci(3);
    auto src = t.phenotype("s", 2.0, letters("abc"), letters("bbb"));
    src->relFreq = 0.25;
    src->prob = 0.125;
    src->alleles1 = "a b c";
    TPopHaploDB db;
    src->build_genotypes(db, &t.db, 0, false);

    TPhenotype restricted(my_string(""), 0.0);
    restricted.redundant = 1;
    int const loci[] = {2, 2, 0};
    restricted.copy_restricted_pheno(loci, *src);
    EXPECT_STREQ(restricted.name.text(), "s");
    EXPECT_EQ(restricted.count, 2.0);
    EXPECT_EQ(restricted.relFreq, 0.25);
    EXPECT_EQ(restricted.prob, 0.125);
    EXPECT_EQ(restricted.numGenotypes, 0);
    EXPECT_EQ(restricted.genotypes.count(), 0);
    EXPECT_EQ(restricted.numHetero, 2);
    EXPECT_EQ(restricted.redundant, 0);
    EXPECT_STREQ(restricted.alleles1.text(), "a b c");
    EXPECT_EQ(text_of(*restricted.pseudoHapl1), "ca");
    EXPECT_EQ(text_of(*restricted.pseudoHapl2), "bb");

    int const mask[] = {0, 1, 1};
    TPhenotype sub(my_string(""), 0.0);
    sub.build_sub_phenotype(mask, *src);
    EXPECT_EQ(sub.numHetero, 0);
    EXPECT_EQ(text_of(*sub.pseudoHapl1), "bc");
    EXPECT_EQ(text_of(*sub.pseudoHapl2), "bb");

    // Restricted onto itself.
    int const first[] = {1, 0};
    src->copy_restricted_pheno(first, *src);
    EXPECT_EQ(text_of(*src->pseudoHapl1), "a");
    EXPECT_EQ(src->genotypes.count(), 0);
}

TEST(Phenotype, DeleteAndSetPseudoHaplotypes)
{
    AlleleTable t = abc_loci(2);
    auto p = t.phenotype("p", 1.0, letters("ab"), letters("ba"));
    p->alleles1 = "ab";
    TPopHaploDB db;
    p->build_genotypes(db, &t.db, 0, false);
    p->delete_pheno();
    EXPECT_EQ(p->pseudoHapl1->alleles.count(), 0);
    EXPECT_EQ(p->pseudoHapl2->alleles.count(), 0);
    EXPECT_EQ(p->name.length(), 0);
    EXPECT_EQ(p->alleles1.length(), 0);
    EXPECT_EQ(p->genotypes.count(), 0);
    EXPECT_STREQ(t.at(0, "a")->name.text(), "a");   // the alleles stay

    p->set_pseudo_hapl(t.haplotype({"c", "c"}), 1);
    EXPECT_EQ(text_of(*p->pseudoHapl2), "cc");
    p->set_pseudo_hapl(t.haplotype({"a", "a"}), 2);   // no such gene copy
    EXPECT_EQ(text_of(*p->pseudoHapl2), "cc");
    EXPECT_EQ(p->pseudoHapl1->alleles.count(), 0);
}

// Lists of the two loci: R (0.5), a (0.5) and S (0.5), b (0.5); running
// sums {0, 0.5, 1}. Draws 0.3, 0.7, 0.7, 0.3 give a1 = R, b1 = b, a2 = a,
// b2 = S; the recessive R and S are masked by the other copy.
TEST(Phenotype, ResampledPhenotypeMasksRecessiveCopies)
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
    list2.insert(s, 0.5);
    list2.insert(b, 0.5);
    double const cum[] = {0.0, 0.5, 1.0};
    struct Case {
        std::vector<double> draws;
        char const* first;
        char const* second;
    };
    std::vector<Case> const cases = {
        {{0.3, 0.7, 0.7, 0.3}, "ab", "ab"},
        {{0.3, 0.3, 0.3, 0.3}, "RS", "RS"},   // both copies recessive stay so
        {{0.7, 0.3, 0.3, 0.7}, "ab", "ab"},
        {{0.0, 0.0, 0.999, 0.999}, "ab", "ab"},   // u = 0 takes the first haplotype
    };
    for (Case const& c : cases) {
        tavi_test::ScriptedGenerator gen(c.draws);
        TPhenotype p(my_string("UNKNOWN"), 0.0);
        long seed = 1;
        p.build_resam_pheno(4, 6, cum, 2, cum, 2, list1, list2, seed, &t.db, t.at(0, "R"),
                            t.at(1, "S"), gen);
        EXPECT_EQ(gen.used(), 4u);
        EXPECT_STREQ(p.name.text(), "6");
        EXPECT_EQ(p.count, 1.0);
        EXPECT_EQ(p.relFreq, 0.25);
        EXPECT_EQ(p.numHetero, 2);
        EXPECT_STREQ(p.pseudoHapl1->name.text(), "6");
        EXPECT_STREQ(p.pseudoHapl2->name.text(), "7");
        EXPECT_EQ(text_of(*p.pseudoHapl1), c.first);
        EXPECT_EQ(text_of(*p.pseudoHapl2), c.second);
    }
}

}  // namespace
