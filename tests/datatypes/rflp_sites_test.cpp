// The RFLP kernels: reference haplotype, per-site scan (missing shares,
// usable sites, substitutions and indels with and without the deletion
// weight, sites dropped where the reference is deleted) and the pair
// comparison, on small hand-counted fixtures.
#include "datatypes/rflp_sites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using datatypes::RflpEntry;

TEST(RflpSites, ReferenceTakesTheFirstKnownCharacter)
{
    std::vector<RflpEntry> const entries{{"?0?1", 1}, {"11??", 1}, {"1?0?", 1}};
    EXPECT_EQ(datatypes::rflp_reference(entries, '?'), "1001");
    // A deletion gives way to the first allele of the site, in any entry;
    // a site of deletions and missing data keeps the deletion.
    std::vector<RflpEntry> const deleted{{"-0-?", 1}, {"?-1-", 1}, {"01-?", 1}};
    EXPECT_EQ(datatypes::rflp_reference(deleted, '?'), "001-");
    std::vector<RflpEntry> const one{{"?0", 3}};
    EXPECT_EQ(datatypes::rflp_reference(one, '?'), "?0");
    EXPECT_EQ(datatypes::rflp_reference({}, '?'), "");
}

// Reference 1-01 (from the first entry). Site 0: all 1. Site 1: '-' in the
// reference, 0 in the second entry: an indel with a positive weight; with
// weight 0 nothing, and the site is dropped. Site 2: 0 against 1: a
// substitution. Site 3: missing in one copy of 10 (share 0.1), usable up
// to an allowed level of 0.1.
TEST(RflpSites, ScanWithAndWithoutIndels)
{
    std::vector<RflpEntry> const entries{{"1-01", 9}, {"1011", 0}, {"101?", 1}};
    datatypes::RflpScanSettings settings;
    settings.sampleSize = 10;
    settings.allowedMissing = 0.1;
    datatypes::RflpScan const withIndels = datatypes::scan_rflp_sites("1-01", entries, settings);
    EXPECT_EQ(withIndels.indel, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(withIndels.substitution, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(withIndels.polymorphic, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(withIndels.substitutionMark, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_DOUBLE_EQ(withIndels.missingShare[3], 0.1);
    EXPECT_EQ(withIndels.usable, (std::vector<int>{1, 1, 1, 1}));   // 0.1 is not above 0.1
    EXPECT_EQ(withIndels.numIndels, 1);
    EXPECT_EQ(withIndels.numSubstitutionSites, 1);
    EXPECT_EQ(withIndels.numPolymorphic, 2);
    EXPECT_EQ(withIndels.numUsable, 4);
    EXPECT_EQ(withIndels.numSites, 4);

    settings.deletionWeight = 0.0;
    settings.allowedMissing = 0.05;
    datatypes::RflpScan const without = datatypes::scan_rflp_sites("1-01", entries, settings);
    EXPECT_EQ(without.indel, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(without.usable, (std::vector<int>{1, 0, 1, 0}));   // deleted reference dropped; 0.1 > 0.05
    EXPECT_EQ(without.numIndels, 0);
    EXPECT_EQ(without.numPolymorphic, 1);
    EXPECT_EQ(without.numUsable, 2);
    EXPECT_EQ(without.numSites, 3);
}

// A deletion in the first entry where the others hold 1 and 0: the site
// is a substitution site (and an indel site with a positive deletion
// weight) whichever entry comes first; with weight 0 a site of 1 and '-'
// only is a usable site without difference in either order.
TEST(RflpSites, ScanDoesNotDependOnWhichEntryComesFirst)
{
    std::vector<RflpEntry> entries{{"1-", 1}, {"11", 2}, {"01", 1}};
    for (double weight : {1.0, 0.0}) {
        datatypes::RflpScanSettings settings;
        settings.sampleSize = 4;
        settings.deletionWeight = weight;
        std::vector<int> seen;
        for (int rotation = 0; rotation < 3; ++rotation) {
            std::rotate(entries.begin(), entries.begin() + 1, entries.end());
            datatypes::RflpScan const r =
                datatypes::scan_rflp_sites(datatypes::rflp_reference(entries, '?'), entries, settings);
            std::vector<int> const counts{r.numSubstitutionSites, r.numIndels, r.numPolymorphic, r.numUsable,
                                          r.numSites};
            if (seen.empty()) seen = counts;
            EXPECT_EQ(counts, seen) << "weight " << weight << ", rotation " << rotation;
        }
        // site 0: 1 against 0; site 1: 1 against '-'
        EXPECT_EQ(seen, (weight > 0 ? std::vector<int>{1, 1, 2, 2, 2} : std::vector<int>{1, 0, 1, 2, 2}));
    }
}

// A site missing in every entry keeps the missing character in the
// reference: share n (not 1), not usable.
TEST(RflpSites, SiteMissingEverywhere)
{
    std::vector<RflpEntry> const entries{{"1?", 2}, {"0?", 1}};
    datatypes::RflpScanSettings settings;
    settings.sampleSize = 3;
    datatypes::RflpScan const r = datatypes::scan_rflp_sites("1?", entries, settings);
    EXPECT_EQ(r.missingShare[1], 3.0);
    EXPECT_EQ(r.usable[1], 0);
    EXPECT_EQ(r.numUsable, 1);
}

// 1010 against 1?00 over four usable sites: 4 compared, 1 difference.
TEST(RflpSites, PairComparison)
{
    std::vector<int> const usable{1, 1, 1, 1};
    datatypes::RflpPairCount const c = datatypes::compare_rflp_pair("1010", "1?00", usable, '?', true);
    EXPECT_EQ(c.sites, 4);
    EXPECT_EQ(c.differences, 1);
    EXPECT_EQ(datatypes::compare_rflp_pair("1-1", "101", usable, '?', true).differences, 1);
    EXPECT_EQ(datatypes::compare_rflp_pair("1-1", "101", usable, '?', false).differences, 0);
    std::vector<int> const partly{1, 0};
    EXPECT_EQ(datatypes::compare_rflp_pair("11", "00", partly, '?', true).sites, 1);
    EXPECT_EQ(datatypes::compare_rflp_pair("11", "0", usable, '?', true).differences, 1);   // a short text is missing
}

// Segregating sites against a brute-force count: a usable site segregates
// when some pair of gene copies differs there by compare_rflp_pair. Site
// 0: a 0 only in an entry of count 0; site 1: 0 against '-'; site 2: 0
// against 1; site 3: 1 against a missing copy; site 4: 1 against 0 but not
// usable; site 5: 1 everywhere but beyond a short text. By hand: S = 2 with indels
// (sites 1, 2), 1 without (site 2).
TEST(RflpSites, SegregatingSitesCountThePairDifferences)
{
    std::vector<RflpEntry> const entries{{"100111", 3}, {"1-1?0", 2}, {"1-0101", 1}, {"010111", 0}};
    std::vector<int> const usable{1, 1, 1, 1, 0, 1};
    for (bool indels : {true, false}) {
        int brute = 0;
        for (std::size_t i = 0; i < usable.size(); ++i) {
            std::vector<int> only(usable.size(), 0);
            only[i] = usable[i];
            bool differs = false;
            for (RflpEntry const& a : entries)
                for (RflpEntry const& b : entries)
                    differs = differs || (a.count > 0 && b.count > 0 &&
                                          datatypes::compare_rflp_pair(a.sites, b.sites, only, '?', indels).differences > 0);
            brute += differs ? 1 : 0;
        }
        EXPECT_EQ(datatypes::rflp_segregating_sites(entries, usable, '?', indels), brute);
        EXPECT_EQ(brute, indels ? 2 : 1);
    }
    EXPECT_EQ(datatypes::rflp_segregating_sites({}, usable, '?', true), 0);
}

}  // namespace
