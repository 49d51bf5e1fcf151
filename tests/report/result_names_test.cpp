// The names of the files and folders a run writes in its result directory
// and in its folders of results, for the document stem "p": a run written
// anew takes away those of an earlier run that it did not write, and
// leaves every other name (a user's notes, a folder of another name). The
// expected answers follow the names the writers make: the spectra
// (p_MAFpopN.obs, p_DAFpopN.obs, p_jointMAFpopI_J.obs, p_jointDAFpopI_J.obs,
// p_MSFS.obs, p_DSFS.obs) at the top and in each replicate bootSFS/p_K/,
// p_numPolymSites.obs at the top only, and the phase files of
// PhaseDistribution/. Each number is written as a run writes it: in
// decimal without leading zeros, from 0 (a sample, a replicate, a phase
// file) or from 1 (a locus, a simulated data set), the first of a pair of
// samples above the second, and no larger than a run's count can be.
#include "report/result_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    char const* folder;
    char const* name;
    bool is_directory;
    bool written_by_a_run;
};

TEST(ResultFileNames, TellTheRunsFilesFromTheUsers)
{
    NameCase const cases[] = {
        {"", "p.htm", false, true},
        {"", "p_MAFpop0.obs", false, true},
        {"", "p_DAFpop12.obs", false, true},
        {"", "p_jointDAFpop1_0.obs", false, true},
        {"", "p_DSFS.obs", false, true},
        {"", "p_numPolymSites.obs", false, true},
        {"", "p_MAFpop.obs", false, false},
        {"", "q_MAFpop0.obs", false, false},
        {"", "notes.txt", false, false},
        {"", "bootSFS", true, true},
        {"", "bootSFS", false, false},
        {"", "PhaseDistribution", true, true},
        {"", "p_0", true, false},
        {"bootSFS/", "p_3", true, true},
        {"bootSFS/", "p_12", true, true},
        {"bootSFS/", "p_3", false, false},
        {"bootSFS/", "q_3", true, false},
        {"bootSFS/", "p_x", true, false},
        {"bootSFS/", "p_", true, false},
        {"bootSFS/", "notes.txt", false, false},
        {"bootSFS/", "p_MAFpop0.obs", false, false},
        {"bootSFS/p_0/", "p_MAFpop0.obs", false, true},
        {"bootSFS/p_0/", "p_jointMAFpop1_0.obs", false, true},
        {"bootSFS/p_0/", "p_DSFS.obs", false, true},
        {"bootSFS/p_0/", "p_numPolymSites.obs", false, false},
        {"bootSFS/p_0/", "p.htm", false, false},
        {"bootSFS/p_0/", "notes.txt", false, false},
        {"bootSFS/p_0/", "p_1", true, false},
        {"bootSFS/notes/", "p_MAFpop0.obs", false, false},
        {"bootSFS/p_0/p_1/", "p_MAFpop0.obs", false, false},
        {"PhaseDistribution/", "QMS_Best_Phases.tvp", false, true},
        {"PhaseDistribution/", "QMS_EstimatedPhase#3.tvp", false, true},
        {"PhaseDistribution/", "QMS_PhaseDistribution.tvb", false, true},
        {"PhaseDistribution/", "QMS_EstimatedPhase#.tvp", false, false},
        {"PhaseDistribution/", "QMS_Best_Phases.tvp", true, false},
        {"PhaseDistribution/", "notes.txt", false, false},
        {"notes/", "p_MAFpop0.obs", false, false},
        // Numbers a run never writes: a user's copies and notes.
        {"bootSFS/", "p_000", true, false},
        {"bootSFS/", "p_01", true, false},
        {"bootSFS/", "p_10", true, true},
        {"bootSFS/", "p_2147483647", true, true},
        {"bootSFS/", "p_2147483648", true, false},
        {"bootSFS/", "p_99999999999999999999", true, false},
        {"bootSFS/", "p_+1", true, false},
        {"bootSFS/p_01/", "p_MAFpop0.obs", false, false},
        {"", "AllFreqLocus_1.txt", false, true},
        {"", "AllFreqLocus_10.txt", false, true},
        {"", "AllFreqLocus_0.txt", false, false},
        {"", "AllFreqLocus_007.txt", false, false},
        {"", "p_MAFpop00.obs", false, false},
        {"", "p_DAFpop01.obs", false, false},
        {"", "p_MAFpop10.obs", false, true},
        {"", "p_jointMAFpop2_1.obs", false, true},
        {"", "p_jointMAFpop1_1.obs", false, false},
        {"", "p_jointMAFpop0_1.obs", false, false},
        {"", "p_jointDAFpop01_0.obs", false, false},
        {"", "p_jointDAFpop1_00.obs", false, false},
        {"", "p_sim1.tvp", false, true},
        {"", "p_sim20.tvp", false, true},
        {"", "p_sim0.tvp", false, false},
        {"", "p_sim01.tvp", false, false},
        {"PhaseDistribution/", "QMS_EstimatedPhase#0.tvp", false, true},
        {"PhaseDistribution/", "QMS_EstimatedPhase#03.tvp", false, false},
    };
    for (NameCase const& c : cases)
        EXPECT_EQ(is_result_file_name(c.folder, c.name, "p", c.is_directory), c.written_by_a_run)
            << c.folder << c.name << (c.is_directory ? "/" : "");
}

}  // namespace
