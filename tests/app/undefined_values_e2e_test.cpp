// One table of the cases in which the data cannot define a value, or the
// settings ask for no test, each run with every analysis and every batch
// summary file on: a document line or a summary field that shows a number
// where the case defines none fails.
// A row names the case, its samples and the places that must read "N.A."
// in the result document or NA in a summary file, and where the undefined
// value sits beside defined ones (a Mean over samples, the other indices of
// an AMOVA), those values worked out by hand.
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
        summary_file   // `file`: the last line of the sample (of the project when `sample`
                       // is empty), tab-separated field `field` (0 the project path); the
                       // runs of the table add their lines to the same files
    } where;
    std::string file;     // summary_file; the heading of a table_row
    std::string sample;   // sample_line, summary_file; table_row: a heading before `file`, if any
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
// The line `label` after the heading `heading` anywhere in the document,
// cell `cell` of what follows the label.
Place after(std::string heading, std::string label, int cell = 0)
{
    return {Place::table_row, std::move(heading), "", std::move(label), cell};
}
// The same, `heading` the first after `section`.
Place after_in(std::string section, std::string heading, std::string label, int cell = 0)
{
    return {Place::table_row, std::move(heading), std::move(section), std::move(label), cell};
}
// A line of the AMOVA table or of its tests.
Place amova(std::string label)
{
    return after("AMOVA design and results", std::move(label));
}
// The P-value line of the test headed `label` ("Vb and FSC").
Place p_value(std::string label)
{
    return after(std::move(label), "P-value =");
}

// A place that shows a defined value: a summary field `value`, a document
// place a text that begins with it.
struct Known {
    Place place;
    std::string value;
};

std::string const dna = "  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n";
std::string const microsat = "  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n";
std::string const standard = "  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n";
std::string const genotypes =
    "  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n";

struct Case {
    char const* name;
    std::string samples;   // the [[Samples]] block
    int count;             // number of samples
    std::vector<Place> undefined;
    std::vector<Known> known = {};
    std::string profile = dna;     // data type lines of the [Profile]
    std::string structure = "";    // a [[Structure]] block
    std::string settings = "";     // settings put before those of every analysis, which they override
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
// A sample whose lines are not "identifier count sequence".
std::string sample(char const* name, int size, std::string const& entries)
{
    return std::string("  SampleName=\"") + name + "\"\n  SampleSize=" + std::to_string(size) +
           "\n  SampleData={\n" + entries + "}\n";
}

// Four microsatellite copies at two loci: sizes 100 100 102 104 (H =
// 4/3 (1 - 0.25 - 0.0625 - 0.0625) = 0.83333) and 200 200 200 204 (H =
// 4/3 (1 - 0.5625 - 0.0625) = 0.5), mean H 2/3.
std::string const four_sizes = "    f1 2 100 200\n    f2 1 102 200\n    f3 1 104 204\n";

// A sample of four copies with S = 4 and pi = 5/3, the defined values
// beside the undefined ones.
std::string const four = sample("four", "    b1 1 ACGTACGTAC\n    b2 1 ACGAACGTAC\n    b3 1 TCGTACGTAC\n"
                                        "    b4 1 TCGTACGTAA\n");

// Two groups, each of two samples fixed for one haplotype at two loci.
std::string const two_groups = sample("A1", 5, "    a 5 A x\n") + sample("A2", 5, "    a 5\n") +
                               sample("B1", 5, "    b 5 B y\n") + sample("B2", 5, "    b 5\n");
std::string const two_groups_structure =
    "[[Structure]]\n  StructureName=\"two groups\"\n  NbGroups=2\n  Group={ \"A1\" \"A2\" }\n"
    "  Group={ \"B1\" \"B2\" }\n";
std::string const one_group_structure =
    "[[Structure]]\n  StructureName=\"one\"\n  NbGroups=1\n  Group={ \"S1\" \"S2\" }\n";

// S1 of three individuals alike and homozygous; S2 of three individuals
// varying at locus 1 (the locus values are worked out below).
std::string const individuals_alike_and_not =
    sample("S1", 3, "    i1 3 A C\n         A C\n") +
    sample("S2", 3, "    j1 1 A D\n         B D\n    j2 1 A D\n         A D\n    j3 1 B D\n         B D\n");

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
      field("mismatch.sum", "one", 5)},
     // gamma_a is the setting, not a value of the sample: " inf" (no gamma
     // correction, GammaAValue 0) on the line of every sample.
     {{field("mold_div.sum", "one", 14), "inf"}, {field("mold_div.sum", "four", 14), "inf"},
      {field("mismatch.sum", "one", 3), "inf"}}},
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
    // there, neither in a sample nor over the samples pooled ("Tot.
    // Het.", cell 4).
    {"a locus missing in everyone",
     sample("P1", "    a1 1 ?CGTACGTAC\n    a2 1 ?CGAACGTAC\n    a3 1 ?CGTACGTAA\n") +
         sample("P2", "    b1 2 ?CGTACGTAC\n    b2 1 ?CGAACGTAA\n"),
     2, {row("1", 0), row("1", 1), row("1", 2), row("1", 3), row("1", 4)}},
    // The same with microsatellites, locus 2 missing everywhere. Locus 1
    // pools 100 x 2, 102 x 2, 104 and 110: Tot. Het. (1 - 10/36) 6/5 =
    // 0.86667.
    {"a microsatellite locus missing in everyone",
     sample("A", 3, "    a0 1 102 ?\n    a1 1 100 ?\n    a2 1 102 ?\n") +
         sample("B", 3, "    b0 1 110 ?\n    b1 1 100 ?\n    b2 1 104 ?\n"),
     2, {row("2", 0), row("2", 1), row("2", 2), row("2", 3), row("2", 4)}, {{row("1", 4), "0.86667"}}, microsat},
    // One population: no spread over the samples.
    {"one population", four, 1, {row("Pi", 2), row("Theta_S", 2), row("Tajima's D", 2)}},
    // Two samples fixed for the same allele: the total variance is 0, and
    // FST, with no P value, is neither significant nor not.
    {"two samples fixed for the same allele",
     sample("A", "    a1 4 ACGTACGTAC\n") + sample("B", "    b1 3 ACGTACGTAC\n"), 2,
     {fst("2", 0), after("Matrix of significant Fst P values", "2", 0)}},
    // Every gene copy of S1 a different allele at both loci: mean H = 1,
    // theta(H) = ((1 / (1 - H)^2) - 1) / 2 unbounded. The row holds S2's
    // ((1 / (1 / 3)^2) - 1) / 2 = 4 (mean H 2/3 above), which is also
    // the Mean of the one defined sample; its s.d. is no number.
    {"mean H of 1, microsatellites",
     sample("S1", 4, "    a1 1 100 200\n    a2 1 102 204\n    a3 1 104 208\n    a4 1 106 212\n") +
         sample("S2", 4, four_sizes),
     2,
     {row("Mean H", 0), row("Mean H", 3)},
     {{row("Mean H", 1), "4.00000"}, {row("Mean H", 2), "4.00000"}},
     microsat},
    // One gene copy: its average gene diversity over loci is its mean
    // number of pairwise differences per locus, which has no pair. That of
    // "four": pairs 100/200 x2, 102/200, 104/204 differ at 0, 1, 1, 2, 2, 2
    // loci, 8 / 6 / 2 loci = 0.666667.
    {"one gene copy, microsatellites", sample("one", 1, "    o1 1 100 200\n") + sample("four", 4, four_sizes), 2,
     {line("one", "Average gene diversity over loci"), field("mold_div.sum", "one", 16)},
     {{line("four", "Average gene diversity over loci"), "0.666667"}, {field("mold_div.sum", "four", 16), "0.666667"}},
     microsat},
    {"one gene copy, standard data", sample("one", 1, "    o1 1 A C\n") + sample("four", 4, "    f1 2 A C\n    f2 1 B C\n    f3 1 D E\n"), 2,
     {line("one", "Average gene diversity over loci"), field("mold_div.sum", "one", 16)},
     {{line("four", "Average gene diversity over loci"), "0.666667"}},
     standard},
    // A and B have no locus typed in both: their delta mu-square has no
    // locus to average, as their FST has no variation. C's mean sizes are
    // 106 and 203: (102 - 106)^2 = 16 with A (locus 1), (205 - 203)^2 = 4
    // with B (locus 2).
    {"no locus typed in both samples",
     sample("A", 4, "    a1 2 100 ?\n    a2 2 104 ?\n") + sample("B", 4, "    b1 2 ? 200\n    b2 2 ? 210\n") +
         sample("C", 4, "    c1 2 106 200\n    c2 2 106 206\n"),
     3,
     {after("Delta mu-square distance", "2", 0), fst("2", 0)},
     {{after("Delta mu-square distance", "3", 0), "16.00000"}, {after("Delta mu-square distance", "3", 1), "4.00000"}},
     microsat, "", "ComputeDeltaMuSqr=1\n"},
    // Two groups, each of two samples fixed for one haplotype: no variance
    // within the groups (Vb = Vc = 0), so FSC = Vb / (Vb + Vc) is 0 / 0 and
    // has no test; all the variance is among groups: FST = (Va + Vb) / VT
    // = 1 and FCT = Va / VT = 1. amovares.sum (after the path and the pass):
    // FCT, FSC, FST in fields 10 to 12, the P values of FCT, FSC, FST in 15
    // to 17.
    {"no variation within groups", two_groups, 4,
     {amova("FSC :"), amova("Vb and FSC : P(rand. value > obs. value)  ="), p_value("Vb and FSC"),
      field("amovares.sum", "", 11), field("amovares.sum", "", 16)},
     {{amova("FST :"), "1.00000"}, {amova("FCT :"), "1.00000"}, {field("amovares.sum", "", 10), "1"},
      {field("amovares.sum", "", 12), "1"}},
     standard, two_groups_structure, "HaplAMOVA=1\n"},
    // The same locus by locus: both loci split the groups, each as the
    // whole data above (SSD among groups 5 = 10 x 10 differing pairs / 20
    // copies, Va = 5 / 10 = 0.5): FSC 0 / 0 with no P value at each locus
    // and in the average over loci (sums Va 1, Vb = Vc = 0), FST = FCT =
    // 1. Locus table cells: FSC 12, its P 13, FST 14, FCT 16.
    {"no variation within groups, locus by locus", two_groups, 4,
     {after("AMOVA Results for polymorphic loci", "1", 12), after("AMOVA Results for polymorphic loci", "1", 13),
      after("AMOVA Results for polymorphic loci", "2", 12), after("AMOVA Results for polymorphic loci", "2", 13),
      after("Average F-Statistics over all loci", "FSC :"),
      after("weighted average over loci", "Vb and FSC : P(rand. value > obs. value)  ="),
      after_in("weighted average over loci", "Vb and FSC", "P(rand. value = obs. value)  ="),
      after_in("weighted average over loci", "Vb and FSC", "P-value =")},
     {{after("AMOVA Results for polymorphic loci", "1", 2), "0.50000"},
      {after("AMOVA Results for polymorphic loci", "1", 14), "1.00000"},
      {after("AMOVA Results for polymorphic loci", "1", 16), "1.00000"},
      {after("AMOVA Results for polymorphic loci", "2", 14), "1.00000"},
      {after("Average F-Statistics over all loci", "FST :"), "1.00000"},
      {after("Average F-Statistics over all loci", "FCT :"), "1.00000"}},
     standard, two_groups_structure, "HaplAMOVA=1\nLocByLocAMOVA=1\n"},
    // Individuals homozygous and alike within each sample: no variance
    // within the samples (Vb = Vc = 0), so FIS = Vb / (Vb + Vc) is 0 / 0
    // and has no test; FST = Va / VT = 1 and FIT = (Va + Vb) / VT = 1.
    // amovares.sum (after the path and the pass): FIT, FST, FIS in fields 10
    // to 12, the P values of FST and FIS in 15 and 16.
    {"no variation within samples of individuals",
     sample("S1", 3, "    i1 3 A C\n         A C\n") + sample("S2", 3, "    j1 3 B D\n         B D\n"), 2,
     {amova("FIS :"), amova("Vb and FIS : P(rand. value > obs. value)  ="), p_value("Vb and FIS"),
      field("amovares.sum", "", 12), field("amovares.sum", "", 16)},
     {{amova("FST :"), "1.00000"}, {amova("FIT :"), "1.00000"}, {field("amovares.sum", "", 10), "1"},
      {field("amovares.sum", "", 11), "1"}},
     genotypes, one_group_structure, "HaplAMOVA=1\nIncludeIndividualLevel=1\n"},
    // S1 as above, S2 varying at locus 1 only: copies A B (j1), A A, B B.
    // S1 has no variance within it (vb + vc = 0): its own FIS is 0 / 0,
    // with no test, in the sample table and at each locus. S2: pair sum /
    // n = 9 / 6 = 1.5, SSD within individuals 0.5, vc = 0.5 / 3 = 1/6, vb
    // = ((1.5 - 0.5) / 2 - 1/6) / 2 = 1/6, FIS = 0.5.
    // Locus 1 (9 A, 3 B over 12 copies): SSD total 27 / 12 = 2.25, among
    // samples 0.75, among individuals 1.5 - 0.5 = 1, within 0.5 with d.f.
    // 1, 4, 6; n = (12 - 72 / 12) / 1 = 6; Va = (0.75 - 0.25) / 6 = 1/12,
    // Vb = (0.25 - 1/12) / 2 = 1/12, Vc = 1/12: FIS 0.5, FST 1/3, FIT 2/3.
    // Locus 2 (S1 all C, S2 all D): Va = 3 / 6 = 0.5, Vb = Vc = 0, FIS 0 /
    // 0; FST = FIT = 1. Average: FIS = (1/12) / (2/12) = 0.5. Locus table
    // cells: FIS 12, its P 13, FST 14, FIT 16; amovares.sum, the line of
    // locus 2: FIS in field 13, P(Vb) in 17.
    {"a sample of individuals without variation", individuals_alike_and_not, 2,
     {after("Population specific FIS indices", "1 S1", 0), after("Population specific FIS indices", "1 S1", 1),
      after("AMOVA Results for polymorphic loci", "2", 12), after("AMOVA Results for polymorphic loci", "2", 13),
      after("FIS indices per polymorphic locus (absolute", "1", 1),
      after("FIS indices per polymorphic locus (absolute", "2", 0),
      after("FIS indices per polymorphic locus (absolute", "2", 1),
      after("FIS indices per polymorphic locus (absolute", "2", 2),
      after("compared to average FIS", "1", 1), after("compared to average FIS", "2", 2),
      field("amovares.sum", "", 13), field("amovares.sum", "", 17)},
     {{after("Population specific FIS indices", "2 S2", 0), "0.50000"},
      {after("AMOVA Results for polymorphic loci", "1", 12), "0.50000"},
      {after("AMOVA Results for polymorphic loci", "1", 14), "0.33333"},
      {after("AMOVA Results for polymorphic loci", "1", 16), "0.66667"},
      {after("AMOVA Results for polymorphic loci", "2", 14), "1.00000"},
      {after("Average F-Statistics over all loci", "FIS :"), "0.50000"},
      {after("FIS indices per polymorphic locus (absolute", "1", 0), "0.50000"},
      {after("FIS indices per polymorphic locus (absolute", "1", 2), "0.50000"},
      {after("compared to average FIS", "1", 2), "0.000"}},
     genotypes, one_group_structure,
     "HaplAMOVA=1\nIncludeIndividualLevel=1\nLocByLocAMOVA=1\nPopSpecificFIS=1\n"},
    // NumPermutationsAMOVA=0 asks for no test: the locus table shows no P
    // value beside the indices, as amovares.sum writes NA in its P fields.
    // The data above, individuals (design with FIS, FST, FIT): locus 1 FIS
    // 0.5, FST 1/3, FIT 2/3 as worked out there; P cells 13, 15, 17.
    {"no permutations, locus by locus, individuals", individuals_alike_and_not, 2,
     {after("AMOVA Results for polymorphic loci", "1", 13), after("AMOVA Results for polymorphic loci", "1", 15),
      after("AMOVA Results for polymorphic loci", "1", 17), after("AMOVA Results for polymorphic loci", "2", 15),
      after("AMOVA Results for polymorphic loci", "2", 17)},
     {{after("AMOVA Results for polymorphic loci", "1", 12), "0.50000"},
      {after("AMOVA Results for polymorphic loci", "1", 14), "0.33333"},
      {after("AMOVA Results for polymorphic loci", "1", 16), "0.66667"}},
     genotypes, one_group_structure, "NumPermutationsAMOVA=0\nIncludeIndividualLevel=1\nLocByLocAMOVA=1\n"},
    // Haplotypes in one group: S1 A C x2, B C; S2 B D x3. Locus 1: 8 of the
    // 15 pairs differ, SSD total 8 / 6, within S1 2 / 3, within S2 0, so
    // among 2 / 3; d.f. 1 and 4; n = (6 - 18 / 6) / 1 = 3; Vb = (2/3) / 4 =
    // 1/6, Va = (2/3 - 1/6) / 3 = 1/6, FST = 0.5. Locus 2 splits the samples:
    // FST 1. FST in cell 8, its P in 9.
    {"no permutations, locus by locus, haplotypes",
     sample("S1", 3, "    a 2 A C\n    b 1 B C\n") + sample("S2", 3, "    c 3 B D\n"), 2,
     {after("AMOVA Results for polymorphic loci", "1", 9), after("AMOVA Results for polymorphic loci", "2", 9)},
     {{after("AMOVA Results for polymorphic loci", "1", 8), "0.50000"},
      {after("AMOVA Results for polymorphic loci", "2", 8), "1.00000"}},
     standard, one_group_structure, "NumPermutationsAMOVA=0\nHaplAMOVA=1\nLocByLocAMOVA=1\n"},
    // Groups: the data of "no variation within groups, locus by locus", FST
    // and FCT 1 at each locus; the P values of FST (cell 15) and FCT (17).
    {"no permutations, locus by locus, groups", two_groups, 4,
     {after("AMOVA Results for polymorphic loci", "1", 15), after("AMOVA Results for polymorphic loci", "1", 17),
      after("AMOVA Results for polymorphic loci", "2", 15), after("AMOVA Results for polymorphic loci", "2", 17)},
     {{after("AMOVA Results for polymorphic loci", "1", 14), "1.00000"},
      {after("AMOVA Results for polymorphic loci", "2", 16), "1.00000"}},
     standard, two_groups_structure, "NumPermutationsAMOVA=0\nHaplAMOVA=1\nLocByLocAMOVA=1\n"},
};

std::string project(Case const& c)
{
    return "[Profile]\n  NbSamples=" + std::to_string(c.count) + "\n" + c.profile +
           "  MissingData='?'\n[Data]\n[[Samples]]\n" + c.samples + c.structure;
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

std::string single_blanks(std::string const& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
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
        std::size_t const section = p.sample.empty() ? 0 : doc.find(p.sample);
        std::size_t const from = section == std::string::npos ? section : doc.find(p.file, section);
        if (from == std::string::npos) return "(no " + p.sample + " " + p.file + ")";
        std::istringstream lines(doc.substr(from));
        // Labels and lines compared with their runs of blanks as one blank:
        // a row's label may span its first cells ("1 S1").
        std::string const label = single_blanks(p.label);
        for (std::string text; std::getline(lines, text);) {
            std::string const t = single_blanks(trim(text));
            if (t.rfind(label + " ", 0) != 0 || t.size() <= label.size()) continue;
            std::istringstream cells(t.substr(label.size()));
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
    std::string last;
    for (std::string text; std::getline(lines, text);)
        if (p.sample.empty() ? text.find("p.tvp") != std::string::npos
                             : text.find("\t\"" + p.sample + "\"\t") != std::string::npos)
            last = text;
    if (last.empty()) return "(no line of " + p.sample + " in " + p.file + ")";
    std::vector<std::string> fields;
    std::istringstream cells(last);
    for (std::string c; std::getline(cells, c, '\t');) fields.push_back(trim(c));
    return static_cast<std::size_t>(p.field) < fields.size() ? fields[static_cast<std::size_t>(p.field)] : "(short)";
}

class UndefinedValues : public TavicoreTest {};

TEST_F(UndefinedValues, EveryCaseShowsNoNumberForWhatItCannotDefine)
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("p.tvp", project(c));
        // The case's settings first: a key is read from its first line.
        write_file("p.tvs", c.settings + every_analysis);
        write_file("glbstreams.txt", every_summary);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("p.res/p.htm");
        for (Place const& p : c.undefined) {
            std::string const value = shown(doc, dir.string(), p);
            bool const na = value.rfind(p.where == Place::summary_file ? "NA" : "N.A.", 0) == 0;
            EXPECT_TRUE(na) << p.name() << " shows '" << value << "'";
        }
        for (Known const& k : c.known) {
            std::string const value = shown(doc, dir.string(), k.place);
            bool const whole = k.place.where == Place::summary_file;
            EXPECT_EQ(whole ? value : value.substr(0, k.value.size()), k.value) << k.place.name();
        }
    }
}

}  // namespace
