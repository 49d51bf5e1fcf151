// The samples pooled by group: one sample per group with its members' data
// added together, and the flat structure over them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "project/project.h"

namespace {

class PooledSamplesTest : public tavi_test::LogDirTest {
protected:
    Project p;
    Samples pooled;
    Structure flat;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        ProfileSettings::DataType = STANDARD;
        // "d" holds the content of "a" under another identifier.
        using Definition = std::pair<char const*, char const*>;   // identifier, content
        for (auto const& [id, content] : {Definition{"a", "a"}, Definition{"b", "b"}, Definition{"c", "c"},
                                          Definition{"d", "a"}}) {
            auto* def = new HaploDef;
            def->id = id;
            def->content = content;
            p.HaplotypeList.haplotypes.Add(def);
        }
        p.build_all_vectors(p.AlleleDatabase);
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        LogDirTest::TearDown();
    }

    // A sample holding count copies of each definition named by position.
    void add_sample(std::vector<std::pair<int, int>> const& entries)
    {
        auto* s = new Population;
        s->name = ("S" + std::to_string(p.SampleSet->count() + 1)).c_str();
        for (auto const& [def, count] : entries) {
            s->haplotypeEntries.Add(new PHaploDef{p.HaplotypeList.haplotypes[def], count});
            s->sampleSize += count;
        }
        s->numEntries = static_cast<int>(entries.size());
        p.SampleSet->Populations.Add(s);
    }

    void make_structure(std::vector<std::vector<int>> const& groups)
    {
        Structure& s = *p.GeneticStructure;
        s.NbGroups = static_cast<int>(groups.size());
        s.make_groups(s.NbGroups);
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (int k : groups[g]) {
                s.Groups[g]->Add(p.SampleSet->Populations[k]);
                ++s.GroupSizes[g];
                ++s.NbPopulations;
            }
    }

    void pool() { p.poolSamplesInGroups(*p.SampleSet, *p.GeneticStructure, pooled, flat); }

private:
    TDataType saved_type_ = STANDARD;
};

TEST_F(PooledSamplesTest, OneSamplePerGroupWithSummedData)
{
    add_sample({{0, 2}, {1, 1}});
    add_sample({{0, 3}});
    add_sample({{2, 4}});
    add_sample({{1, 1}});
    add_sample({{2, 1}, {0, 1}});
    add_sample({{1, 2}});
    add_sample({{2, 2}});
    make_structure({{0, 1}, {2}, {3, 4, 5, 6}});
    pool();

    ASSERT_EQ(pooled.count(), 3);
    double const sizes[] = {6, 4, 7};
    for (int g = 0; g < 3; ++g) {
        Population const& s = *pooled.Populations[g];
        EXPECT_EQ(std::string(s.name.text()), "Group" + std::to_string(g + 1));
        EXPECT_EQ(s.GroupSample, 1);
        EXPECT_EQ(s.sampleSize, sizes[g]);
    }
    // "a" carried by both samples of group 1 makes one entry of 5 copies.
    Population const& first = *pooled.Populations[0];
    ASSERT_EQ(first.haplotypeEntries.count(), 2);
    EXPECT_EQ(first.haplotypeEntries[0]->def, p.HaplotypeList.haplotypes[0]);
    EXPECT_EQ(first.haplotypeEntries[0]->count, 5);

    EXPECT_EQ(flat.NbGroups, 1);
    EXPECT_EQ(flat.NbPopulations, 3);
    EXPECT_EQ(std::string(flat.StructureName.text()), "Pooled flat structure");
    ASSERT_EQ(flat.Groups.size(), 1u);
    EXPECT_EQ(flat.GroupSizes[0], 3);
    ASSERT_EQ(flat.Groups[0]->count(), 3);
    EXPECT_EQ((*flat.Groups[0])[2], pooled.Populations[2]);

    // The project's own samples are untouched.
    EXPECT_EQ(p.SampleSet->Populations[0]->haplotypeEntries[0]->count, 2);
    EXPECT_EQ(p.SampleSet->Populations[0]->sampleSize, 3);
}

// A group's entries are read as the sample reader reads a sample: one
// identifier met in two members is one haplotype, two identifiers with the
// same content ("a" and "d") stay two. A group of one sample is then that
// sample, entry for entry.
TEST_F(PooledSamplesTest, EntriesMergeByIdentifierOnly)
{
    add_sample({{0, 2}, {3, 2}, {1, 2}});
    add_sample({{3, 1}, {0, 4}});
    add_sample({{0, 1}});
    make_structure({{0}, {1, 2}});
    pool();

    ASSERT_EQ(pooled.count(), 2);
    struct Expected {
        std::vector<std::pair<int, int>> entries;   // definition by position, count
        double size;
    };
    Expected const groups[] = {{{{0, 2}, {3, 2}, {1, 2}}, 6}, {{{3, 1}, {0, 5}}, 6}};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("Group" + std::to_string(g + 1));
        Population const& s = *pooled.Populations[g];
        Expected const& e = groups[g];
        ASSERT_EQ(s.haplotypeEntries.count(), static_cast<long>(e.entries.size()));
        EXPECT_EQ(s.numEntries, static_cast<int>(e.entries.size()));
        EXPECT_EQ(s.sampleSize, e.size);
        for (std::size_t k = 0; k < e.entries.size(); ++k) {
            EXPECT_EQ(s.haplotypeEntries[static_cast<long>(k)]->def, p.HaplotypeList.haplotypes[e.entries[k].first]);
            EXPECT_EQ(s.haplotypeEntries[static_cast<long>(k)]->count, e.entries[k].second);
        }
    }
    // The members keep their own entries.
    EXPECT_EQ(p.SampleSet->Populations[1]->haplotypeEntries.count(), 2);
    EXPECT_EQ(p.SampleSet->Populations[1]->haplotypeEntries[1]->count, 4);
}

TEST_F(PooledSamplesTest, StructureWithoutGroupsGivesAnEmptyFlatGroup)
{
    add_sample({{0, 1}});
    pool();
    EXPECT_EQ(pooled.count(), 0);
    EXPECT_EQ(flat.NbGroups, 1);
    EXPECT_EQ(flat.NbPopulations, 0);
    ASSERT_EQ(flat.Groups.size(), 1u);
    EXPECT_EQ(flat.Groups[0]->count(), 0);
    EXPECT_EQ(std::string(flat.StructureName.text()), "Pooled flat structure");
}

}  // namespace
