// DiffInterPop: the exact test of differentiation among the samples of a
// pass.
//
// The test asks whether the samples carry the same distribution of
// haplotypes, or of unphased multi-locus genotypes when the gametic phase is
// unknown. It runs once over all samples together and once for every pair
// of samples, each by the Markov chain of contingency_chain.h on the table
// of samples by distinct haplotypes (or genotypes), and writes one section
// into the result document: the global P value, the matrix of pair P
// values and, on request, the table of significant pairs with its
// histogram. A pair whose test was not made gets no verdict there: "N.A."
// in its cell, and the counts of the histogram are over the pairs tested;
// when no pair was tested the two are left out with a sentence saying why.
// The genetic-structure pass builds one object on its stack for one call
// of make_all_tests.
//
// Columns are the distinct haplotypes (or genotypes) of the samples of the
// test, in order of first appearance. A haplotype table puts entries of the
// same haplotype definition (by identity) in one column; a genotype table
// puts phenotypes equal by TPhenotype::operator== in one column, counted by
// the integer part of their counts. A table of fewer than two columns (all
// copies of one haplotype or genotype) cannot be tested: the test keeps
// the P value -1 of a test not made, the section shows "N.A." in its place
// with a note that says why, and ends with the closing note and an ERROR
// report.
// A table in which every haplotype (genotype) occurs once, as unphased
// multi-locus genotypes often do, has every table of its margins as
// probable as itself: its P value is 1 whatever the samples carry. The
// section keeps that P value and writes beside it, and as a WARNING in the
// log, that the test cannot show differentiation there.
//
// A chain that ends without a single hit (no visited table as improbable as
// the observed one), or with hits at every step, shows P 0 (or 1) with an
// s.d. of 0 that measures nothing; the section keeps both and writes a note
// beside them that says what the chain did resolve.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "structure_tests/contingency_chain.h"

class Population;
class Samples;
class settings;
class TriMat;

class DiffInterPop {
public:
    DiffInterPop(settings* runSettings, Samples* samples) : runSettings(runSettings), samples(samples) {}
    DiffInterPop(DiffInterPop const&) = delete;
    DiffInterPop& operator=(DiffInterPop const&) = delete;

    // The whole section: checks, heading, global test, label list, pair
    // tests with their matrix, significance table and histogram, note.
    void make_all_tests();
    // The global test over all samples; sets pValue, pValueSD, numStepsDone.
    void make_sample_test();
    // The test of the pair (sampleIndex1, sampleIndex2); sets the same.
    void make_diff_test();

    // Build the table of a pair (two rows) or of all samples into
    // countTable; false when it would have fewer than two columns.
    [[nodiscard]] bool build_all_table(Population* a, Population* b);
    [[nodiscard]] bool build_pheno_table(Population* a, Population* b);
    [[nodiscard]] bool build_all_table();
    [[nodiscard]] bool build_pheno_table();

    // One chain step on countTable (two rows for swap_in_table, any number
    // for swap_in_table2); the probability ratio of the new table to the old,
    // 1 when unchanged.
    double swap_in_table(long& seed, long const& columns);
    double swap_in_table2(long& seed, long const& columns);

    structure_tests::CountTable countTable;
    int sampleIndex1 = 0;
    int sampleIndex2 = 0;
    long numColumns = 0;
    double pValue = -1.0;
    double pValueSD = 1.0;
    std::int64_t numStepsDone = 0;
    int testNotPossible = 0;
    // What the section writes beside the last test's P value: nothing; that
    // every column of its table holds one copy; that its chain saw no hit;
    // that every step of its chain was a hit; that no test was made, its
    // table having one column (one_class) or no step being asked (no_steps).
    enum class Caveat { none, each_once, no_hit, only_hits, one_class, no_steps };
    Caveat caveat = Caveat::none;
    settings* runSettings;   // borrowed
    Samples* samples;        // borrowed

private:
    // Genotype tables are used for genotypic data of unknown phase.
    bool genotype_table() const;
    // Builds the table of the given samples; false when fewer than two columns.
    bool build_table(std::vector<Population*> const& rows, bool genotypes);
    // Runs one test on the table that build makes.
    void run_test(std::vector<Population*> const& rows, structure_tests::ChainKind kind);
    // True when the last test ran its chain: its P value is one; else it
    // holds -1 and the section shows "N.A.".
    bool test_made() const { return pValue >= 0.0; }
    // "genotype" or "haplotype": what a column of the tables stands for.
    char const* column_word() const;
    // Writes beside the P value just written what the caveat of its test
    // says, and the same into the log (the test of every column once as a
    // WARNING, the other caveats as a note); `compared` names the samples of
    // the test in the document, `namedInLog` in the log, `pair` tells the
    // note of pairs, written below the matrix, from the global one, written
    // below its line.
    void write_caveat(Caveat what, std::int64_t steps, std::string const& compared, std::string const& namedInLog,
                      bool pair);
    // "samples 2 and 1 (S2 and S1)", or "the pairs of samples 2 and 1 (S2
    // and S1), 3 and 1 (S3 and S1)": the pairs by label and name, the names
    // escaped for the document when forDocument. Beyond ten pairs the first
    // nine are named and the rest counted ("and 771 more pairs"), so that
    // the note stays a line one can read; the matrix shows every pair.
    std::string pairs_named(std::vector<std::pair<long, long>> const& pairs, bool forDocument) const;
    void write_heading();
    void write_labels();
    void write_pair_matrix(TriMat& pValues);
    void write_significance(TriMat const& pValues);
};
