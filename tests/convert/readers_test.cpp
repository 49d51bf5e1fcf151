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

#include "app/format_translation.h"
#include "report/scratch_dir.h"

namespace {

// Fixture that runs one foreign-format reader on a short text and hands back what it wrote. Each
// call builds its own imp_exp and its own output stream, so nothing carries over from one input to
// the next inside a test; only the files in the scratch directory stay. The tests then look for
// fragments of the returned text, and join neighbouring lines in one fragment where their order or
// adjacency matters.
class ReaderTest : public ScratchDirTest {
protected:
    // Reads the file holding text with the reader of code.
    std::string read_as(int code, std::string const& text, int genotypic = 0)
    {
        // The name is the same at each call, so a test that reads several inputs relies on the
        // earlier content being replaced.
        write_file("input.txt", text);
        std::ostringstream out;
        imp_exp t;
        t.input_name = "input.txt";
        t.out_stream = &out;
        t.format = code;
        t.genepop_genotypic = genotypic;
        // These two names belong to the Veltrano test, which must create dist.txt and the pops
        // directory under exactly these names. The directory keeps its final slash because the
        // population name is joined straight to it: "pops/" and "North" give "pops/North".
        t.matrix_file = "dist.txt";
        t.pop_directory = "pops/";
        // The reader is called directly, not through import_data. A code without a case runs no
        // reader and returns an empty text.
        switch (code) {
        case GenepopFormat: t.read_gen_pop(); break;
        case PhylipFormat: t.read_phylip(); break;
        case MegaFormat: t.read_mega(); break;
        case VeltranoFormat: t.read_veltrano(); break;
        case BiosysFormat: t.read_biosys(); break;
        default: break;
        }
        return out.str();
    }
    // An empty part is found in any text, so a fragment passed here must hold at least one
    // character to test anything.
    static bool has(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }
};

// In genotypic mode an individual takes two rows, the first alleles above the second ones: 0102
// and 0304 become "1 3" over "2 4". A token of zeros or an empty token puts a ? in both rows. The
// number after the name is the rank in its own population, so c starts again at 1 and d is 2.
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
    // The separator is matched in either case, POP and pop giving 2 samples. The count stands in
    // the profile, ahead of the data, and would be larger if the title or the locus line were
    // taken for separators.
    EXPECT_TRUE(has(text, "\t Title=\"Population survey\"\n\t NbSamples=2\n\t GenotypicData=1\n")) << text;
    EXPECT_TRUE(has(text, "# The names of the loci taken from the GenePop file are listed below as comments\n"
                          "# Pop1, Loc2\n\n\n[Data]\n"))
        << text;
    // The second row is indented by 35 = 26 + 9, the 9 being the characters of "a_1   1  ", so
    // that its alleles stand under those of the first row.
    std::string const a_line = std::string(26, ' ') + "a_1   1  1 ? \n" + std::string(35, ' ') + "2 ? \n";
    EXPECT_TRUE(has(text, a_line)) << text;
    // The faulty token is reported as one piece with its tab, which shows that the tab did not
    // split it into two genotypes.
    EXPECT_TRUE(has(text, "# error in definition of allele 0303\t0101\n")) << text;
    // Each sample's size is the number of its individuals (c continues on a
    // second line: one individual).
    EXPECT_TRUE(has(text, "[[Samples]]\n\t\t SampleName= \"Population1\"\n\t\t SampleSize=2\n")) << text;
    EXPECT_TRUE(has(text, "     }\n\n\t\t SampleName= \"Population2\"\n"
                          "\t\t SampleSize=2\n\t\t SampleData={\n"))
        << text;
    EXPECT_TRUE(has(text, std::string(26, ' ') + "c_1   1  1 3 \n" + std::string(35, ' ') + "2 4 \n")) << text;
    EXPECT_TRUE(has(text, "# error in definition of allele \n")) << text;
    EXPECT_TRUE(has(text, "d_2   1  1 2 ? \n" + std::string(35, ' ') + "1 2 ? \n")) << text;
    // The last 8 characters are five blanks, the brace and two line ends: the last sample is
    // closed although no separator follows it.
    EXPECT_EQ(text.substr(text.size() - 8), "     }\n\n");
}

// Too many tokens lead to a remark in the output.
TEST_F(ReaderTest, GenepopTokensBeyondTheLimitAreReported)
{
    std::string line = "x,";
    // 10001 is the smallest number of tokens above the limit of 10000.
    for (int k = 0; k < 10001; ++k) line += " 0102";
    std::string const text = read_as(GenepopFormat, "t\nL1\nPop\n" + line + "\n", 0);
    // Only the first 400 characters are shown on failure, as the text may hold thousands of
    // alleles.
    EXPECT_TRUE(has(text, "# more than 10000 genotype tokens for one individual: the rest are left out\n")) << text.substr(0, 400);
}

// The brace in the expected fragment comes straight after the row with allele 1, so a second row
// holding allele 2 would make the test fail.
TEST_F(ReaderTest, GenepopHaplotypicWritesFirstAllelesOnly)
{
    std::string const text = read_as(GenepopFormat, "t\nL1\nPop\nx, 0102\n", 0);
    EXPECT_TRUE(has(text, "\t GenotypicData=0\n")) << text;
    EXPECT_TRUE(has(text, "x_1   1  1 \n     }\n")) << text;
}

// The first line is the title whatever it holds; the lines after it, up to
// the first "Pop", are the locus names. An empty or blank first line is an
// empty title, never the first locus name taken for one.
TEST_F(ReaderTest, GenepopTitleIsTheFirstLine)
{
    struct Case {
        char const* what;
        char const* input;
        char const* title;
        char const* loci;   // the comment lines of the locus names
    };
    // A double quote in the title becomes a blank, since the title is itself written between
    // quotes: both quotes around Trout leave one blank each, hence the two blanks before 2024,
    // while the blanks at the end are dropped. The Veltrano reader differs and removes the quotes
    // without a trace.
    Case const cases[] = {
        {"a title", "Trout\nLocA\nLocB\nPop\nx, 0102 0303\n", "Trout", "# LocA\n# LocB\n"},
        {"an empty title", "\nLocA\nLocB\nPop\nx, 0102 0303\n", "", "# LocA\n# LocB\n"},
        {"a blank title", " \t \nLocA, LocB\nPop\nx, 0102 0303\n", "", "# LocA, LocB\n"},
        {"a title with quotes and trailing blanks", "\"Trout\" 2024  \nLocA\nPop\nx, 0102\n", " Trout  2024",
         "# LocA\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const text = read_as(GenepopFormat, c.input, 1);
        EXPECT_TRUE(has(text, std::string("\t Title=\"") + c.title + "\"\n\t NbSamples=1\n")) << text;
        // The locus names are tied to the heading before them and to [Data] after them, so a title
        // listed as a locus, or a first locus lost to the title, would break the match.
        EXPECT_TRUE(has(text, std::string("listed below as comments\n") + c.loci + "\n\n[Data]\n")) << text;
    }
}

TEST_F(ReaderTest, PhylipLayouts)
{
    // The separator is checked together with the entries because the two depend on each other:
    // NONE goes with characters joined into one string, WHITESPACE with fields kept apart.
    struct Case {
        char const* what;
        std::string input;
        char const* separator;
        std::string entries;
    };
    // The 120 bases come in blocks of 50, 50 and 20, and the names stand in the first block only.
    // Later lines therefore belong to a sequence by their place in the block.
    std::string const interleaved =
        " 2 120\n"
        "seqA       ACGTACGTAC GTACGTACGT ACGTACGTAC GTACGTACGT ACGTACGTAC\n"
        "sequence_l ACGAACGAAC GAACGAACGA ACGAACGAAC GAACGAACGA ACGAACGAAC\n\n"
        "           GTACGTACGT ACGTACGTAC GTACGTACGT ACGTACGTAC GTACGTACGT\n"
        "           GAACGAACGA ACGAACGAAC GAACGAACGA ACGAACGAAC GAACGAACGA\n\n"
        "           ACGTACGTAC GTACGTACGT \n"
        "           ACGAACGAAC GAACGAACGA \n";
    std::string acgt, acga;
    // 30 repeats of 4 bases make the 120 expected for each sequence.
    for (int k = 0; k < 30; ++k) {
        acgt += "ACGT";
        acga += "ACGA";
    }
    // The second number of the header is the length that tells similar lines apart: "A C G" is
    // three characters for a length of 3, "12 14" two fields for a length of 2. In the wrapped
    // case a sequence goes on to the next line until it has its 8 characters. The name takes the
    // first 10 characters, and a blank inside it becomes an underscore.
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
        // The opening and closing braces are part of the fragment, so an extra or missing sequence
        // fails too.
        EXPECT_TRUE(has(text, "\t\t SampleData={\n" + c.entries + "}\n")) << text;
    }
    // The sample size is the number declared in the header, 12, and not the single sequence that
    // follows.
    EXPECT_TRUE(has(read_as(PhylipFormat, "12 5\nalpha     ACGTA\n"), "\t\t SampleSize= 12\n"));
}

// A sequence is gathered under its label from several places: A1 gets ACGT once the quoted note is
// taken out, GG from the next line and TT from the second block, which makes ACGTGGTT.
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
    // The input rows hold only the values below the diagonal. The reader adds the diagonal itself,
    // a first row of 0.0 and then 0.0 at the end of each row, so "0.500" becomes "0.500 0.0".
    EXPECT_TRUE(has(text, "\t\t     MatrixSize=2\n\t\t     LabelPosition=LINE \n\t\t     MatrixData={ \nA1 B2 \n0.0\n"
                          "0.500 0.0\n0.250 0.125 0.0\n}\n"))
        << text;
    // With nothing after the sequences, no matrix section is written at all.
    EXPECT_FALSE(has(read_as(MegaFormat, "#mega\nTITLE:x\n#A ACG\n#B ACT\n"), "DistanceMatrix"));
}

// Three populations are named but South.pop is left out on purpose, to see how the reader goes on
// after a file it cannot open.
TEST_F(ReaderTest, VeltranoGroupsAndPopulationFiles)
{
    // The directory has to exist before the two population files are written into it.
    std::filesystem::create_directory("pops");
    write_file("dist.txt", "h1 h2 h3\n0\n1 0\n");
    write_file("pops/North.pop", "25 northern\nh1 20\nh2 5\n");
    write_file("pops/East.pop", "3 eastern\nh3 3\n");
    std::string const text = read_as(VeltranoFormat, "3 My \"title\"\nNorth South\nEast\n\nignored\n");
    EXPECT_TRUE(has(text, "\t Title=\"3 My title\"\n\t NbSamples=3\n\t GenotypicData=0\n\t DataType=FREQUENCY\n"))
        << text;
    EXPECT_TRUE(has(text, "\t\t     MatrixSize=3\n")) << text;
    // The matrix is referred to by its file name, and its values are not copied into the project.
    EXPECT_TRUE(has(text, "\t\t     MatrixData=EXTERN \"dist.txt\"\n")) << text;
    // The first line of a population file is kept as a comment. Its number, 25, agrees with the
    // sum of the counts, 20 + 5.
    EXPECT_TRUE(has(text, "# 25 northern\n\t\t SampleName=\"pops/North\"\n\t\t SampleSize=25\n\t\t SampleData={\n"
                          "h1 20\nh2 5\n\n}\n\n"))
        << text;
    // A missing file leaves an error text inside the sample, whose brace is still closed.
    EXPECT_TRUE(has(text, "****ERROR**** Population pops/South.pop not found\n}\n\n")) << text;
    // Each input line of names makes one group, up to the empty line. South stays in its group
    // although its file was not found.
    EXPECT_TRUE(has(text, "     \tNbGroups=3\n     \tIndividualLevel=0\n\t\tGroup={\n\"pops/North\"\n\"pops/South\"\n"
                          "}\n \t\tGroup={\n\"pops/East\"\n}\n\n"))
        << text;
    // The blank in front matters: here the leading 3 gives NbGroups=0, against 3 when the digit is
    // the first character of the line.
    EXPECT_TRUE(has(read_as(VeltranoFormat, " 3 blank first\nNorth\n"), "     \tNbGroups=0\n"));
}

// With data type 1 the format line fixes the columns: 7 for the name, 3 skipped, then for each
// locus one blank and two alleles of 2 characters. In the line of ind1, 1214 is split into 12 and
// 14 and 0305 into 03 and 05, so the rows read "12 03" and "14 05". NEXT closes a population.
TEST_F(ReaderTest, BiosysHeadAndDataTypeOne)
{
    std::string const text = read_as(BiosysFormat,
                                     "\nShort\n"
                                     "NOTU=2, NLOC=2, NALL=6, CRT;\n"
                                     "(2(1X,A7))\n"
                                     "step data:\n"
                                     "DATYP=1,ALPHA\n"
                                     "(A7,3X,2(1X,A2,A2))\n"
                                     "Pop one\n"
                                     "ind1       1214 0305\n"
                                     "NEXT\n"
                                     "Pop two\n"
                                     "ind2       1616 05\n"
                                     "NEXT\n");
    // The empty line at the top is passed over and the first line with text gives the title;
    // NbSamples comes from NOTU.
    EXPECT_TRUE(has(text, "[Profile]\n\t Title= \" Short \"\n\t NbSamples=2\n\t GenotypicData=1\n")) << text;
    // The lines between the parameters and the data type are kept as comments, and "step data:" is
    // recognised in small letters.
    EXPECT_TRUE(has(text, "#The locus listing of Mega has been commented out\n#(2(1X,A7))\n#step data:\n#\n#\n"))
        << text;
    EXPECT_TRUE(has(text, "#Number of lines=1\n#Name field has length 7 followed by 3 blanks\n#There are 2 loci, \n"
                          "#\tformat of line number 0 : 2 loci, (1X, A2, A2)\n"
                          "#The given number of loci is compatible with the actual number of loci\n"))
        << text;
    // The first allele of the first locus stands in characters 12 and 13.
    EXPECT_TRUE(has(text, "\t\t SampleName=\"Pop one\"\n\t\t SampleSize= 100  #Wrong on purpose,  but it does not "
                          "matter here \n\t\t SampleData={\nind1    1 12 03 \n\t\t 14 05 \n}\n"))
        << text;
    // A line that ends before its fields ends the allele texts there.
    EXPECT_TRUE(has(text, "ind2    1 16 05 \n\t\t 16  \n}\n")) << text;
}

// These data types give totals per genotype, from which the reader makes up individuals. At the
// first locus 2 of 0102, none of 0303 and 5 of 0404 make 7, at the second 7 of 0505. Individual k
// takes the k-th genotype of each locus, so ind1 is 01/02 with 05/05 and ind7 is 04/04 with 05/05.
TEST_F(ReaderTest, BiosysGenotypeCountsAndFrequencies)
{
    std::string const counts = read_as(BiosysFormat,
                                       "Counts\nNOTU=1, NLOC=2\nSTEP DATA\nDATYP=2\n"
                                       "(5X,10(1X,A2,A2,1X,I3))\n"
                                       "Valley\n"
                                       "      0102   2 0303   0 0404   5\n"
                                       "      0505   7\n");
    // The format has room for 10 groups a line while NLOC is 2. The mismatch is only remarked on,
    // and the data are still read.
    EXPECT_TRUE(has(counts, "#\tformat of line number 0 : 10 loci, (1X, A2, A2, 1X, I3)\n#!!!!Nb of Loci is not "
                            "compatible!!!\n"))
        << counts;
    EXPECT_TRUE(has(counts, "\t\t SampleSize=7\n\t\t SampleData={\nind1   1   01 05\n             02 05\n"))
        << counts;
    EXPECT_TRUE(has(counts, "ind7   1   04 05\n             04 05\n}\n\n")) << counts;
    // An eighth individual would mean that a count was overrun or that the genotype with count 0
    // had produced one.
    EXPECT_FALSE(has(counts, "ind8"));

    // F4.3 places the decimal point when the field has none: " 333" reads as 0.333 and "0667" as
    // 0.667.
    std::string const frequencies = read_as(BiosysFormat,
                                            "Freq\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n"
                                            "(5X,2(1X,A2,A2,1X,F4.3))\n"
                                            "Hill\n"
                                            "size:   30\n"
                                            "      0101  333 0102 0667\n");
    // 0.333 x 30 gives 9 individuals, 0.667 x 30 gives 20.
    EXPECT_TRUE(has(frequencies, "\t\t SampleSize=30\n")) << frequencies;
    // 0.333 x 30 is 9.99 and is cut down to 9, not rounded to 10, so ind9 is the last one with
    // 01/01.
    EXPECT_TRUE(has(frequencies, "ind9   1   01\n")) << frequencies;
    // The brace directly after ind29 shows that the list ends at 9 + 20 = 29, while the sample
    // size remains the 30 stated in the input.
    EXPECT_TRUE(has(frequencies, "ind29   1   01\n             02\n}")) << frequencies;
}

// The absent text marks how far the reader got. A width refused in the format line leaves no
// [Data], whereas a frequency is refused only while the data are read, so there the missing part
// is SampleSize.
TEST_F(ReaderTest, BiosysLinesThatEndTheReading)
{
    struct Case {
        char const* what;
        std::string input;
        char const* present;
        char const* absent;
    };
    // 100 blanks put NOTU at character 101, just past the part of the line that is searched, and
    // the number of samples stays 0.
    std::string const far(100, ' ');
    // In the case of ten records, the nine slashes of the format each start a new record.
    Case const cases[] = {
        {"pairs beyond the 100th character", "T\n" + far + "NOTU=3\nSTEP DATA\n", "\t NbSamples=0\n", "NbSamples=3"},
        {"data-type line opening with a blank", "T\nNOTU=1\nSTEP DATA\n DATYP=1\n(A7,3X,1(1X,A2,A2))\n", "#\n#\n",
         "[Data]"},
        {"ten records", "T\nNOTU=1\nSTEP DATA\nDATYP=1\n(A7,3X,1(1X,A2,A2)/////////)\n", " ***** ERROR *****\n",
         "format of line number"},
        {"type-2 group without 1X", "T\nNOTU=1\nSTEP DATA\nDATYP=2\n(5X,1(1X,A2,A2,2X,I3))\n", " ***** ERROR *****\n",
         "format of line number 1"},
        // Widths adding up to no advance (1 + 2 - 8 + 1 + 4 = 0) would read
        // the same place of a data line for ever; any negative width is
        // refused before the data.
        {"type-3 group of no advance",
         "T\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(5X,2(1X,A2,A-8,1X,F4.3))\nHill\nsize:   30\n      0101  333 0102 0667\n",
         " ***** ERROR *****\n# a field of the format \"(5X,2(1X,A2,A-8,1X,F4.3))\" has a negative width: the reading "
         "stops here\n",
         "[Data]"},
        {"type-1 name field of negative width", "T\nNOTU=1\nSTEP DATA\nDATYP=1\n(A-7,3X,1(1X,A2,A2))\nPop\nind1 0101\n",
         "has a negative width: the reading stops here\n", "[Data]"},
        // A frequency field whose 'd' exponent makes 0 x 10^9999999 (not a
        // number) or 9 x 10^30 individuals: no count can be made of it.
        {"frequency that is not a number",
         "T\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(5X,2(1X,A2,A2,1X,F9.3))\nHill\nsize:   30\n"
         "      0101 0d9999999 0102 0d9999999\n",
         " ***** ERROR *****\n# the frequency field \"0d9999999\" of sample \"Hill\" holds no frequency: the reading "
         "stops here\n",
         "SampleSize"},
        // An allele field of no width gives genotypes without an allele,
        // which no project holds: refused before the counts make any.
        {"type-3 allele field of no width",
         "T\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(5X,1(1X,A2,A0,1X,F4.3))\nHill\nsize:   30\n      01 0500\n",
         "# an allele field of the format \"(5X,1(1X,A2,A0,1X,F4.3))\" has no width: the reading stops here\n",
         "[Data]"},
        // Frequencies of 0.8 and 0.5 of 30 make 24 + 15 individuals of a
        // sample of 30: refused at the group that passes the size.
        {"type-3 frequencies adding up to more than 1",
         "T\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(5X,2(1X,A2,A2,1X,F4.3))\nHill\nsize:   30\n"
         "      0101 0800 0102 0500\n",
         "# the frequencies of sample \"Hill\" add up to more than 1: they give 39 individuals, and the sample has 30",
         "SampleSize"},
        {"frequency beyond every count",
         "T\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(5X,2(1X,A2,A2,1X,F4.3))\nHill\nsize:   30\n      0101 9d30\n",
         "# the frequency field \"9d30\" of sample \"Hill\" holds no frequency", "SampleSize"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const text = read_as(BiosysFormat, c.input);
        EXPECT_TRUE(has(text, c.present)) << text;
        // This check alone would pass on an empty output; the one before it proves that the reader
        // ran.
        EXPECT_FALSE(has(text, c.absent)) << text;
    }
}

}  // namespace
