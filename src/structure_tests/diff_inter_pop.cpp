/*
 * Runs a Markov chain exact test on tables of samples by haplotypes or genotypes, and writes the
 * results as one section of the result document. make_all_tests sets the order: global test,
 * labels, pair matrix, then the significance table on request. Each test goes through run_test,
 * which fills countTable, runs the chain and leaves its outcome in pValue, pValueSD, numStepsDone
 * and caveat. The next test overwrites these members, so the writers must print or store them
 * before it starts. The pair P values outlive their tests in a triangular matrix, where -1 marks a
 * pair without a test.
 */
#include "structure_tests/diff_inter_pop.h"

#include <algorithm>
#include <iomanip>
#include <new>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/tri_mat.h"
#include "model/phenotype.h"
#include "report/chain_notes.h"
#include "report/note_list.h"
#include "project/population.h"
#include "project/samples.h"
#include "report/citations.h"
#include "config/settings.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int no_table = 58;        // "unable to build haplotype table"
constexpr int invalid_data = 59;    // "invalid data or output"

// What the section shows in place of the P value of a test not made, and
// in place of the significance table and histogram when no test was made
// at all; the note under a table in which some pairs were not tested.
char const* const not_made = "N.A.";
char const* const no_verdict = "No test was made and significance levels cannot be reported";
char const* const untested_pairs_note =
    "\nN.A.: no test was made for the pair (see the note under the P values), so it is neither significant nor"
    " not; a count is over the pairs of the sample that were tested";

// Progress weight of one step of a batch.
constexpr double work_per_step = 0.001;

std::string rule(int n, char c = '-')
{
    return std::string(static_cast<std::size_t>(n), c);
}

// True when every column of the table sums to 1: each haplotype (genotype)
// of the compared samples occurs once.
bool every_column_once(structure_tests::CountTable const& table)
{
    for (long c = 0; c < table.columns; ++c) {
        long sum = 0;
        // Cells lie row after row, so cell (r, c) is at r * columns + c: in a table of 3 columns,
        // row 1 and column 2 give cell 5.
        for (int r = 0; r < table.rows; ++r) sum += table.cells[static_cast<std::size_t>(r * table.columns + c)];
        if (sum != 1) return false;
    }
    return true;
}

}  // namespace

// Genotypic data of known phase are compared by haplotype, just as haplotypic data are. Both
// run_test and the wording of the notes depend on this one answer, so table and text agree.
bool DiffInterPop::genotype_table() const
{
    return samples->Profile.GenotypicData != 0 && samples->Profile.GameticPhase == 0;
}

char const* DiffInterPop::column_word() const
{
    return genotype_table() ? "genotype" : "haplotype";
}

// Works in two passes: it first gathers counts in rows of uneven length, because the number of
// columns is known only once every sample has been read, then copies them into the rectangular
// countTable. One column numbering is shared by all rows, which is what makes the rows comparable.
bool DiffInterPop::build_table(std::vector<Population*> const& rows, bool genotypes)
{
    // Column of every haplotype definition or phenotype, in order of first
    // appearance; per-row cells grow as columns appear.
    std::vector<std::vector<int>> cells(rows.size());
    long columns = 0;
    if (genotypes) {
        std::vector<TPhenotype const*> keys;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto& list = rows[r]->phenotypes.phenotypes;
            for (long k = 0; k < list.count(); ++k) {
                TPhenotype const* ph = list[k];
                // Phenotypes are matched by value with a linear search over the distinct ones
                // found so far, so the time grows with the number of phenotypes times the number
                // of distinct genotypes. The keys are borrowed pointers to phenotypes of the
                // samples and are used only within this call.
                std::size_t c = 0;
                while (c < keys.size() && !(*keys[c] == *ph)) ++c;
                if (c == keys.size()) keys.push_back(ph);
                if (cells[r].size() <= c) cells[r].resize(c + 1, 0);
                cells[r][c] += static_cast<int>(model::whole_count(ph->count));
            }
        }
        columns = static_cast<long>(keys.size());
    } else {
        std::unordered_map<HaploDef const*, std::size_t> column_of;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto& list = rows[r]->haplotypeEntries;
            for (long k = 0; k < list.count(); ++k) {
                PHaploDef const* entry = list[k];
                // The size is read before the insertion, so a new definition gets the next free
                // column and a known one keeps its own: the third distinct definition gets column
                // 2.
                auto const [at, added] = column_of.try_emplace(entry->def, column_of.size());
                std::size_t const c = at->second;
                // A row grows only as far as the last column it uses. If sample 0 uses columns 0
                // and 1 and sample 1 uses column 2, the rows have lengths 2 and 3.
                if (cells[r].size() <= c) cells[r].resize(c + 1, 0);
                cells[r][c] += entry->count;
            }
        }
        columns = static_cast<long>(column_of.size());
    }
    // This return comes before any member is changed, so after false countTable and numColumns
    // still hold what they held before the call.
    if (columns < 2) return false;
    countTable.rows = static_cast<int>(rows.size());
    countTable.columns = columns;
    // Zeroing the whole table first gives the cells beyond the end of a short row their count of
    // 0.
    countTable.cells.assign(rows.size() * static_cast<std::size_t>(columns), 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c) countTable.row(static_cast<int>(r))[c] = cells[r][c];
    numColumns = columns;
    return true;
}

bool DiffInterPop::build_all_table(Population* a, Population* b)
{
    return build_table({a, b}, false);
}

bool DiffInterPop::build_pheno_table(Population* a, Population* b)
{
    return build_table({a, b}, true);
}

bool DiffInterPop::build_all_table()
{
    std::vector<Population*> rows;
    for (long i = 0; i < samples->count(); ++i) rows.push_back(samples->Populations[i]);
    return build_table(rows, false);
}

bool DiffInterPop::build_pheno_table()
{
    std::vector<Population*> rows;
    for (long i = 0; i < samples->count(); ++i) rows.push_back(samples->Populations[i]);
    return build_table(rows, true);
}

// Needs a two-row table in countTable, built beforehand by one of the build functions; run_test
// empties the cells when it is done. The table of logarithms is built anew on every call, which
// costs time in proportion to a step's real work, and the running log sum starts at 0 and is
// dropped on return.
double DiffInterPop::swap_in_table(long& seed, long const& columns)
{
    structure_tests::LnTable const ln(countTable.total() + 1);
    long double log_sum = 0.0L;
    return structure_tests::pair_table_step(countTable.row(0), countTable.row(1), columns, ln, log_sum,
                                            global_ran3(), seed);
}

double DiffInterPop::swap_in_table2(long& seed, long const& columns)
{
    structure_tests::LnTable const ln(countTable.total() + 1);
    long double log_sum = 0.0L;
    // The step function takes its width from the table itself, so the caller's column count is
    // written into countTable and stays there after the call.
    countTable.columns = columns;
    return structure_tests::full_table_step(countTable, ln, log_sum, global_ran3(), seed);
}

// Carries out one test from start to end. The result members are reset first, so each early return
// leaves a test not made: P value -1 and s.d. 1. numStepsDone is not reset here and keeps its old
// value unless the chain is made; callers set it to 0 beforehand.
void DiffInterPop::run_test(std::vector<Population*> const& rows, structure_tests::ChainKind kind)
{
    structure_tests::ChainSettings chain;
    chain.kind = kind;
    chain.steps = runSettings->NumPermutPopDiff;
    chain.dememorisation = runSettings->NumDememoPopDiff;
    chain.precision = runSettings->PrecProbPopDiff;
    chain.stop_flag = &runSettings->stop_flag;
    // A test that makes no step (no steps asked, a table of one column, or
    // stopped) keeps the P value -1 of a test not made, which the section
    // shows as N.A.; only the table of one column gets the closing note.
    pValue = -1.0;
    pValueSD = 1.0;
    caveat = Caveat::none;
    // Checked before the table is built, so a chain length below 1 gives no_steps and leaves
    // testNotPossible alone, even where the table would also have had a single column.
    if (chain.steps < 1) {
        caveat = Caveat::no_steps;
        return;
    }
    if (!build_table(rows, genotype_table())) {
        // Set here and not cleared by later tests, so one such table among all the tests is enough
        // to bring the closing note of make_all_tests.
        testNotPossible = 1;
        caveat = Caveat::one_class;
        return;
    }
    // Has to be read while the table still holds its cells, which are cleared right after the
    // chain.
    bool const once = every_column_once(countTable);
    structure_tests::ChainResult const r =
        structure_tests::run_differentiation_chain(countTable, chain, global_ran3(), [](std::int64_t batch) {
            // Adds progress in proportion to the steps of the batch: 1000 steps add 1.0 to the
            // work done.
            settings::global_work_done += work_per_step * static_cast<double>(batch);
            settings::print_message();
        });
    countTable.cells.clear();
    // A chain that was not made leaves the P value at -1 and the caveat at none, so the cell shows
    // N.A. without a note.
    if (!r.made) return;
    pValue = r.p;
    pValueSD = r.sd;
    numStepsDone = r.steps;
    // A table with every column once takes precedence over the hit caveats, since its P value is
    // settled by the shape of the table and not by how long the chain ran.
    if (once)
        caveat = Caveat::each_once;
    else if (!r.resolved())
        caveat = r.hits == 0 ? Caveat::no_hit : Caveat::only_hits;
}

void DiffInterPop::make_sample_test()
{
    std::vector<Population*> rows;
    for (long i = 0; i < samples->count(); ++i) rows.push_back(samples->Populations[i]);
    run_test(rows, structure_tests::ChainKind::all_samples);
}

void DiffInterPop::make_diff_test()
{
    // Both indexes count from 0 and must be below the number of samples; they are used here
    // without a check. The order of the two decides which sample becomes row 0.
    run_test({samples->Populations[sampleIndex1], samples->Populations[sampleIndex2]},
             structure_tests::ChainKind::pair);
}

void DiffInterPop::write_caveat(Caveat what, std::int64_t steps, std::string const& compared,
                                std::string const& namedInLog, bool pair)
{
    std::ostream& out = *runSettings->result_file;
    // The first four cases write their own text and return; no_hit and only_hits leave the switch
    // to share the note built below it.
    switch (what) {
    case Caveat::none:
        return;
    case Caveat::one_class:
        out << "\n Note: " << (pair ? compared + ": " : std::string())
            << "no test (N.A.): the samples hold one and the same " << column_word()
            << " and nothing else, so the observed table is the only one with its margins";
        return;
    case Caveat::no_steps:
        out << "\n Note: " << (pair ? compared + ": " : std::string())
            << "no test (N.A.): the Markov chain length (NumPermutPopDiff) is below 1 step";
        return;
    case Caveat::each_once: {
        std::string const finding = std::string("every ") + column_word() + " of ";
        std::string const consequence = " occurs once, so the test cannot show differentiation";
        out << "\n WARNING: " << finding << compared << consequence;
        // The log gets the names as they were written, while the document gets the escaped ones;
        // that is why the two texts are put together separately.
        E.report(WARNING, "exact test of differentiation: " + finding + namedInLog + consequence);
        return;
    }
    case Caveat::no_hit:
    case Caveat::only_hits:
        break;
    }
    // A share that no hit (or no miss) has measured: P lies beyond what the
    // chain resolved, and the s.d. of its batches, 0, is no precision.
    std::string const note = what == Caveat::no_hit ? chain_notes::no_table_visited(steps, "NumPermutPopDiff")
                                                    : chain_notes::every_table_visited(steps, "NumPermutPopDiff");
    out << "\n Note: " << (pair ? compared + ": " : std::string()) << note;
    if (_AOS_) *_AOS_ << "\t\tNote: exact test of differentiation, " << namedInLog << ": " << note << '\n';
}

std::string DiffInterPop::pairs_named(std::vector<std::pair<long, long>> const& pairs, bool forDocument) const
{
    auto const name = [&](long i) -> std::string {
        my_string const& written = samples->Populations[i]->name;
        return forDocument ? escape_markup(written).text() : written.text();
    };
    std::vector<std::string> listed;
    // Indexes count from 0 and labels from 1, so the pair (1, 0) is listed as samples 2 and 1,
    // matching the label list of the section.
    for (auto const& [i, j] : pairs)
        listed.push_back(std::to_string(i + 1) + " and " + std::to_string(j + 1) + " (" + name(i) + " and " +
                          name(j) + ")");
    return pairs_of_samples(listed);
}

void DiffInterPop::write_heading()
{
    std::ostream& out = *runSettings->result_file;
    out << '\n' << rule(80, '=');
    out << (samples->Profile.GameticPhase != 0
                ? "\n== Exact Test of Sample Differentiation Based on Haplotype Frequencies"
                : "\n== Exact Test of Sample Differentiation Based on Genotype Frequencies");
    out << '\n' << rule(80, '=') << '\n';
    References(out, "RaymondRousset1995", 0);
    References(out, "GoudetEtAl1996", 2);
}

void DiffInterPop::write_labels()
{
    std::ostream& out = *runSettings->result_file;
    TXmlTag const tag("exactTestPopLabels");
    out << "\nList of labels for population samples used below:\n" << rule(49) << '\n';
    if (xmlOutput) out << tag.open() << '\n';
    out << "Label  \tPopulation name\n" << "-----  \t---------------\n";
    // Names come from the user's file: escaped for the markup.
    for (long i = 0; i < samples->count(); ++i)
        out << "  " << i + 1 << '\t' << escape_markup(samples->Populations[i]->name) << '\n';
    out << '\n';
    if (xmlOutput) out << tag.close() << '\n';
}

// Runs one test for each pair with i > j, prints its cell at once and stores its P value for
// write_significance. With 4 samples that makes 6 tests. Caveats are only collected during the
// loop, because a note written in the middle would break the rows of the matrix.
void DiffInterPop::write_pair_matrix(TriMat& pValues)
{
    std::ostream& out = *runSettings->result_file;
    long const n = samples->count();
    struct Noted {
        Caveat what;
        std::int64_t steps;
        std::vector<std::pair<long, long>> pairs;
    };
    std::vector<Noted> noted;   // pairs with a caveat, in the order of the matrix
    out << "\n\n" << rule(74) << "\nDifferentiation test between all pairs of samples:\n" << rule(50) << '\n';
    // The steps each pair's chain makes unless it stops early on its
    // precision, which the batches may round from the count asked.
    out << "\n(Markov chain length : " << structure_tests::chain_steps(runSettings->NumPermutPopDiff)
        << " steps)\n\n";
    out << "Non-differentiation exact P values :\n\n";
    out << std::right;
    // A cell is 19 wide (P, "+-" and the s.d., each with 5 decimals): the
    // column numbers step by as much.
    if (n > 1) out << std::setw(17) << 1;
    // The last sample gets no column: it is never the lower-numbered one of a pair. With 4 samples
    // the header shows 1, 2 and 3.
    for (long k = 2; k < n; ++k) out << std::setw(19) << k;
    out << '\n';
    for (long i = 0; i < n; ++i) {
        if (i >= 1) out << std::setw(12) << i + 1;
        for (long j = 0; j < i; ++j) {
            // make_diff_test takes its pair from these members, so they must be set before the
            // call.
            sampleIndex1 = static_cast<int>(i);
            sampleIndex2 = static_cast<int>(j);
            // run_test writes the step count only for a chain that was made; without this reset a
            // pair not tested would carry the count of the pair before it into its note.
            numStepsDone = 0;
            make_diff_test();
            pValues(static_cast<int>(i), static_cast<int>(j)) = pValue;
            if (test_made())
                out << std::setprecision(5) << std::setw(10) << pValue << "+-" << std::setw(7) << pValueSD;
            else
                out << std::setw(10) << not_made << std::setw(9) << "";
            // A chain length below 1 step, said under the global line, is
            // not repeated for every pair.
            if (caveat != Caveat::none && caveat != Caveat::no_steps) noted.push_back({caveat, numStepsDone, {{i, j}}});
        }
        // Flushing after each row lets finished rows be read while the remaining tests still run.
        out << '\n' << std::flush;
    }
    // One note per caveat (and chain length) under the matrix, naming every
    // pair it concerns.
    std::vector<Noted> groups;
    for (Noted const& n : noted) {
        // The step count is part of the key because the note quotes it. Two pairs without a hit
        // after the same number of steps share one note; a third that stopped at another number
        // gets its own.
        auto const same = [&](Noted const& g) { return g.what == n.what && g.steps == n.steps; };
        auto group = std::find_if(groups.begin(), groups.end(), same);
        if (group == groups.end()) group = groups.insert(groups.end(), Noted{n.what, n.steps, {}});
        group->pairs.emplace_back(n.pairs.front());
    }
    for (Noted const& g : groups)
        write_caveat(g.what, g.steps, pairs_named(g.pairs, true), pairs_named(g.pairs, false), true);
    if (!noted.empty()) out << '\n';
}

// Reads the P values that write_pair_matrix left behind and runs no test. The loops go over both
// orders of each pair, although only cells with i > j were filled, so they count on TriMat giving
// the same value for (i, j) and (j, i).
void DiffInterPop::write_significance(TriMat const& pValues)
{
    std::ostream& out = *runSettings->result_file;
    long const n = samples->count();
    double const alpha = runSettings->SignLevelPopDiff;
    // A pair whose test was not made holds the P value -1: no verdict.
    auto const p = [&](long i, long j) { return pValues(static_cast<int>(i), static_cast<int>(j)); };
    auto const tested = [&](long i, long j) { return i != j && p(i, j) >= 0.0; };
    // The comparison is strict: at a level of 0.05, a P value of exactly 0.05 is not significant.
    auto const significant = [&](long i, long j) { return tested(i, j) && p(i, j) < alpha; };
    std::vector<long> counts(static_cast<std::size_t>(n), 0);
    long testedPairs = 0;
    for (long i = 0; i < n; ++i)
        for (long j = 0; j < n; ++j) {
            if (significant(i, j)) ++counts[static_cast<std::size_t>(i)];
            // Each pair is counted twice, once from either side: 3 samples with all pairs tested
            // give 6.
            if (tested(i, j)) ++testedPairs;
        }
    // Without a single test there is nothing to mark or count. (A sample
    // none of whose pairs was tested holds one haplotype, or genotype, as
    // every other sample then does: no pair at all was tested.)
    if (testedPairs == 0) {
        out << "\n\n" << no_verdict << "\n";
        return;
    }
    out << "\n\n" << rule(32) << "\nTable of significant differences (significance level=" << std::setprecision(4)
        << alpha << "):\n" << rule(32) << "\n\n";
    out << std::setw(22) << 1;
    for (long k = 2; k <= n; ++k) out << std::setw(10) << k;
    out << '\n';
    for (long i = 0; i < n; ++i) {
        out << std::setw(12) << i + 1;
        for (long j = 0; j < n; ++j) {
            if (i != j && !tested(i, j))
                out << std::setw(10) << not_made;
            else
                out << "         " << (i == j ? ' ' : significant(i, j) ? '+' : '-');
        }
        out << '\n' << std::flush;
    }
    out << "\n\n" << rule(60) << "\nHistogram of the number of significant different populations (significance level="
        << std::setprecision(4) << alpha << "):\n" << rule(60) << "\n\n";
    // Each histogram cell takes 11 characters, 10 for the number and 1 for the bar, so the line
    // grows by 11 per sample.
    std::string const dashes = rule(static_cast<int>(11 * n + 2));
    out << dashes << '\n' << std::flush << '|';
    for (long k = 1; k <= n; ++k) out << std::setw(10) << k << '|';
    out << '\n' << dashes << '\n' << std::flush << '|';
    for (long count : counts) out << std::setw(10) << count << '|';
    out << '\n' << dashes << '\n' << std::flush;
    // n * (n - 1) is the number of ordered pairs, the same way testedPairs counts. With 3 samples
    // the note appears as soon as the count is below 6.
    if (testedPairs < n * (n - 1)) out << untested_pairs_note << '\n';
}

void DiffInterPop::make_all_tests()
{
    // The result stream must be there before anything else runs, because all the writers
    // dereference it without a check of their own.
    if (samples == nullptr || runSettings == nullptr || runSettings->result_file == nullptr) {
        E.error(ERROR, "DiffInterPop::make_all_tests()", invalid_data);
        return;
    }
    ProfileSettings const& profile = samples->Profile;
    // Recessive genotypic data of unknown phase are passed over silently, with neither heading nor
    // error; so are passes with fewer than two samples.
    if (profile.GenotypicData != 0 && profile.GameticPhase == 0 && profile.RecessiveData != 0) return;
    long const n = samples->count();
    if (n < 2) return;
    settings::message = "Making population differentiation test...";
    std::ostream& out = *runSettings->result_file;
    try {
        write_heading();
        numStepsDone = 0;
        make_sample_test();
        write_labels();
        out << '\n' << rule(74) << "\nGlobal test of differentiation among sample:\n" << rule(44) << '\n';
        out << "\n Non-differentiation: Exact P value = ";
        if (test_made())
            out << std::fixed << std::setprecision(5) << pValue << " +- " << std::setw(5) << pValueSD << "  ("
                << numStepsDone << " Markov steps done)";
        else
            out << not_made;
        write_caveat(caveat, numStepsDone, "the compared samples", "the compared samples", false);
        // Set again because the branch that printed a P value, and with it std::fixed, is skipped
        // when the global test was not made; the matrix needs fixed notation either way.
        out << std::fixed << std::right;
        TriMat pValues(static_cast<int>(n));
        write_pair_matrix(pValues);
        if (runSettings->PrintHistoPopDiff != 0) write_significance(pValues);
    } catch (std::bad_alloc const&) {
        // Text written before the memory ran out stays in the document, and the return skips the
        // closing note.
        E.error(MEMORY, "DiffInterPop::make_all_tests()", not_enough_memory);
        return;
    }
    // Raised by the global test as well as by any pair test. The error is reported once, however
    // many tests had a single column.
    if (testNotPossible) {
        out << "\nAt for one population pair the test was not possible to\n"
            << "be done. This is indicated by an absurde P-value of -1:"
            << "\n(shown as " << not_made << " above: no test was made, so there is no P value)";
        E.error(ERROR, "DiffInterPop::make_diff_test()", no_table);
    }
}
