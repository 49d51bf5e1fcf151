// The outlier-locus scan run in process on a genotypic project of ten
// STANDARD loci: whatever way the scan ends (too few loci, F-statistics
// that allow no simulation, a stop request, or its whole course), the
// settings, streams and flags it replaced are given back, and the run
// goes on to its end.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "model/allele.h"
#include "model/haplo_def.h"
#include "popstats/pop_genetics.h"
#include "project/project.h"
#include "project/project_run_fixture.h"
#include "report/tree_data.h"

namespace {

// Four samples of three individuals at `loci` loci; with `same` every
// sample holds the same individuals (FST below 0 at every locus).
std::string project(int loci, bool same, bool two_groups = false)
{
    std::ostringstream out;
    out << "[Profile]\n  Title=\"Scan\"\n  NbSamples=4\n  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n"
           "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int p = 0; p < 4; ++p) {
        out << "  SampleName=\"P" << p << "\"\n  SampleSize=3\n  SampleData={\n";
        for (int i = 0; i < 3; ++i) {
            out << "    i" << p << i << " 1";
            for (int l = 0; l < loci; ++l) out << " " << 10 + (same ? i : p + (i + l) % 2);
            out << "\n         ";
            for (int l = 0; l < loci; ++l) out << " " << 10 + (same ? 1 : p + (i * l) % 3);
            out << "\n";
        }
        out << "}\n";
    }
    if (two_groups)
        out << "[[Structure]]\n  StructureName=\"S\"\n  NbGroups=2\n  Group={\n    \"P0\"\n    \"P1\"\n    \"P2\"\n"
               "  }\n  Group={\n    \"P3\"\n  }\n";
    else
        out << "[[Structure]]\n  StructureName=\"S\"\n  NbGroups=1\n  Group={\n    \"P0\"\n    \"P1\"\n    \"P2\"\n"
               "    \"P3\"\n  }\n";
    return out.str();
}

class OutlierScanState : public ProjectRunFixture {
protected:
    Project p;

    int run(std::string const& text, int simulations, int stop = 0)
    {
        write_file("O.tvp", text);
        settings::input_file = "O.tvp";
        p.ValidProject = 1;
        settings& s = p.Settings;
        s.XMLOutput = 0;
        s.append_flag = 0;
        s.TaskNumber = 0;
        s.DetectSelectedLoci = 1;
        s.NumberOfSimsForFDist2 = simulations;
        s.NumberOfDemesForFDist2 = 20;
        s.DistanceMethodAMOVA = 0;
        s.LocByLocAMOVA = 7;
        s.HaplAMOVA = 5;
        s.NumPermutationsAMOVA = 33;
        s.ComputeDistanceMatrixAMOVA = 0;
        s.ComputeConventionalFST = 0;
        s.stop_flag = stop;
        return p.run();
    }

    void expect_restored(std::string const& reason)
    {
        SCOPED_TRACE(reason);
        settings const& s = p.Settings;
        EXPECT_EQ(s.TaskNumber, 0);
        EXPECT_EQ(s.LocByLocAMOVA, 7);
        EXPECT_EQ(s.HaplAMOVA, 5);
        EXPECT_EQ(s.NumPermutationsAMOVA, 33);
        EXPECT_EQ(s.simulation_pass, 0);
        EXPECT_TRUE(htmlOutput);
        EXPECT_EQ(_AOS_, E.log_file);
        EXPECT_EQ(PopGenetics::globalAllelicDB.loci.count(), 0);
        std::string const l = log();
        EXPECT_NE(l.find("done with detection of loci under selection! ("), std::string::npos) << l;
        EXPECT_NE(l.find("END OF RUN NUMBER"), std::string::npos);
        EXPECT_NE(read_file("O.res/O.htm").find("END OF RUN NUMBER"), std::string::npos);
    }
};

TEST_F(OutlierScanState, TooFewLoci)
{
    ASSERT_EQ(run(project(5, false), 10), 1);
    expect_restored("five loci");
    EXPECT_NE(log().find("\tThe input file contains information on only 5 loci!\n"), std::string::npos);
}

TEST_F(OutlierScanState, NoDifferentiation)
{
    ASSERT_EQ(run(project(10, true), 10), 1);
    expect_restored("FST below 0");
    EXPECT_NE(log().find("\tObserved F-statistics lead to invalid migration rates."), std::string::npos);
}

TEST_F(OutlierScanState, StopRequest)
{
    ASSERT_EQ(run(project(10, false), 10, 1), 1);
    expect_restored("stop flag");
    EXPECT_FALSE(std::filesystem::exists("O.res/fdist2_simOut.txt"));
}

TEST_F(OutlierScanState, WholeScan)
{
    ASSERT_EQ(run(project(12, false), 20), 1);
    expect_restored("whole scan");
    EXPECT_TRUE(std::filesystem::exists("O.res/fdist2_ObsOut.txt")) << log();
    EXPECT_NE(read_file("O.res/O.htm").find("Finite island model:"), std::string::npos);
    // The AMOVAs of the simulated loci leave no missing-data file of their
    // own (the run asked for no analysis that writes the project's).
    EXPECT_FALSE(std::filesystem::exists("O.res/MissDataPerLocus.txt"));
}

TEST_F(OutlierScanState, GroupLargerThanTheDemesOfAGroup)
{
    // The hierarchical model places the samples of a group into distinct
    // demes of its group: three samples cannot go into two demes.
    p.Settings.UseHierarchicalIslandModel = 1;
    write_file("O.tvp", project(10, false, true));
    settings::input_file = "O.tvp";
    p.ValidProject = 1;
    settings& s = p.Settings;
    s.XMLOutput = 0;
    s.append_flag = 0;
    s.DetectSelectedLoci = 1;
    s.NumberOfSimsForFDist2 = 10;
    s.NumberOfDemesForFDist2 = 2;
    s.NumberOfGroupsForFDist2 = 2;
    ASSERT_EQ(p.run(), 1);
    std::string const text = "\tA group of the genetic structure holds 3 samples, more than the 2 simulated demes "
                             "per group. Coalescent simulations cannot be performed.\n";
    EXPECT_NE(log().find(text), std::string::npos) << log();
    EXPECT_NE(read_file("O.res/O.htm").find(text), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("O.res/fdist2_ObsOut.txt"));
}


// An allele of a sample that the project's allele database does not hold
// cannot be counted in the sample's heterozygosity: the scan reports it
// rather than leave it out without a word. One locus, alleles 10 and 11 in
// the database; the sample carries 10 twice, 11 once and a stray 12 once:
// its counted copies 2 and 1 give (3/2)(1 - 4/9 - 1/9) = 2/3 (by hand).
class OutlierScanHeterozygosity : public ProjectRunFixture {};

TEST_F(OutlierScanHeterozygosity, AlleleOutsideTheDatabaseIsReported)
{
    Project p;
    (void)p.AlleleDatabase.InsertAllPos(0, my_string("10"), 1.0);
    (void)p.AlleleDatabase.InsertAllPos(0, my_string("11"), 1.0);
    TAllele stray("12", 1.0, 0);
    HaploDef d10, d11, d12;
    d10.alleles.Add(p.AlleleDatabase.loci[0]->alleles[0]);
    d11.alleles.Add(p.AlleleDatabase.loci[0]->alleles[1]);
    d12.alleles.Add(&stray);
    Population sample;
    sample.name = "P1";
    sample.sampleSize = 4;
    for (auto [def, count] : {std::pair{&d10, 2}, std::pair{&d11, 1}, std::pair{&d12, 1}}) {
        auto entry = std::make_unique<PHaploDef>();
        entry->def = def;
        entry->count = count;
        sample.haplotypeEntries.Add(entry.release());
    }
    Structure structure;
    structure.make_groups(1);
    structure.Groups[0]->Add(&sample);
    Samples samples;
    p.computeMeanHeterozygosityOverSamplesInStructure(samples, structure);
    EXPECT_NEAR(p.AlleleDatabase.loci[0]->result(TLocus::mean_within_sample_het), 2.0 / 3.0, 1e-12);
    EXPECT_NE(log().find("ERROR: outlier-locus scan: allele \"12\" of sample P1 at locus 1 is not in the allele "
                         "database; its copies are left out of the sample's heterozygosity\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(E.errors_in_log, 1);
}

}  // namespace
