// End-to-end runs whose input cannot be read: every file that tavicore
// reads line by line, once with a directory at its name and once with
// read() failing on it (EIO, as on a failing disk or a lost NFS server,
// made by a preloaded library: tests/tools/io_error_shim.cpp). The run
// never aborts: it names the file on standard error, stops as for an
// unreadable file with exit status 1, and leaves no cleaned copy behind.
// Then every file that each kind of run reads, with an open failing, or a
// read failing at a few places, or reads coming back short: the run
// either gives the results of the run without a fault, or fails naming
// the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/external_sample_project.h"
#include "app/tavicore_fixture.h"
#include "project/run/masked_result_dir.h"

namespace {

namespace fs = std::filesystem;

char const* const project = tavi_test::external_sample_project;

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
// project is analysed. Each copy is written in the run's folder of copies
// before it takes its name: the project's copy first, then the external
// file's.
TEST_F(CopyCloseE2E, ACopyWhoseCloseFailsIsGivenUp)
{
    for (std::string const copy : {"p.res/p.tvp", "p.res/a.txt"}) {
        SCOPED_TRACE(copy);
        fs::remove_all("p.res");
        std::vector<std::string> environment = io_error_environment("", "/p.res/p.copies/pending");
        environment.push_back(std::string("TAVI_CLOSE_NTH=") + (copy == "p.res/p.tvp" ? "1" : "2"));
        TavicoreRun const r = run_tavicore(dir, {"p.tvp", "s.tvs", "run_silent"}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("tavicore: cannot write " + copy + " (Input/output error)\n"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(copy));
        EXPECT_FALSE(exists("p.res/p.htm"));
        EXPECT_FALSE(exists("p.res/p.copies"));
    }
}

// ---- the fault table -----------------------------------------------------

// One kind of run and the files it reads.
struct RunKind {
    char const* what;
    char const* run_file;              // tav_run.txt, or nullptr for a run of p.tvp s.tvs
    std::vector<char const*> files;    // the files it reads (path ends)
    std::vector<char const*> once;     // those of them opened once: read as the file opened, whatever is put
                                       // at its name after that open
};

// A translation of each foreign format into a project, and the project run
// with its external file, settings, summary selection and cleaned copies.
std::vector<RunKind> const run_kinds = {
    {"project", nullptr, {"p.tvp", "a.txt", "s.tvs", "glbstreams.txt", "p.res/p.tvp", "p.res/a.txt"},
     {"s.tvs", "glbstreams.txt"}},
    {"batch", "\nuse_spe_settings\ns.tvs\np.tvp\n0\n0\nend\n", {"tav_run.txt", "s.tvs"}, {"tav_run.txt", "s.tvs"}},
    {"genepop", "\ntranslate\nGenepop\nTavimoro\nin.gen\nout.tvp\n1\n", {"in.gen", "tav_run.txt"}, {"tav_run.txt"}},
    {"mega", "\ntranslate\nMega\nTavimoro\nin.meg\nout.tvp\n", {"in.meg"}, {}},
    {"biosys", "\ntranslate\nBiosys\nTavimoro\nin.bio\nout.tvp\n", {"in.bio"}, {}},
    {"phylip", "\ntranslate\nPhylip\nTavimoro\nin.phy\nout.tvp\n", {"in.phy"}, {}},
    {"veltrano", "\ntranslate\nVeltrano\nTavimoro\nmain.vel\nout.tvp\ndist.dis\n\n", {"main.vel", "North.pop", "dist.dis"}, {}},
};

// A fault of the seam: the file whose reads fail (a path end), the other
// variables, and how it reads in a message; swap_after_first_open for the
// named pipe put at the file's name right after its first open.
struct Fault {
    std::string read_eio;
    std::vector<std::string> environment;
    std::string shown;
    bool swap_after_first_open = false;
};

// The faults tried on a file holding text: each of its first three opens
// failing; a named pipe put at its name right after its first or second
// open for reading (a run that opened it again by name, blocking, would
// wait for ever; the shim kills it after a minute); read() failing on every open at the first byte, at the first
// line end, in the middle and at the last byte, and on the second open
// alone in the middle; and every read coming back seven bytes at most. (An open is matched by the
// name as opened, a read by the file's whole path.)
std::vector<Fault> faults_of(std::string const& name, std::string const& text)
{
    std::string const path_end = "/" + name;
    std::vector<Fault> faults;
    for (int open = 1; open <= 3; ++open)
        faults.push_back({"", {"TAVI_OPEN_EIO=" + name, "TAVI_OPEN_NTH=" + std::to_string(open)},
                          "open " + std::to_string(open) + " fails"});
    for (int open = 1; open <= 2; ++open)
        faults.push_back({"", {"TAVI_SWAP_FIFO=" + path_end, "TAVI_SWAP_AFTER=" + std::to_string(open)},
                          "named pipe put at its name after read open " + std::to_string(open), open == 1});
    std::size_t const line_end = text.find('\n');
    for (std::size_t at : {std::size_t{0}, line_end, text.size() / 2, text.size() - 1})
        faults.push_back({path_end, {"TAVI_READ_AT=" + std::to_string(at)},
                          "read fails at byte " + std::to_string(at)});
    faults.push_back({path_end, {"TAVI_READ_OPEN=2", "TAVI_READ_AT=" + std::to_string(text.size() / 2)},
                      "read of open 2 fails in the middle"});
    faults.push_back({path_end, {"TAVI_READ_SHORT=7"}, "reads of seven bytes"});
    return faults;
}

class FaultTableE2E : public ReadErrorsE2E {
protected:
    void SetUp() override
    {
        ReadErrorsE2E::SetUp();
        write_file("in.gen", "Title line\nL1\nL2\nPop\na1, 0101 0202\na2, 0102 0202\nPop\nb1, 0202 0101\nb2, 0101 0102\n");
        write_file("in.meg", "#mega\nTITLE: three sequences\n\n#A1 ACGTAC\n#B2 ACGTTT\n#C3 ACCTTT\n");
        write_file("in.bio", "Counts\nNOTU=1, NLOC=2\nSTEP DATA\nDATYP=2\n(5X,10(1X,A2,A2,1X,I3))\nValley\n"
                             "      0102   2 0303   1\n      0505   3\n\n");
        write_file("in.phy", "3 6\nA1        ACGTAC\nB2        ACGTTT\nC3        ACCTTT\n");
    }

    // One run: its folder (a copy of the test's files) and what it gave.
    struct Outcome {
        TavicoreRun run;
        std::string results;
    };

    static bool translation(RunKind const& kind)
    {
        return kind.run_file != nullptr && std::string(kind.run_file).find("translate") != std::string::npos;
    }

    // What a run in folder gave, time stamps masked: the document and
    // gen_div.sum of a project run, the project written by a translation.
    static std::string results(RunKind const& kind, fs::path const& folder)
    {
        if (translation(kind)) {
            std::string out = read_file((folder / "out.tvp").string());
            std::size_t const stamp = out.find("#File created");
            if (stamp != std::string::npos) out.erase(stamp, out.find('\n', stamp) - stamp);
            return out;
        }
        if (!fs::exists(folder / "p.res/p.htm")) return "";
        return masked_result_dir(folder / "p.res")["p.htm"] + read_file((folder / "gen_div.sum").string());
    }

    // Runs the kind of run in a fresh copy of the test's files, in folder.
    Outcome run_in(RunKind const& kind, fs::path const& folder, std::vector<std::string> const& environment) const
    {
        fs::create_directory(folder);
        for (auto const& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
        if (kind.run_file != nullptr)
            std::ofstream(folder / "tav_run.txt", std::ios::binary) << folder.string() << kind.run_file;
        std::vector<std::string> args;
        if (kind.run_file == nullptr) args = {"p.tvp", "s.tvs", "run_silent"};
        Outcome outcome{run_tavicore(folder.string(), args, RLIM_INFINITY, environment), ""};
        outcome.results = results(kind, folder);
        fs::remove_all(folder);
        return outcome;
    }
};

// Every fault either leaves the results of the run without a fault (exit
// 0), or fails the run (exit 1) with the file named on standard error;
// never an abort, and never exit 0 with other results. A file opened once
// gives the results of the run without a fault when a named pipe is put at
// its name after that open: what is read is the file whose kind was
// checked. The runs of a kind go four at a time, each in a folder of its
// own.
TEST_F(FaultTableE2E, EveryFaultGivesTheSameResultsOrNamesTheFile)
{
    fs::path const cases = fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "_cases");
    fs::create_directory(cases);
    int serial = 0;
    for (RunKind const& kind : run_kinds) {
        Outcome const clean = run_in(kind, cases / "clean", io_error_environment(""));
        ASSERT_EQ(clean.run.status, 0) << kind.what << ": " << clean.run.err;
        ASSERT_FALSE(clean.results.empty()) << kind.what;
        struct Case {
            std::string shown;
            std::string name;
            bool unchanged;   // the run must give the results of the run without a fault
            std::function<Outcome()> start;
        };
        std::vector<Case> runs;
        for (char const* name : kind.files) {
            std::string const text = name == std::string("tav_run.txt") ? cwd() + kind.run_file
                                     : std::string(name).rfind("p.res/", 0) == 0 ? read_file(name + 6)
                                                                                 : read_file(name);
            for (Fault const& fault : faults_of(name, text)) {
                std::vector<std::string> environment = io_error_environment(fault.read_eio);
                environment.insert(environment.end(), fault.environment.begin(), fault.environment.end());
                fs::path const folder = cases / std::to_string(++serial);
                bool const once = std::find_if(kind.once.begin(), kind.once.end(), [name](char const* o) {
                                      return std::string(o) == name;
                                  }) != kind.once.end();
                runs.push_back({std::string(kind.what) + ", " + name + ": " + fault.shown, name,
                                once && fault.swap_after_first_open,
                                [this, &kind, folder, environment] { return run_in(kind, folder, environment); }});
            }
        }
        for (std::size_t first = 0; first < runs.size(); first += 4) {
            std::vector<std::future<Outcome>> batch;
            for (std::size_t k = first; k < std::min(first + 4, runs.size()); ++k)
                batch.push_back(std::async(std::launch::async, runs[k].start));
            for (std::size_t k = first; k < std::min(first + 4, runs.size()); ++k) {
                SCOPED_TRACE(runs[k].shown);
                Outcome const r = batch[k - first].get();
                EXPECT_EQ(r.run.err.find("terminate called"), std::string::npos) << r.run.err;
                if (runs[k].unchanged) {
                    EXPECT_EQ(r.run.status, 0) << r.run.err;
                }
                if (r.run.status == 0)
                    EXPECT_EQ(r.results, clean.results) << r.run.err;
                else
                    EXPECT_TRUE(r.run.status == 1 && r.run.err.find(runs[k].name) != std::string::npos)
                        << r.run.status << ": " << r.run.err;
            }
        }
    }
    fs::remove_all(cases);
}

// ---- the earlier document that a run continues ------------------------

// A run that continues an XML document (append flag 1) reads the earlier
// document as every input is read: a read that a signal interrupts is tried
// again, and the document is continued (the earlier runs kept, one root end
// tag, at its end); a read error names the document and fails the run,
// which leaves the document as it was.
class ContinuedDocumentE2E : public TavicoreTest {};

TEST_F(ContinuedDocumentE2E, TheContinuedXmlDocumentIsReadAsEveryInput)
{
    write_file("p.tvp", "[Profile]\n  Title=\"t\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
                        "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"A\"\n"
                        "  SampleSize=3\n  SampleData={\n    h1 2 ACGTA\n    h2 1 ACGTT\n}\n");
    write_file("x.tvs", "TaskNumber=1\nXMLOutput=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/x.tvs\np.tvp\n1\n0\nend\n");
    ASSERT_EQ(run_tavicore(dir, {}).status, 0);
    std::string const earlier = read_file("p.res/p.xml");
    struct Case {
        char const* what;
        std::vector<std::string> faults;
        bool continued;   // else the run fails, naming the document
    };
    Case const cases[] = {
        {"the first read interrupted", {"TAVI_READ_EINTR=/p.res/p.xml"}, true},
        {"a read error at the first byte", {"TAVI_READ_EIO=/p.res/p.xml", "TAVI_READ_AT=0"}, false},
        {"a read error in the middle",
         {"TAVI_READ_EIO=/p.res/p.xml", "TAVI_READ_AT=" + std::to_string(earlier.size() / 2)},
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.res/p.xml", earlier);
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), c.faults.begin(), c.faults.end());
        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        std::string const doc = read_file("p.res/p.xml");
        if (c.continued) {
            EXPECT_EQ(r.status, 0) << r.err;
            // The earlier document up to the end of its last data block
            // ("\n</Tavimoro>\n\n" and a line end before it follow: 15 characters).
            EXPECT_EQ(doc.compare(0, earlier.size() - 15, earlier, 0, earlier.size() - 15), 0);
            EXPECT_EQ(doc.find("</Tavimoro>"), doc.size() - std::string("</Tavimoro>\n\n").size()) << doc;
            EXPECT_GT(doc.size(), earlier.size());
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("p.res/p.xml (Input/output error)\n"), std::string::npos) << r.err;
            EXPECT_EQ(doc, earlier);
        }
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp"));
    }
}

}  // namespace
