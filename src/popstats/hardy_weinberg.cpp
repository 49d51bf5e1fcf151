// The Hardy-Weinberg exact test of a genotypic sample: per locus (or on
// whole haplotypes when the phase is known) the table of genotype counts,
// the Markov chain over the tables with the same allele counts, and the
// table of P values with observed and expected heterozygosities.
#include <cmath>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/phenotype.h"
#include "popstats/pop_genetics.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "report/chain_notes.h"
#include "report/citations.h"
#include "config/settings.h"

using popstats::Fixed;
using popstats::line_end;

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_table_index = 60;   // "invalid index in contingency table"

// The position of x in list, or -1.
template <class T, class Equal>
int position(std::vector<T const*> const& list, T const* x, Equal equal)
{
    // The first match wins, and its index serves as the row or column number in the genotype
    // table.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (equal(list[i], x)) return static_cast<int>(i);
    return -1;
}

bool same_allele(TAllele const* a, TAllele const* b)
{
    // Alleles are compared by address, so two allele objects with the same name would count as
    // different alleles. The phenotypes therefore have to share one object per allele.
    return a == b;
}

bool same_haplotype(TPopHaplotype const* a, TPopHaplotype const* b)
{
    // Haplotypes are compared by value, since separate objects may hold the same one. Neither
    // pointer may be null; make_hw_table turns null copies away before it calls this.
    return *a == *b;
}

// The allele of a gene copy at locus, or null when the copy lacks it.
TAllele const* allele_at(TPopHaplotype const* copy, int locus)
{
    if (copy == nullptr || locus < 0 || locus >= copy->alleles.count()) return nullptr;
    return copy->alleles[locus];
}

void write_chain_frame(std::ostream& out, char const* what, settings const& s)
{
    out << "\nExact test using a Markov chain (for all " << what << "):"
        << "\nForecasted chain length     :" << s.MarkovChainStepsHW
        << "\nDememorization steps        :" << s.MarkovChainDememorisationStepsHW << "\n\n";
}

// The note beneath a P value of 0 from a chain of steps steps: it visited
// no table as probable as the observed one, so the 0 and its s.d. of 0 are
// only what the chain resolved. The log gets it too, naming what was
// tested. Empty for any other P value or a chain that made no step.
std::string unresolved_zero_note(double p, std::int64_t steps, std::string const& tested)
{
    // The P value is compared with exactly 0: 0.00001 gets no note, although it may look much like
    // 0 in print.
    if (steps < 1 || p != 0) return {};
    std::string const note = chain_notes::no_table_visited(steps, "MarkovChainStepsHW");
    if (_AOS_) *_AOS_ << "\t\tNote: Hardy-Weinberg exact test, " << tested << ": " << note << '\n';
    return note;
}

// The summary line of a locus the test skipped as monomorphic: its
// heterozygosities 0 and, untested, P 1 and s.d. 0; a locus without a
// single genotype has nothing computed.
void write_untested_locus(std::ostream& summary, PopGenetics& sample, int locus)
{
    double observed = 0;
    double expected = 0;
    int genotypes = 0;
    // The heterozygosities are discarded here; the call is made for the number of complete
    // genotypes, which tells a locus with one allele from one without data.
    sample.compute_locus_heterozygosity(locus, observed, expected, genotypes);
    summary << locus + 1 << "\t";
    if (genotypes > 0) {
        summary << "0\t0\t1\t0\n";
    } else {
        popstats::not_computed_to_end(summary, 4);
    }
}

}  // namespace

// Frees the genotype table. The descriptor is ignored and keeps its values, so make_hw_table's
// answer can still be read afterwards.
void PopGenetics::clear_table(int*)
{
    contTable.reset();
}

// Builds contTable, the genotype counts, for the test that follows. descriptor[1] goes in as the
// locus, or as a negative number for whole haplotypes; descriptor[0] comes out as the number of
// distinct alleles or haplotypes, or 0 when there are fewer than two. That last case returns 1
// with contTable null, so callers must check both. A return of 0 means bad input or lack of
// memory.
int PopGenetics::make_hw_table(int* descriptor)
{
    // Cleared on each call so that the answer for one locus can't carry over to the next;
    // make_all_hw reads both flags after the test.
    monomorphicLocus = 0;
    locusWithoutData = 0;
    TPhenDB const& list = hwPhenotypes_ ? *hwPhenotypes_ : phenotypes;
    long const n = list.phenotypes.count();
    int const locus = descriptor[1];
    // Dropped before anything can return, so no early exit leaves the previous locus's table
    // behind.
    contTable.reset();
    try {
        if (locus >= 0) {
            std::vector<TAllele const*> alleles;
            for (long p = 0; p < n; ++p) {
                TPhenotype const& ph = *list.phenotypes[p];
                if (ph.pseudoHapl1 == nullptr || locus >= ph.pseudoHapl1->alleles.count()) {
                    E.error(ERROR, "Population::make_hw_table() ", invalid_table_index);
                    return 0;
                }
                TAllele const* const a = allele_at(ph.pseudoHapl1.get(), locus);
                TAllele const* const b = allele_at(ph.pseudoHapl2.get(), locus);
                // An individual with either allele missing is left out whole. The counting pass
                // below must apply the same test, or position could return -1 there and be used as
                // a table index.
                if (popstats::allele_missing(a, profile.MissingData) ||
                    popstats::allele_missing(b, profile.MissingData))
                    continue;
                for (TAllele const* x : {a, b})
                    if (position(alleles, x, same_allele) < 0) alleles.push_back(x);
            }
            // The two flags tell apart one allele (monomorphic only) and none at all (both set).
            if (alleles.size() < 2) {
                descriptor[0] = 0;
                monomorphicLocus = 1;
                locusWithoutData = alleles.empty() ? 1 : 0;
                return 1;
            }
            // The table needs its size up front, which is why the phenotypes are read twice: once
            // to collect the alleles, once to count.
            auto table = std::make_unique<popstats::GenotypeTable>(static_cast<int>(alleles.size()));
            for (long p = 0; p < n; ++p) {
                TPhenotype const& ph = *list.phenotypes[p];
                TAllele const* const a = allele_at(ph.pseudoHapl1.get(), locus);
                TAllele const* const b = allele_at(ph.pseudoHapl2.get(), locus);
                if (popstats::allele_missing(a, profile.MissingData) ||
                    popstats::allele_missing(b, profile.MissingData))
                    continue;
                // Indices follow the order in which alleles were first met. With A, B, C collected
                // in that order, a phenotype C/A with count 4 adds 4 to cell(2, 0).
                table->cell(position(alleles, a, same_allele), position(alleles, b, same_allele)) +=
                    model::whole_count(ph.count);
            }
            contTable = std::move(table);
            descriptor[0] = static_cast<int>(alleles.size());
            return 1;
        }
        // A negative locus leads here, where the whole haplotypes play the part of alleles.
        // Missing data is not filtered out, and a null copy is an error rather than a skipped
        // individual.
        std::vector<TPopHaplotype const*> haplotypes;
        for (long p = 0; p < n; ++p) {
            TPhenotype const& ph = *list.phenotypes[p];
            for (TPopHaplotype const* x : {ph.pseudoHapl1.get(), ph.pseudoHapl2.get()}) {
                if (x == nullptr) {
                    E.error(ERROR, "Population::make_hw_table()", invalid_table_index);
                    return 0;
                }
                if (position(haplotypes, x, same_haplotype) < 0) haplotypes.push_back(x);
            }
        }
        if (haplotypes.size() < 2) {
            // The monomorphic flag stays 0 in this mode, so the 0 in descriptor[0] is what tells
            // the caller there is nothing to test.
            descriptor[0] = 0;
            return 1;
        }
        auto table = std::make_unique<popstats::GenotypeTable>(static_cast<int>(haplotypes.size()));
        for (long p = 0; p < n; ++p) {
            TPhenotype const& ph = *list.phenotypes[p];
            table->cell(position(haplotypes, ph.pseudoHapl1.get(), same_haplotype),
                        position(haplotypes, ph.pseudoHapl2.get(), same_haplotype)) += model::whole_count(ph.count);
        }
        contTable = std::move(table);
        descriptor[0] = static_cast<int>(haplotypes.size());
        return 1;
    } catch (std::bad_alloc const&) {
        contTable.reset();
        E.error(MEMORY, "Population::make_hw_table()", not_enough_memory);
        return 0;
    }
}

// Tests one locus, or the haplotypes, with a single chain. The P value and its s.d. go into s, and
// the P value is also returned; other returns are -1000 after a stop request, 1 when there is no
// table to test and 0 when memory runs out. steps_done stays 0 unless the chain finished.
double PopGenetics::make_hw_test2(std::int64_t const& steps, settings& s, std::int64_t& steps_done, int* descriptor)
{
    steps_done = 0;
    if (!make_hw_table(descriptor)) {
        clear_table(descriptor);
        s.PrecisionOnPValueHW = 0;
        return 1;
    }
    if (descriptor[0] <= 1 || !contTable) {
        // A skipped chain still counts as work done, so the overall progress moves on: 100000
        // steps add 100.
        settings::global_work_done += static_cast<double>(steps) * 0.001;
        settings::print_message();
        clear_table(descriptor);
        s.PValueHW = 1;
        s.PrecisionOnPValueHW = 0;
        return 1;
    }
    popstats::ChainResult r;
    try {
        // Sized from the individuals in the table, so it can't be made before make_hw_table has
        // succeeded.
        popstats::LogTable const ln(contTable->individuals() + 3);
        popstats::GenotypeTable& table = *contTable;
        // Held by reference, so the draws advance the shared generator rather than a copy of it.
        Ran3Generator& gen = global_ran3();
        r = popstats::with_uniform(gen, [&](auto& uniform) {
            return popstats::single_chain([&] { return popstats::hw_step_with(table, ln, uniform); }, steps,
                                          s.MarkovChainDememorisationStepsHW, popstats::chain_control(s), false);
        });
    } catch (std::bad_alloc const&) {
        clear_table(descriptor);
        E.error(MEMORY, "Population::make_hw_test2()", not_enough_memory);
        return 0;
    }
    clear_table(descriptor);
    // Leaves before the results are stored, so s keeps the values it had before the chain.
    if (r.stopped) return -1000;
    steps_done = r.stepsDone;
    s.PValueHW = r.p;
    s.PrecisionOnPValueHW = r.sd;
    return r.p;
}

// The variant for long chains: the steps are divided over repeated runs that rebuild the table
// through a callback. Results and return values follow make_hw_test2, except that
// s.PrecisionOnPValueHW is also read as an input, so it must hold the configured value on entry.
double PopGenetics::make_hw_test3(std::int64_t const& steps, settings& s, std::int64_t& steps_done, int* descriptor)
{
    steps_done = 0;
    // Keeps b from becoming 0, which the division below could not take.
    if (steps < 1) {
        s.PValueHW = 1;
        s.PrecisionOnPValueHW = 0;
        return 1;
    }
    // Splits the steps into two nearly equal factors: 1000000 gives b = 1000 and L = 1001. The
    // added 1 makes up for the rounding of both operations, so b * L is never less than steps;
    // here it is 1001000.
    auto const b = static_cast<std::int64_t>(std::sqrt(static_cast<double>(steps)));
    std::int64_t const L = steps / b + 1;
    bool monomorphic = false;
    popstats::ChainResult r;
    try {
        popstats::LogTable ln;
        Ran3Generator& gen = global_ran3();
        // Restores the observed table from the phenotypes, as the steps work directly on
        // contTable. A false return ends the test, and monomorphic records whether that was for
        // want of variation or because the table could not be built.
        auto rebuild = [&] {
            if (!make_hw_table(descriptor)) return false;
            if (descriptor[0] <= 1 || !contTable) {
                settings::global_work_done += static_cast<double>(steps) * 0.001;
                settings::print_message();
                monomorphic = true;
                return false;
            }
            // Follows the rebuild because the size it needs is known from the new table.
            ln.grow(contTable->individuals() + 3);
            return true;
        };
        r = popstats::with_uniform(gen, [&](auto& uniform) {
            return popstats::replicated_chain(
                rebuild, [&] { return popstats::hw_step_with(*contTable, ln, uniform); }, b, L,
                s.MarkovChainDememorisationStepsHW, s.PrecisionOnPValueHW, static_cast<double>(L) * 0.001,
                popstats::chain_control(s));
        });
    } catch (std::bad_alloc const&) {
        clear_table(descriptor);
        E.error(MEMORY, "Population::make_hw_test3()", not_enough_memory);
        return 0;
    }
    clear_table(descriptor);
    if (r.stopped) return -1000;
    if (r.failed) {
        // P becomes 1 just when there was nothing to vary; if the table could not be built,
        // s.PValueHW keeps its earlier value.
        if (monomorphic) s.PValueHW = 1;
        s.PrecisionOnPValueHW = 0;
        return 1;
    }
    steps_done = r.stepsDone;
    s.PValueHW = r.p;
    s.PrecisionOnPValueHW = r.sd;
    return r.p;
}

// Counts heterozygotes and allele copies straight from the phenotypes, not from contTable, which
// is already freed when make_all_hw calls this. For example, A/A with count 3 and A/B with count 2
// give n = 5, het = 2 and copies of 8 for A and 2 for B. Individuals with a missing allele are
// skipped, as in make_hw_table, so both describe the same genotypes.
void PopGenetics::compute_locus_heterozygosity(int const& locus, double& observed, double& expected, int& genotypes)
{
    TPhenDB const& list = hwPhenotypes_ ? *hwPhenotypes_ : phenotypes;
    std::vector<TAllele const*> alleles;
    std::vector<std::int64_t> copies;
    std::int64_t n = 0;
    std::int64_t het = 0;
    for (long p = 0; p < list.phenotypes.count(); ++p) {
        TPhenotype const& ph = *list.phenotypes[p];
        TAllele const* const a = allele_at(ph.pseudoHapl1.get(), locus);
        TAllele const* const b = allele_at(ph.pseudoHapl2.get(), locus);
        if (popstats::allele_missing(a, profile.MissingData) || popstats::allele_missing(b, profile.MissingData))
            continue;
        std::int64_t const w = model::whole_count(ph.count);
        n += w;
        if (a != b) het += w;
        // A homozygote passes through twice with the same allele and so adds two copies per
        // individual.
        for (TAllele const* x : {a, b}) {
            int i = position(alleles, x, same_allele);
            if (i < 0) {
                // alleles and copies grow together, so one index serves both.
                alleles.push_back(x);
                copies.push_back(0);
                i = static_cast<int>(alleles.size()) - 1;
            }
            copies[static_cast<std::size_t>(i)] += w;
        }
    }
    popstats::Heterozygosity const h = popstats::locus_heterozygosity(n, het, copies);
    observed = h.observed;
    expected = h.expected;
    genotypes = static_cast<int>(n);
}

// Writes the table of results, one row per locus, then the test on whole haplotypes if the phase
// is known and the settings ask for it. The same loci go to the batch summary when that stream is
// open.
void PopGenetics::make_all_hw(std::ostream& out, TPhenDB const& list, std::int64_t const& steps, settings& s)
{
    // Each test overwrites s.PrecisionOnPValueHW with the s.d. it found, yet make_hw_test3 reads
    // that setting as input. The configured value is therefore saved here and put back after each
    // test.
    double const precision = s.PrecisionOnPValueHW;
    // Makes make_hw_table and compute_locus_heterozygosity read this list instead of the sample's
    // own phenotypes. The pointer is borrowed and must be cleared at the end, because the caller's
    // list may not live on.
    hwPhenotypes_ = &list;
    int const loci = list.num_loci();
    bool const phaseKnown = profile.GameticPhase != 0;
    bool const haplotypesOnly = s.TypeOfTestHW == 1 && phaseKnown;
    if (!haplotypesOnly) write_chain_frame(out, "Loci", s);
    std::string const dashes = std::string(72, '-') + "\n";
    out << dashes << std::right << std::setw(5) << "Locus" << std::setw(8) << "#Genot" << std::setw(15) << "Obs.Het."
        << std::setw(13) << "Exp.Het." << std::setw(10) << "P-value" << std::setw(9) << "s.d." << std::setw(13)
        << "Steps done\n"
        << dashes;
    std::ostream* const summary = _HARDY_WEINBERG_ && ofs_HW ? ofs_HW.get() : nullptr;
    if (summary) *summary << '"' << settings::input_file << "\"\t\"" << name << "\"\n";
    int descriptor[2] = {1, 0};
    for (int i = 0; i < loci; ++i) {
        descriptor[0] = 1;
        descriptor[1] = i;
        // make_hw_test2 leaves the P value alone when the table can't be built; starting from 1
        // keeps the previous locus's value out of this row.
        s.PValueHW = 1;
        if (s.MakeHWExactTest != 0 && !haplotypesOnly) {
            out << std::setw(5) << i + 1;
            std::int64_t done = 0;
            (void)make_hw_test2(steps, s, done, descriptor);
            // Must be asked before the monomorphic flag, since a locus without data sets both.
            if (locusWithoutData) {
                // Not a monomorphic locus: nothing is known of it.
                out << "   This locus has no data (every genotype has missing data): no test done.";
                if (summary) *summary << i + 1 << "\tNA\tNA\tNA\tNA\n";
            } else if (monomorphicLocus) {
                out << "   This locus is monomorphic: no test done.";
                if (summary) write_untested_locus(*summary, *this, i);
            } else {
                double observed = 0;
                double expected = 0;
                int genotypes = 0;
                compute_locus_heterozygosity(i, observed, expected, genotypes);
                out << CellWidth{8} << genotypes << Fixed{observed, 14, 5} << Fixed{expected, 13, 5}
                    << Fixed{s.PValueHW, 11, 5} << Fixed{s.PrecisionOnPValueHW, 9, 5} << CellWidth{12} << done;
                if (summary)
                    *summary << i + 1 << "\t" << Fixed{observed, 0, 6} << "\t" << Fixed{expected, 0, 6} << "\t"
                             << Fixed{s.PValueHW, 0, 6} << "\t" << Fixed{s.PrecisionOnPValueHW, 0, 6} << "\n";
                std::string const note = unresolved_zero_note(
                    s.PValueHW, done, "sample " + std::string(name.text()) + ", locus " + std::to_string(i + 1));
                if (!note.empty()) out << "\n Note: " << note;
            }
            s.PrecisionOnPValueHW = precision;
        }
        out << "\n";
    }
    out << dashes;
    if (s.MakeHWExactTest != 0 && (s.TypeOfTestHW == 1 || s.TypeOfTestHW == 2) && phaseKnown) {
        write_chain_frame(out, "Haplotypes", s);
        descriptor[0] = 1;
        // The negative index selects the whole-haplotype branch of make_hw_table.
        descriptor[1] = -1;
        out << "Markov Chain test:  P value : ";
        std::int64_t done = 0;
        // Up to 200000 steps run as one chain; from 200001 on the work is split into repeated
        // runs.
        if (steps <= 200000)
            (void)make_hw_test2(steps, s, done, descriptor);
        else
            (void)make_hw_test3(steps, s, done, descriptor);
        out << Fixed{s.PValueHW, 0, 5} << " +/- " << Fixed{s.PrecisionOnPValueHW, 10, 5} << std::setw(8) << " ("
            << done << " steps done\n";
        std::string const note =
            unresolved_zero_note(s.PValueHW, done, "sample " + std::string(name.text()) + ", haplotypes");
        if (!note.empty()) out << " Note: " << note << "\n";
        s.PrecisionOnPValueHW = precision;
    }
    if (summary) *summary << "\n" << line_end;
    out << "\n" << line_end;
    hwPhenotypes_ = nullptr;
}

// Writes the section heading with its references and runs the tests into the result file. Without
// a result file no test is made, and just the progress and log lines appear.
void PopGenetics::hardy_weinberg_block(settings& s)
{
    std::ostream* const result = s.result_file;
    if (result) {
        popstats::write_section_heading(*result, "Hardy-Weinberg equilibrium", name, 31);
        References(*result, "GuoThompson1992", 0);
        References(*result, "Levene1949", 2);
    }
    popstats::progress("Testing Hardy-Weinberg equilibrium");
    // A stop request that is already pending ends the section after its heading, before any chain
    // starts.
    if (s.stop_flag) return;
    popstats::log_line("\tTesting Hardy-Weinberg equilibrium ...\n");
    if (result) make_all_hw(*result, phenotypes, s.MarkovChainStepsHW, s);
    popstats::log_line("\tdone !\n\n");
}
