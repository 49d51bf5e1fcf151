// One sample, one reading: the same data written in other ways give the
// same numbers in the document and the summary files.
// - An identifier given again in a sample ("H1 4" then "H1 1") is one
//   haplotype: its counts add up.
// - Genotypes of unknown phase: swapping an individual's two alleles at a
//   locus changes nothing; the count of lines and Theta(Hom) from it are not
//   defined and read N.A. (NA in theta.sum).
// - A site of ambiguity codes only gives one count of polymorphic sites in
//   every order.
// - The site frequency spectra read a site as the molecular diversity does:
//   an ambiguity code that overlaps the site's base is no allele, N is
//   missing, and a class is the number of copies that hold the allele.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// The document without its markup.
std::string plain_document(std::string const& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string out;
    bool tag = false;
    for (char c : text.str()) {
        if (c == '<') tag = true;
        if (!tag) out += c;
        if (c == '>') tag = false;
    }
    return out;
}

// The line of file that holds text, without what comes before it on the line.
std::string line_from(std::string const& file, std::string const& text)
{
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::size_t const at = line.find(text);
        if (at != std::string::npos) return line.substr(at);
    }
    return "(no line with " + text + ")";
}

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OneReading : public TavicoreTest {
protected:
    // Runs p.tvp (project) with p.tvs (settings) and glbstreams.txt (flags)
    // in the subdirectory sub; the run's directory.
    std::filesystem::path run_in(std::string const& sub, std::string const& project, std::string const& settings,
                                 std::string const& flags = "")
    {
        std::filesystem::path const d = std::filesystem::path(dir) / sub;
        std::filesystem::create_directories(d);
        std::ofstream(d / "p.tvp") << project;
        std::ofstream(d / "p.tvs") << settings;
        if (!flags.empty()) std::ofstream(d / "glbstreams.txt") << "summaries\n" << flags << "\n";
        TavicoreRun const r = run_tavicore(d, {"p.tvp", "p.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return d;
    }
};

std::string haplotype_sample(std::string const& h1_lines)
{
    return "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
           "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"P1\"\n  SampleSize=9\n  SampleData={\n" +
           h1_lines + "\n    H2 3 ACGTAT\n    H3 1 ACTTAT\n}\n";
}

// H1 x5, H2 x3, H3 x1 (n = 9, k = 3), written with H1 on one line or on
// two. Values from the formulas (python3, double precision):
// gene diversity 9/8 (1 - 35/81) = 0.6389; F = 35/81 = 0.43210 and the
// homozygosity 1 - H = 0.36111; theta(k) solves sum_{i<9} t/(t+i) = 3:
// 1.137478; theta(Hom) solves t (1 + 2(1+t)/((2+t)(3+t))) = 1/0.36111 - 1:
// 1.337343; pi = (5*3*1 + 5*1*2 + 3*1*1)/36 = 0.77778 and Fs =
// ln(S'/(1-S')) with S' = P(K >= 3 | theta = pi) = 0.47314 from the
// Stirling numbers: -0.10756.
TEST_F(OneReading, IdentifierGivenAgainIsOneHaplotype)
{
    std::string const settings = "TaskNumber=16771\nXMLOutput=0\nComputeTheta=15\nNumSimulFuTest=0\n"
                                 "NumIterationsNeutralityTests=100\n";
    std::string const flags = "_GENE_DIVERSITY_ _THETA_ _CHAKRABORTY_ _MOLECULAR_DIVERSITY_";
    std::vector<std::filesystem::path> const runs = {
        run_in("once", haplotype_sample("    H1 5 ACGTAC"), settings, flags),
        run_in("twice", haplotype_sample("    H1 4 ACGTAC\n    H1 1"), settings, flags)};
    for (std::filesystem::path const& d : runs) {
        SCOPED_TRACE(d.string());
        std::string const doc = plain_document(d / "p.res/p.htm");
        for (char const* line : {"Gene diversity           :  0.6389 +/-",
                                 "No. of haplotypes                            : 3",
                                 "Theta(Hom) :     1.337343", "Theta(k) :     1.137478",
                                 "Original No. of alleles(k)   :           3", "Fs                           :    -0.10756",
                                 "Observed F value                       :     0.43210",
                                 "Observed Homozygosity        :     0.36111"})
            EXPECT_NE(doc.find(line), std::string::npos) << line;
        EXPECT_EQ(read_text(d / "p.res/Tavimoro_log.txt").find("WARNING"), std::string::npos);
    }
    for (char const* file : {"gen_div.sum", "theta.sum", "chakra.sum", "mold_div.sum"})
        EXPECT_EQ(read_text(runs[0] / file), read_text(runs[1] / file)) << file;
}

std::string microsat_sample(std::string const& i3_first, std::string const& i3_second)
{
    return "[Profile]\n  NbSamples=1\n  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n"
           "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n"
           "  SampleSize=5\n  SampleData={\n    i1 1 152 201\n         152 201\n    i2 1 152 203\n"
           "         154 201\n    i3 1 " +
           i3_first + "\n         " + i3_second + "\n    i4 1 154 203\n         154 203\n    i5 1 152 201\n"
                                                   "         152 203\n}\n";
}

// The same five genotypes with individual i3's alleles at the second locus
// typed on the other line: the lines as typed are no haplotypes, so their
// count and Theta(Hom) are not defined (before: 4 lines either way, and
// Theta(Hom) 2.745658 or 3.712492).
TEST_F(OneReading, UnknownPhaseLinesAreNoHaplotypes)
{
    std::string const settings = "TaskNumber=3\nXMLOutput=0\nComputeTheta=15\n";
    std::vector<std::filesystem::path> const runs = {
        run_in("a", microsat_sample("152 201", "154 203"), settings, "_THETA_ _GENE_DIVERSITY_"),
        run_in("b", microsat_sample("152 203", "154 201"), settings, "_THETA_ _GENE_DIVERSITY_")};
    for (std::filesystem::path const& d : runs) {
        SCOPED_TRACE(d.string());
        std::string const doc = plain_document(d / "p.res/p.htm");
        EXPECT_EQ(line_from(doc, "No. of haplotypes"), "No. of haplotypes                   : N.A.");
        EXPECT_EQ(line_from(doc, "Theta(Hom) :"), "Theta(Hom) :         N.A.");
        EXPECT_EQ(line_from(doc, "S.D. Theta(Hom) :"), "S.D. Theta(Hom) :         N.A.");
        EXPECT_EQ(line_from(read_text(d / "theta.sum"), "\"S\""), "\"S\"\tNA\t(Hom)\tNA\t(k)\tNA\t(S)\tNA\t(Pi)");
    }
    // The documents differ only in i3's alleles, the same number of
    // characters, once the line of the run's duration (as long as its
    // digits) is left out.
    auto timeless = [](std::filesystem::path const& doc) {
        std::string const text = plain_document(doc);
        std::size_t const at = text.find("Total computing time for this run");
        if (at == std::string::npos) return text;
        std::size_t const end = text.find('\n', at);
        return text.substr(0, at) + (end == std::string::npos ? std::string() : text.substr(end));
    };
    EXPECT_EQ(timeless(runs[0] / "p.res/p.htm").size(), timeless(runs[1] / "p.res/p.htm").size());
    EXPECT_EQ(read_text(runs[0] / "gen_div.sum"), read_text(runs[1] / "gen_div.sum"));
}

// Three sequences with R, Y and M at site 1 and C/T at site 10. R and Y
// share no base (a transversion in the pairwise comparison), so site 1 is
// polymorphic whatever the order: 2 polymorphic sites; the pairs differ at
// 2 (x1-x2), 1 (x1-x3) and 0 (x2-x3) sites, pi = 3/3 = 1.
TEST_F(OneReading, SiteOfAmbiguityCodesOnlyInEveryOrder)
{
    std::vector<std::string> const orders = {"  x1 1 RCGTACGTAC\n  x2 1 YCGTACGTAT\n  x3 1 MCGTACGTAT\n",
                                             "  x3 1 MCGTACGTAT\n  x2 1 YCGTACGTAT\n  x1 1 RCGTACGTAC\n",
                                             "  x2 1 YCGTACGTAT\n  x3 1 MCGTACGTAT\n  x1 1 RCGTACGTAC\n"};
    for (std::size_t k = 0; k < orders.size(); ++k) {
        std::string const project =
            "[Profile]\n NbSamples=1\n DataType=DNA\n GenotypicData=0\n LocusSeparator=NONE\n MissingData='?'\n"
            "[Data]\n[[Samples]]\n SampleName=\"X\"\n SampleSize=3\n SampleData={\n" +
            orders[k] + "}\n";
        std::filesystem::path const d =
            run_in("order" + std::to_string(k), project, "TaskNumber=67\nXMLOutput=0\nNumSimulFuTest=0\n");
        std::string const doc = plain_document(d / "p.res/p.htm");
        SCOPED_TRACE(orders[k]);
        EXPECT_EQ(line_from(doc, "Number of polymorphic sites"), "Number of polymorphic sites                  : 2");
        EXPECT_EQ(line_from(doc, "Number of observed sites with transversions"),
                  "Number of observed sites with transversions  : 1");
        EXPECT_EQ(line_from(doc, "Mean number of pairwise differences").substr(0, 59),
                  "Mean number of pairwise differences          :     1.000000");
    }
}

// Spectra of two samples of four sequences, each case worked out by hand
// from the sites as the molecular diversity reads them.
TEST_F(OneReading, SpectraReadSitesAsTheMolecularDiversity)
{
    struct Case {
        char const* name;
        char const* a;   // sample A's sequences
        char const* b;   // sample B's sequences
        char const* mafA;
        char const* mafB;
        char const* jointCorner;   // cell (d1_4, d0_4) of the joint minor spectrum
        char const* sites;         // sites and polymorphic sites
    };
    std::vector<Case> const cases = {
        // Site 3 holds G in 7 sequences and R (A or G) in one: monomorphic,
        // class 0; site 5 is A/G with G (3 of 8 copies) the minor allele,
        // 1 copy in A and 2 in B. Sites 1 to 4 go to class 0.
        {"ambiguity code", "a1 1 ACGTA\na2 1 ACGTA\na3 1 ACGTG\na4 1 ACGTA\n",
         "b1 1 ACRTA\nb2 1 ACGTA\nb3 1 ACGTG\nb4 1 ACGTG\n", "4\t1\t0\t0\t0", "4\t0\t1\t0\t0", "0", "5\t1"},
        // Site 1 holds G in three copies of A and N in the fourth, A in
        // all of B: G is the minor allele (3 of 7 known copies), held by 3
        // copies of A (not 4: N is missing, not an allele) and none of B.
        {"N", "a1 1 GC\na2 1 GC\na3 1 GC\na4 1 NC\n", "b1 1 AC\nb2 1 AC\nb3 1 AC\nb4 1 AC\n", "1\t0\t0\t1\t0",
         "2\t0\t0\t0\t0", "0", "2\t1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const project =
            std::string("[Profile]\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                        "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"A\"\n  SampleSize=4\n  SampleData={\n") +
            c.a + "}\n  SampleName=\"B\"\n  SampleSize=4\n  SampleData={\n" + c.b + "}\n";
        std::filesystem::path const d = run_in(c.name == std::string("N") ? "n" : "code", project,
                                               "TaskNumber=3\nXMLOutput=0\nComputePopSFS=1\nComputeJointSFS=1\n");
        auto third_line = [](std::string const& text) {
            std::istringstream in(text);
            std::string line;
            for (int i = 0; i < 3; ++i) std::getline(in, line);
            return line;
        };
        EXPECT_EQ(third_line(read_text(d / "p.res/p_MAFpop0.obs")), c.mafA);
        EXPECT_EQ(third_line(read_text(d / "p.res/p_MAFpop1.obs")), c.mafB);
        std::string const joint = line_from(read_text(d / "p.res/p_jointMAFpop1_0.obs"), "d1_4\t");
        EXPECT_EQ(joint.substr(joint.rfind('\t') + 1), c.jointCorner);
        std::string const sites = read_text(d / "p.res/p_numPolymSites.obs");
        EXPECT_EQ(sites.substr(sites.find('\n') + 1), std::string(c.sites) + "\n");
    }
}

}  // namespace
