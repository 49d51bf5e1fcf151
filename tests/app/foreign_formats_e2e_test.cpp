// End-to-end translations through the tavicore binary between the project
// format and GenePop, PHYLIP, MEGA and Veltrano: round trips that keep the
// genotypes, haplotypes, counts, sample sizes and groups, the headers the
// formats begin with, and, when Debian's python3-biopython and phylip are
// installed, their readers on our output (the tests that need them skip
// cleanly otherwise; by hand: /usr/bin/python3 -c "from Bio import AlignIO;
// print(len(AlignIO.read('one.phy', 'phylip')))" and
// /usr/lib/phylip/bin/dnadist with the file as "infile").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

char const* const genotypic_project = R"([Profile]
  Title="Two towns"
  NbSamples=2
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="Town1"
  SampleSize=6
  SampleData={
    i1 2 12 3
         14 3
    i2 1 12 ?
         12 ?
}
  SampleName="Town2"
  SampleSize=4
  SampleData={
    j1 1 14 5
         16 3
    j2 1 16 5
         16 5
}
)";

char const* const dna_project = R"([Profile]
  Title="DNA"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="list"
  HaplList={
    hapA ACGTACGTAA
    hapB ACGTACGTTA
    hapC TCGTACGTAA
}
[[Samples]]
  SampleName="North"
  SampleSize=3
  SampleData={
    hapA 2
    hapC 1
}
  SampleName="South"
  SampleSize=4
  SampleData={
    hapB 3
    hapC 1
}
[[Structure]]
  StructureName="two"
  NbGroups=2
  Group={
    "North"
  }
  Group={
    "South"
  }
)";

class ForeignFormatsE2E : public TavicoreTest {
protected:
    // Translates input into output; extra lines follow the output line.
    int translate(char const* from, char const* to, std::string const& input, std::string const& output,
                  std::vector<std::string> const& extra = {})
    {
        std::string text = cwd() + "\ntranslate\n" + from + "\n" + to + "\n" + input + "\n" + output + "\n";
        for (auto const& line : extra) text += line + "\n";
        write_file("tav_run.txt", text);
        return tavicore().status;
    }
    std::string log() { return read_file("Tavimoro_log.txt"); }

    static bool biopython() { return std::system("/usr/bin/python3 -c 'import Bio' >/dev/null 2>&1") == 0; }
    // Runs a Python script with Debian's interpreter; its standard output.
    static std::string python(std::string const& script)
    {
        write_file("check.py", script);
        std::string const out = "check.out";
        if (std::system(("/usr/bin/python3 check.py > " + out + " 2>&1").c_str()) != 0) return "failed: " + read_file(out);
        return read_file(out);
    }
};

// GenePop genotypes with the allele codes of each locus renumbered by first
// appearance: population -> individuals -> per-locus unordered pairs.
using Genotypes = std::vector<std::vector<std::vector<std::pair<int, int>>>>;
Genotypes genepop_genotypes(std::string const& text)
{
    Genotypes pops;
    std::map<std::pair<std::size_t, std::string>, int> number;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);   // title
    while (std::getline(in, line)) {
        if (line == "POP") {
            pops.emplace_back();
            continue;
        }
        if (pops.empty() || line.find(',') == std::string::npos) continue;
        std::istringstream tokens(line.substr(line.find(',') + 1));
        std::vector<std::pair<int, int>> loci;
        std::string token;
        for (std::size_t l = 0; tokens >> token; ++l) {
            std::size_t const half = token.size() / 2;
            auto code = [&](std::string const& c) {
                if (std::stoi(c) == 0) return 0;
                auto const key = std::make_pair(l, c);
                if (!number.count(key)) number[key] = static_cast<int>(number.size()) + 1;
                return number[key];
            };
            int a = code(token.substr(0, half));
            int b = code(token.substr(half));
            loci.emplace_back(std::min(a, b), std::max(a, b));
        }
        pops.back().push_back(loci);
    }
    return pops;
}

TEST_F(ForeignFormatsE2E, GenepopRoundTripKeepsEveryGenotype)
{
    write_file("p.tvp", genotypic_project);
    ASSERT_EQ(translate("Tavimoro", "Genepop", "p.tvp", "first.gen"), 0);
    std::string const first = read_file("first.gen");
    EXPECT_EQ(first.substr(0, first.find("POP")), "Title line:\"Two towns\"\nLocus_1\nLocus_2\n") << first;
    Genotypes const g1 = genepop_genotypes(first);
    ASSERT_EQ(g1.size(), 2u) << first;
    EXPECT_EQ(g1[0].size(), 3u);   // i1 twice, i2 once
    EXPECT_EQ(g1[1].size(), 2u);
    EXPECT_EQ(g1[0][2][1], (std::pair<int, int>{0, 0}));   // i2's missing locus

    ASSERT_EQ(translate("Genepop", "Tavimoro", "first.gen", "back.tvp", {"1"}), 0);
    ASSERT_EQ(translate("Tavimoro", "Genepop", "back.tvp", "second.gen"), 0);
    EXPECT_EQ(genepop_genotypes(read_file("second.gen")), g1) << read_file("second.gen");
}

TEST_F(ForeignFormatsE2E, BiopythonReadsOurGenepop)
{
    if (!biopython()) GTEST_SKIP() << "python3-biopython is not installed";
    write_file("p.tvp", genotypic_project);
    ASSERT_EQ(translate("Tavimoro", "Genepop", "p.tvp", "out.gen"), 0);
    std::string const out = python(
        "from Bio.PopGen import GenePop\n"
        "r = GenePop.read(open('out.gen'))\n"
        "print(len(r.loci_list), len(r.populations), [len(p) for p in r.populations])\n"
        "print(r.populations[0][0][1], r.populations[0][2][1])\n");
    EXPECT_EQ(out, "2 2 [3, 2]\n[(2, 3), (2, 2)] [(2, 2), (None, None)]\n") << read_file("out.gen");
}

TEST_F(ForeignFormatsE2E, OneDnaSampleToPhylip)
{
    write_file("p.tvp", dna_project);
    ASSERT_EQ(translate("Tavimoro", "Phylip", "p.tvp", "all.phy"), 0);
    // Two samples are merged, with the notice, and names unique after the cut.
    std::string const all = read_file("all.phy");
    EXPECT_NE(all.find("  a single population.\n7     10\nhapA0     ACGTACGTAA\nhapA1     ACGTACGTAA\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("hapC0     TCGTACGTAA\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("hapC0     TCGTACGTAA\n"), all.rfind("hapC0")) << all;

    std::string one = dna_project;
    one = one.substr(0, one.find("  SampleName=\"South\""));
    one.replace(one.find("NbSamples=2"), 11, "NbSamples=1");
    write_file("one.tvp", one);
    ASSERT_EQ(translate("Tavimoro", "Phylip", "one.tvp", "one.phy"), 0);
    EXPECT_EQ(read_file("one.phy"), "3     10\nhapA0     ACGTACGTAA\nhapA1     ACGTACGTAA\nhapC0     TCGTACGTAA\n");
    if (biopython()) {
        EXPECT_EQ(python("from Bio import AlignIO\na = AlignIO.read('one.phy', 'phylip')\n"
                         "print(len(a), a.get_alignment_length())\n"),
                  "3 10\n");
    }
    if (std::filesystem::exists("/usr/lib/phylip/bin/dnadist")) {
        std::filesystem::copy_file("one.phy", "infile");
        ASSERT_EQ(std::system("printf 'Y\\n' | /usr/lib/phylip/bin/dnadist > /dev/null 2>&1"), 0);
        std::string const distances = read_file("outfile");
        EXPECT_EQ(distances.substr(0, 10), "    3\nhapA") << distances;
    }
}

TEST_F(ForeignFormatsE2E, BiopythonPhylipBecomesAOneSampleProject)
{
    // Written by Biopython's AlignIO.write(..., "phylip") for three
    // sequences of 12 bases (python3-biopython 1.80).
    write_file("bio.phy", " 3 12\nseqA       ACGTACGTAC GT\nseqB       ACGTACGTAC GA\nseq_long_n TCGTACGTAC GT\n");
    ASSERT_EQ(translate("Phylip", "Tavimoro", "bio.phy", "bio.tvp"), 0);
    std::string const project = read_file("bio.tvp");
    EXPECT_NE(project.find("\t\t SampleData={\nseqA 1 ACGTACGTACGT\nseqB 1 ACGTACGTACGA\nseq_long_n 1 TCGTACGTACGT\n}\n"),
              std::string::npos)
        << project;
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    EXPECT_EQ(tavicore({"bio.tvp", "s.tvs"}).status, 0);
    EXPECT_TRUE(has_line(read_file("bio.res/Tavimoro_log.txt"), "Successful run of bio.tvp"));
}

// The sequences of a MEGA file in order, without their names.
std::vector<std::string> mega_sequences(std::string const& text)
{
    std::vector<std::string> sequences;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 1 && line[0] == '#' && line != "#mega") sequences.push_back(line.substr(line.find("  ") + 2));
    return sequences;
}

TEST_F(ForeignFormatsE2E, MegaRoundTripKeepsHaplotypesAndCounts)
{
    write_file("p.tvp", dna_project);
    ASSERT_EQ(translate("Tavimoro", "Mega", "p.tvp", "first.meg"), 0);
    std::string const first = read_file("first.meg");
    EXPECT_EQ(first.substr(0, 20), "#mega\nTITLE:DNA\n  As") << first;
    std::vector<std::string> const expected = {"ACGTACGTAA", "ACGTACGTAA", "TCGTACGTAA", "ACGTACGTTA",
                                               "ACGTACGTTA", "ACGTACGTTA", "TCGTACGTAA"};
    EXPECT_EQ(mega_sequences(first), expected);
    ASSERT_EQ(translate("Mega", "Tavimoro", "first.meg", "back.tvp"), 0);
    ASSERT_EQ(translate("Tavimoro", "Mega", "back.tvp", "second.meg"), 0);
    EXPECT_EQ(mega_sequences(read_file("second.meg")), expected) << read_file("second.meg");
}

TEST_F(ForeignFormatsE2E, VeltranoSetReadsBackWithItsSizesAndGroups)
{
    write_file("p.tvp", dna_project);
    ASSERT_EQ(translate("Tavimoro", "Veltrano", "p.tvp", "main.vel"), 0);
    EXPECT_EQ(read_file("main.vel"), "2 DNA\n1 \n2 \n");
    EXPECT_EQ(read_file("North1.pop"), "3 North\nhapA  2\nhapC  1\n");
    EXPECT_EQ(read_file("North2.pop"), "4 South\nhapB  3\nhapC  1\n");
    // The main file names the populations by the files' names.
    write_file("main.vel", "2 DNA\nNorth1\nNorth2\n");
    // Without its distance-matrix file the set loads as no project: nothing
    // is written rather than a project that lacks its matrix.
    EXPECT_EQ(translate("Veltrano", "Tavimoro", "main.vel", "back.tvp", {"missing.dis", ""}), 1);
    EXPECT_FALSE(exists("back.tvp"));
    write_file("dist.dis", "hapA hapB hapC\n0\n1 0\n1 2 0\n");
    ASSERT_EQ(translate("Veltrano", "Tavimoro", "main.vel", "back.tvp", {"dist.dis", ""}), 0);
    std::string const back = read_file("back.tvp");
    EXPECT_NE(back.find("\t\t SampleName=\"North1\"\n\t\t SampleSize=3\n"), std::string::npos) << back;
    EXPECT_NE(back.find("\t\t SampleName=\"North2\"\n\t\t SampleSize=4\n"), std::string::npos) << back;
    EXPECT_NE(back.find("     \tNbGroups=2\n     \tIndividualLevel=0\n\t\tGroup={\n\"North1\"\n}\n \t\tGroup={\n"
                        "\"North2\"\n}\n\n"),
              std::string::npos)
        << back;
}

TEST_F(ForeignFormatsE2E, VeltranoFileNamesStayInTheCurrentDirectory)
{
    std::string project = dna_project;
    project.replace(project.find("\"North\""), 7, "\"../N\"");
    project.replace(project.find("\"North\""), 7, "\"../N\"");
    write_file("p.tvp", project);
    ASSERT_EQ(translate("Tavimoro", "Veltrano", "p.tvp", "main.vel"), 0);
    EXPECT_TRUE(exists(".._N1.pop"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "N1.pop"));

    // A population file named like the translation's input is not written.
    write_file("North1.pop", dna_project);
    ASSERT_EQ(translate("Tavimoro", "Veltrano", "North1.pop", "main.vel"), 0);
    EXPECT_EQ(read_file("North1.pop"), dna_project);
    EXPECT_EQ(read_file("North2.pop"), "4 South\nhapB  3\nhapC  1\n");
    EXPECT_NE(log().find("\t\tNorth1.pop is a file this translation read: it was not written\n"), std::string::npos)
        << log();
}

// Every file a translation writes is a new file of its own: a symbolic
// link, a dangling link or a second name planted at the output project, at
// a population file of a Veltrano export (named after the data) or at its
// matrix file is replaced, never written through; the file outside is
// left as it was, and none is created outside.
TEST_F(ForeignFormatsE2E, OutputsAreNewFilesOfTheirOwn)
{
    namespace fs = std::filesystem;
    write_file("p.tvp", dna_project);
    write_file("in.gen", "Title line\nL1\nPop\na1, 0101\na2, 0102\nPop\nb1, 0202\n");
    fs::create_directory("outside");
    struct Translation {
        char const* from;
        char const* to;
        char const* input;
        std::vector<std::string> extra;
        char const* planted;   // a file the translation writes
    };
    Translation const translations[] = {
        {"Genepop", "Tavimoro", "in.gen", {"1"}, "out.tvp"},
        {"Tavimoro", "Veltrano", "p.tvp", {}, "out.tvp"},
        {"Tavimoro", "Veltrano", "p.tvp", {}, "North1.pop"},
        {"Tavimoro", "Veltrano", "p.tvp", {}, "dist_mat.dis"},
    };
    enum class Link { symbolic, dangling, hard };
    for (Translation const& t : translations)
        for (Link link : {Link::symbolic, Link::dangling, Link::hard}) {
            SCOPED_TRACE(std::string(t.to) + " " + t.planted + " " + std::to_string(static_cast<int>(link)));
            fs::remove(t.planted);
            fs::remove("outside/created");
            write_file("outside/target", "precious\n");
            if (link == Link::symbolic) fs::create_symlink(dir / "outside/target", t.planted);
            if (link == Link::dangling) fs::create_symlink(dir / "outside/created", t.planted);
            if (link == Link::hard) fs::create_hard_link("outside/target", t.planted);
            ASSERT_EQ(translate(t.from, t.to, t.input, "out.tvp", t.extra), 0) << log();
            EXPECT_EQ(read_file("outside/target"), "precious\n");
            EXPECT_FALSE(fs::exists("outside/created"));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.planted)));
            EXPECT_EQ(fs::hard_link_count(t.planted), 1u);
            EXPECT_NE(read_file(t.planted), "");
        }
}

// The individual lines of a BIOSYS file of data type 1, without the sample
// lines.
std::vector<std::string> biosys_individuals(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text.substr(text.find("DATYP=1,ALPHA\n")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);   // the format
    while (std::getline(in, line))
        if (line.size() > 10 && line.substr(0, 4).find_first_not_of("0123456789 ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST_F(ForeignFormatsE2E, BiosysRoundTripKeepsGenotypesAndCounts)
{
    write_file("p.tvp", genotypic_project);
    ASSERT_EQ(translate("Tavimoro", "Biosys", "p.tvp", "first.bio"), 0);
    std::string const first = read_file("first.bio");
    EXPECT_EQ(first.substr(0, first.find("STEP DATA:")),
              "Two towns\nNOTU=2, NLOC=2, NALL=" + first.substr(first.find("NALL=") + 5, first.find(", CRT") -
                                                                                            first.find("NALL=") - 5) +
                  ", CRT;\n(2(1X,A7))\nLOCI00 LOCI01 \n\n")
        << first;
    std::vector<std::string> const individuals = biosys_individuals(first);
    ASSERT_EQ(individuals.size(), 5u) << first;   // i1 twice, i2, j1, j2
    EXPECT_EQ(individuals[0], individuals[1]);
    ASSERT_EQ(translate("Biosys", "Tavimoro", "first.bio", "back.tvp"), 0);
    ASSERT_EQ(translate("Tavimoro", "Biosys", "back.tvp", "second.bio"), 0);
    EXPECT_EQ(biosys_individuals(read_file("second.bio")), individuals) << read_file("second.bio");

    write_file("h.tvp", dna_project);
    ASSERT_EQ(translate("Tavimoro", "Biosys", "h.tvp", "h.bio"), 0);
    EXPECT_EQ(read_file("h.bio"), "  It is not possible to translate Haplotypic data into the\n  BIOSYS format.\n");
}

TEST_F(ForeignFormatsE2E, GenepopCodesWidenBeyond99Alleles)
{
    // One locus with 120 alleles: three digits per allele throughout.
    std::string project = "[Profile]\n  Title=\"Many\"\n  NbSamples=1\n  DataType=STANDARD\n  GenotypicData=0\n"
                          "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"M\"\n"
                          "  SampleSize=120\n  SampleData={\n";
    for (int a = 1; a <= 120; ++a) project += "    h" + std::to_string(a) + " 1 " + std::to_string(a) + "\n";
    write_file("many.tvp", project + "}\n");
    ASSERT_EQ(translate("Tavimoro", "Genepop", "many.tvp", "many.gen"), 0);
    std::istringstream in(read_file("many.gen"));
    std::string line;
    std::set<std::string> codes;
    while (std::getline(in, line)) {
        if (line.find(" , ") == std::string::npos) continue;
        std::string const token = line.substr(line.find(" , ") + 3);
        EXPECT_EQ(token.size(), 7u) << line;   // six digits and a blank
        EXPECT_EQ(token.substr(3, 3), "000") << line;
        codes.insert(token.substr(0, 3));
    }
    EXPECT_EQ(codes.size(), 120u);
}

}  // namespace
