// End-to-end runs of the outlier-locus scan through the tavicore binary on
// genotypic projects of allele sizes, typed as STANDARD data or, for the
// full scan, microsatellites: too few loci, a full scan of 20 microsatellite
// loci with 2,000 simulations
// whose P-values are recomputed from the simulated columns with the
// reference implementation of the smoothed density, a structure of three
// groups merged into one, a null distribution read from a file, and the
// export of simulated data sets as projects that tavicore reads again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"
#include "simulation/fst_density_reference.h"

namespace {

// Four samples of ten diploid individuals typed at `loci` loci; allele
// sizes shifted by sample at four loci out of five, so that the loci show
// some differentiation. groups: the samples in one group, or in three.
std::string scan_project(int loci, int groups = 1, char const* type = "STANDARD")
{
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> step(0, 3);
    std::bernoulli_distribution shifted(0.5);
    std::ostringstream out;
    out << "[Profile]\n  Title=\"Scan\"\n  NbSamples=4\n  DataType=" << type << "\n  GenotypicData=1\n  GameticPhase=0\n"
           "  RecessiveData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int p = 0; p < 4; ++p) {
        out << "  SampleName=\"P" << p + 1 << "\"\n  SampleSize=10\n  SampleData={\n";
        for (int i = 0; i < 10; ++i)
            for (int copy = 0; copy < 2; ++copy) {
                out << (copy == 0 ? "    i" + std::to_string(p) + "_" + std::to_string(i) + " 1" : "          ");
                for (int l = 0; l < loci; ++l) {
                    int const shift = l % 5 != 0 && shifted(gen) ? p : 0;
                    out << " " << 100 + 2 * l + 2 * step(gen) + 2 * shift;
                }
                out << "\n";
            }
        out << "}\n";
    }
    out << "[[Structure]]\n  StructureName=\"Samples\"\n  NbGroups=" << groups << "\n";
    if (groups == 1) {
        out << "  Group={\n    \"P1\"\n    \"P2\"\n    \"P3\"\n    \"P4\"\n  }\n";
    } else {
        out << "  Group={\n    \"P1\"\n    \"P2\"\n  }\n  Group={\n    \"P3\"\n  }\n  Group={\n    \"P4\"\n  }\n";
    }
    return out.str();
}

std::string scan_settings(int simulations)
{
    return "TaskNumber=0\nXMLOutput=0\nDetectSelectedLoci=1\nNumberOfSimsForFDist2=" + std::to_string(simulations) +
           "\nNumberOfDemesForFDist2=100\nNumberOfGroupsForFDist2=10\nTargetHetLowBound=0\nTargetHetHighBound=1\n"
           "DistanceMethod=0\nDistanceMethodAMOVA=0\nUseHierarchicalIslandModel=0\n";
}

std::vector<std::vector<std::string>> table_of(std::string const& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        for (std::string w; std::getline(words, w, '\t');) fields.push_back(w);
        rows.push_back(fields);
    }
    return rows;
}

class OutlierScanEndToEnd : public TavicoreTest {
protected:
    TavicoreRun run_project(std::string const& project, std::string const& settings)
    {
        write_file("scan.tvp", project);
        write_file("s.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nscan.tvp\n0\n0\nend\n");
        return tavicore({"run_silent"});
    }
    static std::string doc() { return read_file("scan.res/scan.htm"); }
    static std::string log() { return read_file("scan.res/Tavimoro_log.txt"); }
};

TEST_F(OutlierScanEndToEnd, NineLociAreTooFew)
{
    ASSERT_EQ(run_project(scan_project(9), scan_settings(2000)).status, 0);
    std::string const texts = "\tThe input file contains information on only 9 loci!\n"
                              "\tDetecting outlier loci is not possible when fewer than 10 loci are available\n";
    EXPECT_NE(log().find(texts), std::string::npos) << log();
    EXPECT_NE(doc().find(texts), std::string::npos);
    EXPECT_FALSE(exists("scan.res/fdist2_simOut.txt"));
    EXPECT_FALSE(exists("scan.res/fdist2_ObsOut.txt"));
}

TEST_F(OutlierScanEndToEnd, ScanOfTwentyLoci)
{
    ASSERT_EQ(run_project(scan_project(20, 1, "MICROSAT"), scan_settings(2000)).status, 0);

    // The simulated loci: a header and 2,000 rows.
    auto const sims = table_of(read_file("scan.res/fdist2_simOut.txt"));
    ASSERT_EQ(sims.size(), 2001u);
    std::string const header = "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = ";
    ASSERT_EQ(sims[0].size(), 6u);
    double const target = std::stod(sims[0][5].substr(std::string("Target Mean FST = ").size()));
    EXPECT_GT(target, 0);
    std::vector<double> H, F;
    double weighted_fst = 0, weight = 0;
    for (std::size_t k = 1; k < sims.size(); ++k) {
        ASSERT_EQ(sims[k].size(), 5u);
        F.push_back(std::stod(sims[k][0]));
        H.push_back(std::stod(sims[k][2]));
        if (F.back() != -2) {
            weighted_fst += F.back() * H.back();
            weight += H.back();
        }
    }
    // The target is the mean of the observed FSTs weighted by their
    // between-sample heterozygosity H_B, and the migration rate of the 100
    // islands is set so that the expected FST equals it; the simulated loci
    // meet it when averaged the same way. (Their plain mean does not: about
    // 14 % of the loci get no mutation, FST 0 and weight 0, and the loci of
    // low heterozygosity fall short, so the plain mean lies near 0.80 of the
    // target, and under 0.70 in about 1 run in 100.) Over 181 runs from
    // clock seeds, this weighted mean divided by the target had mean 0.990,
    // standard deviation 0.044, extremes 0.875 and 1.131: 25 % is over five
    // standard deviations.
    ASSERT_GT(weight, 0);
    EXPECT_NEAR(weighted_fst / weight, target, 0.25 * target);

    // The observed loci: a header and 20 rows whose P-values equal the
    // reference computed from the simulated columns (the 6 significant
    // digits of the file move them by far less than 1e-3).
    auto const obs = table_of(read_file("scan.res/fdist2_ObsOut.txt"));
    ASSERT_EQ(obs.size(), 21u);
    EXPECT_EQ(obs[0][0], "Locus");
    double Hmax = 0;
    for (double h : H) Hmax = std::max(Hmax, h);
    for (std::size_t l = 1; l < obs.size(); ++l) {
        ASSERT_GE(obs[l].size(), 4u);
        EXPECT_EQ(obs[l][0], std::to_string(l));
        double const het = std::stod(obs[l][1]);
        double const fst = std::stod(obs[l][2]);
        double const p = std::stod(obs[l][3]);
        double q = 0;
        double expected = het == 0 ? -1 : tavi_test::reference_pvalue(fst, H, F, het, 200, q);
        if (expected == 0) expected = het > Hmax ? 2 : 1e-7;
        EXPECT_NEAR(p, expected, 1e-3) << "locus " << l;
        if (obs[l].size() == 5 && het != 0) {
            EXPECT_NEAR(std::stod(obs[l][4]), q, 1e-3) << "locus " << l;
        }
    }

    // The document: the model, the 20 quantile rows, and the run going on
    // to its end in the document and the log.
    std::string const d = doc();
    EXPECT_NE(d.find("Finite island model:\n"), std::string::npos);
    EXPECT_NE(d.find("No. of coalescent simulations performed:     2000\n"), std::string::npos);
    std::size_t const table = d.find("   " + std::string(91, '-') + "\n");
    ASSERT_NE(table, std::string::npos);
    std::size_t const table_end = d.find(std::string(94, '-') + "\n\n", table);
    ASSERT_NE(table_end, std::string::npos);
    std::string const rows = d.substr(table, table_end - table);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 21);
    EXPECT_LT(d.find("Additional results can be found"), d.find("END OF RUN NUMBER 1"));
    std::string const l = log();
    EXPECT_LT(l.find("done with detection of loci under selection! ("), l.find("END OF RUN NUMBER 1"));
    // The analyses the scan called wrote nothing of their own.
    EXPECT_EQ(d.find("Locus by locus AMOVA"), std::string::npos);
    EXPECT_EQ(l.find("Computing F statistics"), std::string::npos);
    EXPECT_EQ(read_file("scan.res/scan.js").find("AMOVA"), std::string::npos);
}

TEST_F(OutlierScanEndToEnd, GroupsAreMergedForTheFiniteIslandModel)
{
    ASSERT_EQ(run_project(scan_project(10, 3), scan_settings(20)).status, 0);
    std::string const d = doc();
    EXPECT_NE(d.find("No. of groups : 1\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Finite island model:\n"), std::string::npos);
    EXPECT_EQ(table_of(read_file("scan.res/fdist2_simOut.txt")).size(), 21u);
}

TEST_F(OutlierScanEndToEnd, NullDistributionReadFromAFile)
{
    // 100 data lines of an earlier run's layout ("NA" in the second field,
    // as DNA data write it): no simulation; the quantile table runs from
    // the smallest of their heterozygosities, 0.05.
    std::string file = "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\n";
    for (int k = 0; k < 100; ++k)
        file += std::to_string(0.01 * (k % 7)) + "\tNA\t" + std::to_string(0.05 + 0.009 * k) + "\t0.3\t1\n";
    file += "0.1\tNA\n";   // too short: not read
    write_file("null.txt", file);
    ASSERT_EQ(run_project(scan_project(10), scan_settings(50) + "UseSimFileForFDist2=1\nSimFileNameForFDist2=" +
                                                 cwd() + "/null.txt\n")
                  .status,
              0);
    EXPECT_EQ(table_of(read_file("scan.res/fdist2_simOut.txt")).size(), 1u);
    std::string const d = doc();
    std::size_t const table = d.find("   " + std::string(91, '-') + "\n");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(d.substr(table + 95, 10), "  0.050000");
}

TEST_F(OutlierScanEndToEnd, ExportedDataSetsAreProjects)
{
    std::filesystem::create_directory("scan.res");
    write_file("scan.res/simParamFile.txt",
               "Number of data sets\n\n2\nLoci per data set\n30\nGroups\n1\nDemes per group\n100\nFSC\n0.05\nFCT\n0\n");
    ASSERT_EQ(run_project(scan_project(10), scan_settings(2000)).status, 0);
    EXPECT_EQ(read_file("scan.res/sims.tvb"), "_sim1.tvp\n_sim2.tvp\n");
    EXPECT_FALSE(exists("scan.res/fdist2_simOut.txt"));
    EXPECT_EQ(doc().find("Finite island model:"), std::string::npos);

    for (char const* name : {"scan_sim1", "scan_sim2"}) {
        std::string const project = read_file(std::string("scan.res/") + name + ".tvp");
        // 30 loci in every gene copy line of the four samples.
        std::istringstream lines(project);
        int copies = 0;
        for (std::string line; std::getline(lines, line);) {
            // First copies follow "simGen" and the count, second copies a
            // blank field; both after a tab.
            bool const second_copy = line.rfind(std::string(26, ' ') + "\t", 0) == 0;
            if (line.find("simGen") == std::string::npos && !second_copy) continue;
            std::size_t const tab = line.find('\t');
            std::istringstream alleles(line.substr(tab + 1));
            int n = 0;
            for (std::string a; alleles >> a;) ++n;
            EXPECT_EQ(n, 30) << line;
            ++copies;
        }
        EXPECT_EQ(copies, 80);
        // tavicore reads it again: a locus-by-locus AMOVA of its loci.
        write_file(std::string(name) + ".tvp", project);
        write_file("again.tvs", "TaskNumber=512\nLocByLocAMOVA=1\nXMLOutput=0\nNumPermutationsAMOVA=0\nDistanceMethodAMOVA=0\n");
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\nagain.tvs\n" + name + ".tvp\n0\n0\nend\n");
        ASSERT_EQ(tavicore({"run_silent"}).status, 0);
        std::string const again = read_file(std::string(name) + ".res/" + name + ".htm");
        EXPECT_NE(again.find("Average F-Statistics over all loci"), std::string::npos);
        EXPECT_EQ(read_file(std::string(name) + ".res/Tavimoro_log.txt").find(" #[ERROR"), std::string::npos);
    }
}

// Counts beyond what the scan can hold or run are refused before any work,
// with a WARNING naming them: 2e9 demes once asked 48 GB for the deme
// lists, and a parameter file of 2e9 data sets of 2e9 loci was taken as
// given. A refused settings key takes its initial value (100 demes), a
// refused parameter or product of groups and demes stops the scan.
TEST_F(OutlierScanEndToEnd, CountsBeyondTheirBoundAreRefused)
{
    std::string settings = scan_settings(20);
    settings.replace(settings.find("NumberOfDemesForFDist2=100"), 26, "NumberOfDemesForFDist2=2000000000");
    ASSERT_EQ(run_project(scan_project(10), settings).status, 0);
    EXPECT_NE(log().find("WARNING: NumberOfDemesForFDist2=2000000000 is more than the 100000 demes a simulation can "
                         "hold: its initial value 100 is used instead\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(table_of(read_file("scan.res/fdist2_simOut.txt")).size(), 21u);

    std::filesystem::remove("scan.res/scan_sim1.tvp");   // the ordinary scan writes it too
    write_file("scan.res/simParamFile.txt", "x\nx\n2000000000\nx\n2000000000\nx\n1\nx\n20\nx\n0.1\nx\n0.0\n");
    ASSERT_EQ(run_project(scan_project(10), scan_settings(20)).status, 0);
    EXPECT_NE(log().find("WARNING: scan.res/simParamFile.txt line 3 (data sets)=2000000000 is more than the 10000 data sets "
                         "an export can write: no data set is exported\n"),
              std::string::npos)
        << log();
    EXPECT_FALSE(exists("scan.res/sims.tvb"));
    EXPECT_FALSE(exists("scan.res/scan_sim1.tvp"));
    std::filesystem::remove("scan.res/simParamFile.txt");

    std::string hierarchical = scan_settings(20);
    hierarchical.replace(hierarchical.find("UseHierarchicalIslandModel=0"), 28, "UseHierarchicalIslandModel=1");
    hierarchical.replace(hierarchical.find("NumberOfGroupsForFDist2=10"), 26, "NumberOfGroupsForFDist2=100000");
    hierarchical.replace(hierarchical.find("NumberOfDemesForFDist2=100"), 26, "NumberOfDemesForFDist2=100000");
    std::filesystem::remove("scan.res/fdist2_simOut.txt");
    ASSERT_EQ(run_project(scan_project(10, 3), hierarchical).status, 0);
    EXPECT_NE(log().find("WARNING: NumberOfGroupsForFDist2 x NumberOfDemesForFDist2=10000000000 is more than the "
                         "100000 demes a simulation can hold: no coalescent simulation is made\n"),
              std::string::npos)
        << log();
    EXPECT_FALSE(exists("scan.res/fdist2_simOut.txt"));
}

// The parameter file is looked for beside the project first, then in the
// result directory; the log names the one read, and the data sets go into
// the result directory whichever was read.
TEST_F(OutlierScanEndToEnd, ParameterFileBesideTheProjectComesFirst)
{
    std::string const one_set = "Number of data sets\n\n1\nLoci per data set\n20\nGroups\n1\nDemes per group\n"
                                "100\nFSC\n0.05\nFCT\n0\n";
    std::string const two_sets = "Number of data sets\n\n2\nLoci per data set\n20\nGroups\n1\nDemes per group\n"
                                 "100\nFSC\n0.05\nFCT\n0\n";
    struct Case {
        char const* beside;        // simParamFile.txt beside scan.tvp, or null
        char const* in_results;    // in scan.res/, or null
        char const* read;          // the file the log names
        char const* list;          // sims.tvb
    };
    for (Case const& c : {Case{"1", nullptr, "beside", ""}, Case{nullptr, "2", "results", "_sim1.tvp\n_sim2.tvp\n"},
                          Case{"1", "2", "beside", ""}}) {
        SCOPED_TRACE(std::string(c.beside ? "beside " : "") + (c.in_results ? "in results" : ""));
        std::filesystem::remove_all("scan.res");
        std::filesystem::remove("simParamFile.txt");
        std::filesystem::create_directory("scan.res");
        if (c.beside) write_file("simParamFile.txt", one_set);
        if (c.in_results) write_file("scan.res/simParamFile.txt", two_sets);
        ASSERT_EQ(run_project(scan_project(10), scan_settings(200)).status, 0);
        // Named as the project's path names its directory (here none).
        std::string const named =
            std::string(c.read) == "beside" ? "simParamFile.txt" : "scan.res/simParamFile.txt";
        EXPECT_TRUE(has_line(log(), "\tExporting simulated data sets with the parameters read from " + named))
            << log();
        EXPECT_EQ(read_file("scan.res/sims.tvb"), c.list);
        EXPECT_TRUE(exists("scan.res/scan_sim1.tvp"));
        EXPECT_EQ(exists("scan.res/scan_sim2.tvp"), std::string(c.list) != "");
        EXPECT_FALSE(exists("scan_sim1.tvp"));
        EXPECT_FALSE(exists("sims.tvb"));
        EXPECT_EQ(doc().find("Finite island model:"), std::string::npos);
    }
}

// A named pipe at the name of the parameter file or of the simulation file
// is never read (it once held the run up for ever, with nothing on standard
// error): it is named on standard error and in the log, the parameter file
// refused as one that gives no data set, and the null distribution
// simulated in place of the simulation file.
TEST_F(OutlierScanEndToEnd, NamedPipeAtAnInputsNameIsRefused)
{
    struct Case {
        char const* pipe;       // where the named pipe stands
        char const* settings;   // added to the settings
        char const* named;      // the line on standard error, after "tavicore: "
        std::size_t simulated;  // rows of fdist2_simOut.txt, its header among them; 0: none written
    } const cases[] = {
        {"simParamFile.txt", "",
         "simParamFile.txt is not a regular file (a named pipe or a device): no data set is exported", 0},
        {"null.txt", "UseSimFileForFDist2=1\nSimFileNameForFDist2=null.txt\n",
         "null.txt is not a regular file (a named pipe or a device): the null distribution is simulated", 21},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pipe);
        std::filesystem::remove_all("scan.res");
        ASSERT_EQ(mkfifo(c.pipe, 0644), 0);
        TavicoreRun const r = run_project(scan_project(10), scan_settings(20) + c.settings);
        std::filesystem::remove(c.pipe);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has_line(r.err, std::string("tavicore: ") + c.named)) << r.err;
        EXPECT_TRUE(has_line(log(), std::string("WARNING: ") + c.named)) << log();
        EXPECT_NE(r.err.find("warnings or errors, see scan.res/Tavimoro_log.txt"), std::string::npos) << r.err;
        EXPECT_FALSE(exists("scan.res/sims.tvb"));
        EXPECT_EQ(exists("scan.res/fdist2_simOut.txt"), c.simulated != 0);
        if (c.simulated != 0) {
            EXPECT_EQ(table_of(read_file("scan.res/fdist2_simOut.txt")).size(), c.simulated);
        }
    }
}

}  // namespace

// A parameter file that gives no data set, or whose value line does not
// start with a number (a blank or missing FSC or FCT line aside, which
// reads 0), is refused with a WARNING naming the file and the line; the
// log claims no export, no data set is written, and the project is named
// on standard error as ending with warnings. A file written as
// "label, value, label, value" (its count on line 2) once exported nothing
// with exit 0, a silent standard error and a log claiming the export; the
// same values with a free first line export two data sets.
TEST_F(OutlierScanEndToEnd, ParameterFileWithoutADataSetIsRefused)
{
    std::string const tail = "Groups\n1\nDemes per group\n100\nFSC\n0.05\nFCT\n0\n";
    struct Case {
        char const* file;      // simParamFile.txt in scan.res/
        char const* warning;   // the WARNING line, or "" for a file that exports
    };
    Case const cases[] = {
        {"Number of data sets\n2\nNumber of loci per data set\n12\nNumber of groups\n1\nNumber of demes per group\n"
         "100\nFSC\n0.05\nFCT\n0\n",
         "WARNING: scan.res/simParamFile.txt line 3 (data sets) reads \"Number of loci per data set\", not a number: "
         "no data set is exported"},
        {"Simulation parameters\nNumber of data sets\n2\nNumber of loci per data set\n12\nNumber of groups\n1\n"
         "Number of demes per group\n100\nFSC\n0.05\nFCT\n0\n",
         ""},
        {"x\nx\n0\nx\n12\nx\n1\nx\n100\nx\n0.05\nx\n0\n",
         "WARNING: scan.res/simParamFile.txt line 3 (data sets) asks for 0 data sets: no data set is exported"},
        {"x\nx\n-1\nx\n12\nx\n1\nx\n100\nx\n0.05\nx\n0\n",
         "WARNING: scan.res/simParamFile.txt line 3 (data sets) asks for -1 data sets: no data set is exported"},
        {"x\nx\n2\nx\n12\nx\n1\nx\n100\nx\n0.05\nx\nnone\r\n",
         "WARNING: scan.res/simParamFile.txt line 13 (FCT) reads \"none\", not a number: no data set is exported"},
        // A blank or missing FSC or FCT line reads 0.
        {"x\nx\n2\nx\n12\nx\n1\nx\n100\n", ""},
        {"Simulated data sets\n\n2\nLoci per data set\n12\nGroups\n1\nDemes per group\n100\nFSC\n0.05\nFCT\n", ""},
        {"x\nx\n2\nx\n12\nx\n1\nx\n100\nx\n \t\r\nx\n\n", ""},
        {"x\nx\n2\nx\n12\nx\n1\nx\n100\nx\nlow\nx\n\n",
         "WARNING: scan.res/simParamFile.txt line 11 (FSC) reads \"low\", not a number: no data set is exported"},
        {"x\nx\n\nx\n12\nx\n1\nx\n100\nx\n0.05\nx\n0\n",
         "WARNING: scan.res/simParamFile.txt line 3 (data sets) reads \"\", not a number: no data set is exported"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all("scan.res");
        std::filesystem::create_directory("scan.res");
        write_file("scan.res/simParamFile.txt", c.file);
        TavicoreRun const r = run_project(scan_project(10), scan_settings(20));
        EXPECT_EQ(r.status, 0) << r.err;
        bool const refused = *c.warning != '\0';
        if (refused)
            EXPECT_TRUE(has_line(log(), c.warning)) << log();
        else
            EXPECT_EQ(log().find("simParamFile.txt line"), std::string::npos) << log();
        EXPECT_EQ(log().find("Exporting simulated data sets") == std::string::npos, refused) << log();
        EXPECT_EQ(log().find(" #[WARNING") != std::string::npos, refused) << log();
        EXPECT_EQ(r.err.find("warnings or errors, see scan.res/Tavimoro_log.txt") != std::string::npos, refused)
            << r.err;
        EXPECT_EQ(exists("scan.res/sims.tvb"), !refused);
        EXPECT_EQ(exists("scan.res/scan_sim2.tvp"), !refused);
    }
}
