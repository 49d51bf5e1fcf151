// End-to-end runs whose input cannot be read: every file that tavicore
// reads line by line, once with a directory at its name and once with
// read() failing on it (EIO, as on a failing disk or a lost NFS server,
// made by a preloaded library: tests/tools/io_error_shim.cpp). The run
// never aborts: it names the file on standard error, stops as for an
// unreadable file with exit status 1, and leaves no cleaned copy behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

// Two DNA samples, one of them in an external file.
char const* const project = R"([Profile]
  Title="two samples"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData= EXTERN "a.txt"
  SampleName="B"
  SampleSize=4
  SampleData={
    b1 1 ACTTACGTAT
    b2 3 ACGTACGTAC
  }
)";

// The project with its external file and a settings file.
class CopyCloseE2E : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        write_file("p.tvp", project);
        write_file("a.txt", "    a1 2 ACGTACGTAC\n    a2 2 ACGTACGTAT\n");
        write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    }
};

struct Input {
    char const* what;
    char const* name;     // the file that cannot be read
    bool from_run_file;   // tavicore runs without arguments, from tav_run.txt
    bool translation;     // tav_run.txt asks for a translation of the Veltrano set
};

std::vector<Input> const inputs = {
    {"project", "p.tvp", false, false},
    {"settings", "s.tvs", false, false},
    {"external", "a.txt", false, false},
    {"run_file", "tav_run.txt", true, false},
    {"summary_selection", "glbstreams.txt", false, false},
    {"veltrano_population", "North.pop", true, true},
};

void PrintTo(Input const& input, std::ostream* os) { *os << input.what; }

// Each input, with a directory at its name (false) or read() failing on it
// (true).
class ReadErrorsE2E : public CopyCloseE2E, public ::testing::WithParamInterface<std::tuple<Input, bool>> {
protected:
    void SetUp() override
    {
        CopyCloseE2E::SetUp();
        write_file("glbstreams.txt", "summaries\n_GENE_DIVERSITY_\n");
        // A Veltrano set: one group of two populations and their distances.
        write_file("main.vel", "1 set\nNorth South\n\n");
        write_file("North.pop", "3 north\nh1 2\nh2 1\n");
        write_file("South.pop", "2 south\nh2 2\n");
        write_file("dist.dis", "h1 h2\n0\n1 0\n");
    }
};

TEST_P(ReadErrorsE2E, AnInputThatCannotBeReadIsNamedAndStopsTheRun)
{
    auto const& [input, eio] = GetParam();
    if (input.translation)
        write_file("tav_run.txt", cwd() + "\ntranslate\nVeltrano\nTavimoro\nmain.vel\nback.tvp\ndist.dis\n\n");
    else
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\np.tvp\n0\n0\nend\n");
    if (!eio) {
        fs::remove(input.name);
        fs::create_directory(input.name);
    }
    std::vector<std::string> args;
    if (!input.from_run_file) args = {"p.tvp", "s.tvs", "run_silent"};
    TavicoreRun const r = run_tavicore(dir, args, RLIM_INFINITY,
                                       eio ? io_error_environment(std::string("/") + input.name) : std::vector<std::string>{});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    // A read error is named on standard error with its reason. A directory
    // is named there or, where the run says only that it failed and where
    // to look, in the log.
    std::string const log = read_file("p.res/Tavimoro_log.txt") + read_file("Tavimoro_log.txt");
    if (eio)
        EXPECT_TRUE(r.err.find(input.name) != std::string::npos && r.err.find("(Input/output error)") != std::string::npos)
            << r.err;
    else
        EXPECT_NE((r.err + log).find(input.name), std::string::npos) << r.err << log;
    EXPECT_FALSE(exists("p.res/p.tvp"));
    EXPECT_FALSE(exists("p.res/a.txt"));
    EXPECT_FALSE(exists("back.tvp"));
}

INSTANTIATE_TEST_SUITE_P(EveryLineReadInput, ReadErrorsE2E,
                         ::testing::Combine(::testing::ValuesIn(inputs), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<Input, bool>> const& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_read_error" : "_directory");
                         });

// A cleaned copy whose close fails (EIO after the close, as NFS and quotas
// report a failed write) is named, deleted and never read: nothing of the
// project is analysed.
TEST_F(CopyCloseE2E, ACopyWhoseCloseFailsIsGivenUp)
{
    for (std::string const copy : {"p.res/p.tvp", "p.res/a.txt"}) {
        SCOPED_TRACE(copy);
        fs::remove_all("p.res");
        TavicoreRun const r = run_tavicore(dir, {"p.tvp", "s.tvs", "run_silent"}, RLIM_INFINITY,
                                           io_error_environment("", "/" + copy));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("tavicore: cannot write " + copy + " (Input/output error)\n"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(copy));
        EXPECT_FALSE(exists("p.res/p.htm"));
    }
}

}  // namespace
