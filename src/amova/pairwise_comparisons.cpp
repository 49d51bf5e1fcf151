// The pairwise comparisons of samples: for every pair of samples of the
// collection a two-sample analysis of molecular variance gives the pairwise
// FST and its variance component, the mean differences within and between
// the two samples and, when asked for, the delta-mu-square distance and the
// divergence parameters with unequal sizes; the gene copies (or individuals)
// of the two samples are then permuted between them to test FST, the mean
// difference between them and the divergence parameters.
//
// Cost: each sample's within sums are computed once; a permutation recounts
// only the two samples of the pair from the pair's vector of gene copies
// and sums over the haplotypes present in them.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <new>
#include <ostream>
#include <vector>

#include "amova/amova.h"
#include "amova/pairwise_kernels.h"
#include "amova/pairwise_matrices.h"
#include "amova/permutation_test.h"
#include "foundation/broyden.h"
#include "foundation/errors.h"
#include "model/haplo_def.h"
#include "popstats/pop_genetics.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/result_anchors.h"
#include "project/samples.h"
#include "config/settings.h"
#include "report/tree_data.h"
#include "structure_tests/mantel.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int no_degrees_of_freedom = 72;   // "no degrees of freedom left"
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t mantel_task = 65536;
char const* const origin = "Amova::CalcPairDist()";
// A value the pair cannot define, or a test not made: printed as N.A.
constexpr double undefined = std::numeric_limits<double>::quiet_NaN();

// Writes the distance-matrix rows of the copies of one sample into
// v[0 .. room - 1], each entry's row repeated by its count; copies beyond
// room are dropped and unfilled positions get -1, which the recount
// reports, so that a sample whose entries do not add up to its size never
// spills into the other sample's part.
void fill_sample(Population::EntryList const& entries, int* v, int room)
{
    int position = 0;
    for (long e = 0; e < entries.count() && position < room; ++e) {
        PHaploDef const* entry = entries[e];
        int const row = entry->def ? entry->def->matrixRow : -1;
        for (int c = 0; c < entry->count && position < room; ++c) v[position++] = row;
    }
    std::fill(v + position, v + room, -1);
}

// The divergence parameters solved from three mean differences, with at
// most trials attempts; the values are those of the last attempt. outside:
// the mean differences lie outside the model (PiXY below PiX or PiY), and
// the values are their constrained estimate on the model's edge (tau = 0,
// k at 0 or 1).
struct Divergence {
    bool converged = false;
    bool outside = false;
    double tau = 0.0;
    double k = 0.0;
    double theta0 = 0.0;

    // A permuted pair counts in the tests of the divergence parameters with
    // its estimate in the model or, outside it, with its constrained one.
    bool counted() const { return converged || outside; }
};

Divergence solve_divergence(double pi_x, double pi_y, double pi_xy, int trials)
{
    TSolveDivTimes solver(pi_x, pi_y, pi_xy);
    Divergence d;
    d.converged = solver.solve(trials) == 0;
    d.outside = solver.outside_model == 1;
    d.theta0 = static_cast<double>(solver.v[7]);
    d.tau = static_cast<double>(solver.v[8]);
    d.k = static_cast<double>(solver.v[9]);
    // A failed attempt can end anywhere, even outside the numbers: such an
    // estimate is reported as not converged and has no values (NaN).
    if (!std::isfinite(d.theta0) || !std::isfinite(d.tau) || !std::isfinite(d.k)) {
        d.converged = false;
        d.theta0 = d.tau = d.k = std::numeric_limits<double>::quiet_NaN();
    }
    return d;
}

// The haplotypes of a sample's gene copies (of its individuals' copies for
// genotypic data), one per copy.
void fill_sample_vector(Population* sample, int* vector)
{
    bool const gene_copies = sample->profile.GenotypicData != 0;
    fill_sample(gene_copies ? sample->geneCopyEntries : sample->haplotypeEntries, vector,
                static_cast<int>(sample->sampleSize));
}

}  // namespace

void fill_bipop_vector(Population* X, Population* Y, int* vector)
{
    fill_sample_vector(X, vector);
    fill_sample_vector(Y, vector + static_cast<int>(X->sampleSize));
}

void Amova::run_pairwise_comparisons()
{
    if ((set.TaskNumber & pairwise_fst_task) != 0 || set.ComputeDeltaMuSqr != 0) {
        bool const pooled = samples->count() > 0 && samples->Populations[0]->GroupSample != 0;
        print_js_doc_entry(result_doc_context(set), 2, pooled ? "_gr_pairw_diff" : "_pop_pairw_diff",
                           "Pairwise distances");
    }
    if (_AOS_) *_AOS_ << "\tComputing pairwise Fst's ... \n" << std::flush;
    std::clock_t const start = std::clock();
    (void)CalcPairDist();
    if (_AOS_) *_AOS_ << "\tdone ! (" << amova::elapsed_ms(start, std::clock()) << " ms)\n" << std::flush;
}

namespace {

// The working state of one call of CalcPairDist: the samples at their
// index in place of the object's population_table (put back, and the
// samples' permutation vectors freed, however the call ends), the vector of
// the gene copies of a pair and the cached within values of each sample.
class PairState {
public:
    PairState(std::vector<Population*>& table, Samples& samples) : table_(table)
    {
        try {
            std::vector<Population*> in_order(static_cast<std::size_t>(samples.count()), nullptr);
            for (long k = 0; k < samples.count(); ++k) in_order[static_cast<std::size_t>(k)] = samples.Populations[k];
            saved_.swap(table_);
            table_.swap(in_order);
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, origin, not_enough_memory);
            throw Amova::AmovaFatalError{};
        }
    }
    ~PairState()
    {
        for (Population* sample : table_)
            if (sample) sample->DeletePermutationVectors();
        table_.swap(saved_);
    }
    PairState(PairState const&) = delete;
    PairState& operator=(PairState const&) = delete;

    std::vector<Population*>& pair_table() { return table_; }

    // Allocates the pair vector and the per-sample caches.
    void allocate(int largest, std::size_t npop)
    {
        try {
            pair_vector.assign(2 * static_cast<std::size_t>(std::max(largest, 0)), 0);
            within_w.assign(npop, -1.0);
            within_h.assign(npop, 0.0);
            within_pi.assign(npop, -1.0);
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, origin, not_enough_memory);
            throw Amova::AmovaFatalError{};
        }
    }

    std::vector<int> pair_vector;
    std::vector<double> within_w;
    std::vector<double> within_h;
    std::vector<double> within_pi;

private:
    std::vector<Population*>& table_;
    std::vector<Population*> saved_;
};

// Mean allele sizes of a sample, when its class computes them.
MY_TArrayAsVector<double> const* mean_allele_sizes(Population* sample)
{
    auto* const stats = dynamic_cast<PopGenetics*>(sample);
    if (!stats) return nullptr;
    stats->computeMeanAlleleSizes();
    return &stats->locusMeanSize;
}

// Mean over the loci where both means are non-zero (0 stands for missing)
// of their squared difference; NaN (undefined, printed "N.A.") when no
// locus counts, as when the two samples have no locus typed in both, and
// when such a locus has no mean (a size the analyses do not take).
double delta_mu_square(MY_TArrayAsVector<double> const* x, MY_TArrayAsVector<double> const* y)
{
    constexpr double undefined = std::numeric_limits<double>::quiet_NaN();
    if (!x || !y) return undefined;
    double sum = 0.0;
    int loci = 0;
    for (long l = 0; l < x->count() && l < y->count(); ++l) {
        double const a = (*x)[l];
        double const b = (*y)[l];
        if (a == 0 || b == 0) continue;
        if (std::isnan(a) || std::isnan(b)) return undefined;
        sum += (a - b) * (a - b);
        ++loci;
    }
    return loci > 0 ? sum / loci : undefined;
}

// Empties the counts of a sample, so that recount can clear only the rows
// it counted last.
void clear_counts(Population* sample)
{
    std::fill(sample->perm_counts.begin(), sample->perm_counts.end(), 0.0);
    sample->num_present = 0;
}

// Recounts a sample of the pair from its part of the pair's vector, at the
// cost of its copies and the haplotypes present. A row outside the matrix
// has been reported by the observed recount of the pair.
void recount(Population* sample, int const* slice)
{
    (void)amova::recount_present(slice, static_cast<int>(sample->sampleSize), sample->perm_length,
                                 sample->perm_counts.data(), sample->present_haplotypes.data(), sample->num_present);
}

}  // namespace

int Amova::CalcPairDist()
{
    int const npop = static_cast<int>(samples->count());
    bool const divergence = set.UnequalPopSizeDiv != 0;
    bool const delta_mu = set.ComputeDeltaMuSqr != 0;
    bool const observed = set.ComputePairwiseFST != 0 || set.PrintMissIntermatchs != 0;
    PairwiseMatrices m(npop, divergence, delta_mu);

    std::int64_t requested = set.NumPermutationsFST;
    permutations = requested;
    if (requested < 1) {
        requested = 1;
        set.TestSignificancePairewiseFST = 0;
    } else {
        set.TestSignificancePairewiseFST = observed ? 1 : 0;
    }
    m.testing = set.TestSignificancePairewiseFST == 1;

    ProfileSettings const& profile = samples->Profile;
    bool const individuals = profile.GenotypicData != 0 && profile.GameticPhase == 0;
    if (individuals && set.RecessiveAllelesEM != 0) {
        if (set.result_file) *set.result_file << "Population pairwise FSTs not possible with recessive Data" << "\n";
        return 1;
    }
    amova::PairTestPlan const plan = amova::plan_pair_test(requested);
    permutations = plan.run;
    m.permutations = plan.run;
    if (set.stop_flag) return 0;
    settings::message = "Computing pairwise distances...";
    std::clock_t const start = std::clock();

    PairState state(population_table, *samples);
    std::vector<Population*>& pair_table = state.pair_table();
    int const rows = amova::covered_haplotypes(*dist_mat, haplo_db);
    double largest = 0.0;
    for (Population* sample : pair_table) {
        sample->CreatePermutationVectors(rows);
        largest = std::max(largest, sample->sampleSize);
    }
    state.allocate(static_cast<int>(largest), pair_table.size());
    int* const v = state.pair_vector.data();
    Ran3Generator& gen = global_ran3();

    bool const pair_loop = (set.TaskNumber & pairwise_fst_task) != 0 || delta_mu;
    // The differences within sample k (PiX, on the diagonal), from the
    // counts its vectors hold, computed once.
    auto within = [&](int k) {
        auto const kk = static_cast<std::size_t>(k);
        if (state.within_w[kk] >= 0) return;
        Population* const sample = pair_table[kk];
        state.within_w[kk] = sample->SSDWP_div_freq(*dist_mat);
        state.within_h[kk] = state.within_w[kk] * sample->sampleSize;
        state.within_pi[kk] = amova::mean_within_differences(state.within_h[kk], sample->sampleSize);
        m.pair_diffs(k, k) = state.within_pi[kk];
    };
    // Each sample's mean allele sizes, computed (and a size they refuse
    // named) once.
    std::vector<MY_TArrayAsVector<double> const*> mean_sizes(static_cast<std::size_t>(npop), nullptr);
    for (int k = 0; delta_mu && k < npop; ++k)
        mean_sizes[static_cast<std::size_t>(k)] = mean_allele_sizes(pair_table[static_cast<std::size_t>(k)]);
    for (int i = 0; pair_loop && i < npop; ++i) {
        Population* const X = pair_table[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < npop; ++j) {
            Population* const Y = pair_table[static_cast<std::size_t>(j)];
            double const n_x = X->sampleSize;
            double const n_y = Y->sampleSize;
            double const n = n_x + n_y;
            if (delta_mu)
                m.delta_mu_sqr(i, j) =
                    delta_mu_square(mean_sizes[static_cast<std::size_t>(i)], mean_sizes[static_cast<std::size_t>(j)]);
            amova::PairComponents pair;
            if (observed) {
                fill_bipop_vector(X, Y, v);
                X->SetUpVectorsAfterPermutation(v);
                Y->SetUpVectorsAfterPermutation(v + static_cast<int>(n_x));
                pair = amova::pair_components(0, 0, 0, 0, 0, n_x, n_y);
                if (pair.nc == 0) {
                    E.error(ERROR, origin, no_degrees_of_freedom);
                    return 0;
                }
                for (int k : {i, j}) within(k);
                auto const ii = static_cast<std::size_t>(i);
                auto const jj = static_cast<std::size_t>(j);
                double const cross = X->ComputeSSDAP(Y, *dist_mat);
                pair = amova::pair_components(state.within_w[ii], state.within_w[jj], state.within_h[ii],
                                              state.within_h[jj], cross, n_x, n_y);
                m.pair_fst(i, j) = pair.FST;
                m.pair_va(i, j) = pair.Va;
                m.pair_diffs(i, j) = amova::mean_between_differences(cross, n_x, n_y);
                m.pair_diffs(j, i) =
                    amova::corrected_between_differences(m.pair_diffs(i, j), m.pair_diffs(i, i), m.pair_diffs(j, j));
            }
            double const pi_x = m.pair_diffs(i, i);
            double const pi_y = m.pair_diffs(j, j);
            double const pi_xy = m.pair_diffs(i, j);
            // A pair whose three mean differences are not all above 0 has
            // no divergence parameters: undefined (NaN), shown as N.A.
            bool const estimated = divergence && pi_x != 0 && pi_y != 0 && pi_xy != 0;
            if (divergence) {
                m.div_not_converged(i, j) = 0;
                m.div_tau(i, j) = m.div_k(i, j) = m.div_theta0(i, j) = undefined;
                if (estimated) {
                    Divergence const d = solve_divergence(pi_x, pi_y, pi_xy, 50);
                    // Mean differences fitted only outside the model are
                    // not estimated: the values stay undefined.
                    m.div_outside_model(i, j) = d.outside ? 1 : 0;
                    if (!d.outside) {
                        m.div_tau(i, j) = d.tau;
                        m.div_k(i, j) = d.k;
                        m.div_theta0(i, j) = d.theta0;
                        m.div_not_converged(i, j) = d.converged ? 0 : 1;
                    }
                    if (!d.converged && _AOS_)
                        *_AOS_ << "\t\tThe divergence time between samples " << X->name << " and " << Y->name
                               << (d.outside ? " has no estimate within the model (tau >= 0, 0 <= k <= 1)\n"
                                             : " did not converge\n");
                }
            }
            if (!m.testing) continue;

            amova::PairTally tally(plan);
            std::int64_t pixy_hits = 0, corrected_hits = 0, counted = 0, tau_hits = 0, k_hits = 0, theta0_hits = 0;
            int const split = static_cast<int>(n_x);
            int const total = static_cast<int>(n);
            for (Population* sample : {X, Y}) clear_counts(sample);
            for (std::int64_t t = 0; t < plan.run; ++t) {
                if (individuals)
                    amova::shuffle_pair_individuals(v, split, total, gen);
                else
                    amova::shuffle_pair_gene_copies(v, split, total, gen);
                recount(X, v);
                recount(Y, v + split);
                double const w_x = X->SSDWP_div_freq(*dist_mat);
                double const w_y = Y->SSDWP_div_freq(*dist_mat);
                double const cross = X->ComputeSSDAP(Y, *dist_mat);
                tally.count(amova::permuted_va(w_x + w_y, X->pair_sum + Y->pair_sum, cross, n, pair), pair.Va);

                double const pixy = amova::mean_between_differences(cross, n_x, n_y);
                double const pix = amova::mean_within_differences(X->pair_sum, n_x);
                double const piy = amova::mean_within_differences(Y->pair_sum, n_y);
                if (pixy >= pi_xy) ++pixy_hits;
                if (amova::corrected_between_differences(pixy, pix, piy) >= m.pair_diffs(j, i)) ++corrected_hits;
                if (divergence && pix != 0 && piy != 0 && pixy != 0) {
                    Divergence const d = solve_divergence(pix, piy, pixy, 20);
                    if (d.counted()) {
                        ++counted;
                        if (d.tau >= m.div_tau(i, j)) ++tau_hits;
                        if (d.k >= m.div_k(i, j)) ++k_hits;
                        if (d.theta0 >= m.div_theta0(i, j)) ++theta0_hits;
                    }
                }
                if (t % 100 == 0) {
                    settings::global_work_done += 1;
                    settings::print_message();
                    if (set.stop_flag) return 0;
                }
            }
            // The divergence parameters are tested only where they were
            // estimated and the estimation converged within the model:
            // otherwise no P value. A P value is the share of the permuted
            // pairs that were estimated (within the model or on its edge);
            // those with a sample without differences, or whose estimation
            // did not converge, are left out, and div_left_out keeps how
            // many. The permuted pairs are solved all the same, so
            // that the draws of the solver's retries, which share the one
            // random stream, stay those of every other pair.
            if (divergence) {
                bool const tested = estimated && m.div_not_converged(i, j) == 0 &&
                                    m.div_outside_model(i, j) == 0 && counted > 0;
                auto share = [&](std::int64_t hits) {
                    return tested ? static_cast<double>(hits) / static_cast<double>(counted) : undefined;
                };
                m.div_tau_p(i, j) = share(tau_hits);
                m.div_k_p(i, j) = share(k_hits);
                m.div_theta0_p(i, j) = share(theta0_hits);
                m.div_left_out(i, j) = tested ? static_cast<double>(plan.run - counted) : 0.0;
            }
            m.corrected_pixy_p(i, j) = static_cast<double>(corrected_hits) / plan.run;
            m.pixy_p(i, j) = static_cast<double>(pixy_hits) / plan.run;
            // An undefined FST has no P value; its test ran all the same,
            // to keep the random stream of the other pairs.
            bool const fst_defined = !std::isnan(m.pair_fst(i, j));
            m.pair_fst_p(i, j) = fst_defined ? tally.p_value() : undefined;
            m.pair_fst_p_sd(i, j) = fst_defined ? tally.std_dev() : undefined;
        }
    }

    // A single sample is in no pair: its own counts give its PiX.
    if (pair_loop && observed && npop == 1) {
        fill_sample_vector(pair_table.front(), v);
        pair_table.front()->SetUpVectorsAfterPermutation(v);
        within(0);
    }
    if (pair_loop) {
        if (_AOS_) {
            *_AOS_ << "\n" << amova::elapsed_ms(start, std::clock()) << " ms to compute pairwise differences"
                   << (m.testing ? " and test significance" : "") << "\n";
        }
        if (set.result_file)
            print_pairwise_matrices(m, set, pair_table, samples != nullptr && samples->GroupLevel, *set.result_file);
        if (_AOS_) *_AOS_ << "\nAll FST distances have been computed and written to file\n" << "\n" << std::flush;
    }
    if (set.result_file) *set.result_file << "\n";
    if ((set.TaskNumber & mantel_task) != 0 && mantel != nullptr)
        (void)mantel->do_mantel_test(m.pair_fst, pair_table.data(), npop, set.result_file, set.NumPermMantel);
    return 1;
}
