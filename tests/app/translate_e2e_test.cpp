// End-to-end runs of translate mode through the tavicore binary: the
// start-up check of a translate run file (the input file is checked, the
// output file never), the own format to the own format (nothing done), the
// refusal to write over the input file, the temporary files (made under
// fresh names, removed only when the run made them, also from a working
// directory other than the current one), the log next to the input, and
// the failures that write no output and say so on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"
#include "foundation/file_descriptor.h"
#include "report/copies_record.h"
#include "report/names_beneath.h"

namespace {

char const* const small_project = R"([Profile]
  Title="Cats"
  NbSamples=2
  GenotypicData=0
  DataType=STANDARD
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="list"
  HaplList={
    h1 1 2
    h2 2 2
    h3 3 3
}
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    h1 2
    h2 1
}
  SampleName="B"
  SampleSize=2
  SampleData={
    h1 1
    h3 1
}
)";

class TranslateE2E : public TavicoreTest {
protected:
    void write_run_file(std::vector<std::string> const& lines)
    {
        std::string text;
        for (auto const& line : lines) text += line + "\n";
        write_file("tav_run.txt", text);
    }
    // Names in the directory that begin like the intermediate files
    // ("dum_tav_" and six characters).
    static std::set<std::string> intermediates_in(std::string const& where)
    {
        std::set<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(where)) {
            std::string const name = entry.path().filename().string();
            if (name.rfind("dum_tav_", 0) == 0) names.insert(name);
        }
        return names;
    }
    // Checks a translation that failed: exit status 1, the reason once on
    // standard error and in the log, no "Writing ... done." and no output.
    void expect_failed(TavicoreRun const& r, std::string const& reason, std::string const& output,
                       std::string const& log_name = "Tavimoro_log.txt")
    {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tavicore: " + reason + "\n");
        std::string const log = read_file(log_name);
        EXPECT_TRUE(has_line(log, "ERROR: " + reason)) << log;
        EXPECT_EQ(log.find("Writing"), std::string::npos) << log;
        EXPECT_FALSE(exists(output));
    }
};

TEST_F(TranslateE2E, StartUpChecksTheInputNeverTheOutput)
{
    // The output file "cats.tvp" does not exist yet: the check must not
    // stop the run on it.
    write_file("cats.gen", "Title line\nLoc1\nPop\nind1, 0101\n");
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "cats.gen", "cats.tvp", "1"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.out.find("does not exist, aborting"), std::string::npos) << r.out;
    EXPECT_EQ(r.out, "Tavicore terminated gracefully\n");
    EXPECT_TRUE(exists("Tavimoro_log.txt"));
    EXPECT_EQ(read_file("cats.gen"), "Title line\nLoc1\nPop\nind1, 0101\n");
    // The project written runs.
    ASSERT_TRUE(exists("cats.tvp"));
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    EXPECT_EQ(tavicore({"cats.tvp", "s.tvs"}).status, 0);
    EXPECT_TRUE(has_line(read_file("cats.res/Tavimoro_log.txt"), "Successful run of cats.tvp"));
}

TEST_F(TranslateE2E, MissingInputStillAborts)
{
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "cats.gen", "cats.tvp", "1"});
    TavicoreRun const r = tavicore();
    expect_console_stop(r.out, "Project file 'cats.gen' listed in tav_run.txt does not exist, aborting tavicore");
    EXPECT_FALSE(exists("cats.tvp"));
}

TEST_F(TranslateE2E, OwnFormatToOwnFormatIsRefused)
{
    write_file("cats.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Tavimoro", "cats.tvp", "copy.tvp"});
    TavicoreRun const r = tavicore();
    expect_failed(r, "translation refused, the input and output formats are the same (Tavimoro): nothing was written",
                  "copy.tvp");
    EXPECT_FALSE(exists("dum_tav.tvp"));
    EXPECT_EQ(read_file("cats.tvp"), small_project);
}

TEST_F(TranslateE2E, NeverWritesOverItsInput)
{
    write_file("cats.tvp", small_project);
    std::filesystem::create_symlink("cats.tvp", "link.meg");
    std::filesystem::create_directory("sub");
    for (std::string const output : {"cats.tvp", "./cats.tvp", "sub/../cats.tvp", "link.meg"}) {
        SCOPED_TRACE(output);
        write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", output});
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file("cats.tvp"), small_project);
        std::string const reason =
            "translation refused, the output file is the input file: cats.tvp -> " + output + "; nothing was written";
        EXPECT_EQ(r.err, "tavicore: " + reason + "\n");
        EXPECT_TRUE(has_line(read_file("Tavimoro_log.txt"), "ERROR: " + reason));
        EXPECT_TRUE(intermediates_in(".").empty());
    }
}

// The intermediate file takes a fresh name: a user's file "dum_tav.tvp",
// or a link of that name to a file elsewhere, is neither written nor
// deleted, and such a file can be the input or the output of a translation.
TEST_F(TranslateE2E, UsersFilesNamedLikeTheIntermediateAreNeverTouched)
{
    write_file("in.gen", "Title\nLoc1, Loc2\nPop\ntom, 0101 0102\nfelix, 0202 0101\nPOP\nkit, 0102 0202\n");
    std::filesystem::create_directory("outside");
    write_file("outside/keep.txt", "user file outside the working directory\n");
    write_run_file({cwd(), "translate", "Genepop", "Mega", "in.gen", "out.meg", "1"});

    write_file("dum_tav.tvp", "my own notes\n");
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("dum_tav.tvp"), "my own notes\n");
    EXPECT_TRUE(exists("out.meg"));

    std::filesystem::remove("dum_tav.tvp");
    std::filesystem::create_symlink("outside/keep.txt", "dum_tav.tvp");
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink("dum_tav.tvp"));
    EXPECT_EQ(read_file("outside/keep.txt"), "user file outside the working directory\n");
    EXPECT_TRUE(intermediates_in(".").empty());

    // Output, then input, named "dum_tav.tvp".
    std::filesystem::remove("dum_tav.tvp");
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "in.gen", "dum_tav.tvp", "1"});
    EXPECT_EQ(tavicore().status, 0);
    std::string const translated = read_file("dum_tav.tvp");
    EXPECT_NE(translated.find("SampleName="), std::string::npos) << translated;
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "dum_tav.tvp", "again.meg"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("dum_tav.tvp"), translated);
    EXPECT_TRUE(exists("again.meg"));
    EXPECT_TRUE(intermediates_in(".").empty());
}

TEST_F(TranslateE2E, TemporaryFilesGoOnlyWhenTheRunMadeThem)
{
    write_file("cats.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", "out.meg"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_TRUE(exists("out.meg"));
    EXPECT_FALSE(exists("dum_tav.tvp"));
    EXPECT_FALSE(exists("trans_out.txt"));

    // A file of the user named "trans_out.txt" stays as it was, and a
    // dangling link there leads the preparation's results nowhere: the
    // translation writes them under a fresh name of its own, then deletes
    // them.
    write_file("trans_out.txt", "mine");
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("trans_out.txt"), "mine");
    std::filesystem::remove("trans_out.txt");
    std::filesystem::create_directory("outside");
    std::filesystem::create_symlink("outside/planted.txt", "trans_out.txt");
    TavicoreRun const linked = tavicore();
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_FALSE(exists("outside/planted.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("trans_out.txt"));
    for (auto const& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("trans_out_", 0), 0u) << entry.path();
    std::filesystem::remove("trans_out.txt");
    write_file("trans_out.txt", "mine");

    // A project run deletes neither of the two names.
    write_file("dum_tav.tvp", "mine too");
    write_file("s.tvs", "TaskNumber=0\n");
    EXPECT_EQ(tavicore({"cats.tvp", "s.tvs"}).status, 0);
    EXPECT_EQ(read_file("trans_out.txt"), "mine");
    EXPECT_EQ(read_file("dum_tav.tvp"), "mine too");
}

// A translation stopped by a signal (a job's time limit, Ctrl-C, a closed
// terminal; the shim's stop, tests/tools/io_error_shim.cpp, before an open,
// or before the first write of the output, which is written aside under a
// name made from its own) ends by that signal and leaves none of its
// temporary files, nor an output, in the
// working directory or the current one: at every stop they once stayed,
// new ones each time. The next translation writes the output whole.
TEST_F(TranslateE2E, AStoppedTranslationLeavesNoTemporaryFile)
{
    std::filesystem::create_directory("work");
    write_file("cats.gen", "Title line\nLoc1\nLoc2\nPop\nind1, 0101 0202\nind2, 0102 0201\nPop\nind3, 0202 0101\n");
    write_run_file({cwd() + "/work", "translate", "Genepop", "Tavimoro", "cats.gen", "cats.tvp", "1"});
    struct Stop {
        char const* what;
        char const* at;   // the file whose opening (or first write) is stopped
        int nth;          // which opening of it; 0: its first write
        int signal;
    } const stops[] = {
        // Its third opening is the reading, the intermediate file made.
        {"SIGTERM while the input is read", "cats.gen", 3, SIGTERM},
        {"SIGTERM before the output is written", "cats.tvp", 0, SIGTERM},
        {"SIGINT before the output is written", "cats.tvp", 0, SIGINT},
        {"SIGHUP before the output is written", "cats.tvp", 0, SIGHUP},
    };
    for (Stop const& stop : stops) {
        SCOPED_TRACE(stop.what);
        std::vector<std::string> environment =
            stop.nth == 0 ? stop_environment("", 1, stop.signal) : stop_environment(stop.at, stop.nth, stop.signal);
        if (stop.nth == 0) environment.push_back(std::string("TAVI_STOP_WRITE=") + stop.at);
        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.signal, stop.signal) << r.status << ": " << r.err;
        EXPECT_TRUE(has_line(r.err, "tavicore: the translation was stopped before its end: its temporary files are "
                                    "removed"))
            << r.err;
        EXPECT_TRUE(std::filesystem::is_empty("work"));
        for (auto const& entry : std::filesystem::directory_iterator("."))
            EXPECT_NE(entry.path().filename().string().rfind("trans_out_", 0), 0u) << entry.path();
        EXPECT_FALSE(exists("cats.tvp"));
    }
    ASSERT_EQ(tavicore().status, 0);
    EXPECT_NE(read_file("cats.tvp").find("[[Samples]]"), std::string::npos) << read_file("cats.tvp");
    EXPECT_TRUE(std::filesystem::is_empty("work"));
}

// A log beside the input that cannot be written (a read-only log of an
// earlier translation, kept) stops the translation, as it stops a project's
// run: its warnings would be lost.
TEST_F(TranslateE2E, ALogThatCannotBeWrittenStopsTheTranslation)
{
    std::filesystem::create_directory("in");
    write_file("in/cats.tvp", small_project);
    write_file("in/Tavimoro_log.txt", "an earlier log\n");
    std::filesystem::permissions("in/Tavimoro_log.txt", std::filesystem::perms::owner_read);
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "in/cats.tvp", "out.meg"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: cannot write the log in/Tavimoro_log.txt (Permission denied): nothing was translated\n");
    EXPECT_EQ(read_file("in/Tavimoro_log.txt"), "an earlier log\n");
    EXPECT_FALSE(exists("out.meg"));
}

TEST_F(TranslateE2E, IntermediateGoesFromAnotherWorkingDirectoryToo)
{
    std::filesystem::create_directory("work");
    std::filesystem::create_directory("in");
    write_file("in/cats.tvp", small_project);
    write_run_file({cwd() + "/work", "translate", "Tavimoro", "Mega", "in/cats.tvp", "out.meg"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_TRUE(std::filesystem::is_empty("work"));
    EXPECT_FALSE(exists("trans_out.txt"));
    std::string const log = read_file("in/Tavimoro_log.txt");
    EXPECT_NE(log.find("Log file path: in/Tavimoro_log.txt\nCore Program Directory: " + cwd() + "/work/\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tReading  in/cats.tvp ...\tdone.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    Writing  out.meg... done.\n"), std::string::npos) << log;
}

TEST_F(TranslateE2E, MantelSectionInTheIdentifierSyntax)
{
    std::string project = small_project;
    project += "[[Mantel]]\n"
               "  matrixsize = 3\n"
               "  matrixnumber = 2\n"
               "  ymatrix = \"fst\"\n"
               "  ymatrixlabels = \"A\" \"B\" \"C\"\n"
               "  distmatmantel = {\n0\n1 0\n2 3 0\n}\n"
               "  usedymatrixlabels = { \"A\" \"B\" }\n";
    write_file("m.tvp", project);
    write_run_file({cwd(), "translate", "Tavimoro", "Genepop", "m.tvp", "m.gen"});
    EXPECT_EQ(tavicore().status, 0);
    std::string const log = read_file("Tavimoro_log.txt");
    EXPECT_EQ(log.find("Translator is unable to open the Tavimoro File"), std::string::npos) << log;
    EXPECT_NE(log.find("\tReading mantel section ...\tdone ! ("), std::string::npos) << log;
    EXPECT_EQ(read_file("m.gen").substr(0, 20), "Title line:\"Cats\"\nLo");
}

// A translation that cannot write its output says so: an output file whose
// directory does not exist, a working directory where the intermediate file
// cannot be made.
TEST_F(TranslateE2E, OutputThatCannotBeWrittenIsReported)
{
    write_file("cats.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", "nodir/out.meg"});
    expect_failed(tavicore(),
                  "the output file nodir/out.meg cannot be created (No such file or directory): nothing was written",
                  "nodir/out.meg");

    write_run_file({cwd() + "/nowhere", "translate", "Tavimoro", "Mega", "cats.tvp", "out.meg"});
    expect_failed(tavicore(),
                  "the translator's intermediate file cannot be made in the working directory " + cwd() +
                      "/nowhere/ (No such file or directory): nothing was written",
                  "out.meg");
    EXPECT_EQ(read_file("cats.tvp"), small_project);
}

// A project that fails to load (sample B names an undefined haplotype)
// gives no output lacking that sample: the failure is reported and the exit
// status is 1.
TEST_F(TranslateE2E, ProjectThatCannotBeLoadedWritesNoOutput)
{
    std::string project = small_project;
    project.replace(project.find("h3 1\n}"), 4, "h9 1");
    write_file("m.tvp", project);
    write_run_file({cwd(), "translate", "Tavimoro", "Genepop", "m.tvp", "m.gen"});
    TavicoreRun const r = tavicore();
    expect_failed(r, "the project read from m.tvp cannot be loaded (see Tavimoro_log.txt): m.gen was not written",
                  "m.gen");
    EXPECT_NE(read_file("Tavimoro_log.txt").find("Translator is unable to open the Tavimoro File"), std::string::npos);
    EXPECT_TRUE(intermediates_in(".").empty());
    EXPECT_FALSE(exists("trans_out.txt"));
}

// BIOSYS input that the reader refuses (a format of negative width, a
// frequency that is no number) leaves an intermediate project without
// data: nothing is written.
TEST_F(TranslateE2E, RefusedBiosysInputWritesNoOutput)
{
    std::string const head = "Freq\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n";
    for (std::string const body : {"(5X,2(1X,A2,A-8,1X,F4.3))\nHill\nsize:   30\n      0101  333 0102 0667\n",
                                   "(5X,2(1X,A2,A2,1X,F9.3))\nHill\nsize:   30\n      0101 0d9999999 0102 0d9999999\n"}) {
        SCOPED_TRACE(body);
        write_file("in.bio", head + body);
        write_run_file({cwd(), "translate", "Biosys", "Tavimoro", "in.bio", "out.tvp"});
        expect_failed(tavicore(),
                      "the project read from in.bio cannot be loaded (see Tavimoro_log.txt): out.tvp was not written",
                      "out.tvp");
        EXPECT_NE(read_file("Tavimoro_log.txt").find("\t\tBIOSYS input: "), std::string::npos);
    }
}

// A translation of a project whose run goes on (the test holding the result
// directory's lock stands for the run, with the run's whole cleaned copy in
// the directory, and its record) is refused and leaves that copy alone.
// Once the lock is let go, the copy is a stopped run's and the translation
// is made.
TEST_F(TranslateE2E, AProjectBeingRunIsNotTranslated)
{
    write_file("cats.tvp", small_project);
    // The cleaned copy: each run of blanks made one, the separator's line
    // rewritten as "LocusSeparator=WHITESPACE", and one more line end.
    std::string copy;
    for (char c : std::string(small_project))
        if (c != ' ' || copy.empty() || copy.back() != ' ') copy += c;
    std::string const declared = "\n LocusSeparator=WHITESPACE\n";
    copy.replace(copy.find(declared), declared.size(), "\nLocusSeparator=WHITESPACE\n");
    copy += "\n";
    std::filesystem::create_directory("cats.res");
    write_file("cats.res/cats.tvp", copy);
    struct stat made;
    ASSERT_EQ(lstat("cats.res/cats.tvp", &made), 0);
    std::filesystem::create_directory("cats.res/cats.copies");
    ByteHash bytes;
    bytes.add(copy.data(), copy.size());
    write_file("cats.res/cats.copies/record",
               copies::line_of({staging::identity_of(made), bytes.value(), "cats.tvp"}, 1));
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", "out.meg"});
    {
        FileDescriptor const run(open("cats.res", O_RDONLY | O_DIRECTORY));
        ASSERT_EQ(flock(run.get(), LOCK_EX | LOCK_NB), 0);
        struct stat before, after;
        ASSERT_EQ(lstat("cats.res/cats.tvp", &before), 0);
        expect_failed(tavicore(),
                      "cats.tvp is being run by another tavicore (its result directory cats.res/ is in use): this "
                      "translation of it wrote nothing",
                      "out.meg");
        ASSERT_EQ(lstat("cats.res/cats.tvp", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_file("cats.res/cats.tvp"), copy);
        EXPECT_TRUE(intermediates_in(".").empty());
    }
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("out.meg"));
    EXPECT_FALSE(exists("cats.res/cats.tvp"));
}

// An own-format input whose result directory links to another directory:
// the cleaned copy is not written there, and the translation fails.
TEST_F(TranslateE2E, OwnFormatInputWithALinkedResultDirectory)
{
    write_file("cats.tvp", small_project);
    std::filesystem::create_directory("archive");
    write_file("archive/cats.tvp", "another project");
    std::filesystem::create_directory_symlink("archive", "cats.res");
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", "out.meg"});
    expect_failed(tavicore(),
                  "the project read from cats.tvp cannot be loaded (see Tavimoro_log.txt): out.meg was not written",
                  "out.meg");
    EXPECT_NE(read_file("Tavimoro_log.txt").find("\tThe result directory cats.res/ is a symbolic link"),
              std::string::npos);
    EXPECT_EQ(read_file("archive/cats.tvp"), "another project");
}

}  // namespace

namespace {

// A Mantel section in the syntax of a project run (its labels between
// braces), which the older reader that loads a translation's project logs
// as an ERROR.
char const* const braced_mantel_section = R"([[Mantel]]
  MatrixSize=3
  MatrixNumber=2
  YMatrix="fst"
  YMatrixLabels={
    "A" "B" "C"
}
  DistMatMantel={
    0
    12  0
    45  36  0
}
  UsedYMatrixLabels={
    "A" "B"
}
)";

}  // namespace

// No format holds the Mantel section: its errors leave the translation of
// the samples as it is without the section, in every output format, while
// an error in the samples still stops it.
TEST_F(TranslateE2E, ErrorsOfTheMantelSectionDoNotStopATranslation)
{
    write_file("plain.tvp", small_project);
    write_file("mantel.tvp", std::string(small_project) + braced_mantel_section);
    for (char const* format : {"Genepop", "Phylip", "Mega", "Biosys"}) {
        SCOPED_TRACE(format);
        write_run_file({cwd(), "translate", "Tavimoro", format, "plain.tvp", "plain.out"});
        ASSERT_EQ(tavicore().status, 0);
        write_run_file({cwd(), "translate", "Tavimoro", format, "mantel.tvp", "mantel.out"});
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("ended with 1 warnings or errors"), std::string::npos) << r.err;
        EXPECT_NE(read_file("Tavimoro_log.txt").find("invalid character in input file"), std::string::npos);
        EXPECT_EQ(read_file("mantel.out"), read_file("plain.out"));
    }

    std::string broken = std::string(small_project) + braced_mantel_section;
    broken.replace(broken.find("h3 1\n}"), 4, "h3 x");
    write_file("broken.tvp", broken);
    write_run_file({cwd(), "translate", "Tavimoro", "Genepop", "broken.tvp", "broken.gen"});
    EXPECT_EQ(tavicore().status, 1);
    EXPECT_FALSE(exists("broken.gen"));
}

// GenePop input read as haploid (the run file's flag at 0) keeps the first
// allele of each genotype; the second alleles it drops are counted in a
// WARNING. Here 3 genotypes hold a second allele (0102, 0303, 0201), 2 of
// them different from the first; "0100" and "0000" hold none.
TEST_F(TranslateE2E, GenepopReadAsHaploidCountsTheSecondAllelesItDrops)
{
    write_file("in.gen", "Two loci\nL1\nL2\nPop\na1, 0102 0100\na2, 0303 0000\nPop\nb1, 0201 0100\n");
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "in.gen", "hap.tvp", "0"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("translation of in.gen into hap.tvp ended with"), std::string::npos) << r.err;
    std::string const log = read_file("Tavimoro_log.txt");
    EXPECT_NE(log.find("from function \"imp_exp::read_gen_pop()\" : error while reading genotypic data"),
              std::string::npos)
        << log;
    EXPECT_TRUE(has_line(log, "\t\tGenePop input: 3 of the 6 genotypes of in.gen have a second allele, which was dropped (2 "
                              "of them differ from the first allele): the GenePop flag of the run file is 0 "
                              "(haploid data); it is 1 for diploid data"))
        << log;
    std::string const written = read_file("hap.tvp");
    EXPECT_NE(written.find("a1_1   1  1 1 \n"), std::string::npos) << written;
    EXPECT_NE(written.find("b1_1   1  2 1 \n"), std::string::npos) << written;

    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "in.gen", "dip.tvp", "1"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("Tavimoro_log.txt").find("GenePop input:"), std::string::npos);
}

// BIOSYS frequencies times sample sizes can claim millions of individuals:
// the translation makes at most 1,000,000 in all, and a file that claims
// more is refused with an ERROR naming the sample before any is made.
TEST_F(TranslateE2E, BiosysIndividualsAreBoundedOverTheWholeTranslation)
{
    std::string const head = "Counts\nNOTU=2\nSTEP DATA\nDATYP=3\n(2X,1(1X,A4,A2,1X,I3))\n";
    struct Case {
        char const* samples;
        char const* refused;   // the sample named, or none
    };
    Case const cases[] = {
        {"S1\n        21000000\n   0101 01 9\nS2\n        21000000\n   0101 01 9\n", "S1"},
        // A frequency field " 1" reads 0.1: 600,000 individuals in each
        // sample, and the second one passes the bound.
        {"S1\n         6000000\n   0101 01 1\nS2\n         6000000\n   0101 01 1\n", "S2"},
        {"S1\n              50\n   0101 01 1\nS2\n              30\n   0101 01 1\n", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.samples);
        write_file("in.bio", head + c.samples);
        write_run_file({cwd(), "translate", "Biosys", "Tavimoro", "in.bio", "out.tvp"});
        TavicoreRun const r = tavicore();
        std::string const log = read_file("Tavimoro_log.txt");
        if (c.refused == nullptr) {
            EXPECT_EQ(r.status, 0) << r.err;
            std::string const out = read_file("out.tvp");
            EXPECT_NE(out.find("ind5 "), std::string::npos) << out;
            EXPECT_EQ(out.find("ind6 "), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists("out.tvp"));
        EXPECT_NE(log.find("from function \"imp_exp::read_biosys()\" : too many alleles, or too large sample"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(std::string("\t\tBIOSYS input: a genotype of sample \"") + c.refused + "\" counts "),
                  std::string::npos)
            << log;
    }
}

// A PHYLIP file holds any characters, so its translation is a project of
// STANDARD data, even of nucleotides: a DNA distance asked for is counted
// as plain differences with a WARNING, and theta(S) is refused. The same
// project with DataType=DNA gives the DNA analyses. Five sequences of 24
// sites, 17 of them segregating: theta(S) = 17 / (1 + 1/2 + 1/3 + 1/4) =
// 8.160000.
TEST_F(TranslateE2E, NucleotidesFromPhylipAreStandardDataUntilTheProjectSaysDNA)
{
    write_file("aln.phy", "   5   24\n"
                          "Mouse     ACCAAAAAAA CATCCAAACA CCAA\n"
                          "Bovine    ACCAAACCTG TCCCCACCAT CTAA\n"
                          "Lemur     ACCAAACTAA CATCTAACAA CTAC\n"
                          "Gorilla   ACCCCATTTA TCCATAAAAA CCAA\n"
                          "Human     ACCCCACTCA CCCATACAAA CCAA\n");
    write_run_file({cwd(), "translate", "Phylip", "Tavimoro", "aln.phy", "aln.tvp"});
    ASSERT_EQ(tavicore().status, 0);
    std::string const translated = read_file("aln.tvp");
    ASSERT_NE(translated.find("DataType=STANDARD"), std::string::npos) << translated;
    std::filesystem::remove("tav_run.txt");
    write_file("t.tvs", "TaskNumber=2\nXMLOutput=0\nComputeTheta=2\nDistanceMethod=2\n");
    std::string const warning = "WARNING: DistanceMethod=2 (Kimura 2P) does not apply to the molecular diversity "
                                "indices of STANDARD data: they are computed with Pairwise differences (the number "
                                "of loci at which two gene copies differ)";
    struct Case {
        char const* dataType;
        char const* line;   // a line of the result document
        bool warned;
    };
    for (Case const c : {Case{"STANDARD", "Unable to compute theta(S) for standard data type ", true},
                         Case{"DNA", "         Theta(S) :     8.160000", false}}) {
        std::string project = translated;
        project.replace(project.find("DataType=STANDARD"), 17, std::string("DataType=") + c.dataType);
        write_file("aln.tvp", project);
        ASSERT_EQ(tavicore({"aln.tvp", "t.tvs", "run_silent"}).status, 0) << c.dataType;
        EXPECT_TRUE(has_line(read_file("aln.res/aln.htm"), c.line)) << c.dataType;
        std::string const log = read_file("aln.res/Tavimoro_log.txt");
        EXPECT_EQ(has_line(log, warning), c.warned) << log;
    }
}

// A GenePop file of microsatellite sizes is translated into STANDARD data,
// whose alleles are names: no Garza-Williamson index, and the RST asked for
// (DistanceMethodAMOVA=1) is replaced by pairwise differences with a
// WARNING. With the line changed to DataType=MICROSAT, as the manual says,
// the sizes give the index and RST. By hand, locus 2: Population1 holds
// 200, 202, 204, 206 (k = 4 over a range of 6: 4/7 = 0.57143),
// Population2 200, 204, 206 (3/7 = 0.42857); mean 0.5, s.d. (1/7) / sqrt(2)
// = 0.10102.
TEST_F(TranslateE2E, MicrosatellitesFromGenepopAreStandardDataUntilTheProjectSaysMicrosat)
{
    write_file("t.gen", "Trout microsatellites\nLocA, LocB\nPop\na1, 100102 200204\na2, 102102 200202\n"
                        "a3, 100100 202206\nPop\nb1, 104102 200204\nb2, 102104 204204\nb3, 104104 206206\n");
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "t.gen", "t.tvp", "1"});
    ASSERT_EQ(tavicore().status, 0);
    std::string const translated = read_file("t.tvp");
    ASSERT_NE(translated.find("DataType=STANDARD"), std::string::npos) << translated;
    std::filesystem::remove("tav_run.txt");
    write_file("d.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("r.tvs", "TaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\nDistanceMethodAMOVA=1\nNumPermutationsAMOVA=0\n");
    std::string const structure = "[[Structure]]\n  StructureName=\"s\"\n  NbGroups=1\n"
                                  "  Group={ \"Population1\" \"Population2\" }\n";
    std::string const index_row = "     2      0.57143      0.42857     0.50000     0.10102";
    for (char const* type : {"STANDARD", "MICROSAT"}) {
        SCOPED_TRACE(type);
        bool const sizes = std::string(type) == "MICROSAT";
        std::string project = translated;
        project.replace(project.find("DataType=STANDARD"), 17, std::string("DataType=") + type);
        write_file("t.tvp", project);
        ASSERT_EQ(tavicore({"t.tvp", "d.tvs", "run_silent"}).status, 0);
        EXPECT_EQ(read_file("t.res/t.htm").find(index_row) != std::string::npos, sizes) << read_file("t.res/t.htm");
        write_file("t.tvp", project + structure);
        ASSERT_EQ(tavicore({"t.tvp", "r.tvs", "run_silent"}).status, 0);
        EXPECT_EQ(has_line(read_file("t.res/t.htm"), "Distance method: Sum of squared size difference (RST)"), sizes);
        std::string const log = read_file("t.res/Tavimoro_log.txt");
        EXPECT_EQ(log.find("WARNING: DistanceMethodAMOVA=1") != std::string::npos, !sizes) << log;
    }
}
