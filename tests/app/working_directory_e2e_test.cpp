// End-to-end tests of the files a run writes into the working directory:
// the run file "tav_run.txt" and the default settings "tav_run.tvs" written
// for a project of the command line, "tavimoro.ini", "randseed.txt", the
// batch summary files, explore mode's files and the error signal
// "tav_pro.txt". Each is written as a new file of the run's own: a link, a
// second name or a named pipe planted at the name is replaced, and what it
// leads to stays as it was. What a run reads back is what it wrote, so two
// runs started together in one folder each run their own project with their
// own settings, and a batch keeps the settings it started with. A name that
// holds a line break, which the run file cannot hold, is refused before
// anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/tavicore_fixture.h"

namespace fs = std::filesystem;

namespace {

// What a test plants at a name the run writes.
enum class Planted { symbolic_link, hard_link, named_pipe };

char const* name_of(Planted what)
{
    switch (what) {
    case Planted::symbolic_link: return "a symbolic link";
    case Planted::hard_link: return "a second name of a file";
    case Planted::named_pipe: return "a named pipe";
    }
    return "";
}

class WorkingDirectoryFiles : public TavicoreTest {
protected:
    // A file of the run's own stands at name: a regular file with one link.
    static bool own_file(std::string const& name)
    {
        struct stat st;
        return lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    }

    // The user's file that a link planted at name leads to.
    static std::string kept(std::string const& name) { return "keep/" + name; }
    static std::string kept_text(std::string const& name) { return "the user's own " + name + "\n"; }

    // Plants at name what `what` says; the links lead to the user's file
    // kept(name).
    void plant(Planted what, std::string const& name)
    {
        fs::create_directories("keep");
        write_file(kept(name), kept_text(name));
        switch (what) {
        case Planted::symbolic_link: fs::create_symlink(kept(name), name); break;
        case Planted::hard_link: fs::create_hard_link(kept(name), name); break;
        case Planted::named_pipe: ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); break;
        }
    }

    // The user's file behind a planted link is as it was.
    void expect_kept(std::string const& name)
    {
        EXPECT_EQ(read_file(kept(name)), kept_text(name)) << name;
    }

    void clear_directory()
    {
        for (auto const& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    }
};

// The banner and header that every batch writes first into "gen_div.sum".
std::string gene_diversity_head()
{
    return "\n\n" + std::string(67, '-') + "\nTavimoro batch run summary file\nGene diversity indices:\n";
}

TEST_F(WorkingDirectoryFiles, LinksAndPipesAtTheNamesOfACommandLineRunAreReplaced)
{
    std::string const settings = "TaskNumber=1\nXMLOutput=0\n";
    for (Planted what : {Planted::symbolic_link, Planted::hard_link, Planted::named_pipe}) {
        SCOPED_TRACE(name_of(what));
        clear_directory();
        write_file("p.tvp", four_sample_project());
        write_file("s.tvs", settings);
        for (std::string const name : {"tav_run.txt", "tav_run.tvs", "tavimoro.ini", "randseed.txt"}) plant(what, name);

        TavicoreRun const r = tavicore({"p.tvp", "s.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exists("p.res/p.htm"));
        for (std::string const name : {"tav_run.txt", "tav_run.tvs", "tavimoro.ini", "randseed.txt"}) {
            expect_kept(name);
            EXPECT_TRUE(own_file(name)) << name;
        }
        EXPECT_EQ(read_file("tav_run.txt"), cwd() + "\nuse_interf_settings\np.tvp\n0\n0\nend\n");
        EXPECT_EQ(read_file("tav_run.tvs"), settings);
        EXPECT_EQ(read_file("tavimoro.ini").substr(0, 6), "false\n");
        EXPECT_EQ(read_file("randseed.txt").rfind("Random number generator initialized with lidum=", 0), 0u);
    }
}

// A summary file is continued only when it is a regular file with one
// link; anything else at its name is replaced by a new file, and a file
// that may not be written is left as it is, named on standard error and in
// the log of the project whose lines it lacks, which fails, its results in
// place all the same.
TEST_F(WorkingDirectoryFiles, SummaryFileIsContinuedOnlyWhenItIsTheRunsOwn)
{
    std::string const earlier = "lines of an earlier batch\n";
    struct Case {
        char const* what;
        std::optional<Planted> planted;   // else a file holding `earlier`
        bool read_only;
        std::string file;   // "gen_div.sum" after the batch, its start
        std::string err;
    };
    std::vector<Case> const cases = {
        {"a file of its own", std::nullopt, false, earlier + gene_diversity_head(), ""},
        {"a symbolic link", Planted::symbolic_link, false, gene_diversity_head(), ""},
        {"a second name", Planted::hard_link, false, gene_diversity_head(), ""},
        {"a named pipe", Planted::named_pipe, false, gene_diversity_head(), ""},
        {"a read-only file", std::nullopt, true, earlier,
         "tavicore: cannot write gen_div.sum (Permission denied)\n"
         "tavicore: run of p.tvp failed, see p.res/Tavimoro_log.txt\n"
         "tavicore: the results of this run of p.tvp are put in place all the same: p.res/ holds them\n"
         "tavicore: 1 of 1 projects failed\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        clear_directory();
        write_file("p.tvp", four_sample_project());
        write_file("s.tvs", "TaskNumber=0\n");
        write_file("glbstreams.txt", "summaries of the batch\n_GENE_DIVERSITY_\n");
        if (c.planted) {
            plant(*c.planted, "gen_div.sum");
        } else {
            write_file("gen_div.sum", earlier);
            if (c.read_only) fs::permissions("gen_div.sum", fs::perms::owner_read | fs::perms::group_read);
        }
        TavicoreRun const r = tavicore({"p.tvp", "s.tvs", "run_silent"});
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.read_only ? 1 : 0);
        EXPECT_EQ(read_file("gen_div.sum").substr(0, c.file.size()), c.file);
        if (c.read_only) {
            EXPECT_EQ(read_file("gen_div.sum"), earlier);
            EXPECT_TRUE(has_line(read_file("p.res/Tavimoro_log.txt"),
                                 "ERROR: cannot write gen_div.sum (Permission denied): the batch summary lines of "
                                 "this project are not in it"));
        } else {
            EXPECT_TRUE(own_file("gen_div.sum"));
        }
        if (c.planted && *c.planted != Planted::named_pipe) expect_kept("gen_div.sum");
    }
}

// Explore mode's files and the error signal of a project that cannot be
// read are new files of the run's own.
TEST_F(WorkingDirectoryFiles, ExploreFilesAndErrorSignalReplaceLinks)
{
    write_file("p.tvp", four_sample_project());
    for (std::string const name : {"tav_pro.txt", "samples.txt", "groups.txt"}) plant(Planted::symbolic_link, name);
    write_file("tav_run.txt", cwd() + "\nexplore\np.tvp\n0\n0\ngone.tvp\n0\n0\nend\n");
    TavicoreRun const r = tavicore({"run_silent"});
    EXPECT_EQ(r.status, 1);
    for (std::string const name : {"tav_pro.txt", "samples.txt", "groups.txt"}) {
        expect_kept(name);
        EXPECT_TRUE(own_file(name)) << name;
    }
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");   // the explored project's values, then gone.tvp's signal
    EXPECT_EQ(read_file("samples.txt").substr(0, 2), "4\n");
}

// A file of the working directory that the run must write but cannot (a
// read-only file, kept as it is, or a directory at its name) is named on
// standard error and in the log where one is open, and fails the run:
// randseed.txt would hold another run's seed, and explore mode's files
// another project's profile. Rows: what stands where, the run (a project
// of the command line, or explore mode through the run file), the lines
// on standard error.
TEST_F(WorkingDirectoryFiles, AFileThatCannotBeWrittenIsNamedAndFailsTheRun)
{
    enum class Stands { read_only_file, directory };
    struct Case {
        char const* what;
        std::vector<std::pair<std::string, Stands>> planted;
        bool explore;
        std::vector<std::string> errors;   // on standard error, after "tavicore: "
        bool logged;                       // the errors are in the project's log too
    };
    std::string const denied = " (Permission denied)";
    std::string const directory = " (Is a directory)";
    std::vector<Case> const cases = {
        {"a read-only randseed.txt", {{"randseed.txt", Stands::read_only_file}}, false,
         {"cannot write randseed.txt" + denied, "run of p.tvp failed, see p.res/Tavimoro_log.txt",
          "1 of 1 projects failed"},
         true},
        {"a directory at randseed.txt", {{"randseed.txt", Stands::directory}}, false,
         {"cannot write randseed.txt" + directory}, true},
        {"a read-only tavimoro.ini", {{"tavimoro.ini", Stands::read_only_file}}, false,
         {"cannot write tavimoro.ini" + denied}, false},
        {"a directory at tavimoro.ini", {{"tavimoro.ini", Stands::directory}}, false,
         {"cannot write tavimoro.ini" + directory}, false},
        {"explore: read-only tav_pro.txt and samples.txt, a directory at groups.txt",
         {{"tav_pro.txt", Stands::read_only_file},
          {"samples.txt", Stands::read_only_file},
          {"groups.txt", Stands::directory}},
         true,
         {"cannot write groups.txt" + directory, "cannot write samples.txt" + denied,
          "cannot write " + cwd() + "/tav_pro.txt" + denied, "1 of 1 projects failed"},
         true},
    };
    std::string const earlier = "left by an earlier run\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        clear_directory();
        write_file("p.tvp", four_sample_project());
        write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
        for (auto const& [name, stands] : c.planted) {
            if (stands == Stands::directory) {
                fs::create_directory(name);
            } else {
                write_file(name, earlier);
                fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            }
        }
        std::vector<std::string> args = {"p.tvp", "s.tvs", "run_silent"};
        if (c.explore) {
            write_file("tav_run.txt", cwd() + "\nexplore\np.tvp\n0\n0\nend\n");
            args = {"run_silent"};
        }
        TavicoreRun const r = tavicore(args);
        EXPECT_EQ(r.status, 1) << r.err;
        std::string const log = read_file("p.res/Tavimoro_log.txt");
        for (std::string const& error : c.errors) {
            EXPECT_NE(r.err.find("tavicore: " + error + "\n"), std::string::npos) << error << "\n" << r.err;
            if (c.logged && error.rfind("cannot write", 0) == 0) {
                EXPECT_TRUE(has_line(log, "ERROR: " + error)) << log;
            }
        }
        for (auto const& [name, stands] : c.planted) {
            if (stands == Stands::read_only_file) {
                EXPECT_EQ(read_file(name), earlier) << name;
            } else {
                EXPECT_TRUE(fs::is_directory(name)) << name;
            }
        }
    }
}

// The text with its line feeds and carriage returns written as \n and \r.
std::string shown_on_one_line(std::string const& text)
{
    std::string shown;
    for (char const c : text) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return shown;
}

// A project or settings name, or the working directory, holding a line
// feed or a carriage return would be written into the run file as lines
// of their own (`tavicore $'a.tvp\n0\n0\nc.tvp' s.tvs` once ran a.tvp and
// c.tvp): it is refused before anything is written.
TEST_F(WorkingDirectoryFiles, LineBreakInANameIsRefusedBeforeAnythingIsWritten)
{
    auto const refused_name = [](std::string const& what, std::string const& name) {
        return std::pair{"tavicore: the " + what + " name '" + shown_on_one_line(name) +
                             "' holds a line feed or a carriage return, which a run file cannot hold; nothing was run\n",
                         "The argument '" + shown_on_one_line(name) + "' holds a line break, aborting tavicore"};
    };
    fs::path const broken_dir = fs::canonical(dir) / "w\nx";
    struct Case {
        fs::path where;   // the directory the run starts in
        std::vector<std::string> args;
        std::pair<std::string, std::string> refusal;   // standard error, the console line before the help
    };
    std::vector<Case> const cases = {
        {dir, {"a.tvp\n0\n0\nc.tvp", "s.tvs"}, refused_name("project file", "a.tvp\n0\n0\nc.tvp")},
        {dir, {"a\r.tvp", "s.tvs"}, refused_name("project file", "a\r.tvp")},
        {dir, {"a.tvp", "s\n.tvs"}, refused_name("settings file", "s\n.tvs")},
        {broken_dir,
         {"a.tvp", "s.tvs"},
         {"tavicore: the working directory '" + shown_on_one_line(broken_dir.string()) +
              "' holds a line feed or a carriage return, which the run file tav_run.txt cannot hold; nothing was run\n",
          "The necessary file tav_run.txt could not be written, aborting tavicore"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(shown_on_one_line(c.args.front() + " " + c.args.back()));
        clear_directory();
        fs::create_directories(c.where);
        for (std::string const name : {"a.tvp\n0\n0\nc.tvp", "a.tvp", "c.tvp", "a\r.tvp"})
            write_file((c.where / name).string(), four_sample_project());
        for (std::string const name : {"s.tvs", "s\n.tvs"}) write_file((c.where / name).string(), "TaskNumber=1\n");
        std::set<std::string> before;
        for (auto const& entry : fs::directory_iterator(c.where)) before.insert(entry.path().filename().string());
        TavicoreRun const r = run_tavicore(c.where, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.refusal.first);
        expect_console_stop(r.out, c.refusal.second);
        std::set<std::string> after;
        for (auto const& entry : fs::directory_iterator(c.where)) after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before);
    }
}

// The projects that the concurrency tests run: two samples in one group,
// with an AMOVA.
std::string const settings_xml = "TaskNumber=513\nXMLOutput=1\nHaplAMOVA=1\nNumPermutationsAMOVA=100\n";
std::string const settings_htm = "TaskNumber=513\nXMLOutput=0\nHaplAMOVA=1\nNumPermutationsAMOVA=100\n";

// Two runs of two projects started together in one folder both write the
// run file and the default settings there: each runs its own project with
// its own settings (once, a run read the other's run file or settings copy
// and exited 0). The rounds give the runs' writes many interleavings.
TEST_F(WorkingDirectoryFiles, TwoRunsStartedTogetherEachRunTheirOwnProjectAndSettings)
{
    write_file("a.tvp", four_sample_project());
    write_file("b.tvp", four_sample_project());
    write_file("sa.tvs", settings_xml);
    write_file("sb.tvs", settings_htm);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all("a.res");
        fs::remove_all("b.res");
        auto a = std::async(std::launch::async, [&] { return tavicore({"a.tvp", "sa.tvs", "run_silent"}); });
        auto b = std::async(std::launch::async, [&] { return tavicore({"b.tvp", "sb.tvs", "run_silent"}); });
        TavicoreRun const ra = a.get();
        TavicoreRun const rb = b.get();
        EXPECT_EQ(ra.status, 0) << ra.err;
        EXPECT_EQ(rb.status, 0) << rb.err;
        EXPECT_TRUE(exists("a.res/a.xml"));
        EXPECT_FALSE(exists("a.res/a.htm"));
        EXPECT_TRUE(exists("b.res/b.htm"));
        EXPECT_FALSE(exists("b.res/b.xml"));
    }
}

// A batch reads its settings file once, when it starts: a run started in
// the same folder while the batch runs rewrites "tav_run.tvs" and
// "tav_run.txt", and the batch's later projects still run with the
// batch's own settings and list.
TEST_F(WorkingDirectoryFiles, BatchKeepsItsSettingsWhileAnotherRunRewritesThem)
{
    // A first project long enough for the other run to start and end
    // within it: one sample of 4000 sequences of 60 sites.
    std::string slow = "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                       "[Data]\n[[Samples]]\nSampleName=\"s\"\nSampleSize=4000\nSampleData={\n";
    unsigned state = 12345;
    for (int entry = 1; entry <= 4000; ++entry) {
        slow += "h" + std::to_string(entry) + " 1 ";
        for (int site = 0; site < 60; ++site) {
            state = state * 1103515245u + 12345u;
            slow += "ACGT"[(state >> 16) % 4];
        }
        slow += "\n";
    }
    write_file("c1.tvp", slow + "}\n");
    write_file("c2.tvp", four_sample_project());
    write_file("c3.tvp", four_sample_project());
    write_file("a.tvp", four_sample_project());
    write_file("sa.tvs", settings_xml);
    write_file("tav_run.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("tav_run.txt", cwd() + "\nuse_interf_settings\nc1.tvp\n0\n0\nc2.tvp\n0\n0\nc3.tvp\n0\n0\nend\n");

    auto batch = std::async(std::launch::async, [&] { return tavicore({"run_silent"}); });
    auto const start = std::chrono::steady_clock::now();
    while (!exists("c1.res/Tavimoro_log.txt") && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TavicoreRun const other = tavicore({"a.tvp", "sa.tvs", "run_silent"});
    TavicoreRun const r = batch.get();
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(exists("a.res/a.xml"));
    EXPECT_EQ(r.status, 0) << r.err;
    for (std::string const project : {"c1", "c2", "c3"}) {
        EXPECT_TRUE(exists(project + ".res/" + project + ".htm")) << project;
        EXPECT_FALSE(exists(project + ".res/" + project + ".xml")) << project;
    }
    EXPECT_FALSE(exists("a.res/a.htm"));   // the batch never ran the other run's project
}

}  // namespace
