// One table of the cases in which the data cannot define a value, each run
// with every analysis and every batch summary file on: a document line or
// a summary field that shows a number where the case defines none fails.
// A row names the case, its samples and the places that must read "N.A."
// in the result document or NA in a summary file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// A place where the case defines no value.
struct Place {
    enum Where {
        sample_line,   // the first line of the sample's own section holding `label`: its value after ':'
        table_row,     // after the heading `file`, the row `label`: cell `field` (0 the first sample)
        summary_file   // `file`: the line of the sample, tab-separated field `field` (0 the project path)
    } where;
    std::string file;     // summary_file; the heading of a table_row
    std::string sample;   // sample_line, summary_file
    std::string label;    // sample_line, table_row
    int field = 0;
    std::string name() const { return file + "|" + sample + "|" + label + "|" + std::to_string(field); }
};

Place line(std::string sample, std::string label)
{
    return {Place::sample_line, "", std::move(sample), std::move(label), 0};
}
// A row of the across-sample tables: cell 0 is the first sample; with two
// samples 2 is the Mean and 3 the s.d.
Place row(std::string label, int cell)
{
    return {Place::table_row, "== Summary of computations done within populations", "", std::move(label), cell};
}
// Row `label` of the pairwise FST matrix.
Place fst(std::string label, int cell)
{
    return {Place::table_row, "Population pairwise FSTs", "", std::move(label), cell};
}
Place field(std::string file, std::string sample, int at)
{
    return {Place::summary_file, std::move(file), std::move(sample), "", at};
}

struct Case {
    char const* name;
    std::string samples;   // the [[Samples]] block
    int count;             // number of samples
    std::vector<Place> undefined;
};

std::string sample(char const* name, std::string const& entries)
{
    int n = 0;
    std::istringstream in(entries);
    for (std::string id, seq; in >> id;) {
        int c = 0;
        in >> c >> seq;
        n += c;
    }
    return std::string("  SampleName=\"") + name + "\"\n  SampleSize=" + std::to_string(n) + "\n  SampleData={\n" +
           entries + "}\n";
}

// A sample of four copies with S = 4 and pi = 5/3, the defined values
// beside the undefined ones.
std::string const four = sample("four", "    b1 1 ACGTACGTAC\n    b2 1 ACGAACGTAC\n    b3 1 TCGTACGTAC\n"
                                        "    b4 1 TCGTACGTAA\n");

std::vector<Case> const cases = {
    // One gene copy: no pair, so no pi, theta(S), theta(pi), mismatch
    // moments, homozygosity; the Means are those of "four" alone, whose
    // s.d. is no number.
    {"one gene copy", sample("one", "    a1 1 ACGTACGTAC\n") + four, 2,
     {line("one", "Mean number of pairwise differences"), line("one", "Theta(S) :"), line("one", "Theta(Pi) :"),
      line("one", "S.D. Theta(S) :"), line("one", "Gene diversity"), row("Pi", 0), row("Pi", 3), row("Theta_S", 0),
      row("Theta_S", 3), row("Theta_pi", 0), row("Theta_pi", 3), row("Tajima's D", 0), row("Obs. homozygosity", 0),
      field("theta.sum", "one", 6),
      field("theta.sum", "one", 8), field("mold_div.sum", "one", 15), field("mold_div.sum", "one", 16),
      field("tajima.sum", "one", 4), field("tajima.sum", "one", 5), field("mismatch.sum", "one", 4),
      field("mismatch.sum", "one", 5)}},
    // Two and three gene copies: Tajima's D needs four.
    {"two gene copies", sample("two", "    a1 1 ACGTACGTAC\n    a2 1 ACGAACGTAC\n") + four, 2,
     {line("two", "Tajima's D  "), row("Tajima's D", 0), row("Tajima's D p-value", 0), field("tajima.sum", "two", 6)}},
    {"three gene copies",
     sample("three", "    a1 1 ACGTACGTAC\n    a2 1 ACGAACGTAC\n    a3 1 TCGTACGTAC\n") + four, 2,
     {line("three", "Tajima's D  "), row("Tajima's D", 0), field("tajima.sum", "three", 6)}},
    // No segregating site: no D and no Fs.
    {"S = 0", sample("same", "    a1 5 ACGTACGTAC\n") + four, 2,
     {line("same", "Tajima's D  "), row("Tajima's D", 0), row("FS", 0),
      field("tajima.sum", "same", 6)}},
    // Site 1 missing in every copy of every sample: no heterozygosity
    // there.
    {"a locus missing in everyone",
     sample("P1", "    a1 1 ?CGTACGTAC\n    a2 1 ?CGAACGTAC\n    a3 1 ?CGTACGTAA\n") +
         sample("P2", "    b1 2 ?CGTACGTAC\n    b2 1 ?CGAACGTAA\n"),
     2, {row("1", 0), row("1", 1), row("1", 2), row("1", 3)}},
    // One population: no spread over the samples.
    {"one population", four, 1, {row("Pi", 2), row("Theta_S", 2), row("Tajima's D", 2)}},
    // Two samples fixed for the same allele: the total variance is 0.
    {"two samples fixed for the same allele",
     sample("A", "    a1 4 ACGTACGTAC\n") + sample("B", "    b1 3 ACGTACGTAC\n"), 2,
     {fst("2", 0)}},
};

std::string project(Case const& c)
{
    return "[Profile]\n  NbSamples=" + std::to_string(c.count) +
           "\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n" +
           c.samples;
}

std::string const every_analysis =
    "TaskNumber=28623\nXMLOutput=0\nComputeTheta=15\nNumSimulFuTest=20\nNumPermutationsAMOVA=20\n"
    "NumPermutationsFST=20\nComputePairwiseFST=1\nPrintFstVals=1\nPrintMissIntermatchs=1\nMismatchDemogExp=1\n"
    "MismatchSpatialExp=1\nNumBootExpDem=0\nMarkovChainStepsHW=1000\nNumPermutPopDiff=100\nNumDememoPopDiff=10\n";

std::string const every_summary =
    "title\n_GENE_DIVERSITY_ _NUCLEOTIDE_COMPOSITION_ _MOLECULAR_DIVERSITY_ _MISMATCH_ _THETA_ "
    "_LINKAGE_DISEQUILIBRIUM_ _HARDY_WEINBERG_ _TAJIMA_ _FU_FS_ _EWENS_WATTERSON_ _CHAKRABORTY_ _PAIRWISE_DIST_ "
    "_AMOVA_RES_ _ALLELE_FREQS_\n";

std::string trim(std::string s)
{
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t\r") + 1);
    return s;
}

// What the place shows, or a text saying why it was not found.
std::string shown(std::string const& doc, std::string const& dir, Place const& p)
{
    if (p.where == Place::sample_line) {
        std::size_t const from = doc.find("== Sample : \t" + p.sample + "\n");
        if (from == std::string::npos) return "(no section of " + p.sample + ")";
        std::size_t const end = doc.find("== Sample : \t", from + 1);
        std::size_t const at = doc.find(p.label, from);
        if (at == std::string::npos || at > end) return "(no line " + p.label + ")";
        std::string const text = doc.substr(at, doc.find('\n', at) - at);
        return trim(text.substr(text.find(':', p.label.size() - 1) + 1));
    }
    if (p.where == Place::table_row) {
        std::size_t const from = doc.find(p.file);
        if (from == std::string::npos) return "(no " + p.file + ")";
        std::istringstream lines(doc.substr(from));
        for (std::string text; std::getline(lines, text);) {
            std::string const t = trim(text);
            if (t.rfind(p.label + " ", 0) != 0 || t.size() <= p.label.size()) continue;
            std::istringstream cells(t.substr(p.label.size()));
            std::vector<std::string> v;
            for (std::string c; cells >> c;) v.push_back(c);
            // A heading that begins with the label ("Tajima's D test") is no row.
            if (v.empty() || (v[0] != "N.A." && v[0].find_first_of("-0123456789") != 0)) continue;
            return static_cast<std::size_t>(p.field) < v.size() ? v[static_cast<std::size_t>(p.field)] : "(short)";
        }
        return "(no row " + p.label + ")";
    }
    std::ifstream file(dir + "/" + p.file);
    std::stringstream whole;
    whole << file.rdbuf();
    std::istringstream lines(whole.str());
    for (std::string text; std::getline(lines, text);) {
        if (text.find("\t\"" + p.sample + "\"\t") == std::string::npos) continue;
        std::vector<std::string> fields;
        std::istringstream cells(text);
        for (std::string c; std::getline(cells, c, '\t');) fields.push_back(trim(c));
        return static_cast<std::size_t>(p.field) < fields.size() ? fields[static_cast<std::size_t>(p.field)]
                                                                  : "(short)";
    }
    return "(no line of " + p.sample + " in " + p.file + ")";
}

class UndefinedValues : public TavicoreTest {};

TEST_F(UndefinedValues, EveryCaseShowsNoNumberForWhatItCannotDefine)
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("p.tvp", project(c));
        write_file("p.tvs", every_analysis);
        write_file("glbstreams.txt", every_summary);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("p.res/p.htm");
        for (Place const& p : c.undefined) {
            std::string const value = shown(doc, dir.string(), p);
            bool const na = value.rfind(p.where == Place::summary_file ? "NA" : "N.A.", 0) == 0;
            EXPECT_TRUE(na) << p.name() << " shows '" << value << "'";
        }
    }
}

}  // namespace
