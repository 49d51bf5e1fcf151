// Locus scans: one table of degenerate samples (no locus, one entry,
// monomorphic, all missing) and the cases of missing data at the usable
// threshold; the phenotype scan and the 0/1 distance.
#include "popstats/locus_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/allele.h"

namespace {

// One row per entry or gene copy: its allele name at every locus.
using AlleleTable = std::vector<std::vector<std::string_view>>;

// A table of names held in memory, read as the kernels read a sample's.
class TableNames final : public popstats::AlleleNames {
public:
    explicit TableNames(AlleleTable const& table) : table_(table) {}
    std::size_t row_count() const override { return table_.size(); }
    std::string_view name(std::size_t row, int locus) const override
    {
        auto const& names = table_[row];
        return static_cast<std::size_t>(locus) < names.size() ? names[static_cast<std::size_t>(locus)]
                                                                : std::string_view();
    }

private:
    AlleleTable const& table_;
};

struct HaplotypeScanCase {
    char const* what;
    AlleleTable alleles;
    std::vector<int> counts;
    int loci;
    double allowed;
    double sampleSize;
    std::vector<double> share;
    std::vector<int> usable;
    std::vector<int> polymorphic;
    int numUsable;
    int numPolym;
};

std::vector<HaplotypeScanCase> const haplotype_cases = {
    {"no locus", {{}}, {3}, 0, 0.05, 3, {}, {}, {}, 0, 0},
    {"one entry", {{"A", "C"}}, {4}, 2, 0.05, 4, {0, 0}, {1, 1}, {0, 0}, 2, 0},
    {"monomorphic", {{"A"}, {"A"}}, {2, 3}, 1, 0.05, 5, {0}, {1}, {0}, 1, 0},
    // Every copy missing: share 1, unusable and monomorphic.
    {"all missing", {{"?"}, {"?"}}, {1, 3}, 1, 0.05, 4, {1}, {0}, {0}, 0, 0},
    // The first non-missing name is the reference: one name only.
    {"missing before the reference", {{"?"}, {"G"}, {"G"}}, {1, 1, 2}, 1, 0.5, 4, {0.25}, {1}, {0}, 1, 0},
    // 1 of 4 copies missing = 0.25, equal to the allowed level: usable.
    {"share equal to the allowed level", {{"?"}, {"G"}, {"T"}}, {1, 1, 2}, 1, 0.25, 4, {0.25}, {1}, {1}, 1, 1},
    // A polymorphic locus above the level is flagged but not counted.
    {"polymorphic but unusable", {{"?"}, {"G"}, {"T"}}, {1, 1, 2}, 1, 0.2, 4, {0.25}, {0}, {1}, 0, 0},
    // Sample size 0 leaves the summed count 2 > 0.5: unusable.
    {"sample size 0", {{"?"}, {"G"}}, {2, 1}, 1, 0.5, 0, {2}, {0}, {0}, 0, 0},
    // "?A" is a name, not the missing character alone.
    {"longer name starting with the missing character", {{"?A"}, {"G"}}, {1, 1}, 1, 0, 2, {0}, {1}, {1}, 1, 1},
};

TEST(LocusScanKernel, HaplotypeEntries)
{
    for (auto const& c : haplotype_cases) {
        SCOPED_TRACE(c.what);
        popstats::HaplotypeLocusScan const s =
            popstats::scan_haplotype_loci(TableNames(c.alleles), c.counts, c.loci, '?', c.allowed, c.sampleSize);
        EXPECT_EQ(s.missingShare, c.share);
        EXPECT_EQ(s.usable, c.usable);
        EXPECT_EQ(s.polymorphic, c.polymorphic);
        EXPECT_EQ(s.numUsable, c.numUsable);
        EXPECT_EQ(s.numPolymUsable, c.numPolym);
    }
}

struct PhenotypeScanCase {
    char const* what;
    AlleleTable copies;   // gene copies in visiting order
    int loci;
    std::vector<int> polymorphic;
};

std::vector<PhenotypeScanCase> const phenotype_cases = {
    {"no locus", {{}, {}}, 0, {}},
    {"no phenotype", {}, 2, {0, 0}},
    {"one homozygous phenotype", {{"12", "4"}, {"12", "4"}}, 2, {0, 0}},
    {"heterozygous at the second locus", {{"12", "4"}, {"12", "5"}}, 2, {0, 1}},
    {"all missing", {{"?"}, {"?"}, {"?"}}, 1, {0}},
    // Only the character itself is missing: "?1" is an allele, as "01" is
    // with '0'.
    {"name starting with the missing character", {{"?"}, {"?1"}, {"7"}}, 1, {1}},
    // The first copy is missing: the next non-missing name is the reference.
    {"reference after a missing copy", {{"?"}, {"7"}, {"7"}, {"8"}}, 1, {1}},
    {"copy shorter than the loci counts as missing", {{"7"}, {}}, 2, {0, 0}},
};

TEST(LocusScanKernel, Phenotypes)
{
    for (auto const& c : phenotype_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(popstats::scan_phenotype_loci(TableNames(c.copies), c.loci, '?'), c.polymorphic);
    }
}

TEST(LocusScanKernel, ZeroOneDistance)
{
    TAllele const a1("10", 1, 0), a2("12", 1, 0), missing("?", 1, 0), b1("3", 1, 1), b2("4", 1, 1);
    using Row = std::vector<TAllele const*>;
    auto const distance = [](Row const& x, Row const& y, std::vector<int> const& usable) {
        return popstats::zero_one_distance<TAllele>(x, y, usable, '?');
    };
    EXPECT_EQ(distance({&a1, &b1}, {&a1, &b1}, {1, 1}), 0);        // same alleles
    EXPECT_EQ(distance({&a1, &b1}, {&a2, &b1}, {1, 1}), 1);        // differ at a usable locus
    EXPECT_EQ(distance({&a1, &b1}, {&a2, &b1}, {0, 1}), 0);        // only at an unusable one
    EXPECT_EQ(distance({&a1, &b1}, {&missing, &b2}, {1, 0}), 0);   // missing, then unusable
    EXPECT_EQ(distance({}, {}, {}), 0);                            // no locus
    // Identity, not the name, tells alleles apart (one object per name).
    TAllele const a1_again("10", 1, 0);
    EXPECT_EQ(distance({&a1}, {&a1_again}, {1}), 1);
}

}  // namespace
