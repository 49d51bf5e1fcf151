// What the log and the document say where a user's own data lead the run
// somewhere the user did not expect: the entry whose number of loci is odd,
// an empty project file, individuals dropped for being missing at every
// locus, an AMOVA asked of a project without a structure, and too few
// labels for a Mantel test. The messages of the reader stay as they were;
// ours come beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/tavicore_fixture.h"

namespace {

class UserDataMessages : public TavicoreTest {
protected:
    // Runs p.tvp (text) with the settings given; returns the log.
    std::string run_log(std::string const& project, std::string const& settings = "TaskNumber=1\nXMLOutput=0\n")
    {
        write_file("p.tvp", project);
        write_file("p.tvs", settings);
        last_ = tavicore({"p.tvp", "p.tvs", "run_silent"});
        return read_file("p.res/Tavimoro_log.txt");
    }

    std::string document() { return read_file("p.res/p.htm"); }

    TavicoreRun last_;
};

// How many lines of text are line.
int count_of(std::string const& text, std::string const& line)
{
    int count = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) count += l == line;
    return count;
}

std::string const dna_profile =
    "[Profile]\n  Title=\"t\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
    "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=4\n  SampleData={\n";

// The first entry sets the number of loci. When the second differs, the
// reader's message names the second; the rest of the sample tells which of
// the two is odd: the first when every later entry agrees with the second.
TEST_F(UserDataMessages, OddFirstEntryIsNamed)
{
    struct Case {
        char const* name;
        std::string entries;
        std::string reader_line;   // the reader's own message, unchanged
        std::string our_line;
    };
    Case const cases[] = {
        {"first short",
         "    h1 1 ACGTACGTA\n    h2 1 ACGTACGTAC\n    h3 1 ACGTACGTAT\n    h4 1 ACCTACGTAT\n}\n",
         "\tNumber of loci for haplotype \"h2\" is different (10) from that previously defined (9) on line 14 "
         "(line 14 of \"p.tvp\")",
         "\tThe number of loci (9) was set by the first entry, \"h1\" (line 13 of \"p.tvp\"), but the 3 haplotypes "
         "after it all have 10: \"h1\" is the odd one"},
        // The second is the odd one: only the first entry is named.
        {"second long",
         "    h1 1 ACGTACGTA\n    h2 1 ACGTACGTAC\n    h3 1 ACGTACGTA\n    h4 1 ACCTACGTA\n}\n",
         "\tNumber of loci for haplotype \"h2\" is different (10) from that previously defined (9) on line 14 "
         "(line 14 of \"p.tvp\")",
         "\tThe number of loci (9) was set by the first entry, \"h1\" (line 13 of \"p.tvp\")"},
        // A third entry that differs leaves the first two agreeing: nothing
        // of ours.
        {"third short",
         "    h1 1 ACGTACGTAC\n    h2 1 ACGTACGTAC\n    h3 1 ACGTACGTA\n    h4 1 ACCTACGTAT\n}\n",
         "\tNumber of loci for haplotype \"h3\" is different (9) from that previously defined (10) on line 15 "
         "(line 15 of \"p.tvp\")",
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const log = run_log(dna_profile + c.entries);
        EXPECT_EQ(last_.status, 1);
        // Standard error tells that p.res/ holds no results to read, but
        // the page of a project to correct.
        EXPECT_NE(last_.err.find("tavicore: p.tvp could not be read: p.res/ holds the page that says so, and no "
                                 "results; correct the project and run it again\n"),
                  std::string::npos)
            << last_.err;
        EXPECT_EQ(last_.err.find("put in place all the same"), std::string::npos) << last_.err;
        EXPECT_TRUE(has_line(log, c.reader_line)) << log;
        if (c.our_line.empty())
            EXPECT_EQ(log.find("was set by the first entry"), std::string::npos) << log;
        else
            EXPECT_TRUE(has_line(log, c.our_line)) << log;
    }
}

// Genotypes: the first gene copy of the first individual is the short one;
// the lines after the second copy alternate between an individual's first
// line and its second copy.
TEST_F(UserDataMessages, OddFirstGeneCopyOfAGenotypeIsNamed)
{
    std::string const log = run_log(
        "[Profile]\n  Title=\"t\"\n  NbSamples=1\n  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n"
        "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=2\n"
        "  SampleData={\n"
        "    i1 1 150\n"
        "         152 204\n"
        "    i2 1 150 202\n"
        "         150 204\n"
        "}\n");
    EXPECT_EQ(last_.status, 1);
    EXPECT_NE(log.find("\tThe number of loci (1) was set by the first entry, \"i1\" (line 14 of \"p.tvp\"), but "
                       "the 3 gene copies after it all have 2: \"i1\" is the odd one"),
              std::string::npos)
        << log;
}

// An empty project file (what a conversion that failed may leave) is named
// as empty before the list of what it lacks.
TEST_F(UserDataMessages, EmptyProjectFileIsNamedEmpty)
{
    for (char const* text : {"", "\n\n", "# only a comment\n"}) {
        SCOPED_TRACE(text);
        std::string const log = run_log(text);
        EXPECT_EQ(last_.status, 1);
        EXPECT_TRUE(has_line(log, "\tThe project file is empty: it holds no line other than blank lines and "
                                  "comments."))
            << log;
        EXPECT_TRUE(has_line(log, "\t[PROFILE] section not defined. Check your project file.")) << log;
    }
    (void)run_log(dna_profile + "    h1 1 ACGT\n    h2 3 ACGA\n}\n");
    EXPECT_EQ(read_file("p.res/Tavimoro_log.txt").find("is empty"), std::string::npos);
}

// Individuals (or haplotype entries) missing at every locus leave their
// sample; the log and the sample's section say how many and which.
TEST_F(UserDataMessages, EntriesMissingEverywhereAreNamed)
{
    std::string const genotypes =
        "[Profile]\n  Title=\"t\"\n  NbSamples=1\n  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n"
        "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=6\n"
        "  SampleData={\n"
        "    i1 1 150 202\n         152 204\n"
        "    i2 1 ? ?\n         ? ?\n"
        "    i3 1 150 202\n         150 202\n"
        "    i4 1 152 ?\n         152 ?\n"
        "    i5 1 ? ?\n         ? ?\n"
        "    i6 1 150 204\n         152 202\n"
        "}\n";
    std::string const log = run_log(genotypes, "TaskNumber=1\nXMLOutput=0\nAllowedLevelOfMissingData=0.9\n");
    EXPECT_EQ(last_.status, 0) << last_.err;
    EXPECT_TRUE(has_line(log, "\tSample \"S\": 2 individuals missing at every locus removed (i2, i5), 4 left"))
        << log;
    std::string const doc = document();
    EXPECT_TRUE(has_line(doc, "Data check: 2 individuals missing at every locus removed (i2, i5), 4 left")) << doc;

    // Haplotypic entries count gene copies; at most five are named.
    std::string entries;
    for (int i = 1; i <= 6; ++i) entries += "    m" + std::to_string(i) + " 1 ????\n";
    std::string const log2 = run_log(dna_profile + entries + "    h1 2 ACGT\n    h2 3 ACGA\n}\n");
    EXPECT_TRUE(has_line(log2, "\tSample \"S\": 6 gene copies missing at every locus removed (m1, m2, m3, m4, m5, "
                               "...), 5 left"))
        << log2;
    std::string const clean = run_log(dna_profile + "    h1 1 ACGT\n    h2 3 ACGA\n}\n");
    EXPECT_EQ(clean.find("missing at every locus"), std::string::npos) << clean;
}

// An AMOVA asked of a project without [[Structure]]: one warning says what
// is missing, where the structure check would speak of samples and groups
// the project never wrote. It is written and counted once, in the log and
// in the document, whatever else the settings ask for: the locus-by-locus
// AMOVA, which the structure pass runs beside the pairwise comparisons and
// the Mantel test, goes with the AMOVA rather than checking the structure a
// second time.
TEST_F(UserDataMessages, AmovaWithoutStructureSaysTheSectionIsMissing)
{
    std::string const line = "WARNING: The project has no [[Structure]] section (or one with NbGroups=0): an AMOVA "
                             "needs one whose groups hold at least two samples in all (see \"Structure: groups of "
                             "samples\" in docs/project-file.md).";
    // Samples S, T and U.
    std::string three = dna_profile + "    h1 1 ACGT\n    h2 3 ACGA\n}\n  SampleName=\"T\"\n  SampleSize=4\n"
                                      "  SampleData={\n    h3 2 ACGT\n    h4 2 TCGA\n}\n  SampleName=\"U\"\n"
                                      "  SampleSize=4\n  SampleData={\n    h5 2 ACGT\n    h6 2 TCGA\n}\n";
    three.replace(three.find("NbSamples=1"), 11, "NbSamples=3");
    struct Case {
        char const* what;
        std::string project;
        char const* settings;
    };
    Case const cases[] = {
        {"AMOVA of one sample", dna_profile + "    h1 1 ACGT\n    h2 3 ACGA\n}\n",
         "TaskNumber=513\nXMLOutput=0\nHaplAMOVA=1\nNumPermutationsAMOVA=100\n"},
        {"locus by locus with the pairwise comparisons", three,
         "TaskNumber=1536\nXMLOutput=0\nLocByLocAMOVA=1\nNumPermutationsAMOVA=0\n"},
        {"both forms with the Mantel test", three,
         "TaskNumber=66048\nXMLOutput=0\nHaplAMOVA=1\nLocByLocAMOVA=1\nNumPermutationsAMOVA=0\nNumPermMantel=0\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("p.res");
        std::string const log = run_log(c.project, c.settings);
        EXPECT_EQ(last_.status, 0) << last_.err;
        EXPECT_EQ(log.find("IsAmovaStructure"), std::string::npos) << log;
        EXPECT_EQ(log.find("invalid data after check"), std::string::npos) << log;
        EXPECT_EQ(count_of(log, line), 1) << log;
        EXPECT_EQ(count_of(document(), line), 1) << document();
        EXPECT_NE(last_.err.find(" ran with 1 warnings or errors, see "), std::string::npos) << last_.err;
    }
}

// UsedYMatrixLabels needs three labels: a correlation over one pair of
// samples is none. The reader's message, which names two, stays; ours says
// three.
TEST_F(UserDataMessages, MantelNeedsThreeUsedLabels)
{
    std::string const project =
        "[Profile]\n  Title=\"t\"\n  NbSamples=3\n  DataType=STANDARD\n  GenotypicData=0\n"
        "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n"
        "  SampleName=\"A\"\n  SampleSize=4\n  SampleData={\n    a1 2 x\n    a2 2 y\n}\n"
        "  SampleName=\"B\"\n  SampleSize=4\n  SampleData={\n    b1 3 x\n    b2 1 y\n}\n"
        "  SampleName=\"C\"\n  SampleSize=4\n  SampleData={\n    c1 1 x\n    c2 3 y\n}\n"
        "[[Mantel]]\n  MatrixSize=3\n  MatrixNumber=2\n  YMatrix=\"custom\"\n  YMatrixLabels={\n    \"p\" \"q\" \"r\"\n}\n"
        "  DistMatMantel={\n    0\n    1 0\n    2 3 0\n}\n  DistMatMantel={\n    0\n    2 0\n    1 4 0\n}\n";
    std::string const settings = "TaskNumber=65536\nXMLOutput=0\nNumPermMantel=10\n";
    std::string const log = run_log(project + "  UsedYMatrixLabels={\n    \"p\" \"q\"\n}\n", settings);
    EXPECT_EQ(last_.status, 1);
    EXPECT_TRUE(has_line(log, "\tToo few labels (2) defined in UsedYMatrixLabels section. At least 2 labels need to "
                              "be defined. Aborting reading project."))
        << log;
    EXPECT_TRUE(has_line(log, "\tA Mantel test needs at least 3 labels in UsedYMatrixLabels (with two there is one "
                              "pair of samples, which gives no correlation)."))
        << log;
    (void)run_log(project + "  UsedYMatrixLabels={\n    \"p\" \"q\" \"r\"\n}\n", settings);
    EXPECT_EQ(last_.status, 0) << last_.err;
}

}  // namespace
