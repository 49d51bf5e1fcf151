// The results of a project do not depend on the order in which a sample
// lists its haplotype entries (sequences, haplotypes or individuals).
//
// The worked case: five sequences, one with a gap (then an N) at a site
// where the others hold A and G, give one number of segregating sites, one
// Tajima's D and one number of polymorphic sites whichever comes first.
//
// The property: every example project of examples/ and the gapped
// alignments below, rewritten with the entries of each sample reversed and
// then shuffled (fixed seed), give the same deterministic numbers as the
// project as written: diversity, segregating sites and the other counts of
// the polymorphism scan, thetas, Tajima's D, Fs, observed mismatch counts,
// per-locus tables, AMOVA and pairwise FST. Values drawn from the random
// stream (P values, simulations, bootstrap bounds, EM starts) and lists
// whose order follows the entries are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// ------------------------------------------------------------ rewriting

enum class Order { reversed, shuffled };

std::string trimmed(std::string const& s)
{
    std::size_t const from = s.find_first_not_of(" \t\r");
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The project text with the entries of every SampleData block in another
// order. An entry is one line, or two for genotypic data (an individual's
// two gene copies).
std::string reorder_entries(std::string const& project, Order order)
{
    std::size_t const per_entry = project.find("GenotypicData=1") != std::string::npos ? 2 : 1;
    std::mt19937 generator(68);
    std::vector<std::string> const lines = lines_of(project);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i] + "\n";
        if (!trimmed(lines[i]).starts_with("SampleData")) continue;
        std::vector<std::vector<std::string>> entries;
        std::size_t j = i + 1;
        for (; j < lines.size() && !trimmed(lines[j]).starts_with("}"); j += per_entry)
            entries.emplace_back(lines.begin() + static_cast<long>(j),
                                 lines.begin() + static_cast<long>(std::min(j + per_entry, lines.size())));
        if (order == Order::reversed)
            std::reverse(entries.begin(), entries.end());
        else
            std::shuffle(entries.begin(), entries.end(), generator);
        for (auto const& entry : entries)
            for (std::string const& line : entry) out += line + "\n";
        i = j - 1;
    }
    return out;
}

// ------------------------------------------------------------ extraction

// A number as printed: "0.25", "25.93%"; anything else is no number.
bool is_number(std::string const& token, double& value)
{
    char const* const text = token.c_str();
    char* stop = nullptr;
    value = std::strtod(text, &stop);
    return stop != text && (*stop == '\0' || std::string(stop) == "%") && std::isfinite(value);
}

// One printed value: its text tells the precision it was printed with.
struct Printed {
    double value = 0.0;
    std::string text;
};

// Labels (as printed, blanks collapsed, without the colon) whose values are
// deterministic, by the section heading they appear under.
struct Wanted {
    char const* section;   // start of the "== " heading
    std::set<std::string> labels;
};

std::vector<Wanted> const wanted = {
    {"== Standard diversity indices",
     {"No. of gene copies", "No. of sequences", "No. haplotypes", "No. of loci", "No. of usable loci",
      "No. of polymorphic sites", "Sum of square freqs.", "Gene diversity"}},
    {"== Molecular diversity indices",
     {"Sample size", "No. of haplotypes", "Number of observed transitions", "Number of observed transversions",
      "Number of substitutions", "Number of observed indels", "Number of polymorphic sites",
      "Number of observed sites with transitions", "Number of observed sites with transversions",
      "Number of observed sites with substitutions", "Number of observed sites with indels",
      "Number of observed nucleotide sites", "Number of usable nucleotide sites",
      "Mean number of pairwise differences", "Nucleotide diversity (average over loci)",
      "Average gene diversity over loci", "Theta(Hom)", "S.D. Theta(Hom)", "Theta(S)", "S.D. Theta(S)",
      "Theta(Pi)", "S.D. Theta(Pi)", "Theta(k)", "C", "T", "A", "G"}},
    {"== Mismatch distribution", {"Mismatch observed mean", "Mismatch observed variance"}},
    {"== Tajima's test",
     {"Sample size", "No. of sites with substitutions (S)", "No. of segregating sites",
      "Mean No. of pairwise differences (Pi)", "Tajima's D", "Obs. Theta(S)"}},
    {"== Fu's Fs test", {"Original No. of alleles(k)", "Theta(Pi)", "Exp. No. of alleles", "Fs"}},
    {"== Summary of computations",
     {"No. of gene copies", "No. of loci", "No. of usable loci", "No. of polym. loci", "No. of transitions",
      "No. of transversions", "No. of substitutions", "No. of indels", "No. of ts. sites", "No. of tv. sites",
      "No. of subst. sites", "No. private subst. sites", "No. of indel sites", "Pi", "Theta_H",
      "s.d. Theta_H", "Theta_S", "s.d. Theta_S", "Theta_pi", "s.d. Theta_pi", "Theta_k", "Theta_k_lower",
      "Theta_k_upper", "Sample size", "S", "Tajima's D", "No. of alleles(unchecked)", "Real no. of alleles",
      "Orig. no. of alleles", "Exp. no. of alleles", "FS"}},
    {"== GENETIC STRUCTURE ANALYSIS", {"Number of usable loci for distance computation", "Fixation Index FST",
                                       "Fixation Index FSC", "Fixation Index FCT", "Fixation Index FIS",
                                       "Fixation Index FIT"}},
};

bool is_dash_line(std::string const& line)
{
    std::string const t = trimmed(line);
    return t.size() >= 3 && t.find_first_not_of('-') == std::string::npos;
}

// The deterministic numbers of a result document by key: the section
// heading, the table title (the last line without a number above a dash
// line), the row's label and its occurrence there. Rows of per-locus
// tables, of the AMOVA table and of the pairwise FST matrices count
// whatever their label; of the mismatch tables, the class and its observed
// count.
std::map<std::string, std::vector<Printed>> deterministic_numbers(std::string const& htm)
{
    std::string text;
    for (bool tag = false; char c : htm) {
        if (c == '<') tag = true;
        if (!tag) text += c;
        if (c == '>') tag = false;
    }
    std::vector<std::string> const lines = lines_of(text);
    std::map<std::string, std::vector<Printed>> values;
    std::map<std::string, int> seen;
    std::string section;
    std::string table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const line = trimmed(lines[i]);
        if (line.starts_with("== ")) {
            section = line;
            table.clear();
            continue;
        }
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        std::string label;
        std::vector<Printed> numbers;
        bool in_label = true;
        for (std::string const& t : tokens) {
            double v = 0.0;
            if (in_label && t != ":" && !is_number(t, v)) {
                bool const ends = t.back() == ':';
                label += (label.empty() ? "" : " ") + (ends ? t.substr(0, t.size() - 1) : t);
                if (ends) in_label = false;
                continue;
            }
            in_label = false;
            if (is_number(t, v)) numbers.push_back({v, t});
        }
        bool const dash_below = i + 1 < lines.size() && is_dash_line(lines[i + 1]);
        bool const per_locus = table.starts_with("Locus#") || table.starts_with("#Diff");
        if (line.empty() && per_locus) table.clear();   // these tables hold no empty line
        if (numbers.empty()) {
            if (dash_below && !line.empty() && !is_dash_line(line)) table = label;
            continue;
        }
        static std::set<std::string> const amova_rows = {"populations", "groups", "individuals", "Total"};
        bool keep = per_locus || (table.starts_with("variation d.f.") && amova_rows.count(label)) ||
                    (table == "Population pairwise FSTs" && label.empty());
        if (table.starts_with("#Diff")) numbers.resize(std::min<std::size_t>(numbers.size(), 2));
        for (Wanted const& w : wanted)
            if (section.starts_with(w.section) && w.labels.count(label)) keep = true;
        if (!keep) continue;
        std::string const key = section + " | " + table + " | " + label;
        values[key + " #" + std::to_string(seen[key]++)] = numbers;
    }
    return values;
}

// Two printed values agree when they differ by at most one unit of the
// last decimal printed (a sum taken in another order may round the other
// way).
bool agree(Printed const& a, Printed const& b)
{
    std::size_t const point = a.text.find('.');
    int decimals = 0;
    if (point != std::string::npos)
        while (point + 1 + static_cast<std::size_t>(decimals) < a.text.size() &&
               std::isdigit(static_cast<unsigned char>(a.text[point + 1 + static_cast<std::size_t>(decimals)])))
            ++decimals;
    return std::fabs(a.value - b.value) <= 1.01 * std::pow(10.0, -decimals);
}

// ------------------------------------------------------------ fixture

class SequenceOrder : public TavicoreTest {
protected:
    // Runs name.tvp (written from project) with settings; the result
    // document.
    std::string run_project(std::string const& name, std::string const& project, std::string const& settings)
    {
        write_file(name + ".tvp", project);
        write_file(name + ".tvs", settings);
        TavicoreRun const r = tavicore({name + ".tvp", name + ".tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        return read_file(name + ".res/" + name + ".htm");
    }

    // The project as written, reversed and shuffled give the same
    // deterministic numbers; at least minimum of them are compared.
    void expect_order_free(std::string const& name, std::string const& project, std::string const& settings,
                           std::size_t minimum)
    {
        auto const written = deterministic_numbers(run_project(name, project, settings));
        EXPECT_GE(written.size(), minimum) << name;
        for (Order order : {Order::reversed, Order::shuffled}) {
            std::string const other = name + (order == Order::reversed ? "_reversed" : "_shuffled");
            std::string const text = reorder_entries(project, order);
            ASSERT_NE(text, project) << other;
            auto const reordered = deterministic_numbers(run_project(other, text, settings));
            for (auto const& [key, numbers] : written) {
                auto const at = reordered.find(key);
                if (at == reordered.end()) {
                    ADD_FAILURE() << other << ": no value for " << key;
                    continue;
                }
                bool same = at->second.size() == numbers.size();
                for (std::size_t k = 0; same && k < numbers.size(); ++k) same = agree(numbers[k], at->second[k]);
                if (!same) {
                    std::string a, b;
                    for (Printed const& p : numbers) a += " " + p.text;
                    for (Printed const& p : at->second) b += " " + p.text;
                    ADD_FAILURE() << other << ": " << key << ":" << a << " as written," << b << " reordered";
                }
            }
            EXPECT_EQ(reordered.size(), written.size()) << other;
        }
    }
};

// ------------------------------------------------------------ fixtures

// Five sequences of ten sites; site 4 holds A and G in four of them and a
// gap or an N (given as first) in the fifth; site 10 holds A and T.
std::string five_sequences(std::string const& name, std::vector<std::string> const& sequences)
{
    std::string text = "[Profile]\n  Title=\"" + name +
                       "\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                       "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"" + name +
                       "\"\n  SampleSize=5\n  SampleData={\n";
    for (std::size_t i = 0; i < sequences.size(); ++i)
        text += "    h" + std::to_string(i + 1) + " 1 " + sequences[i] + "\n";
    return text + "}\n";
}

char const* const tajima_settings = "TaskNumber=66\nXMLOutput=0\nComputeTheta=2\nNumSimulFuTest=0\n";

// Standard and molecular diversity, mismatch, Tajima's and Fu's tests, AMOVA
// with pairwise FST, all theta estimators.
char const* const every_settings =
    "TaskNumber=17991\nXMLOutput=0\nComputeTheta=15\nNumSimulFuTest=20\nDeletionWeight=1.0\n"
    "TransitionWeight=1.0\nTranversionWeight=1.0\nAllowedLevelOfMissingData=0.05\nMismatchDemogExp=0\n"
    "HaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\nNumPermutationsAMOVA=0\n"
    "ComputePairwiseFST=1\nPrintFstVals=1\nTestSignificancePairewiseFST=0\nNumPermutationsFST=0\n";

// Seven Opuntia sequences with gaps of several lengths (the first sequence
// has a gap where others hold bases).
char const* const opuntia = R"([Profile]
  Title="opuntia"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="opuntia"
  SampleSize=7
  SampleData={
    AF191659 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTCAAATTTCCTTATATACCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCCATTGATTTAGTGTACCAGA
    AF191658 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATA--------ATATATTTCAAATTTCCTTATATACCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191661 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTCAAATTTCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191660 1 TATACATAAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTATAATTTCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191664 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATA------ATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191663 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATA------ATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTATACCAGA
    AF191665 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATATATATAATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
}
)";

// Three samples of a haplotype list with gaps at site 7, where the others
// hold A and G, an N at site 1, and a site of three bases (site 5: A, C and
// T: transversions and the transition between the partners), in two
// groups.
char const* const gapped_samples = R"([Profile]
  Title="gapped samples"
  NbSamples=3
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="h"
  HaplList={
    a ACGTACGTAC
    b ACGTACATAT
    c ACGTCCGTAT
    d ACGTAC-TAC
    e NCGTTCGTGC
    f ACGTAC-CGC
}
[[Samples]]
  SampleName="first"
  SampleSize=8
  SampleData={
    d 2
    a 3
    b 2
    c 1
}
  SampleName="second"
  SampleSize=9
  SampleData={
    e 2
    f 3
    b 1
    d 3
}
  SampleName="third"
  SampleSize=7
  SampleData={
    c 2
    f 1
    e 1
    b 3
}
[[Structure]]
  StructureName="Two groups"
  NbGroups=2
  Group={
    "first"
    "second"
}
  Group={
    "third"
}
)";

// RFLP haplotypes with a deletion in the first one.
char const* const rflp_deletion = R"([Profile]
  NbSamples=1
  DataType=RFLP
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="P1"
  SampleSize=6
  SampleData={
    a 2 10-0
    b 1 1001
    c 2 1011
    d 1 0011
}
)";

}  // namespace

// Script case: S = 2 (site 4, A/G among the four sequences without the gap
// or N, and site 10, A/T) and 2 polymorphic sites in every order. Tajima's D
// for n = 5, S = 2, pi = 1 (site 4: 2 x 2 A/G pairs, site 10: 3 x 2 A/T
// pairs, over 10 pairs): a1 = 25/12, a2 = 205/144, e1 = 0.0096,
// e2 = 0.0039328; D = (1 - 2/a1) / sqrt(2 e1 + 2 e2) = 0.24314.
TEST_F(SequenceOrder, SegregatingSitesWhicheverSequenceComesFirst)
{
    std::vector<std::string> const rest = {"ACGATACGTA", "ACGGTACGTA", "ACGATACGTT", "ACGGTACGTT"};
    for (std::string const odd : {"ACG-TACGTA", "ACGNTACGTA"}) {
        for (int position : {0, 1}) {
            std::vector<std::string> sequences = rest;
            sequences.insert(sequences.begin() + position, odd);
            std::string const name = std::string(odd[3] == '-' ? "gap" : "n") + std::to_string(position);
            std::string const doc = run_project(name, five_sequences(name, sequences), tajima_settings);
            auto const values = deterministic_numbers(doc);
            auto value = [&](std::string const& section, std::string const& label) {
                for (auto const& [key, numbers] : values)
                    if (key.starts_with(section) && key.find("| " + label + " #0") != std::string::npos)
                        return numbers.at(0).text;
                return std::string("none");
            };
            SCOPED_TRACE(name);
            std::string const tajima = "== Tajima's test of selective neutrality : (" + name + ")";
            EXPECT_EQ(value(tajima, "No. of sites with substitutions (S)"), "2");
            EXPECT_EQ(value(tajima, "Tajima's D"), "0.24314");
            EXPECT_EQ(value("== Molecular diversity indices : (" + name + ")", "Number of polymorphic sites"), "2");
        }
    }
}

TEST_F(SequenceOrder, GappedAlignmentsGiveTheSameNumbersInAnyOrder)
{
    expect_order_free("gapfirst", five_sequences("gapfirst", {"ACG-TACGTA", "ACGATACGTA", "ACGGTACGTA",
                                                              "ACGATACGTT", "ACGGTACGTT"}),
                      every_settings, 30);
    expect_order_free("nfirst", five_sequences("nfirst", {"ACGNTACGTA", "ACGATACGTA", "ACGGTACGTA",
                                                          "ACGATACGTT", "ACGGTACGTT"}),
                      every_settings, 30);
    expect_order_free("opuntia", opuntia, every_settings, 30);
    expect_order_free("samples", gapped_samples, every_settings, 100);
    expect_order_free("rflp", rflp_deletion, every_settings, 15);
}

TEST_F(SequenceOrder, ExamplesGiveTheSameNumbersInAnyOrder)
{
    for (std::string const name : {"example", "rflp", "standard", "frequency", "microsat"}) {
        SCOPED_TRACE(name);
        std::filesystem::path const examples = TAVICORE_EXAMPLES;
        expect_order_free(name, read_file((examples / (name + ".tvp")).string()),
                          read_file((examples / (name + ".tvs")).string()), 20);
    }
}
