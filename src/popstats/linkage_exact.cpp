// The exact test of linkage disequilibrium on haplotypes: for every pair
// of polymorphic loci the two-locus table of haplotype counts, the Markov
// chain over the tables with its margins, and the observed, expected and
// disequilibrium tables of each pair.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/special_functions.h"
#include "foundation/tri_mat.h"
#include "popstats/pop_genetics.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "report/chain_notes.h"
#include "report/citations.h"
#include "config/settings.h"
#include "config/step_progress.h"
#include "report/text_escape.h"

using popstats::Fixed;
using popstats::line_end;

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_table_index = 60;    // "invalid index in contingency table"
constexpr int numerical_error = 105;       // "numerical error"
constexpr int haplotype_list_empty = 108;  // "haplotype list is empty"
constexpr int no_contingency_table = 155;  // "unable to build contingency table"
constexpr int single_locus_ld = 167;       // "linkage disequilibrium cannot be computed on a single locus"

// Steps in one batch of calc_gam_des_prob3, and the longest chain that calc_all_gam_des still runs
// in one piece. The limit itself belongs to the single chain: 100000 steps go to
// calc_gam_des_prob2, 100001 to calc_gam_des_prob3.
constexpr std::int64_t batch_length = 20000;
constexpr std::int64_t longest_single_chain = 100000;

// Compares pointers, not names, so two allele objects with the same name count as two alleles. The
// position found doubles as the row or column number in the two-locus table.
int index_of(std::vector<TAllele const*> const& list, TAllele const* x)
{
    auto const it = std::find(list.begin(), list.end(), x);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The width of an allele's name as the reader sees it (0 for none).
std::size_t label_width(TAllele const* a)
{
    return a ? static_cast<std::size_t>(a->name.length()) : 0;
}

// The allele's name as the result document carries it ("" for none).
my_string label_of(TAllele const* a)
{
    return a ? escape_markup(a->name) : my_string();
}

// The note beneath a P value of 0 from a chain of steps steps: it visited
// no table at most as probable as the observed one, so the 0 and its s.d.
// of 0 are only what the chain resolved. The log gets it too, naming the
// sample and the pair.
void note_unresolved_zero(std::ostream& out, std::int64_t steps, std::string const& tested)
{
    std::string const note = chain_notes::no_table_visited(steps, "MarkovChainStepsLD");
    out << " Note: " << note << line_end;
    if (_AOS_) *_AOS_ << "\t\tNote: linkage disequilibrium exact test, " << tested << ": " << note << '\n';
}

// The six values of a pair's l_d_val.sum line, not computed (no table,
// no D values asked for, no document to hold their tables), and its end.
void end_values_uncomputed(std::ostream* values)
{
    if (!values) return;
    popstats::not_computed_to_end(*values, 6);
}

// The summary files of the linkage tests, when selected.
std::ostream* summary(BatchStream const& stream)
{
    // Null when the linkage tests are switched off or the stream is not there, so callers test one
    // pointer before they write.
    return _LINKAGE_DISEQUILIBRIUM_ && stream ? stream.get() : nullptr;
}

}  // namespace

// Builds pairTable for the loci in descriptor[1] and descriptor[2] in two passes: the first
// collects the distinct alleles, the second adds up the counts. On success descriptor[0] and
// descriptor[1] are overwritten with the numbers of rows and columns, so a caller that still needs
// its locus numbers must save them first. On a return of 0, monomorphicLocus tells the reasons
// apart: 1 for a locus with a single allele, 0 for an error already reported here.
int PopGenetics::make_all_table(int* descriptor)
{
    monomorphicLocus = 0;
    pairTable.reset();
    pairRows_.clear();
    pairColumns_.clear();
    int const a = descriptor[1];
    int const b = descriptor[2];
    char const missing = profile.MissingData;
    try {
        for (long e = 0; e < haplotypeEntries.count(); ++e) {
            HaploDef const* const def = haplotypeEntries[e]->def;
            // A haplotype without a definition counts as having no loci, so the range check below
            // rejects it. The second pass can therefore use def without testing it again.
            long const loci = def ? def->alleles.count() : 0;
            if (a < 0 || b < 0 || a >= loci || b >= loci) {
                E.error(ERROR, "PopGenetics::make_all_table()", invalid_table_index);
                return 0;
            }
            TAllele const* const x = def->alleles[a];
            TAllele const* const y = def->alleles[b];
            // A haplotype missing at either locus is left out for both. A locus that is
            // polymorphic in the whole sample can thus be down to one allele here, if its other
            // alleles occur only beside missing data.
            if (popstats::allele_missing(x, missing) || popstats::allele_missing(y, missing)) continue;
            if (index_of(pairRows_, x) < 0) pairRows_.push_back(x);
            if (index_of(pairColumns_, y) < 0) pairColumns_.push_back(y);
        }
        int const ra = static_cast<int>(pairRows_.size());
        int const rb = static_cast<int>(pairColumns_.size());
        // With a single row or column the margins fix every cell, so there is no other table for a
        // chain to visit.
        if (ra < 2 || rb < 2) {
            descriptor[0] = descriptor[1] = 0;
            monomorphicLocus = 1;
            return 0;
        }
        auto table = std::make_unique<popstats::TwoLocusTable>(ra, rb);
        for (long e = 0; e < haplotypeEntries.count(); ++e) {
            HaploDef const* const def = haplotypeEntries[e]->def;
            TAllele const* const x = def->alleles[a];
            TAllele const* const y = def->alleles[b];
            if (popstats::allele_missing(x, missing) || popstats::allele_missing(y, missing)) continue;
            // Haplotypes that differ only at other loci fall into the same cell: two entries with
            // counts 3 and 5 and the same alleles at this pair make a cell of 8.
            table->cell(index_of(pairRows_, x), index_of(pairColumns_, y)) += haplotypeEntries[e]->count;
        }
        pairTable = std::move(table);
        descriptor[0] = ra;
        descriptor[1] = rb;
        return 1;
    } catch (std::bad_alloc const&) {
        pairTable.reset();
        E.error(MEMORY, "PopGenetics::make_all_table()", not_enough_memory);
        return 0;
    }
}

// Tests one pair with a single chain on a table built once. steps_done stays 0 unless the chain
// ran to its end, and calc_all_gam_des relies on that to tell a tested pair from an untested one,
// since the P value of 1 set for a pair without a table looks like a real result. Returns -1000
// when the run was stopped and 0 when memory ran out.
double PopGenetics::calc_gam_des_prob2(int* descriptor, std::int64_t& steps, settings& s, std::int64_t& steps_done)
{
    int const kept0 = descriptor[0];
    int const kept1 = descriptor[1];
    // Gives the caller its locus number back in descriptor[1], which make_all_table has replaced,
    // and frees the table. Each way out after the build has to pass through here, because the
    // caller prints the locus numbers from descriptor.
    auto restore = [&] {
        pairTable.reset();
        descriptor[0] = kept0;
        descriptor[1] = kept1;
    };
    steps_done = 0;
    if (!make_all_table(descriptor) || !pairTable) {
        // The work counter still advances by the steps this pair would have taken, in whole
        // thousands: 2500 steps add 2.
        settings::global_work_done += static_cast<double>(steps / 1000);
        settings::print_message();
        s.PValueLD = 1;
        s.PrecisionOnPValueLD = 0;
        restore();
        return 1;
    }
    popstats::ChainResult r;
    try {
        popstats::LogTable const ln(pairTable->total() + 2);
        // One reference serves the whole chain because nothing rebuilds pairTable while it runs;
        // calc_gam_des_prob3 cannot do the same.
        popstats::TwoLocusTable& table = *pairTable;
        Ran3Generator& gen = global_ran3();
        r = popstats::with_uniform(gen, [&](auto& uniform) {
            return popstats::single_chain([&] { return popstats::ld_step_with(table, ln, uniform); }, steps,
                                          s.MarkovChainDememorisationStepsLD, popstats::chain_control(s), true);
        });
    } catch (std::bad_alloc const&) {
        restore();
        E.error(ERROR, "PopGenetics::calc_gam_des_prob2()", not_enough_memory);
        return 0;
    }
    restore();
    if (r.stopped) return -1000;
    steps_done = r.stepsDone;
    s.PValueLD = r.p;
    s.PrecisionOnPValueLD = r.sd;
    return r.p;
}

// Tests one pair with batches of 20000 steps and a table that can be rebuilt from the haplotypes.
// The contract is that of calc_gam_des_prob2: descriptor comes back as it was, and steps_done is
// above 0 only after a chain that neither stopped nor failed. s.PrecisionOnPValueLD goes in as a
// setting of the chain and comes out as the s.d. of the P value.
double PopGenetics::calc_gam_des_prob3(int* descriptor, std::int64_t& steps, settings& s, std::int64_t& steps_done)
{
    int const kept0 = descriptor[0];
    int const kept1 = descriptor[1];
    auto restore = [&] {
        pairTable.reset();
        descriptor[0] = kept0;
        descriptor[1] = kept1;
    };
    steps_done = 0;
    // There are at least two batches, even for a short request. Otherwise the division rounds down
    // and one is added: 100001 steps give 5 + 1 = 6 batches, 200000 give 11.
    std::int64_t const batches = steps < batch_length ? 2 : steps / batch_length + 1;
    if (s.stop_flag) return -1000;
    popstats::ChainResult r;
    try {
        popstats::LogTable ln;
        Ran3Generator& gen = global_ran3();
        // The locus numbers must be put back before each build. For loci 4 and 7 with 3 and 2
        // alleles, the first build leaves descriptor as 3, 2, 7, and a second one would then
        // tabulate locus 2 against locus 7.
        auto rebuild = [&] {
            descriptor[0] = kept0;
            descriptor[1] = kept1;
            if (!make_all_table(descriptor) || !pairTable) return false;
            ln.grow(pairTable->total() + 2);
            return true;
        };
        r = popstats::with_uniform(gen, [&](auto& uniform) {
            // The step looks up *pairTable each time because rebuild replaces the table object; a
            // reference kept from an earlier build would dangle.
            return popstats::replicated_chain(
                rebuild, [&] { return popstats::ld_step_with(*pairTable, ln, uniform); }, batches, batch_length,
                s.MarkovChainDememorisationStepsLD, s.PrecisionOnPValueLD, 20.0, popstats::chain_control(s));
        });
    } catch (std::bad_alloc const&) {
        restore();
        E.error(ERROR, "PopGenetics::calc_gam_des_prob3()", not_enough_memory);
        return 0;
    }
    restore();
    if (r.stopped) return -1000;
    if (r.failed) {
        // A locus with a single allele is an ordinary property of the data and passes without an
        // error message; any other failure to build the table is reported.
        if (!monomorphicLocus) E.error(ERROR, "PopGenetics::calc_gam_des_prob3()", no_contingency_table);
        s.PValueLD = 1;
        s.PrecisionOnPValueLD = 0;
        return 1;
    }
    steps_done = r.stepsDone;
    s.PValueLD = r.p;
    s.PrecisionOnPValueLD = r.sd;
    return r.p;
}

// Goes over the pairs of polymorphic loci twice: first for the exact tests, with their table of P
// values, then for the tables of calc_d_sd_values. The second pass does not depend on the first
// and also runs when the exact test is switched off or has no steps.
void PopGenetics::calc_all_gam_des(std::ostream& out, std::int64_t steps, settings& s)
{
    // Each test overwrites this setting with the s.d. it found. The value asked for is kept here
    // and put back after each pair, or one pair's s.d. would steer the chain of the next.
    double const precision = s.PrecisionOnPValueLD;
    if (haplotypeEntries.count() == 0) {
        E.error(ERROR, "PopGenetics::calc_all_gam_des()", haplotype_list_empty);
        return;
    }
    std::vector<int> loci;
    // Matrix positions below are indices into this list, not locus numbers: with loci 0, 2 and 5
    // polymorphic, cell (2, 1) belongs to loci 5 and 2.
    for (std::size_t i = 0; i < locusPolymorphic.size(); ++i)
        if (locusPolymorphic[i] == 1) loci.push_back(static_cast<int>(i));
    int const P = static_cast<int>(loci.size());
    std::unique_ptr<TriMat> pvalues;
    try {
        // The matrix is made before the check for fewer than two loci, hence the minimum size of
        // 1.
        pvalues = std::make_unique<TriMat>(std::max(P, 1));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "PopGenetics::calc_all_gam_des()", not_enough_memory);
        return;
    }
    if (P < 2) {
        E.error(WARNING, "PopGenetics::calc_all_gam_des()", single_locus_ld);
        return;
    }
    if (s.MakeExactTestLD != 0 && steps != 0) {
        out << "Test of linkage disequilibrium for all pairs of loci:\n" << std::string(53, '-') << "\n\n\n"
            << "Exact test using a Markov chain :"
            << "\nChain length     :" << steps << "\nDememorization   :" << s.MarkovChainDememorisationStepsLD
            << "\nNote: The test is only performed for polymorphic pairs of loci"
            << "\n\n";
        std::ostream* const perPair = summary(ofs_link_dis_pro);
        // P is widened before the product, so the multiplication is done in long; 4 loci give 6
        // pairs.
        long const pairs = static_cast<long>(P) * (P - 1) / 2;
        StepProgress progress("Testing linkage disequilibrium", "pairs of loci", pairs);
        long pair = 0;
        for (int i = 1; i < P && !s.stop_flag; ++i) {
            for (int j = 0; j < i && !s.stop_flag; ++j) {
                progress.report(pair++);
                // The lower locus comes first, since j < i and the list ascends. It becomes the
                // rows of the table and the other locus the columns.
                int descriptor[3] = {2, loci[static_cast<std::size_t>(j)], loci[static_cast<std::size_t>(i)]};
                std::int64_t done = 0;
                if (steps <= longest_single_chain)
                    (void)calc_gam_des_prob2(descriptor, steps, s, done);
                else
                    (void)calc_gam_des_prob3(descriptor, steps, s, done);
                // A pair whose table could not be built (a locus with a
                // single allele among the haplotypes with data at both)
                // ran no chain: no P value, and no verdict in the table of
                // significant pairs (NaN).
                bool const tested = done > 0;
                (*pvalues)(i, j) = tested ? s.PValueLD : std::numeric_limits<double>::quiet_NaN();
                // The P value and its s.d. with six significant digits,
                // whatever format the section before left on the stream.
                out << "Pair (" << descriptor[1] << ", " << descriptor[2] << ") Exact P=";
                if (tested) {
                    out << Plain{s.PValueLD} << "  +-  " << Plain{s.PrecisionOnPValueLD} << " (" << done
                        << " Steps done)" << line_end;
                    if (s.PValueLD == 0)
                        note_unresolved_zero(out, done,
                                             "sample " + std::string(name.text()) + ", pair (" +
                                                 std::to_string(descriptor[1]) + ", " +
                                                 std::to_string(descriptor[2]) + ")");
                } else
                    out << "N.A. (0 Steps done): not tested, a locus has a single allele among the haplotypes"
                           " with data at both loci" << line_end;
                // An untested pair still gets its line, with two marks in place of the P value and
                // the s.d., so that the columns stay the same from line to line.
                if (perPair) {
                    *perPair << '"' << settings::input_file << "\"\t\"" << name << "\"\t" << descriptor[1] << "\t"
                             << descriptor[2] << "\t" << done << "\t";
                    if (tested)
                        *perPair << s.PValueLD << "\t" << s.PrecisionOnPValueLD << "\n";
                    else
                        *perPair << not_computed_mark << "\t" << not_computed_mark << "\n";
                }
                s.PrecisionOnPValueLD = precision;
            }
        }
        // This changes the settings themselves, so the choice lasts beyond this sample; a value of
        // 3 is left alone.
        if (s.PrintFlagHistogramLD != 3) s.PrintFlagHistogramLD = 2;
        (void)s.print_diseq_table(*pvalues, P, loci.data());
        print_ld_histo(P, loci.data(), *pvalues, s, out);
    }
    // A stop during the tests leaves their loops but still passes through the table and the
    // histogram above; the coefficients are then skipped.
    if (s.stop_flag) return;
    std::ostream* const values = summary(ofs_distrib_LD);
    StepProgress progress("Computing linkage disequilibrium coefficients", "pairs of loci",
                          static_cast<long>(P) * (P - 1) / 2);
    long pair = 0;
    for (int i = 1; i < P && !s.stop_flag; ++i) {
        for (int j = 0; j < i && !s.stop_flag; ++j) {
            progress.report(pair++);
            int const a = loci[static_cast<std::size_t>(j)];
            int const b = loci[static_cast<std::size_t>(i)];
            out << "\n--------------------\n"
                << "Loci " << a << " and " << b << "\n"
                << "--------------------\n";
            // Writes the first four fields and leaves the line open. calc_d_sd_values must add six
            // values and the line end whichever way it returns.
            if (values)
                *values << '"' << settings::input_file << "\"\t\"" << name << "\"\t" << a << "\t" << b << "\t";
            int descriptor[3] = {2, a, b};
            double sumD = 0;
            double sumR = 0;
            (void)calc_d_sd_values(descriptor, s, sumD, sumR, j, i);
        }
    }
}

// Writes the observed and expected tables of one pair and, if asked for, the tables of D, D', r2,
// chi-square and its P values. It also completes the pair's summary line with six values: D, D'
// and the weighted sum of |D'|, then r, r2 and the weighted sum of r2. The result is 1 on every
// path, so it does not tell whether anything was computed.
int PopGenetics::calc_d_sd_values(int* descriptor, settings& s, double& sumD, double& sumR, int, int)
{
    int const kept0 = descriptor[0];
    int const kept1 = descriptor[1];
    // Taken before the build, which puts the number of columns into descriptor[1]; the table
    // headings need the locus numbers.
    int const a = descriptor[1];
    int const b = descriptor[2];
    std::ostream* const values = summary(ofs_distrib_LD);
    // Frees the table that t and the lambdas below refer to, so it has to be the last thing done
    // on a path.
    auto finish = [&] {
        pairTable.reset();
        descriptor[0] = kept0;
        descriptor[1] = kept1;
        return 1;
    };
    if (!make_all_table(descriptor) || !pairTable) {
        if (!monomorphicLocus) E.error(WARNING, "PopGenetics::calc_d_sd_values", no_contingency_table);
        // The driver has begun this pair's summary line: end it, so that
        // the next pair does not continue it.
        end_values_uncomputed(values);
        return finish();
    }
    if (s.result_file == nullptr) {
        end_values_uncomputed(values);
        return finish();
    }
    std::ostream& out = *s.result_file;
    popstats::TwoLocusTable const& t = *pairTable;
    int const ra = t.rows();
    int const rb = t.columns();
    // Cells are at least three characters wide, and wider when an allele name at either locus is
    // longer.
    std::size_t longest = 3;
    for (TAllele const* x : pairRows_) longest = std::max(longest, label_width(x));
    for (TAllele const* x : pairColumns_) longest = std::max(longest, label_width(x));
    int const W = static_cast<int>(longest);
    std::vector<double> rowSum(static_cast<std::size_t>(ra), 0.0);
    std::vector<double> columnSum(static_cast<std::size_t>(rb), 0.0);
    double N = 0;
    for (int i = 0; i < ra; ++i)
        for (int j = 0; j < rb; ++j) {
            // Summed as double so that the divisions by N below give fractions and not whole
            // numbers.
            auto const c = static_cast<double>(t.cell(i, j));
            rowSum[static_cast<std::size_t>(i)] += c;
            columnSum[static_cast<std::size_t>(j)] += c;
            N += c;
        }
    std::string const label = "Locus" + std::to_string(a) + "\\Locus" + std::to_string(b);
    auto head = [&](int width) {
        out << std::right << std::setw(15) << label << "|";
        for (TAllele const* y : pairColumns_) out << std::setw(width) << label_of(y) << "|";
    };
    auto rowLabel = [&](int i) {
        out << std::right << std::setw(15) << label_of(pairRows_[static_cast<std::size_t>(i)]) << "|";
    };

    out << "\n  1: Observed contingency table\n" << line_end;
    // The heading takes the same width as the cells beneath it; the two must change together or
    // the columns no longer line up.
    head(W + 1);
    out << line_end;
    for (int i = 0; i < ra; ++i) {
        rowLabel(i);
        for (int j = 0; j < rb; ++j) out << std::setw(W + 1) << t.cell(i, j) << "|";
        out << "   " << static_cast<std::int64_t>(rowSum[static_cast<std::size_t>(i)]) << line_end;
    }
    out << std::string(15, ' ') << "|";
    for (int j = 0; j < rb; ++j) out << std::setw(W + 1) << static_cast<std::int64_t>(columnSum[static_cast<std::size_t>(j)]) << "|";
    out << line_end << "  Total number of gametes : " << static_cast<std::int64_t>(N) << line_end;

    out << "\n  2: Expected table\n" << line_end;
    head(W + 5);
    out << line_end;
    for (int i = 0; i < ra; ++i) {
        rowLabel(i);
        // Expected count under independence, from the margins: a row total of 6 and a column total
        // of 5 among 10 copies give 0.6 * 0.5 * 10 = 3.00.
        for (int j = 0; j < rb; ++j)
            out << Fixed{(columnSum[static_cast<std::size_t>(j)] / N) * (rowSum[static_cast<std::size_t>(i)] / N) * N,
                         W + 5, 2}
                << "|";
        out << line_end;
    }
    // Without D values the summary line still needs its six fields and its end.
    if (s.ComputeDvalues == 0) {
        out.precision(8);
        end_values_uncomputed(values);
        return finish();
    }

    // The tables below use cells of w + 5 characters with w + 1 decimals, which leaves four
    // characters for sign, leading digit and point. Names of up to 3 characters give width 8 and 4
    // decimals; a longest name of 7 gives w = 4, so width 9 and 5 decimals.
    int const w = W == 3 ? 3 : W - 3;
    auto pa = [&](int i) { return rowSum[static_cast<std::size_t>(i)] / N; };
    auto pb = [&](int j) { return columnSum[static_cast<std::size_t>(j)] / N; };
    // Observed minus expected haplotype frequency. A cell of 4 among 10 copies, with row total 6
    // and column total 5, gives 0.4 - 0.6 * 0.5 = 0.1; the examples below go on with this cell.
    auto D = [&](int i, int j) { return static_cast<double>(t.cell(i, j)) / N - pa(i) * pb(j); };
    // The divisor of r2 and chi-square, here 0.6 * 0.4 * 0.5 * 0.5 = 0.06. It is zero if one
    // allele holds all the copies or none, which is why a pair needs two alleles at both loci.
    auto spread = [&](int i, int j) { return pa(i) * (1 - pa(i)) * pb(j) * (1 - pb(j)); };
    // The summary file has one line per pair, not per cell. It is written from the bottom right
    // cell, which the tables reach last, when the running sums are complete.
    auto isLast = [&](int i, int j) { return i == ra - 1 && j == rb - 1; };
    // Calls cellFn row by row and from left to right. The D' and r2 tables depend on this order,
    // because their cell functions add to a sum and write it out at the last cell.
    auto table = [&](char const* title, auto cellFn, bool rowsFlush) {
        out << title;
        head(w + 5);
        out << line_end;
        for (int i = 0; i < ra; ++i) {
            rowLabel(i);
            for (int j = 0; j < rb; ++j) cellFn(i, j);
            if (rowsFlush)
                out << line_end;
            else
                out << "\n";
        }
    };
    table("\n 3: Table of disequilibrium values (D=pab-pa*pb) for all two-locus haplotypes\n\n",
          [&](int i, int j) { out << Fixed{D(i, j), w + 5, w + 1} << "|"; }, true);
    double sumDPrime = 0;
    table("\n 4: Table of standardized disequilibrium values (D'=D/Dmax)\n\n", [&](int i, int j) {
        double const d = D(i, j);
        // The largest |D| the two allele frequencies allow, which depends on the sign of D. For
        // the example D is positive, so the limit is min(0.4 * 0.5, 0.6 * 0.5) = 0.2 and D' is
        // 0.5. The limit is not negative, so D' keeps the sign of D.
        double const dmax = d <= 0 ? std::min(pa(i) * pb(j), (1 - pa(i)) * (1 - pb(j)))
                                   : std::min((1 - pa(i)) * pb(j), pa(i) * (1 - pb(j)));
        // Without a positive limit there is nothing to divide by. The cell shows a star and adds
        // nothing to the sum; if it is the last one, D and two marks fill the three fields this
        // table owes the summary line.
        if (dmax <= 0) {
            out << std::setw(w + 5) << "*" << "|";
            E.error(ERROR, "PopGenetics::calc_d_sd_values()", numerical_error);
            if (values && isLast(i, j)) {
                *values << Fixed{d, 7, 3} << "\t";
                popstats::not_computed(*values, 2);
            }
            return;
        }
        double const dPrime = d / dmax;
        // Weighted by the expected frequency of the haplotype; the example cell adds 0.5 * 0.3 =
        // 0.15. With two alleles at each locus |D'| is the same in all four cells and the weights
        // add up to 1, so the sum is |D'| itself, 0.5.
        sumDPrime += std::fabs(dPrime) * pa(i) * pb(j);
        out << Fixed{dPrime, w + 5, w + 1} << "|";
        if (values && isLast(i, j))
            *values << Fixed{d, 7, 3} << "\t" << Fixed{dPrime, 7, 3} << "\t" << Fixed{sumDPrime, 7, 3} << "\t";
    }, false);
    double sumR2 = 0;
    // Has to follow the D' table: it supplies the last three summary values and ends the line. The
    // first of them is r, which unlike r2 keeps the sign of D.
    table("\n 4: Table of standardized disequilibrium values (r2)\n\n", [&](int i, int j) {
        double const d = D(i, j);
        // In the example 0.01 / 0.06 = 0.167, and r is 0.1 / sqrt(0.06) = 0.408.
        double const r2 = d * d / spread(i, j);
        sumR2 += std::fabs(r2) * pa(i) * pb(j);
        out << Fixed{r2, w + 5, w + 1} << "|";
        if (values && isLast(i, j))
            *values << Fixed{d / std::sqrt(spread(i, j)), 7, 3} << "\t" << Fixed{r2, 7, 3} << "\t"
                    << Fixed{sumR2, 7, 3} << "\n";
    }, false);
    // The same as r2 times the number of gene copies: 0.167 * 10 = 1.67 in the example.
    table("\n 5: Table of Chi-square values ( Chi2=sqr(D)*n/(pa*(1-pa)*pb*(1-pb)) )\n\n",
          [&](int i, int j) { out << Fixed{D(i, j) * D(i, j) * N / spread(i, j), w + 5, w + 1} << "|"; }, true);
    table("\n 6: Table of Chi-square P values (1 d.f.)\n\n",
          [&](int i, int j) {
              // Each cell is tested by itself as one allele against the rest at both loci, hence 1
              // degree of freedom; 1.67 gives a P value of about 0.20.
              double const chi2 = D(i, j) * D(i, j) * N / spread(i, j);
              out << Fixed{Prob_of_chi_sq(1.0f, static_cast<float>(chi2)), w + 5, w + 1} << "|";
          },
          false);
    // Handed out only after all the tables are written; the earlier returns leave the caller's
    // values untouched.
    sumD = sumDPrime;
    sumR = sumR2;
    out.precision(8);
    return finish();
}

// Writes the section's heading and references, makes sure the polymorphism of the loci has been
// evaluated, and passes the sample to the exact test on haplotypes or to the likelihood-ratio test
// on genotypes.
void PopGenetics::linkage_disequilibrium_block(settings& s, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (result) {
        popstats::write_section_heading(*result, "Pairwise linkage disequilibrium", name, 36);
        References(*result, "LewontinKojima1960", 0);
        References(*result, "Slatkin1994a", 1);
        References(*result, "GuoThompson1992", 2);
    }
    popstats::progress("Testing linkage disequilibrium");
    if (s.stop_flag) return;
    // The flag belongs to the caller, so the evaluation is not repeated once it has been done. It
    // comes before the check for a result document and therefore also runs without one.
    if (!polymorphismDone) {
        (void)evaluate_polymorphism(s);
        polymorphismDone = true;
    }
    if (result == nullptr) return;
    // Haplotypes can be counted directly when the data are not genotypic or the gametic phase is
    // known. Otherwise their frequencies have to be estimated by EM, which the other branch does.
    if (profile.GenotypicData == 0 || profile.GameticPhase != 0) {
        popstats::log_line("\tTesting linkage disequilibrium (haplotypic data)...\n");
        calc_all_gam_des(*result, s.MarkovChainStepsLD, s);
    } else {
        popstats::log_line("\tTesting linkage disequilibrium (phenotypic data)...\n");
        calc_all_link_dis(*result, phenotypes, s, s.InitialConditionsEM, s.MarkovChainStepsLD,
                          s.MaximumNumOfIterationsEM, s.EpsilonValue);
    }
    popstats::log_line("\tdone !\n");
}
