// The locus-by-locus AMOVA driver run in process on F1 (four samples of
// six DNA sites): the settings it puts back and a locus at which a sample
// has no data; and the one-locus samples it analyses.
#include "project/project.h"

#include <gtest/gtest.h>

#include <string>

#include "model/allele.h"
#include "model/locus.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "project/four_sample_project.h"
#include "project/project_run_fixture.h"
#include "project/structure.h"

namespace {

char const* const one_group = tavi_test::one_group_of_four_text;

class LocusByLocusTest : public ProjectRunFixture {
protected:
    // Writes the project text to F1.tvp, fills p.Settings by hand and runs p in process. Returns
    // what Project::run returns; the tests here expect 1, even when a locus has to be skipped.
    // ValidProject is set directly, with no separate load step in front of run.
    int run(Project& p, std::string const& text)
    {
        write_file("F1.tvp", text);
        settings::input_file = "F1.tvp";
        p.ValidProject = 1;
        settings& s = p.Settings;
        s.XMLOutput = 0;
        s.append_flag = 0;
        s.TaskNumber = 512 | 1024;
        // The haplotype AMOVA is off and the locus-by-locus one on, so what the tests find in the
        // log comes from the driver under test.
        s.HaplAMOVA = 0;
        s.LocByLocAMOVA = 1;
        s.NumPermutationsAMOVA = 20;
        s.ComputeDistanceMatrixAMOVA = 1;
        // SettingsComeBack reads DistanceMethodAMOVA, KeepNullDistrib and the two TaskNumber bits
        // back after the run. Change a value here and its expectation there has to follow.
        s.DistanceMethodAMOVA = 2;
        s.KeepNullDistrib = 1;
        s.ComputePairwiseFST = 0;
        s.DeletionWeight = s.TransitionWeight = s.TranversionWeight = 1;
        return p.run();
    }
};

TEST_F(LocusByLocusTest, SettingsComeBack)
{
    Project p;
    ASSERT_EQ(run(p, std::string(tavi_test::four_sample_project_text) + one_group), 1) << log();
    settings const& s = p.Settings;
    EXPECT_EQ(s.DistanceMethodAMOVA, 2);
    EXPECT_EQ(s.KeepNullDistrib, 1);
    EXPECT_EQ(s.TaskNumber & (512 | 1024), 512 | 1024);
    // The two pointers must lead back to the project's own samples and haplotype list. Left on the
    // data of a single locus, they would give later work on this project the wrong samples.
    EXPECT_EQ(s.current_samples, p.SampleSet.get());
    EXPECT_EQ(s.current_haplotype_list, &p.HaplotypeList);

    // No null-distribution file is written for a locus.
    EXPECT_FALSE(std::filesystem::exists("F1.res/F1.va"));
    EXPECT_NE(log().find("\tEnd of locus-by-locus computations\n"), std::string::npos);
}

// P2 has no data at site 3: the locus is skipped and the run goes on.
TEST_F(LocusByLocusTest, ASampleWithoutDataAtALocusIsReported)
{
    // The H5 line is 14 characters long with its four leading blanks and its newline. It is
    // replaced by itself plus the four M definitions, so H5 stays defined. The '?' is the third
    // character, which the log numbers as locus #3, counting from 1.
    std::string text = tavi_test::four_sample_project_text;
    // P2's entries H1, H2, H3, H4 become definitions with '?' at site 3.
    text.replace(text.find("    H5 GCTAAT\n"), 14,
                 "    H5 GCTAAT\n    M1 AC?TAC\n    M2 AC?TAT\n    M3 AC?TAT\n    M4 GC?TAT\n");
    // The search for SampleData starts at P2's name, otherwise it would stop at the block of an
    // earlier sample. The replacement ends just before the closing brace, which therefore stays in
    // the text. The fixture text must hold these strings, since replace throws std::out_of_range
    // when given npos as its position.
    std::size_t const p2 = text.find("SampleName=\"P2\"");
    std::size_t const data = text.find("SampleData={", p2);
    text.replace(data, text.find("}", data) - data,
                 "SampleData={\n    M1 1\n    M2 4\n    M3 4\n    M4 1\n");
    Project p;
    ASSERT_EQ(run(p, text + one_group), 1) << log();
    std::string const l = log();
    EXPECT_NE(l.find("Population 'P2' does not contain any data at locus #3.\n"
                     "\t\tIt is therefore impossible to make an AMOVA for this locus"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("A population does not contain any data for a given locus"), std::string::npos);
}

// ---------------------------------------------------------------------
// One-locus samples.

struct OneLocusData {
    TAlleleDB alleles{3};
    Haplo_DB full_list;
    Samples source;
    Structure structure;
    Samples cut;
    Haplo_DB list;

    // Enters the name at the locus, then looks it up again by name. The search returns the first
    // match, so callers asking for the same name at the same locus share one TAllele. Gives
    // nullptr if the name is not found.
    TAllele* allele(int locus, char const* name)
    {
        (void)alleles.InsertAllPos(locus, my_string(name), 1.0);
        TLocus& l = *alleles.loci[locus];
        for (long k = 0; k < l.alleles.count(); ++k)
            if (std::string(l.alleles[k]->name.text()) == name) return l.alleles[k];
        return nullptr;
    }

    // A haplotypic definition of one character per locus.
    HaploDef* definition(char const* text)
    {
        // Character k becomes the allele at locus k, so "ACG" refers to A at locus 0, C at locus 1
        // and G at locus 2. The text is stored as the id, while content is not set. The raw
        // pointer is taken before release hands the definition to full_list, and callers use it
        // without deleting it.
        auto def = std::make_unique<HaploDef>();
        for (int k = 0; text[k]; ++k) def->alleles.Add(allele(k, std::string(1, text[k]).c_str()));
        def->id = text;
        HaploDef* const made = def.get();
        full_list.haplotypes.Add(def.release());
        return made;
    }

    // Adds an empty sample to source and returns it for the test to fill. With member false it is
    // left out of the structure, which is how a test gets a sample that the analysis must ignore.
    Population& sample(char const* name, bool member = true)
    {
        auto p = std::make_unique<Population>();
        p->name = name;
        p->profile.MissingData = '?';
        Population& made = *p;
        source.Populations.Add(p.release());
        if (member) {
            // The group is made for the first member alone; later members join the same group 0,
            // and its size is counted up with each of them.
            if (structure.Groups.empty()) {
                structure.make_groups(1);
                structure.NbGroups = 1;
            }
            structure.Groups[0]->Add(&made);
            ++structure.GroupSizes[0];
        }
        return made;
    }

    OneLocusData() { source.Profile.MissingData = '?'; }
};

// Cuts locus 1, the second character, out of three-locus definitions. Sample A holds C three
// times, T twice and '?' four times, so its one-locus size is 3 + 2 = 5 and not 9.
TEST(OneLocusSamples, HaplotypicEntries)
{
    OneLocusData d;
    Population& a = d.sample("A");
    a.haplotypeEntries.Add(new PHaploDef{d.definition("ACG"), 3});
    a.haplotypeEntries.Add(new PHaploDef{d.definition("ATG"), 2});
    a.haplotypeEntries.Add(new PHaploDef{d.definition("A?G"), 4});   // missing at locus 1: dropped
    Population& b = d.sample("B");
    b.haplotypeEntries.Add(new PHaploDef{d.definition("GTA"), 1});
    d.sample("outside", false).haplotypeEntries.Add(new PHaploDef{d.definition("GGG"), 1});
    d.source.GroupLevel = true;   // samples pooled by group

    ASSERT_EQ(d.cut.build_one_loci_sample(1, &d.source, &d.structure, &d.list, 0), 1);
    EXPECT_TRUE(d.cut.GroupLevel);   // the one-locus copies stand for the groups still
    ASSERT_EQ(d.cut.count(), 2);   // the sample outside the structure is left out
    ASSERT_EQ(d.list.haplotypes.count(), 2);
    // One-locus definitions are numbered in the order in which their alleles are met: C from "ACG"
    // becomes h0 with matrix row 0, and T from "ATG" follows it.
    EXPECT_STREQ(d.list.haplotypes[0]->id.text(), "h0");
    EXPECT_STREQ(d.list.haplotypes[0]->content.text(), "C");
    EXPECT_EQ(d.list.haplotypes[0]->matrixRow, 0);
    EXPECT_STREQ(d.list.haplotypes[1]->content.text(), "T");
    Population const& cut_a = *d.cut.Populations[0];
    ASSERT_EQ(cut_a.haplotypeEntries.count(), 2);
    EXPECT_EQ(cut_a.haplotypeEntries[0]->count, 3);
    EXPECT_EQ(cut_a.haplotypeEntries[1]->count, 2);
    EXPECT_EQ(cut_a.sampleSize, 5);
    // The second sample reuses the definition of T.
    EXPECT_EQ(d.cut.Populations[1]->haplotypeEntries[0]->def, d.list.haplotypes[1]);

    // A locus beyond the definitions' loci: refused.
    Samples beyond;
    // The refused call gets an empty collection and list of its own, so nothing left from the
    // first cut can affect it. Valid loci here are 0 to 2.
    Haplo_DB list;
    EXPECT_EQ(beyond.build_one_loci_sample(3, &d.source, &d.structure, &list, 0), 0);
}

// The last argument decides what a half-missing individual counts for. At 0 its known copy is
// kept: G is 3 + 1 = 4 and the sample has 7 copies. At 1 the whole individual is dropped, which
// leaves G at 3 and 6 copies.
TEST(OneLocusSamples, GenotypicIndividuals)
{
    for (int individual_level : {0, 1}) {
        SCOPED_TRACE(individual_level);
        OneLocusData d;
        d.source.Profile.GenotypicData = 1;
        Population& a = d.sample("A");
        a.profile.GenotypicData = 1;
        // Adds a record standing for count individuals with the same two alleles at locus 0. Each
        // copy is a haplotype of its own, so one can be missing while the other is known.
        auto phenotype = [&](char const* c1, char const* c2, double count) {
            auto ph = std::make_unique<TPhenotype>(my_string("ind"), count);
            ph->pseudoHapl1 = std::make_unique<TPopHaplotype>();
            ph->pseudoHapl2 = std::make_unique<TPopHaplotype>();
            ph->pseudoHapl1->alleles.Add(d.allele(0, c1));
            ph->pseudoHapl2->alleles.Add(d.allele(0, c2));
            a.phenotypes.phenotypes.Add(ph.release());
        };
        phenotype("A", "G", 3);
        phenotype("?", "G", 1);   // one missing copy
        ASSERT_EQ(d.cut.build_one_loci_sample(0, &d.source, &d.structure, &d.list, individual_level), 1);
        Population const& cut = *d.cut.Populations[0];
        // A, G three times, merged into two entries; the copies in
        // individual order in the second list.
        ASSERT_EQ(cut.haplotypeEntries.count(), 2);
        EXPECT_EQ(cut.haplotypeEntries[0]->count, 3);
        EXPECT_EQ(cut.haplotypeEntries[1]->count, individual_level ? 3 : 4);
        EXPECT_EQ(cut.geneCopyEntries.count(), individual_level ? 6 : 7);
        EXPECT_EQ(cut.sampleSize, individual_level ? 6 : 7);
        // The first two records are the two copies of the first individual, A and then G, although
        // the merged list holds each allele once.
        EXPECT_STREQ(cut.geneCopyEntries[0]->def->content.text(), "A");
        EXPECT_STREQ(cut.geneCopyEntries[1]->def->content.text(), "G");
    }
}

// ---------------------------------------------------------------------
// Added-locus samples: loci of one-locus collections accumulated into the
// individuals of one collection, as the simulated data sets are written.

std::string texts(Population const& p)
{
    // Writes each individual as [first|second] and keeps trailing separators, so a missing or
    // doubled separator shows up in the comparison.
    std::string out;
    for (long k = 0; k < p.phenotypes.phenotypes.count(); ++k) {
        TPhenotype const& ph = *p.phenotypes.phenotypes[k];
        out += std::string("[") + ph.alleles1.text() + "|" + ph.alleles2.text() + "]";
    }
    return out;
}

TEST(AddedLocusSamples, HaplotypicCopiesPairIntoIndividuals)
{
    // LocusSeparator is static and shared by all profiles, so the previous value is kept and put
    // back at the end of the test.
    char const saved = ProfileSettings::LocusSeparator;
    ProfileSettings::LocusSeparator = ' ';
    // Five gene copies (A x3, T x2): three individuals, the third with an
    // empty second text; the next locus appends to its first text only.
    OneLocusData first;
    Population& a = first.sample("A");
    a.sampleSize = 5;
    a.haplotypeEntries.Add(new PHaploDef{first.definition("A"), 3});
    a.haplotypeEntries.Add(new PHaploDef{first.definition("T"), 2});
    Samples accumulated;
    ASSERT_TRUE(accumulated.addLocus(first.source, 0, 2, false));
    ASSERT_EQ(accumulated.count(), 1);
    Population const& acc = *accumulated.Populations[0];
    // The copies A A A T T are paired in order: A with A, A with T, and the last T alone. The
    // sample size stays at five gene copies and does not become the three individuals.
    EXPECT_EQ(texts(acc), "[A |A ][A |T ][T |]");
    EXPECT_STREQ(acc.phenotypes.phenotypes[0]->name.text(), "simPhen");
    EXPECT_EQ(acc.sampleSize, 5);
    EXPECT_EQ(acc.haplotypeEntries.count(), 0);   // their definitions go with the locus

    // The second locus also has five copies, 1 + 4, so they fall on the same three individuals. G
    // C C C C pairs as G with C, C with C and a single C, each appended to the text already there.
    OneLocusData second;
    Population& b = second.sample("A");
    b.haplotypeEntries.Add(new PHaploDef{second.definition("G"), 1});
    b.haplotypeEntries.Add(new PHaploDef{second.definition("C"), 4});
    ASSERT_TRUE(accumulated.addLocus(second.source, 0, 2, false));
    EXPECT_EQ(texts(acc), "[A G |A C ][A C |T C ][T C |]");
    ProfileSettings::LocusSeparator = saved;
}

TEST(AddedLocusSamples, GenotypicIndividualsKeepTheirFirstLocus)
{
    char const saved = ProfileSettings::LocusSeparator;
    ProfileSettings::LocusSeparator = ' ';
    // Builds an individual with one locus, as a text that already ends in the separator ("200 ")
    // and as an allele reference under the name without it ("200").
    auto individual = [](OneLocusData& d, Population& p, char const* c1, char const* c2) {
        auto ph = std::make_unique<TPhenotype>(my_string("simGen"), 1.0);
        ph->alleles1 = (std::string("2") + c1 + " ").c_str();
        ph->alleles2 = (std::string("2") + c2 + " ").c_str();
        ph->pseudoHapl1 = std::make_unique<TPopHaplotype>();
        ph->pseudoHapl2 = std::make_unique<TPopHaplotype>();
        ph->pseudoHapl1->alleles.Add(d.allele(0, (std::string("2") + c1).c_str()));
        ph->pseudoHapl2->alleles.Add(d.allele(0, (std::string("2") + c2).c_str()));
        p.phenotypes.phenotypes.Add(ph.release());
    };
    OneLocusData first, second;
    Population& a = first.sample("A");
    individual(first, a, "00", "01");
    Population& b = second.sample("A");
    individual(second, b, "02", "00");
    Samples accumulated;
    ASSERT_TRUE(accumulated.addLocus(first.source, 0, 2, true));
    ASSERT_TRUE(accumulated.addLocus(second.source, 0, 2, true));
    // First text joins first text and second joins second: "200 " with "202 ", and "201 " with
    // "200 ". The separators come from the added texts, so none is doubled.
    EXPECT_EQ(texts(*accumulated.Populations[0]), "[200 202 |201 200 ]");
    ProfileSettings::LocusSeparator = saved;
}

TEST(AddedLocusSamples, TextsTooLongForAStringAreRefused)
{
    char const saved = ProfileSettings::LocusSeparator;
    ProfileSettings::LocusSeparator = ' ';
    OneLocusData d;
    Population& a = d.sample("A");
    a.haplotypeEntries.Add(new PHaploDef{d.definition("A"), 1});
    Samples accumulated;
    ASSERT_TRUE(accumulated.addLocus(d.source, 0, 1, false));
    TPhenotype& ind = *accumulated.Populations[0]->phenotypes.phenotypes[0];
    // One character below the limit. The next locus would add "A ", two characters, and bring the
    // text to max_length + 1. The call must return false and leave the length as it was, not cut
    // the text.
    ind.alleles1 = std::string(my_string::max_length - 1, 'A').c_str();
    EXPECT_FALSE(accumulated.addLocus(d.source, 0, 1, false));
    EXPECT_EQ(ind.alleles1.length(), my_string::max_length - 1);
    ProfileSettings::LocusSeparator = saved;
}

}  // namespace
