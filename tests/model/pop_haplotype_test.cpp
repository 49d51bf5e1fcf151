// Tests of the working haplotypes of a sample: equality and merging on
// insertion, restricted copies, random starts, draws by frequency, the
// bootstrap standard deviations, cleaning, the reference haplotype, deep
// copies and the printed block "Maximum-likelihood haplotype frequencies".

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/pointer_array.h"
#include "model/pop_haplotype.h"
#include "model_fixture.h"

namespace {

using tavi_test::AlleleTable;
using tavi_test::text_of;

// Two loci: A, C at the first and G, A at the second.
AlleleTable two_loci()
{
    return AlleleTable({{"A", "C"}, {"G", "A"}});
}

// Fills list with haplotypes of the named alleles and frequencies, in order.
void fill(TPopHaploDB& list, AlleleTable const& t, std::vector<std::vector<std::string>> const& names,
          std::vector<double> const& freqs)
{
    // Insert merges equal haplotypes, so the names must be distinct for index i of the list to
    // match entry i here; a repeated entry would add its frequency to the first one and shift the
    // later indexes.
    for (std::size_t i = 0; i < names.size(); ++i) list.insert(t.haplotype(names[i]), freqs[i]);
}

// Gives the haplotypes in their stored order, so comparing the result checks the order as well as
// the content.
std::vector<std::string> texts(TPopHaploDB const& list)
{
    std::vector<std::string> out;
    for (long i = 0; i < list.haplotypes.count(); ++i) out.push_back(text_of(*list.haplotypes[i]));
    return out;
}

TEST(PopHaplotype, EqualityIsByAlleleObjectsAndLocusCount)
{
    AlleleTable t = two_loci();
    AlleleTable other = two_loci();   // the same texts, other allele objects
    TPopHaplotype const ag = t.haplotype({"A", "G"});
    EXPECT_EQ(ag == t.haplotype({"A", "G"}), 1);
    EXPECT_EQ(ag == other.haplotype({"A", "G"}), 0);
    // The shorter haplotype agrees with A G at its one locus, so a comparison that stopped at the
    // shorter length would call them equal. A A has the right length and differs at the second
    // locus.
    EXPECT_EQ(ag == t.haplotype({"A"}), 0);
    EXPECT_EQ(ag == t.haplotype({"A", "A"}), 0);
    EXPECT_EQ(TPopHaplotype() == TPopHaplotype(), 1);
}

TEST(PopHaplotype, AssignmentCopiesEveryFieldAndSharesTheAlleles)
{
    AlleleTable t = two_loci();
    TPopHaplotype src = t.haplotype({"C", "A"}, '/');
    src.name = "h";
    src.freq = 0.1;
    src.prevFreq = 0.2;
    src.sumSq = 0.3;
    src.sum = 0.4;
    src.ld = 0.5;
    src.ldPrime = 0.6;
    src.fixed = 1;
    src.inbreedingTerm = 0.7;
    src.homozygotes = 3;
    src.marked = true;
    src.printedId = -2;
    // The target starts with two other alleles, so an assignment that appended the source's loci
    // instead of replacing the old ones would give a count of 4 below.
    TPopHaplotype dst = t.haplotype({"A", "G"});
    dst = src;
    EXPECT_STREQ(dst.name.text(), "h");
    EXPECT_EQ(dst.freq, 0.1);
    EXPECT_EQ(dst.prevFreq, 0.2);
    EXPECT_EQ(dst.sumSq, 0.3);
    EXPECT_EQ(dst.sum, 0.4);
    EXPECT_EQ(dst.separator, '/');
    EXPECT_EQ(dst.ld, 0.5);
    EXPECT_EQ(dst.ldPrime, 0.6);
    EXPECT_EQ(dst.fixed, 1);
    EXPECT_EQ(dst.inbreedingTerm, 0.7);
    EXPECT_EQ(dst.homozygotes, 3);
    EXPECT_TRUE(dst.marked);
    EXPECT_EQ(dst.printedId, -2);
    EXPECT_EQ(dst == src, 1);
    ASSERT_EQ(dst.alleles.count(), 2);   // the source's loci, the same objects
    EXPECT_EQ(dst.alleles[0], t.at(0, "C"));
    EXPECT_EQ(dst.alleles[1], t.at(1, "A"));
    // The separator follows each allele, the last one included.
    std::ostringstream os;
    os << dst;
    EXPECT_EQ(os.str(), "C/A/");
}

TEST(PopHaplotype, RestrictedCopiesTakeTheListedOrMaskedLoci)
{
    AlleleTable t({{"A", "C"}, {"G", "T"}, {"X", "Y"}});
    TPopHaplotype src = t.haplotype({"C", "T", "Y"}, ' ');
    src.name = "s";
    src.freq = 0.25;
    src.ld = 1.0;
    TPopHaplotype dst;
    dst.fixed = 1;
    dst.ld = 2.0;
    // The first entry is the number of loci to take and the rest are their indexes in the order
    // wanted: two loci, 2 and then 0, give Y and then C.
    int const loci[] = {2, 2, 0};
    dst.copy_restricted_hapl(loci, src);
    EXPECT_EQ(text_of(dst), "YC");
    EXPECT_STREQ(dst.name.text(), "s");
    EXPECT_EQ(dst.freq, 0.25);
    EXPECT_EQ(dst.separator, ' ');
    // Neither the source's 1.0 nor the target's 2.0 survives a restricted copy.
    EXPECT_EQ(dst.ld, 0.0);
    EXPECT_EQ(dst.fixed, 1);   // kept from the target

    // Unlike the index list, the mask has one entry per source locus and keeps the source order:
    // the 1s at loci 0 and 2 give C and then Y.
    int const mask[] = {1, 0, 1};
    TPopHaplotype sub;
    sub.build_sub_haplotype(mask, src);
    EXPECT_EQ(text_of(sub), "CY");
    EXPECT_EQ(t.at(0, "C")->subPosition, 0);
    // The allele holds its locus in the source, 2, not its place in the sub-haplotype, which is 1.
    EXPECT_EQ(t.at(2, "Y")->subPosition, 2);

    // A haplotype restricted onto itself.
    int const last[] = {1, 2};
    // Source and target are one object here, so the chosen allele has to be read before the old
    // alleles are dropped; clearing first would lose Y.
    src.copy_restricted_hapl(last, src);
    EXPECT_EQ(text_of(src), "Y");
}

TEST(PopHaplotype, SampledHaploHasTwoLociAndABlankSeparator)
{
    AlleleTable t = two_loci();
    TPopHaplotype h = t.haplotype({"A", "G"});
    // A non-zero start makes the reset to 0 visible; the old alleles A and G have to go as well.
    h.freq = 0.5;
    h.build_sampled_haplo(12, t.at(0, "C"), t.at(1, "A"));
    EXPECT_STREQ(h.name.text(), "12");
    EXPECT_EQ(h.freq, 0.0);
    std::ostringstream os;
    os << h;
    EXPECT_EQ(os.str(), "C A ");
}

TEST(PopHaplotype, SortedContainerOrdersByAlleleNamesLocusByLocus)
{
    AlleleTable t({{"B", "A"}, {"1", "2"}});
    MY_TISArrayAsVector<TPopHaplotype> sorted(10, 10);
    // The table lists B before A, so an order by table position would put B1 first. By name the
    // first locus decides, and the second one separates A1 from A2.
    for (auto names : std::vector<std::vector<std::string>>{{"B", "1"}, {"A", "2"}, {"A", "1"}})
        sorted.Add(new TPopHaplotype(t.haplotype(names)));
    ASSERT_EQ(sorted.count(), 3);
    EXPECT_EQ(text_of(*sorted[0]), "A1");
    EXPECT_EQ(text_of(*sorted[1]), "A2");
    EXPECT_EQ(text_of(*sorted[2]), "B1");
}

TEST(PopHaploDB, InsertMergesEqualHaplotypesAndAppendsOthers)
{
    AlleleTable t = two_loci();
    AlleleTable other = two_loci();
    TPopHaploDB list;
    TPopHaplotype h = t.haplotype({"C", "A"});
    h.freq = 0.7;   // not used by insert
    TPopHaplotype* first = list.insert(h, 1.0);
    // An equal haplotype gives back the stored object, whether it is passed again or built anew,
    // and the frequencies add up: 1.0 + 1.0 + 0.5 = 2.5.
    EXPECT_EQ(list.insert(h, 1.0), first);
    EXPECT_EQ(list.insert(t.haplotype({"C", "A"}), 0.5), first);
    EXPECT_EQ(first->freq, 2.5);
    // This CA has the same text but the allele objects of another table, so it is not equal to the
    // first and gets its own entry. C alone is kept apart by its locus count.
    list.insert(other.haplotype({"C", "A"}), 1.0);
    list.insert(t.haplotype({"A", "G"}), 1.0);
    list.insert(t.haplotype({"C"}), 1.0);
    // Insertion order, not sorted.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"CA", "CA", "AG", "C"}));
    EXPECT_EQ(list.find(t.haplotype({"A", "G"})), list.haplotypes[2]);
    EXPECT_EQ(list.find(t.haplotype({"A", "A"})), nullptr);
}

TEST(PopHaploDB, InsertIgnoresTheGivenFrequency)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    TPopHaplotype h = t.haplotype({"A", "G"});
    h.freq = 0.7;
    // The 0.7 is neither stored nor added, which would give 1.7.
    EXPECT_EQ(list.insert(h, 1.0)->freq, 1.0);
}

TEST(PopHaploDB, SelectHaplotypeTakesTheFirstWhoseRunningSumExceedsU)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    // The running sums are 0.25, 0.75 and 1.0. The comparison is strict, so u = 0.25 passes over
    // the first haplotype and u = 1.0 finds none. These values are exact in binary, so rounding
    // cannot blur the boundary cases.
    fill(list, t, {{"A", "G"}, {"A", "A"}, {"C", "A"}}, {0.25, 0.5, 0.25});
    struct Case {
        double u;
        long index;   // -1: none
    };
    for (Case c : {Case{0.0, 0}, Case{0.25, 1}, Case{0.5, 1}, Case{0.75, 2}, Case{1.0, -1}}) {
        TPopHaplotype const* expected = c.index < 0 ? nullptr : list.haplotypes[c.index];
        EXPECT_EQ(list.select_haplotype(c.u), expected) << "u " << c.u;
    }
}

TEST(PopHaploDB, RandomStartKeepsFixedHaplotypesAtWeightOne)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    fill(list, t, {{"A", "G"}, {"A", "A"}, {"C", "A"}}, {1, 1, 1});
    // A fixed haplotype takes no draw, hence two draws for three haplotypes; the others weigh 1 +
    // 1000 u.
    list.haplotypes[0]->fixed = 1;
    // Draws 0.5 and 0.001: weights 1, 1 + 500, 1 + 1, total 504.
    tavi_test::ScriptedGenerator gen({0.5, 0.001});
    double const smallest = list.assign_rand_init_freq(1000, gen);
    EXPECT_EQ(gen.used(), 2u);
    double const expected[] = {1.0 / 504, 501.0 / 504, 2.0 / 504};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(list.haplotypes[i]->freq, expected[i]);
        EXPECT_EQ(list.haplotypes[i]->prevFreq, list.haplotypes[i]->freq);
    }
    // The smallest value is returned after the division by the total, so it is a frequency and not
    // the weight 1.
    EXPECT_DOUBLE_EQ(smallest, 1.0 / 504);

    // With the real stream: the fixed one gets 1 / (1 + w2 + w3), w in [1, 1001).
    Ran3Generator real;
    real.seed(-7);
    double const low = list.assign_rand_init_freq(1000, real);
    // Dividing by the frequency of the fixed haplotype, whose weight is 1, cancels the total and
    // gives back the raw weight; in the scripted case (501 / 504) / (1 / 504) = 501.
    double const w2 = list.haplotypes[1]->freq / list.haplotypes[0]->freq;
    double const w3 = list.haplotypes[2]->freq / list.haplotypes[0]->freq;
    EXPECT_GE(w2, 1.0);
    EXPECT_LT(w2, 1001.0);
    EXPECT_GE(w3, 1.0);
    EXPECT_LT(w3, 1001.0);
    EXPECT_DOUBLE_EQ(list.haplotypes[0]->freq, 1.0 / (1.0 + w2 + w3));
    EXPECT_DOUBLE_EQ(low, std::min({list.haplotypes[0]->freq, list.haplotypes[1]->freq,
                                    list.haplotypes[2]->freq}));

    TPopHaploDB none;
    // With no haplotype there is no minimum, and the result is FLT_MAX rather than 0, so a caller
    // must not take it for a frequency.
    EXPECT_EQ(none.assign_rand_init_freq(1000, real), static_cast<double>(FLT_MAX));
}

TEST(PopHaploDB, ResetFreqClearsEveryFrequency)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    fill(list, t, {{"A", "G"}, {"A", "A"}}, {0.3, 0.7});
    // The haplotypes stay in the list; their frequencies alone are cleared.
    list.reset_freq();
    EXPECT_EQ(list.haplotypes[0]->freq, 0.0);
    EXPECT_EQ(list.haplotypes[1]->freq, 0.0);
}

TEST(PopHaploDB, BootstrapStandardDeviations)
{
    AlleleTable t = two_loci();
    TPopHaploDB main;
    fill(main, t, {{"A", "G"}, {"A", "A"}, {"C", "A"}, {"C", "G"}}, {0.5, 0.3, 1e-6, 0.0});
    // Two replicates. AG: 0.2 and 0.4, so var = (0.04 + 0.16 - 0.6^2 / 2) / 1
    // = 0.02 and s.d. = sqrt(0.02) = 0.1414213562. AA: missing from the
    // second replicate, sums 0.3 and 0.09: var = (0.09 - 0.09 / 2) = 0.045.
    // CA: below the threshold 1e-5, never summed: s.d. 0. CG: freq 0: s.d. 0.
    TPopHaploDB r1;
    // This replicate has another order than the main list and the next one lacks AA, so
    // frequencies have to be matched by haplotype and not by index.
    fill(r1, t, {{"A", "A"}, {"A", "G"}, {"C", "A"}, {"C", "G"}}, {0.3, 0.2, 0.1, 0.1});
    TPopHaploDB r2;
    fill(r2, t, {{"A", "G"}, {"C", "A"}, {"C", "G"}}, {0.4, 0.1, 0.1});
    TPopHaploDB empty;
    main.sums_hapl_frequencies(r1, 1e-5);
    main.sums_hapl_frequencies(r2, 1e-5);
    // An empty replicate leaves the sums as they are. The number of replicates is the argument
    // given to calc_sd, 2 below, although this is the third call.
    main.sums_hapl_frequencies(empty, 1e-5);
    EXPECT_DOUBLE_EQ(main.haplotypes[0]->sum, 0.6);
    EXPECT_DOUBLE_EQ(main.haplotypes[0]->sumSq, 0.2);
    // CA has 0.1 in both replicates, so its standard deviation would be 0 even if it had been
    // summed. The zero sum is what shows that it was skipped, and that the threshold applies to
    // its main frequency 1e-6, not to the replicate's 0.1.
    EXPECT_EQ(main.haplotypes[2]->sum, 0.0);

    main.calc_sd(1);   // nothing for one replicate
    EXPECT_DOUBLE_EQ(main.haplotypes[0]->sumSq, 0.2);

    // The standard deviation overwrites the sum of squares in sumSq, so this step must come after
    // the last replicate has been summed; a further replicate would add squares to a standard
    // deviation.
    main.calc_sd(2);
    EXPECT_NEAR(main.haplotypes[0]->sumSq, 0.1414213562, 1e-9);
    // The replicate without AA counts as a frequency of 0: the values 0.3 and 0 have mean 0.15 and
    // variance 2 * 0.0225 / 1 = 0.045.
    EXPECT_NEAR(main.haplotypes[1]->sumSq, std::sqrt(0.045), 1e-12);
    EXPECT_EQ(main.haplotypes[2]->sumSq, 0.0);
    EXPECT_EQ(main.haplotypes[3]->sumSq, 0.0);
}

TEST(PopHaploDB, EqualReplicatesGiveAZeroStandardDeviation)
{
    AlleleTable t = two_loci();
    TPopHaploDB main;
    fill(main, t, {{"A", "G"}}, {0.5});
    TPopHaploDB replicate;
    fill(replicate, t, {{"A", "G"}}, {0.37});
    // On paper 10 * 0.37^2 and 3.7^2 / 10 are both 1.369, but rounding can leave a tiny
    // difference, and a negative one would make the square root NaN. The result must be exactly 0.
    for (int i = 0; i < 10; ++i) main.sums_hapl_frequencies(replicate, 1e-5);
    main.calc_sd(10);
    EXPECT_EQ(main.haplotypes[0]->sumSq, 0.0);
}

TEST(PopHaploDB, CleanDBDropsHaplotypesBelowTheThreshold)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    // The second value lies just below the threshold and is dropped; the third equals it and is
    // kept.
    fill(list, t, {{"A", "G"}, {"A", "A"}, {"C", "A"}, {"C", "G"}}, {0.5, 9.99e-6, 1e-5, 0.2});
    double threshold = 1e-5;
    list.cleanDB(threshold);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"AG", "CA", "CG"}));
    // A threshold above the remaining frequencies removes three neighbours in a row, which a loop
    // that moved on after each removal would not manage.
    double all = 2.0;
    list.cleanDB(all);
    EXPECT_EQ(list.haplotypes.count(), 0);
}

TEST(PopHaploDB, ReferenceHaplotypeFromThePolymorphicLoci)
{
    // Locus 0 begins with the missing-data allele "?", locus 1 is
    // monomorphic, locus 2 polymorphic.
    AlleleTable t({{"?", "A", "B"}, {"X"}, {"D", "E"}});
    TPopHaploDB list;
    list.insert(t.haplotype({"A", "X", "E"}, '-'), 1.0);
    list.build_reference_haplotype(&t.db, '?');
    ASSERT_TRUE(list.reference);
    ASSERT_TRUE(list.polymorphicLoci);
    EXPECT_STREQ(list.reference->name.text(), "UNKNOWN");
    EXPECT_EQ(list.reference->separator, '-');
    EXPECT_EQ(list.reference->printedId, -1);
    // The reference takes the first allele of the database at each locus, passing over "?" at
    // locus 0. It has D at locus 2 although the list's one haplotype has E there.
    EXPECT_EQ(text_of(*list.reference), "AXD");
    EXPECT_EQ(list.polymorphicLoci[0], 1);
    EXPECT_EQ(list.polymorphicLoci[1], 0);
    EXPECT_EQ(list.polymorphicLoci[2], 1);
}

TEST(PopHaploDB, MonomorphicDatabaseLeavesTheReferenceAlone)
{
    AlleleTable t({{"A"}, {"X"}});
    TPopHaploDB list;
    list.insert(t.haplotype({"A", "X"}), 1.0);
    list.build_reference_haplotype(&t.db, '?');
    EXPECT_FALSE(list.reference);
    EXPECT_FALSE(list.polymorphicLoci);
    std::ostringstream out;
    // Printing has to work without a reference; the row then shows the haplotype's own alleles.
    list.print(out, 1, 1e-5);
    EXPECT_NE(out.str().find("    1              1.000000    0.000000\tAX\n"), std::string::npos);
}

TEST(PopHaploDB, DeepCopyAndEmpty)
{
    AlleleTable t({{"A", "C"}, {"G"}});
    TPopHaploDB src;
    fill(src, t, {{"A", "G"}, {"C", "G"}}, {0.4, 0.6});
    src.build_reference_haplotype(&t.db, '?');
    TPopHaploDB copy;
    // The old CG must go. If the source were inserted into the old content, CG would merge and the
    // count would still be 2, but CG would stand at index 0 instead of AG.
    fill(copy, t, {{"C", "G"}}, {1.0});
    copy = src;
    ASSERT_EQ(copy.haplotypes.count(), 2);
    EXPECT_NE(copy.haplotypes[0], src.haplotypes[0]);
    // The haplotypes are new objects, yet they compare equal because the copy still points to the
    // same alleles.
    EXPECT_EQ(*copy.haplotypes[0] == *src.haplotypes[0], 1);
    EXPECT_EQ(copy.haplotypes[1]->freq, 0.6);
    ASSERT_TRUE(copy.reference);
    EXPECT_NE(copy.reference.get(), src.reference.get());
    EXPECT_EQ(text_of(*copy.reference), "AG");
    EXPECT_EQ(copy.polymorphicLoci[0], 1);
    EXPECT_EQ(copy.polymorphicLoci[1], 0);

    // The alias makes the next line a self-assignment; emptying the target before copying would
    // destroy the source with it.
    TPopHaploDB const& same = copy;
    copy = same;
    EXPECT_EQ(copy.haplotypes.count(), 2);

    copy.empty();
    EXPECT_EQ(copy.haplotypes.count(), 0);
    EXPECT_FALSE(copy.reference);
    EXPECT_FALSE(copy.polymorphicLoci);
    EXPECT_EQ(src.haplotypes.count(), 2);   // the source is untouched
}

// The block for haplotypes AG (0.6), AA (0.4) and CA (0.000001) with the
// threshold 1e-5, written from the layout by hand: AA sorts before AG and
// is listed first; CA is below the threshold, not listed.
TEST(PopHaploDB, PrintWritesTheBlockSortedByAlleleNames)
{
    AlleleTable t = two_loci();
    TPopHaploDB list;
    // CA is left out of the rows but still enters the total: 0.6 + 0.4 + 0.000001 = 1.000001,
    // against 1.000000 for the two listed.
    fill(list, t, {{"A", "G"}, {"A", "A"}, {"C", "A"}}, {0.6, 0.4, 0.000001});
    std::ostringstream out;
    list.print(out, 1, 1e-5);
    std::string const golden =
        "\n"
        "------------------------------------------\n"
        "Maximum-likelihood haplotype frequencies :\n"
        "------------------------------------------\n"
        "\n"
        "Total number of possible haplotypes      :              3\n"
        "Minimum frequency to reach for output    :       1.00e-05\n"
        "\n"
        "---------------------------------------\n"
        "    #   Haplotype     Freq.      s.d.\n"
        "---------------------------------------\n"
        "\n"
        "    1              0.400000    0.000000\tAA\n"
        "    2              0.600000    0.000000\tAG\n"
        "---------------------------------------\n"
        "\n"
        "Sum of all 3 haplotype frequencies : 1.000001\n"
        "\n"
        "Sum of 2 listed frequencies : 1.000000\n"
        "\n";
    EXPECT_EQ(out.str(), golden);
    // The printed number is the rank in the sorted block, while the list itself keeps its
    // insertion order.
    EXPECT_EQ(list.haplotypes[0]->printedId, 2);    // AG
    EXPECT_EQ(list.haplotypes[1]->printedId, 1);    // AA
    EXPECT_EQ(list.haplotypes[2]->printedId, -1);   // CA
    // The stream is left in fixed notation with 6 decimals.
    out.str("");
    // Setting the text to empty does not touch the format flags, so a caller that goes on writing
    // to the stream inherits them.
    out << 0.5;
    EXPECT_EQ(out.str(), "0.500000");
}

// The compacted form: the haplotypes hold the polymorphic loci 0 and 2 only
// and the reference puts back the allele X of the monomorphic locus 1.
TEST(PopHaploDB, PrintCompactedPutsTheReferenceAllelesBack)
{
    AlleleTable t({{"A", "C"}, {"X"}, {"G", "T"}});
    TPopHaploDB full;
    fill(full, t, {{"C", "X", "T"}, {"A", "X", "G"}}, {1, 1});
    TPopHaploDB list;
    // This call sets the mask 1, 0, 1 that build_sub_haplotype reads in the loop, so it has to
    // come first.
    full.build_reference_haplotype(&t.db, '?');
    ASSERT_TRUE(full.polymorphicLoci);
    double const freqs[] = {0.3, 0.7};
    char const* names[] = {"h2", "h1"};
    // CXT becomes CT, named h2 with 0.3, and AXG becomes AG, named h1 with 0.7. Inserted in this
    // order, they are printed the other way round.
    for (int i = 0; i < 2; ++i) {
        TPopHaplotype sub;
        sub.build_sub_haplotype(full.polymorphicLoci.get(), *full.haplotypes[i]);
        sub.name = names[i];
        list.insert(sub, freqs[i]);
    }
    // The reference here is A X G, but it fills in locus 1 alone: CT is printed as CXT.
    list.build_reference_haplotype(&t.db, '?');
    std::ostringstream out;
    list.print(out, 1, 1e-5);
    std::string const golden =
        "\n"
        "------------------------------------------\n"
        "Maximum-likelihood haplotype frequencies :\n"
        "------------------------------------------\n"
        "\n"
        "Total number of possible haplotypes      :              2\n"
        "Minimum frequency to reach for output    :       1.00e-05\n"
        "\n"
        "---------------------------------------\n"
        "    #   Haplotype     Freq.      s.d.\n"
        "---------------------------------------\n"
        "\n"
        "    1          h1\t  0.700000  0.000000\tAXG\n"
        "    2          h2\t  0.300000  0.000000\tCXT\n"
        "---------------------------------------\n"
        "\n"
        "Sum of all 2 haplotype frequencies : 1.000000\n"
        "\n"
        "Sum of 2 listed frequencies : 1.000000\n"
        "\n";
    EXPECT_EQ(out.str(), golden);
}

TEST(PopHaploDB, ThresholdIsWrittenWithThreeSignificantDigits)
{
    struct Case {
        double threshold;
        char const* line;
    };
    // The value is right-aligned in 15 characters and keeps its trailing zeros; 1e-5 is small
    // enough to switch to exponent notation.
    for (Case c : {Case{1e-5, "Minimum frequency to reach for output    :       1.00e-05\n"},
                   Case{0.01, "Minimum frequency to reach for output    :         0.0100\n"},
                   Case{0.5, "Minimum frequency to reach for output    :          0.500\n"}}) {
        // An empty list is enough, since the threshold line is written even without haplotypes.
        TPopHaploDB list;
        std::ostringstream out;
        list.print(out, 1, c.threshold);
        EXPECT_NE(out.str().find(c.line), std::string::npos) << c.threshold;
    }
}

}  // namespace
