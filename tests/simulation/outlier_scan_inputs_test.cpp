// The readers of the outlier scan's parameter file and of an earlier run's
// simulation file, on small files of each layout they meet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "simulation/outlier_scan_inputs.h"

namespace {

using simulation::ExportFile;
using simulation::ExportParameters;

// Adds nothing of its own: write_file and dir come from the base class, so the files of a test
// stay inside its directory.
class OutlierScanInputs : public tavi_test::LogDirTest {};

TEST_F(OutlierScanInputs, ParameterFileLayouts)
{
    struct Case {
        char const* name;
        char const* text;
        ExportFile result;
        ExportParameters read;   // when read
        char const* warning;     // part of the WARNING, when refused
    } const cases[] = {
        {"values on lines 3 to 13", "L\nL\n2\nL\n40\nL\n3\nL\n7\nL\n0.05\nL\n0.1\n", ExportFile::read,
         {2, 40, 3, 7, 0.05, 0.1}, ""},
        {"blank FSC and FCT lines read 0", "L\nL\n1\nL\n30\nL\n1\nL\n5\nL\n\nL\n  \t\n", ExportFile::read,
         {1, 30, 1, 5, 0, 0}, ""},
        {"a file ending before FSC", "L\nL\n1\nL\n30\nL\n1\nL\n5\n", ExportFile::read, {1, 30, 1, 5, 0, 0}, ""},
        {"line ends, blanks, signs and a leading point",
         "L\r\nL\r\n 2 \r\nL\r\n\t+25\r\nL\r\n3\r\nL\r\n7\r\nL\r\n.25\r\nL\r\n-1.5e-2\r\n", ExportFile::read,
         {2, 25, 3, 7, 0.25, -0.015}, ""},
        {"text on the FSC line", "L\nL\n1\nL\n30\nL\n1\nL\n5\nL\nlow\nL\n0\n", ExportFile::refused, {},
         "line 11 (FSC) reads \"low\", not a number: no data set is exported"},
        {"text on the FCT line, with a line end",
         "L\r\nL\r\n1\r\nL\r\n30\r\nL\r\n1\r\nL\r\n5\r\nL\r\n0.1\r\nL\r\nnone\r\n", ExportFile::refused, {},
         "line 13 (FCT) reads \"none\", not a number: no data set is exported"},
        {"a blank count line", "L\nL\n1\nL\n\nL\n1\nL\n5\nL\n0.1\nL\n0\n", ExportFile::refused, {},
         "line 5 (loci per data set) reads \"\", not a number: no data set is exported"},
        {"no data set", "L\nL\n0\nL\n30\nL\n1\nL\n5\nL\n0.1\nL\n0\n", ExportFile::refused, {},
         "line 3 (data sets) asks for 0 data sets: no data set is exported"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = write_file("simParamFile.txt", c.text).string();
        // New for every case, so that a value left by the case before cannot satisfy the checks
        // below.
        ExportParameters e;
        std::ostringstream log;
        // A wrong result ends the whole test, not just this case, since the branch below picks its
        // checks by the expected result.
        ASSERT_EQ(simulation::read_export_parameters(my_string(path.c_str()), e, log), c.result);
        if (c.result == ExportFile::read) {
            EXPECT_EQ(log.str(), "");
            EXPECT_EQ(e.data_sets, c.read.data_sets);
            EXPECT_EQ(e.loci, c.read.loci);
            EXPECT_EQ(e.groups, c.read.groups);
            EXPECT_EQ(e.demes, c.read.demes);
            EXPECT_DOUBLE_EQ(e.FSC, c.read.FSC);
            EXPECT_DOUBLE_EQ(e.FCT, c.read.FCT);
        } else {
            // The whole log is compared, so a refusal may write this one line and nothing more.
            // The quoted text comes without its line end: "none\r\n" is reported as "none".
            EXPECT_EQ(log.str(), "WARNING: " + path + " " + c.warning + "\n");
        }
    }
    // A missing file has a result of its own, which keeps it apart from a file that is there but
    // refused.
    ExportParameters e;
    std::ostringstream log;
    EXPECT_EQ(simulation::read_export_parameters(my_string((dir / "none.txt").c_str()), e, log), ExportFile::absent);
}

// FST is the first field; the heterozygosity is the third, or the fifth in the hierarchical
// layout. A line is dropped when it is short ("0.3 0.5", or five fields where seven are due) or
// when a needed field is not wholly a number ("x", "0.1x"). NA in a column that is not used does
// no harm, and a last line without a line end still counts.
TEST_F(OutlierScanInputs, SimulationFileKeepsLinesWhoseValuesAreNumbers)
{
    struct Case {
        char const* name;
        bool hierarchical;
        char const* text;
        // Parallel lists: entry i of both comes from the same kept line.
        std::vector<double> fst, het;
    } const cases[] = {
        {"finite island, NA target heterozygosity, short and text lines", false,
         "FST\tTarget Het.\tMeanHetBP\n0.07\t0.41\t0.43\t0.40\t3\n0.03\tNA\t0.31\r\n\n0.3 0.5\nx 0.5 0.45\n"
         "0.1x 0.5 0.45\n-0.01 0 0.09",
         {0.07, 0.03, -0.01}, {0.43, 0.31, 0.09}},
        {"hierarchical, seven fields", true,
         "header\n0.11 0.3 0.02 0.5 0.41 0.2 0.07\n0.2 0.3 0.02 0.5 0.4\n0.09 NA NA NA 0.38 NA NA\n",
         {0.11, 0.09}, {0.41, 0.38}},
        {"header only", false, "FST\tTarget Het.\tMeanHetBP\n", {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = write_file("sim.txt", c.text).string();
        simulation::OutlierNullDistribution null;
        std::ostringstream log;
        // The return value is the number of lines kept, not of lines in the file.
        EXPECT_EQ(simulation::read_simulation_file(my_string(path.c_str()), c.hierarchical, null, log),
                  static_cast<int>(c.fst.size()));
        EXPECT_EQ(null.fst, c.fst);
        EXPECT_EQ(null.het, c.het);
        // Dropped lines, the header among them, are passed over without a message.
        EXPECT_EQ(log.str(), "");
    }
    simulation::OutlierNullDistribution null;
    std::ostringstream log;
    // A missing file gives 0 without a message, just like a file with only a header.
    EXPECT_EQ(simulation::read_simulation_file(my_string((dir / "none.txt").c_str()), false, null, log), 0);
    EXPECT_EQ(log.str(), "");
}

// A directory or a named pipe at the name of either file is never read (a
// pipe would hold the scan up): it is named with what it is, the parameter
// file refused and the simulation file left for simulations.
TEST_F(OutlierScanInputs, NoFileToReadAtTheirNames)
{
    std::filesystem::create_directory(dir / "folder");
    // Nothing ever opens the writing end, so a reader that opened the pipe before checking its
    // type would block, and the test would hang instead of failing.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    struct Case {
        char const* name;
        // The part both warnings share; each reader adds its own consequence after the colon.
        char const* what;
    } const cases[] = {
        {"folder", "is a directory, not a file"},
        {"pipe", "is not a regular file (a named pipe or a device)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = (dir / c.name).string();
        ExportParameters e;
        std::ostringstream log;
        EXPECT_EQ(simulation::read_export_parameters(my_string(path.c_str()), e, log), ExportFile::refused);
        EXPECT_EQ(log.str(), "WARNING: " + path + " " + c.what + ": no data set is exported\n");
        simulation::OutlierNullDistribution null;
        std::ostringstream sim_log;
        // -1 sets a name that cannot be read apart from the 0 of a missing or empty file.
        EXPECT_EQ(simulation::read_simulation_file(my_string(path.c_str()), false, null, sim_log), -1);
        EXPECT_EQ(sim_log.str(), "WARNING: " + path + " " + c.what + ": the null distribution is simulated\n");
        EXPECT_TRUE(null.fst.empty());
    }
}

}  // namespace
