// Samples read from a simulated genealogy: the texts of the tips under
// each mutation model, the haplotype definitions shared by the samples, the
// individuals of genotypic data, the sample cut short by a state that one
// character cannot show, and the placement of the single mutation of the
// DNA and RFLP models when no branch reaches the minimum frequency.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"
#include "simulation/genealogy.h"

namespace {

// Sets the model alone; the other fields of Mut_Type keep what its constructor gives them.
Mut_Type model_of(Mut_Type::Model m)
{
    Mut_Type t;
    t.model = m;
    return t;
}

// The templates in real supply only names and sizes. The states sit on the tips of sim.tree, and
// readPopDataFromSims deals them out to the templates in order, building the samples in sim and
// their haplotype definitions in db.
class SimulatedSampleSets : public tavi_test::LogDirTest {
protected:
    Samples real;
    Samples sim;
    Haplo_DB db;
    // The separator is static and several tests change it, so its value is taken before the test
    // body runs and put back in TearDown.
    char const saved_separator = ProfileSettings::LocusSeparator;

    void TearDown() override
    {
        ProfileSettings::LocusSeparator = saved_separator;
        // The counters are static too: left filled, they would make sprinkle_mutations in a later
        // test refuse to run for their size.
        TNode::hits.set_count(0);
        tavi_test::LogDirTest::TearDown();
    }

    // The size counts tips, also for genotypic data, where 4 tips make 2 individuals.
    void add_template(char const* name, double size)
    {
        auto p = std::make_unique<Population>();
        p->name = name;
        p->sampleSize = size;
        real.Populations.Add(p.release());
    }

    // Tips of one site with the given states, in sample order.
    void set_tips(std::vector<int> const& states)
    {
        // A failed ASSERT in a helper leaves only the helper; the calling test would go on with
        // tips that have no states.
        ASSERT_EQ(sim.tree.allocate_tree(static_cast<int>(states.size())), 1);
        for (std::size_t i = 0; i < states.size(); ++i) {
            TNode& tip = sim.tree.nodes[i];
            tip.seq = std::make_unique<myVectInt>(1);
            (*tip.seq)[0] = states[i];
            tip.num_sites = 1;
        }
    }

    // Writes an entry as identifier, colon, content, "x" and count, such as "0:Ax7". A content
    // that ends in its separator keeps it: "4:204 x1".
    static std::string entry_text(Population const& p, long k)
    {
        PHaploDef const& e = *p.haplotypeEntries[k];
        return std::string(e.def->id.text()) + ":" + e.def->content.text() + "x" + std::to_string(e.count);
    }
};

TEST_F(SimulatedSampleSets, DnaTipsBecomeTwoHaplotypesInOrderOfTheirFirstTip)
{
    // 3 of 10 tips carry the mutation: "G" with identifier "1", the other
    // 7 "A" with identifier "0"; the first tip is unmutated, so its
    // haplotype comes first.
    add_template("P1", 10);
    set_tips({0, 0, 1, 0, 0, 1, 0, 1, 0, 0});
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::DNA), false);
    ASSERT_EQ(sim.count(), 1);
    Population const& p = *sim.Populations[0];
    EXPECT_EQ(std::string(p.name.text()), "P1");
    EXPECT_EQ(p.sampleSize, 10.0);
    // Checked with ASSERT because entry_text below indexes the entries.
    ASSERT_EQ(p.haplotypeEntries.count(), 2);
    EXPECT_EQ(entry_text(p, 0), "0:Ax7");
    EXPECT_EQ(entry_text(p, 1), "1:Gx3");
    EXPECT_EQ(p.numEntries, 2);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.profile.GenotypicData, 0);
}

// With a separator the content is 200 plus the state, followed by the separator: state -3 gives
// "197 " while the identifier stays "-3". With separator 0, NEW_STATE shows the state as one
// character, used as identifier and content alike. DNA reads state 7, which has no base of its
// own, as "A", and BINARY reads 2 as "0".
TEST_F(SimulatedSampleSets, TipTextsOfEveryModel)
{
    struct Case {
        Mut_Type::Model model;
        char separator;
        int state;
        char const* id;
        char const* content;
    } const cases[] = {
        {Mut_Type::DNA, 0, 2, "2", "C"},          {Mut_Type::DNA, 0, 3, "3", "T"},
        {Mut_Type::DNA, 0, 7, "7", "A"},          {Mut_Type::BINARY, 0, 1, "1", "1"},
        {Mut_Type::BINARY, 0, 2, "2", "0"},       {Mut_Type::STEPWISE, ' ', 0, "0", "200 "},
        {Mut_Type::STEPWISE, ' ', 1, "1", "201 "}, {Mut_Type::STEPWISE, ' ', -3, "-3", "197 "},
        {Mut_Type::NEW_STATE, ' ', 5, "5", "205 "}, {Mut_Type::NEW_STATE, 0, 0, "0", "0"},
        {Mut_Type::NEW_STATE, 0, 9, "9", "9"},     {Mut_Type::NEW_STATE, 0, 15, "+", "+"},
        {Mut_Type::NEW_STATE, 0, 44, "$", "$"},    {Mut_Type::NEW_STATE, 0, 17, "A", "A"},
    };
    for (Case const& c : cases) {
        Samples out;
        // A new list for each case: definitions are shared through it, so an old one would upset
        // the count of 1 below.
        Haplo_DB list;
        Samples one;
        auto p = std::make_unique<Population>();
        p->name = "P";
        p->sampleSize = 1;
        one.Populations.Add(p.release());
        // Must be set before the reading, since NEW_STATE chooses its rendering by it: state 5
        // becomes "205 " with a blank, state 9 becomes "9" with 0.
        ProfileSettings::LocusSeparator = c.separator;
        ASSERT_EQ(out.tree.allocate_tree(1), 1);
        out.tree.nodes[0].seq = std::make_unique<myVectInt>(1);
        (*out.tree.nodes[0].seq)[0] = c.state;
        out.readPopDataFromSims(one, list, nullptr, model_of(c.model), false);
        ASSERT_EQ(list.haplotypes.count(), 1) << c.state;
        EXPECT_EQ(std::string(list.haplotypes[0]->id.text()), c.id) << c.state;
        EXPECT_EQ(std::string(list.haplotypes[0]->content.text()), c.content) << c.state;
    }
}

TEST_F(SimulatedSampleSets, LaterSamplesReuseTheDefinitionsOfEarlierOnes)
{
    add_template("P1", 3);
    add_template("P2", 2);
    // P1 takes the first three tips (0, 1, 1) and P2 the last two (1, 0). The list therefore holds
    // "0" before "1", while P2 meets them the other way round.
    set_tips({0, 1, 1, 1, 0});
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::BINARY), false);
    ASSERT_EQ(sim.count(), 2);
    EXPECT_EQ(db.haplotypes.count(), 2);
    // The pointers are compared, not the texts: P2 must share the definition itself, not hold an
    // equal copy.
    EXPECT_EQ(sim.Populations[1]->haplotypeEntries[0]->def, db.haplotypes[1]);   // "1" added for P1
    EXPECT_EQ(entry_text(*sim.Populations[1], 0), "1:1x1");
    EXPECT_EQ(entry_text(*sim.Populations[1], 1), "0:0x1");
    // P2 also carries one "0", yet the total stays at P1's 1: reusing a definition does not add to
    // its count.
    EXPECT_EQ(db.haplotypes[0]->totalCount, 1);   // as P1 met it
    EXPECT_EQ(sim.Populations[1]->index, 1);
}

// Neighbouring tips form an individual: (0, 1) gives "200 " and "201 ", (1, 1) gives "201 " twice.
// No haplotypes are built, neither in the sample nor in the list, and numEntries counts the 4 gene
// copies rather than the 2 individuals.
TEST_F(SimulatedSampleSets, GenotypicTipsPairIntoIndividuals)
{
    add_template("P1", 4);
    ProfileSettings::LocusSeparator = ' ';
    set_tips({0, 1, 1, 1});
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::STEPWISE), true);
    Population const& p = *sim.Populations[0];
    ASSERT_EQ(p.phenotypes.phenotypes.count(), 2);
    EXPECT_EQ(std::string(p.phenotypes.phenotypes[0]->alleles1.text()), "200 ");
    EXPECT_EQ(std::string(p.phenotypes.phenotypes[0]->alleles2.text()), "201 ");
    EXPECT_EQ(std::string(p.phenotypes.phenotypes[1]->alleles1.text()), "201 ");
    EXPECT_EQ(p.numEntries, 4);
    EXPECT_EQ(p.haplotypeEntries.count(), 0);
    EXPECT_EQ(db.haplotypes.count(), 0);
    EXPECT_EQ(p.profile.GenotypicData, 1);
}

// Tips follow the order of the groups, not that of real: C in the first group takes state 4, A in
// the second takes 0. B belongs to no group, so it uses up no tip and the third state stays
// unread.
TEST_F(SimulatedSampleSets, StructureFormTakesTheMembersGroupByGroup)
{
    add_template("A", 1);
    add_template("B", 2);
    add_template("C", 1);
    Structure s;
    s.NbGroups = 2;
    s.make_groups(2);
    s.Groups[0]->Add(real.Populations[2]);
    s.Groups[1]->Add(real.Populations[0]);
    set_tips({4, 0, 1});
    sim.readPopDataFromSims(real, s, db, nullptr, model_of(Mut_Type::STEPWISE), false);
    ASSERT_EQ(sim.count(), 2);
    EXPECT_EQ(std::string(sim.Populations[0]->name.text()), "C");
    EXPECT_EQ(entry_text(*sim.Populations[0], 0), "4:204 x1");
    EXPECT_EQ(std::string(sim.Populations[1]->name.text()), "A");
    // The index is the place in the new set: A has 1 here although it stands first in real.
    EXPECT_EQ(sim.Populations[1]->index, 1);
}

TEST_F(SimulatedSampleSets, UnreadableTipsStopTheReading)
{
    // A state above 200 under the one-character rendering: ERROR 210 in
    // the second sample, which is not built; the first stays.
    add_template("P1", 1);
    add_template("P2", 1);
    ProfileSettings::LocusSeparator = 0;
    set_tips({3, 201});
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::NEW_STATE), false);
    EXPECT_EQ(sim.count(), 1);
    // The two errors in this test carry different method names, "sample()" here and "()" below, so
    // each count finds only its own report in the shared log.
    EXPECT_EQ(tavi_test::count_reports(log_lines(), "ERROR", "Samples::readPopDataFromSims sample()",
                                       "Too many mutations during simulations"),
              1);

    // A template larger than the tips left: ERROR 147, nothing built.
    Samples larger;
    auto big = std::make_unique<Population>();
    big->name = "Big";
    big->sampleSize = 3;
    larger.Populations.Add(big.release());
    Samples short_of_tips;
    Haplo_DB list;
    ASSERT_EQ(short_of_tips.tree.allocate_tree(1), 1);
    short_of_tips.tree.nodes[0].seq = std::make_unique<myVectInt>(1);
    (*short_of_tips.tree.nodes[0].seq)[0] = 0;
    short_of_tips.readPopDataFromSims(larger, list, nullptr, model_of(Mut_Type::DNA), false);
    EXPECT_EQ(short_of_tips.count(), 0);
    EXPECT_EQ(tavi_test::count_reports(log_lines(), "ERROR", "Samples::readPopDataFromSims()",
                                       "error while reading haplotypic data"),
              1);
}

// The tips get no seq here. The sample is still built, but its size drops from the template's 2 to
// 0, so a caller cannot rely on the template's size.
TEST_F(SimulatedSampleSets, TipsWithoutSitesGiveEmptySamples)
{
    add_template("P1", 2);
    ASSERT_EQ(sim.tree.allocate_tree(2), 1);
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::DNA), false);
    ASSERT_EQ(sim.count(), 1);
    EXPECT_EQ(sim.Populations[0]->sampleSize, 0.0);
    EXPECT_EQ(sim.Populations[0]->haplotypeEntries.count(), 0);
}

TEST_F(SimulatedSampleSets, SingleMutationFallsBackToAnyBranch)
{
    // MinDafFreq above 1: no branch qualifies (even the root's frequency
    // is 1), so the mutation falls on any branch and the others carry
    // state 2, read "C" under DNA; the mutated tips read "G".
    settings run;
    run.MinDafFreq = 1.5;
    // The frequency limit reaches sprinkle_mutations through this pointer, so it has to be set
    // before the call.
    sim.Profile.RunSettings = &run;
    add_template("P1", 8);
    ASSERT_EQ(sim.tree.allocate_tree(8), 1);
    Ran3Generator gen;
    // A fixed seed makes the genealogy the same in every run.
    initialize_ran3(-5, gen);
    sim.tree.build_tree(gen);
    EXPECT_EQ(sim.sprinkle_mutations(0.5, 1, model_of(Mut_Type::DNA), 0, 1, 1, 1.0 / 3, 0), 1);
    sim.readPopDataFromSims(real, db, nullptr, model_of(Mut_Type::DNA), false);
    ASSERT_EQ(sim.count(), 1);
    int copies = 0;
    // Which branch is hit is left open, so the loop fixes only what holds for any of them: each
    // content is "C" or "G", and the counts add up to the 8 tips.
    for (long k = 0; k < sim.Populations[0]->haplotypeEntries.count(); ++k) {
        PHaploDef const& e = *sim.Populations[0]->haplotypeEntries[k];
        std::string const content = e.def->content.text();
        EXPECT_TRUE(content == "C" || content == "G") << content;
        copies += e.count;
    }
    EXPECT_EQ(copies, 8);
}

TEST_F(SimulatedSampleSets, SiteCountersOfAnotherSizeAreReported)
{
    // Three counters where the call below asks for one site: it must return 0 and warn once
    // instead of placing mutations.
    for (int i = 0; i < 3; ++i) TNode::hits.Add(0);
    add_template("P1", 4);
    ASSERT_EQ(sim.tree.allocate_tree(4), 1);
    sim.tree.build_tree();
    EXPECT_EQ(sim.sprinkle_mutations(1.0, 1, model_of(Mut_Type::STEPWISE), 0, 1, 1, 1.0 / 3, 0), 0);
    EXPECT_EQ(tavi_test::count_reports(log_lines(), "WARNING", "Samples::sprinkle_mutations()",
                                       "hits vector has a bad size "),
              1);
}

}  // namespace
