// The readers of the foreign formats, each from a small input file to the
// text of the intermediate project file (after the header, which the
// translator writes): GenePop separators, tokens, continuation lines and
// errors; PHYLIP sequential, wrapped and interleaved layouts (the
// interleaved fixture is the output of Biopython's
// AlignIO.write(alignment, handle, "phylip") for two sequences of 120
// bases, run once with python3-biopython 1.80); MEGA continuation lines,
// interleaved blocks, comments and the distance matrix; Veltrano groups,
// titles and population files.
#include "convert/imp_exp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>
#include <string>

#include "run/format_translation.h"
#include "run/scratch_dir.h"

namespace {

class ReaderTest : public ScratchDirTest {
protected:
    // Reads the file holding text with the reader of code.
    std::string read_as(int code, std::string const& text, int genotypic = 0)
    {
        write_file("input.txt", text);
        std::ostringstream out;
        imp_exp t;
        t.input_name = "input.txt";
        t.out_stream = &out;
        t.format = code;
        t.genepop_genotypic = genotypic;
        t.matrix_file = "dist.txt";
        t.pop_directory = "pops/";
        switch (code) {
        case GenepopFormat: t.read_gen_pop(); break;
        case PhylipFormat: t.read_phylip(); break;
        case MegaFormat: t.read_mega(); break;
        case VeltranoFormat: t.read_veltrano(); break;
        default: break;
        }
        return out.str();
    }
    static bool has(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }
};

TEST_F(ReaderTest, GenepopPopulationsIndividualsAndTokens)
{
    std::string const text = read_as(GenepopFormat,
                                     "Population survey\n"   // "pop" in the title: never a separator
                                     "Pop1, Loc2\n"          // a locus named Pop1: not a separator either
                                     "POP\n"
                                     "a , 0102 000000\n"
                                     "b,0303\t0101\n"        // a tab inside a token: an error
                                     "pop\n"
                                     "c, 0102\n"
                                     "  0304\n"              // continues c
                                     "d, 0101 0202 ,\n",     // a trailing comma: an empty token
                                     1);
    EXPECT_TRUE(has(text, "\t Title=\"Population survey\"\n\t NbSamples=2\n\t GenotypicData=1\n")) << text;
    EXPECT_TRUE(has(text, "# The names of the loci taken from the GenePop file are listed below as comments\n"
                          "# Pop1, Loc2\n\n\n[Data]\n"))
        << text;
    std::string const a_line = std::string(26, ' ') + "a_1   1  1 ? \n" + std::string(35, ' ') + "2 ? \n";
    EXPECT_TRUE(has(text, a_line)) << text;
    EXPECT_TRUE(has(text, "# error in definition of allele 0303\t0101\n")) << text;
    EXPECT_TRUE(has(text, "     }\n\n\t\t SampleName= \"Population2\"\n"
                          "\t\t SampleSize=100  #Wrong on purpose, but it does not matter here\n\t\t SampleData={\n"))
        << text;
    EXPECT_TRUE(has(text, std::string(26, ' ') + "c_1   1  1 3 \n" + std::string(35, ' ') + "2 4 \n")) << text;
    EXPECT_TRUE(has(text, "# error in definition of allele \n")) << text;
    EXPECT_TRUE(has(text, "d_2   1  1 2 ? \n" + std::string(35, ' ') + "1 2 ? \n")) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "     }\n\n");
}

TEST_F(ReaderTest, GenepopHaplotypicWritesFirstAllelesOnly)
{
    std::string const text = read_as(GenepopFormat, "t\nL1\nPop\nx, 0102\n", 0);
    EXPECT_TRUE(has(text, "\t GenotypicData=0\n")) << text;
    EXPECT_TRUE(has(text, "x_1   1  1 \n     }\n")) << text;
}

TEST_F(ReaderTest, PhylipLayouts)
{
    struct Case {
        char const* what;
        std::string input;
        char const* separator;
        std::string entries;
    };
    std::string const interleaved =
        " 2 120\n"
        "seqA       ACGTACGTAC GTACGTACGT ACGTACGTAC GTACGTACGT ACGTACGTAC\n"
        "sequence_l ACGAACGAAC GAACGAACGA ACGAACGAAC GAACGAACGA ACGAACGAAC\n\n"
        "           GTACGTACGT ACGTACGTAC GTACGTACGT ACGTACGTAC GTACGTACGT\n"
        "           GAACGAACGA ACGAACGAAC GAACGAACGA ACGAACGAAC GAACGAACGA\n\n"
        "           ACGTACGTAC GTACGTACGT \n"
        "           ACGAACGAAC GAACGAACGA \n";
    std::string acgt, acga;
    for (int k = 0; k < 30; ++k) {
        acgt += "ACGT";
        acga += "ACGA";
    }
    std::vector<Case> const cases = {
        {"strict sequential", "12 5\nalpha     ACGTA\nbeta      ACGTT\n", "NONE", "alpha 1 ACGTA\nbeta 1 ACGTT\n"},
        {"blanks between the characters", "2 3\nx         A C G\ny         A C T\n", "NONE", "x 1 ACG\ny 1 ACT\n"},
        {"fields of several characters", "2 2\nx         12 14\ny         12 16\n", "WHITESPACE",
         "x 1 12 14\ny 1 12 16\n"},
        {"wrapped sequential", "2 8\nx         ACGT\nACGT\nhomo sapie TTTT\nAAAA\n", "NONE",
         "x 1 ACGTACGT\nhomo_sapie 1 TTTTAAAA\n"},
        {"interleaved", interleaved, "NONE", "seqA 1 " + acgt + "\nsequence_l 1 " + acga + "\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const text = read_as(PhylipFormat, c.input);
        EXPECT_TRUE(has(text, std::string("\t LocusSeparator=") + c.separator + "\n")) << text;
        EXPECT_TRUE(has(text, "\t\t SampleData={\n" + c.entries + "}\n")) << text;
    }
    EXPECT_TRUE(has(read_as(PhylipFormat, "12 5\nalpha     ACGTA\n"), "\t\t SampleSize= 12\n"));
}

TEST_F(ReaderTest, MegaSequencesCommentsAndMatrix)
{
    std::string const text = read_as(MegaFormat,
                                     "#mega\n"
                                     "TITLE:abc\n"
                                     "free text\n"
                                     "#A1 AC\"a note\"GT\n"
                                     "GG\n"
                                     "#B2 ACGTTT\n"
                                     "\n"
                                     "#A1 TT\n"
                                     "#B2 AA\n"
                                     "\n"
                                     "\n"
                                     "\n"
                                     "0.500\n"
                                     "0.250 0.125\n");
    EXPECT_TRUE(has(text, "# A data file tranlated from #mega\n[Profile]\n\t Title= \" :abc \"\n#free text\n")) << text;
    EXPECT_TRUE(has(text, "\t\t SampleSize=2\n\t\t SampleData={\nA1 1 ACGTGGTT\nB2 1 ACGTTTAA\n       }\n\n")) << text;
    EXPECT_TRUE(has(text, "\t\t     MatrixSize=2\n\t\t     LabelPosition=LINE \n\t\t     MatrixData={ \nA1 B2 \n0.0\n"
                          "0.500 0.0\n0.250 0.125 0.0\n}\n"))
        << text;
    EXPECT_FALSE(has(read_as(MegaFormat, "#mega\nTITLE:x\n#A ACG\n#B ACT\n"), "DistanceMatrix"));
}

TEST_F(ReaderTest, VeltranoGroupsAndPopulationFiles)
{
    std::filesystem::create_directory("pops");
    write_file("dist.txt", "h1 h2 h3\n0\n1 0\n");
    write_file("pops/North.pop", "25 northern\nh1 20\nh2 5\n");
    write_file("pops/East.pop", "3 eastern\nh3 3\n");
    std::string const text = read_as(VeltranoFormat, "3 My \"title\"\nNorth South\nEast\n\nignored\n");
    EXPECT_TRUE(has(text, "\t Title=\"3 My title\"\n\t NbSamples=3\n\t GenotypicData=0\n\t DataType=FREQUENCY\n"))
        << text;
    EXPECT_TRUE(has(text, "\t\t     MatrixSize=3\n")) << text;
    EXPECT_TRUE(has(text, "\t\t     MatrixData=EXTERN \"dist.txt\"\n")) << text;
    EXPECT_TRUE(has(text, "# 25 northern\n\t\t SampleName=\"pops/North\"\n\t\t SampleSize=25\n\t\t SampleData={\n"
                          "h1 20\nh2 5\n\n}\n\n"))
        << text;
    EXPECT_TRUE(has(text, "****ERROR**** Population pops/South.pop not found\n}\n\n")) << text;
    EXPECT_TRUE(has(text, "     \tNbGroups=3\n     \tIndividualLevel=0\n\t\tGroup={\n\"pops/North\"\n\"pops/South\"\n"
                          "}\n \t\tGroup={\n\"pops/East\"\n}\n\n"))
        << text;
    EXPECT_TRUE(has(read_as(VeltranoFormat, " 3 blank first\nNorth\n"), "     \tNbGroups=0\n"));
}

}  // namespace
