// Tests of the genetic structure record: reset, copies that share the
// sample objects of their source, membership by identity, the project-file
// writer, the AMOVA heading and the mapping onto one-locus samples.
//
// Fixture F1b: four samples P1..P4 in two groups {P1, P2} and {P3, P4},
// built by hand (no reader involved).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"

namespace {

// Adds samples with the given names to a collection, which owns them.
void add_samples(Samples& samples, std::vector<char const*> const& names)
{
    // The order of the names fixes their index: "P4" added fourth becomes Populations[3], and the
    // tests address samples by that index. No deletion follows here because the collection frees
    // what was added to it.
    for (char const* name : names) {
        auto* p = new Population;
        p->name = name;
        samples.Populations.Add(p);
    }
}

// Fills s with the groups given as sample indices into samples.
void make_structure(Structure& s, Samples& samples, std::vector<std::vector<int>> const& groups)
{
    // make_groups has to run before the loop, which indexes Groups and GroupSizes and counts the
    // sizes up from zero.
    s.NbGroups = static_cast<int>(groups.size());
    s.make_groups(s.NbGroups);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int k : groups[g]) {
            // Adding to the list does not touch the counters, so the group's size and the
            // structure's total are raised by hand with each sample. Groups {3, 2, 1} and {0} end
            // with sizes 3 and 1 and a total of 4.
            s.Groups[g]->Add(samples.Populations[k]);
            ++s.GroupSizes[g];
            ++s.NbPopulations;
        }
}

// The names of the members of group g.
std::vector<std::string> members(Structure const& s, int g)
{
    std::vector<std::string> names;
    // Runs to the list's own count and not to GroupSizes, so a sample left in a list beyond the
    // counted size would show up here too.
    for (long k = 0; k < s.Groups[g]->count(); ++k) names.emplace_back((*s.Groups[g])[k]->name.text());
    return names;
}

class StructureTest : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        add_samples(samples, {"P1", "P2", "P3", "P4"});
        s.StructureName = "two regions";
        make_structure(s, samples, {{0, 1}, {2, 3}});
    }

    // Declared before s and therefore destroyed after it, so the samples outlive the structure
    // that points at them.
    Samples samples;
    Structure s;
};

TEST_F(StructureTest, FreshAndResetStructuresAreEmpty)
{
    Structure fresh;
    EXPECT_EQ(fresh.NbGroups, 0);
    EXPECT_EQ(fresh.NbPopulations, 0);
    EXPECT_TRUE(fresh.Groups.empty());
    EXPECT_TRUE(fresh.GroupSizes.empty());
    EXPECT_STREQ(fresh.StructureName.text(), "");

    // Gives the profile a value other than the default, so that the check after the reset can tell
    // a kept title from a cleared one. The reset drops the groups and counts only; name and
    // profile stay.
    s.Profile.Title = "kept";
    s.reset();
    EXPECT_EQ(s.NbGroups, 0);
    EXPECT_EQ(s.NbPopulations, 0);
    EXPECT_TRUE(s.Groups.empty());
    EXPECT_TRUE(s.GroupSizes.empty());
    EXPECT_STREQ(s.StructureName.text(), "two regions");
    EXPECT_STREQ(s.Profile.Title.text(), "kept");
    // The samples belong to the collection and survive the reset.
    ASSERT_EQ(samples.Populations.count(), 4);
    EXPECT_STREQ(samples.Populations[3]->name.text(), "P4");
}

TEST_F(StructureTest, GroupListsDoNotOwnTheirSamples)
{
    // Stops the test here if the lists are absent, since the next checks dereference Groups[0].
    ASSERT_EQ(s.Groups.size(), 2u);
    EXPECT_FALSE(s.Groups[0]->owns_elements());
    EXPECT_EQ(s.Groups[0]->capacity(), 11);
    EXPECT_EQ(s.Groups[0]->delta(), 10);
}

TEST_F(StructureTest, HasPopulationComparesObjectsNotNames)
{
    for (long k = 0; k < 4; ++k) EXPECT_EQ(s.has_population(samples.Populations[k]), 1) << k;
    // A separate object with the name of a member: a comparison by name would find it, a
    // comparison of addresses does not.
    Population namesake;
    namesake.name = "P1";
    EXPECT_EQ(s.has_population(&namesake), 0);
    EXPECT_EQ(s.has_population(nullptr), 0);
}

TEST_F(StructureTest, HasPopulationLooksOnlyAtTheCountedMembers)
{
    s.GroupSizes[1] = 1;   // P4 stands in the list beyond the group's size
    // The second list still holds two samples, but with a size of 1 only index 0, P3, is examined.
    // A search bounded by the list's count would find P4 as well.
    EXPECT_EQ(s.has_population(samples.Populations[2]), 1);
    EXPECT_EQ(s.has_population(samples.Populations[3]), 0);
}

TEST_F(StructureTest, CopySharesTheSampleObjects)
{
    Structure copy;
    // A differing title on the target shows that the assignment overwrites the profile.
    copy.Profile.Title = "before";
    s.Profile.Title = "project title";
    copy = s;
    EXPECT_STREQ(copy.Profile.Title.text(), "project title");
    EXPECT_STREQ(copy.StructureName.text(), "two regions");
    EXPECT_EQ(copy.NbGroups, 2);
    EXPECT_EQ(copy.NbPopulations, 4);
    EXPECT_EQ(copy.GroupSizes, (std::vector<int>{2, 2}));
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(copy.Groups[g]->count(), 2);
        EXPECT_FALSE(copy.Groups[g]->owns_elements());
        EXPECT_EQ(copy.Groups[g]->capacity(), s.Groups[g]->capacity());
        EXPECT_EQ(copy.Groups[g]->delta(), s.Groups[g]->delta());
        // Compares pointers, not names: the copy has its own lists, but they hold the very same
        // sample objects.
        for (long k = 0; k < 2; ++k) EXPECT_EQ((*copy.Groups[g])[k], (*s.Groups[g])[k]);
    }
    EXPECT_EQ(copy.has_population(samples.Populations[0]), 1);
}

TEST_F(StructureTest, CopyWithAnotherNumberOfGroupsReplacesTheArrays)
{
    Structure one;
    // The target goes from one group to two here, and from two to three below. The total is
    // replaced and not added to, so it is 4 after each copy.
    make_structure(one, samples, {{3}});
    one = s;
    EXPECT_EQ(one.NbGroups, 2);
    EXPECT_EQ(members(one, 0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(members(one, 1), (std::vector<std::string>{"P3", "P4"}));

    Structure three;
    make_structure(three, samples, {{0}, {1}, {2, 3}});
    s = three;
    ASSERT_EQ(s.Groups.size(), 3u);
    EXPECT_EQ(s.NbPopulations, 4);
    EXPECT_EQ(members(s, 2), (std::vector<std::string>{"P3", "P4"}));
}

TEST_F(StructureTest, CopyWithTheSameNumberOfGroupsReusesTheArrays)
{
    Structure other;
    make_structure(other, samples, {{3, 2, 1}, {0}});
    // The address is taken before the assignment; finding it unchanged afterwards shows that the
    // storage was kept. The old sizes 3 and 1 and the old members P4, P3, P2 must still give way
    // to those of the source.
    int const* sizes = other.GroupSizes.data();
    other = s;
    EXPECT_EQ(other.GroupSizes.data(), sizes);
    EXPECT_EQ(other.GroupSizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(members(other, 0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(members(other, 1), (std::vector<std::string>{"P3", "P4"}));
}

TEST_F(StructureTest, DestroyingACopyLeavesTheSamples)
{
    {
        // The inner scope destroys the copy while its lists are filled again, after a reset has
        // already emptied them once.
        Structure copy;
        copy = s;
        copy.reset();
        copy = s;
    }
    // The sanitizer build would flag a sample deleted by the copy.
    for (long k = 0; k < 4; ++k) EXPECT_EQ(samples.Populations[k]->name.length(), 2);
    // The source keeps its own lists, whatever happens to those of the copy.
    EXPECT_EQ(s.Groups[1]->count(), 2);
}

TEST_F(StructureTest, CopyOfAStructureAnnouncingGroupsItHasNotRead)
{
    // A read that failed after NbGroups and before the first group leaves
    // the number without lists; a copy must not read lists that do not exist.
    Structure half;
    // Set directly, without make_groups, so Groups stays empty while the number says 3. Lookup and
    // writer must therefore not take NbGroups as the number of lists.
    half.NbGroups = 3;
    Structure copy;
    copy = half;
    EXPECT_EQ(copy.NbGroups, 3);
    EXPECT_TRUE(copy.Groups.empty());
    EXPECT_EQ(copy.has_population(samples.Populations[0]), 0);
    std::ostringstream out;
    out << copy;
    // The number alone is enough for the section's head to be written; no group block follows, as
    // there is no list to write.
    EXPECT_EQ(out.str(), "\n\t[[Structure]]\n\n\t\tStructureName = \"\"\n\t\tNbGroups = 3\n");
}

// Group labels count from 1, while the Groups array counts from 0. A blank line closes each group
// block.
std::string const f1b_file =
    "\n\t[[Structure]]\n\n"
    "\t\tStructureName = \"two regions\"\n"
    "\t\tNbGroups = 2\n"
    "\t#Group1\n\t\tGroup={\n\t\t\"P1\"\n\t\t\"P2\"\n\t\t}\n\n"
    "\t#Group2\n\t\tGroup={\n\t\t\"P3\"\n\t\t\"P4\"\n\t\t}\n\n";

TEST_F(StructureTest, WritesTheProjectFileForm)
{
    std::ostringstream out;
    out << s;
    EXPECT_EQ(out.str(), f1b_file);
}

TEST_F(StructureTest, WritesNothingWithoutGroups)
{
    Structure empty;
    empty.StructureName = "none";
    std::ostringstream out;
    out << empty;
    EXPECT_EQ(out.str(), "");
}

// The parentheses matter: braces would pick the initializer-list constructor and make a string of
// two characters instead of 65 signs.
std::string const equals(65, '=');
std::string const dashes(27, '-');

std::string heading(int groups)
{
    return "\n" + equals + "\n  AMOVA ANALYSIS\n" + equals + "\n\n" + "\n" + dashes +
           "\nGenetic structure to test :\n" + dashes + "\n\n" + "No. of Groups = " + std::to_string(groups) +
           "\n\n";
}

TEST_F(StructureTest, PrintsTheAmovaHeading)
{
    std::ostringstream out;
    s.print_structure(out);
    EXPECT_EQ(out.str(), heading(2) + f1b_file + dashes + "\n\n");
}

TEST_F(StructureTest, PrintsTheHeadingOfAStructureWithoutGroups)
{
    Structure empty;
    std::ostringstream out;
    empty.print_structure(out);
    // The file form is empty without groups, so the closing rule comes straight after the count of
    // 0.
    EXPECT_EQ(out.str(), heading(0) + dashes + "\n\n");
}

// The result document gets the names escaped (the AMOVA heading and the
// project-file form of the group pass and the outlier scan); the file form
// keeps them as written, and so do the structure's own names.
TEST_F(StructureTest, DocumentFormsEscapeMarkupInNamesButTheFileFormDoesNot)
{
    // The structure points at this same object, so renaming it through the collection changes what
    // s prints.
    samples.Populations[0]->name = "A<B&C";
    s.StructureName = "S\"1\"";
    std::ostringstream heading_form, document, file;
    s.print_structure(heading_form);
    s.print_in_document(document);
    file << s;
    // Each character is escaped once: replacing "<" before "&" in separate passes would give
    // "&amp;lt;" instead.
    EXPECT_NE(heading_form.str().find("\"A&lt;B&amp;C\""), std::string::npos);
    EXPECT_EQ(document.str(), "\n\t[[Structure]]\n\n\t\tStructureName = \"S&quot;1&quot;\"\n\t\tNbGroups = 2\n"
                              "\t#Group1\n\t\tGroup={\n\t\t\"A&lt;B&amp;C\"\n\t\t\"P2\"\n\t\t}\n\n"
                              "\t#Group2\n\t\tGroup={\n\t\t\"P3\"\n\t\t\"P4\"\n\t\t}\n\n");
    EXPECT_NE(file.str().find("StructureName = \"S\"1\"\"\n"), std::string::npos);
    EXPECT_NE(file.str().find("\"A<B&C\""), std::string::npos);
    // Escaping applies to the output only; the stored name stays as it was.
    EXPECT_STREQ(samples.Populations[0]->name.text(), "A<B&C");
}

TEST_F(StructureTest, BuildsTheOneLocusStructureByName)
{
    Samples one_locus;
    one_locus.Profile.Title = "one locus";
    // Reversed order and an extra P9 make a match by position fail: P1 is at index 3 here and P4
    // at index 0.
    add_samples(one_locus, {"P4", "P3", "P2", "P1", "P9"});
    Structure mapped;
    ASSERT_EQ(mapped.build_one_loci_str(&one_locus, &s), 1);
    EXPECT_STREQ(mapped.Profile.Title.text(), "one locus");
    EXPECT_STREQ(mapped.StructureName.text(), "two regions");
    EXPECT_EQ(mapped.NbGroups, 2);
    EXPECT_EQ(mapped.NbPopulations, 4);
    EXPECT_EQ(mapped.GroupSizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(members(mapped, 0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ((*mapped.Groups[0])[0], one_locus.Populations[3]);
    EXPECT_EQ((*mapped.Groups[1])[1], one_locus.Populations[0]);
    // The mapped structure points at the samples of one_locus, so the namesake from the source
    // collection is no member.
    EXPECT_EQ(mapped.has_population(samples.Populations[0]), 0);
}

TEST_F(StructureTest, OneLocusStructureFailsWithoutANamesake)
{
    struct Case {
        char const* what;
        std::vector<char const*> names;
        std::vector<std::string> first_group;   // what was found before the failure
    };
    // With P3 missing, the first group is complete before the search fails in the second. "p1"
    // does not match "P1", so that case fails at the first sample.
    for (Case const& c : {Case{"P3 missing", {"P1", "P2", "P4"}, {"P1", "P2"}},
                          Case{"case differs", {"p1", "P2", "P3", "P4"}, {}},
                          Case{"empty collection", {}, {}}}) {
        Samples one_locus;
        add_samples(one_locus, c.names);
        Structure mapped;
        EXPECT_EQ(mapped.build_one_loci_str(&one_locus, &s), 0) << c.what;
        // The first list exists even after a failure and keeps what was found until then, so only
        // the return value tells a complete structure from a partial one.
        EXPECT_EQ(members(mapped, 0), c.first_group) << c.what;
    }
    int lines = 0;
    for (std::string const& l : log_lines())
        lines += l == "\tStructure::build_one_loci_str(): impossible to reproduce structure";
    // One line for each of the three failing cases; the comparison takes the whole line, leading
    // tab included.
    EXPECT_EQ(lines, 3);
}

}  // namespace
