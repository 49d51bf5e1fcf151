#include "phase/haplotype_em.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/phen_db.h"
#include "model/phenotype.h"
#include "phase/genotype_builder.h"
#include "project/population.h"
#include "config/settings.h"

namespace {

constexpr int not_enough_memory = 0;

char const* const core_origin = "Population::calc_ML_hapl_freq_krel95_LD()";

// The log-likelihood of a start that met an impossible phenotype, and the
// result when no start ran.
constexpr double impossible = -static_cast<double>(FLT_MAX);
constexpr double stopped = -1000.0;

// Two starts whose log-likelihoods differ by less than this reached the
// same maximum.
constexpr double same_maximum = 1e-6;

// Random starting frequencies: 1 + amplitude x U before normalisation.
constexpr int start_amplitude = 1000;

// The flat form of the genotype lists of phen over the haplotypes of list,
// one row per phenotype.
phase::EmData flatten(TPhenDB const& phen, TPopHaploDB const& list, std::vector<phase::PhenotypeRow>& rows)
{
    phase::EmData d;
    long const nh = list.haplotypes.count();
    std::unordered_map<TPopHaplotype const*, std::int32_t> position;
    position.reserve(static_cast<std::size_t>(nh));
    for (long i = 0; i < nh; ++i) position.emplace(list.haplotypes[i], static_cast<std::int32_t>(i));
    d.haplotypes = static_cast<std::int32_t>(nh);

    long const np = phen.phenotypes.count();
    d.count.reserve(static_cast<std::size_t>(np));
    d.homozygote.reserve(static_cast<std::size_t>(np));
    d.first.reserve(static_cast<std::size_t>(np + 1));
    d.first.push_back(0);
    for (long i = 0; i < np; ++i) {
        TPhenotype const& p = *phen.phenotypes[i];
        for (long g = 0; g < p.genotypes.count(); ++g) {
            TGenotype const& genotype = *p.genotypes[g];
            auto const a = position.find(genotype.hapl1);
            auto const b = position.find(genotype.hapl2);
            // A genotype on haplotypes of another list cannot be counted.
            if (a == position.end() || b == position.end()) continue;
            d.hapA.push_back(a->second);
            d.hapB.push_back(b->second);
        }
        bool const homozygous = p.allHomozygous != 0 && d.genotypes() > d.first.back();
        d.homozygote.push_back(homozygous ? d.hapA[static_cast<std::size_t>(d.first.back())] : -1);
        d.count.push_back(p.count);
        d.first.push_back(d.genotypes());
        rows.push_back({static_cast<std::int32_t>(i), 0});
    }
    return d;
}

// Shows on the console what the EM of sample `name` is doing.
void show_progress(char const* name, std::string const& what)
{
    settings::message = (std::string("EM estimation of haplotype frequencies in sample ") + name + ": " + what).c_str();
    settings::print_message();
}

// Builds the genotype lists of the recessive enumeration of sample `name`,
// refusing (reported) a sample whose phase assignments would pass the
// bound of the plain enumeration.
bool build_recessive_lists(TPhenDB& phen, TPopHaploDB& list, TAlleleDB const* alleleDB, char missing,
                           char const* name)
{
    std::int64_t const phases = phase::recessive_assignments(phen, missing);
    if (phases > phase::max_total_genotypes) {
        E.report(ERROR, std::string("the EM estimation of haplotype frequencies with recessive alleles of sample \"") +
                            name + "\" would enumerate " + std::to_string(phases) +
                            " phase assignments of its individuals, more than the " +
                            std::to_string(phase::max_total_genotypes) +
                            " it can hold: its haplotype frequencies are not estimated; estimate them on fewer "
                            "loci (a project holding a part of the loci) or with RecessiveAllelesEM=0");
        return false;
    }
    auto const built = [&](std::int64_t done) {
        show_progress(name, std::to_string(done) + " of " + std::to_string(phases) + " phase assignments listed");
    };
    return phase::build_recessive_genotypes(phen, list, alleleDB, missing, built);
}

// Builds the genotype lists of every phenotype of sample `name` with their
// haplotypes in list, and their flat form; false when that failed
// (reported).
bool build_genotype_lists(TPhenDB& phen, TPopHaploDB& list, TPopHaploDB* previous, int* previousMask,
                          TAlleleDB* alleleDB, int recessive, char missing, phase::EmData& flat,
                          std::vector<phase::PhenotypeRow>& rows, char const* name)
{
    if (previous == nullptr && recessive == 0) return phase::build_all_genotypes(phen, list, missing, flat, rows);
    if (previous == nullptr) {
        if (!build_recessive_lists(phen, list, alleleDB, missing, name)) return false;
        flat = flatten(phen, list, rows);
        return true;
    }
    for (long i = 0; i < phen.phenotypes.count(); ++i) {
        TPhenotype& p = *phen.phenotypes[i];
        // Genotypes of an earlier estimation point into its own list.
        p.genotypes.Flush();
        p.numGenotypes = 0;
        if (p.missing_data(missing)) continue;   // left out: no genotypes
        if (previousMask != nullptr)
            p.build_compatible_genotypes(*previous, previousMask, list, alleleDB, recessive, 0.0);
        else
            p.build_genotypes(list, alleleDB, recessive, false);
    }
    flat = flatten(phen, list, rows);
    return true;
}

// Drops from every haplotype of list its alleles at the loci that have a
// single allele in the allele database.
void compact_haplotypes(TPopHaploDB& list, TAlleleDB* alleleDB, char missing)
{
    list.build_reference_haplotype(alleleDB, missing);
    if (!list.polymorphicLoci) return;
    for (long i = 0; i < list.haplotypes.count(); ++i) {
        TPopHaplotype* h = list.haplotypes[i];
        if (h != nullptr) h->build_sub_haplotype(list.polymorphicLoci.get(), *h);
    }
}

void store_frequencies(TPopHaploDB& list, std::vector<double> const& freq)
{
    for (long i = 0; i < list.haplotypes.count(); ++i) {
        TPopHaplotype* h = list.haplotypes[i];
        h->freq = h->prevFreq = freq[static_cast<std::size_t>(i)];
    }
}

// Leaves the probabilities of the last E step in the phenotypes and
// genotypes, and the expected homozygotes by descent in the haplotypes.
void store_probabilities(TPhenDB& phen, TPopHaploDB& list, phase::EmData const& d,
                         std::vector<phase::PhenotypeRow> const& rows, phase::EmState const& state)
{
    for (long i = 0; i < phen.phenotypes.count(); ++i) {
        TPhenotype& p = *phen.phenotypes[i];
        phase::PhenotypeRow const& row = rows[static_cast<std::size_t>(i)];
        std::size_t const r = static_cast<std::size_t>(row.row);
        p.prob = state.phenotypeProb[r];
        std::int64_t const size = d.first[r + 1] - d.first[r];
        for (long k = 0; k < p.genotypes.count(); ++k) {
            std::int64_t const g = static_cast<std::int64_t>(static_cast<std::uint64_t>(k) ^ row.mask);
            if (g < size) p.genotypes[k]->freq = state.genotypeProb[static_cast<std::size_t>(d.first[r] + g)];
        }
    }
    for (long i = 0; i < list.haplotypes.count(); ++i)
        list.haplotypes[i]->inbreedingTerm = state.ibd[static_cast<std::size_t>(i)];
}

}  // namespace

namespace phase {

EmState::EmState(EmData const& d)
    : freq(static_cast<std::size_t>(d.haplotypes), 0.0),
      next(static_cast<std::size_t>(d.haplotypes), 0.0),
      ibd(static_cast<std::size_t>(d.haplotypes), 0.0),
      genotypeProb(static_cast<std::size_t>(d.genotypes()), 0.0),
      phenotypeProb(static_cast<std::size_t>(d.phenotypes()), 0.0)
{
}

double em_step(EmData const& d, EmModel const& model, EmState& state, bool maximise)
{
    double const* const p = state.freq.data();
    double* const sums = state.next.data();
    double F = model.inbreeding ? state.F : 0.0;
    double const previousF = F;
    double Z = 0.0;
    if (model.inbreeding) {
        // Expected homozygotes by descent. Every all-homozygous phenotype
        // adds its share to its haplotype, so that a haplotype carried by
        // several such phenotypes (individual phenotypes of the zipper)
        // subtracts them all in the M step.
        for (std::int64_t i = 0; i < d.phenotypes(); ++i) {
            std::int32_t const h = d.homozygote[static_cast<std::size_t>(i)];
            if (h >= 0) state.ibd[static_cast<std::size_t>(h)] = 0.0;
        }
        for (std::int64_t i = 0; i < d.phenotypes(); ++i) {
            std::int32_t const h = d.homozygote[static_cast<std::size_t>(i)];
            if (h < 0) continue;
            double const denominator = (1.0 - F) * p[h] + F;
            double const z = denominator > 0.0 ? d.count[static_cast<std::size_t>(i)] * F / denominator : 0.0;
            state.ibd[static_cast<std::size_t>(h)] += z;
            Z += z;
        }
        if (model.estimateF && model.individuals > 0.0) F = Z / model.individuals;
        state.F = F;
    }
    double const same = model.inbreeding ? F : 0.0;   // weight of p_a in a homozygote
    double const twice = 2.0 * (1.0 - same);

    if (maximise) std::fill(state.next.begin(), state.next.end(), 0.0);
    for (std::int64_t i = 0; i < d.phenotypes(); ++i) {
        std::size_t const g0 = static_cast<std::size_t>(d.first[static_cast<std::size_t>(i)]);
        std::size_t const g1 = static_cast<std::size_t>(d.first[static_cast<std::size_t>(i) + 1]);
        double P = 0.0;
        for (std::size_t g = g0; g < g1; ++g) {
            std::int32_t const a = d.hapA[g];
            std::int32_t const b = d.hapB[g];
            double const pr = a == b ? same * p[a] + (1.0 - same) * p[a] * p[a] : twice * p[a] * p[b];
            state.genotypeProb[g] = pr;
            P += pr;
        }
        state.phenotypeProb[static_cast<std::size_t>(i)] = P;
        if (!maximise || g0 == g1) continue;
        double const n = d.count[static_cast<std::size_t>(i)];
        std::int32_t const h = d.homozygote[static_cast<std::size_t>(i)];
        if (h >= 0) {
            sums[h] += 2.0 * n;
        } else if (g1 - g0 == 1) {
            sums[d.hapA[g0]] += n;
            sums[d.hapB[g0]] += n;
        } else if (P > 0.0) {
            double const share = n / P;
            for (std::size_t g = g0; g < g1; ++g) {
                double const w = share * state.genotypeProb[g];
                sums[d.hapA[g]] += w;
                sums[d.hapB[g]] += w;
            }
        }
    }
    if (!maximise) return 0.0;

    double const N = model.inbreeding ? model.geneCopies - Z : model.geneCopies;
    // An estimated F has converged too before the iterations stop.
    double change = model.estimateF ? std::fabs(F - previousF) : 0.0;
    for (std::size_t h = 0; h < state.freq.size(); ++h) {
        double const counted = model.inbreeding ? sums[h] - state.ibd[h] : sums[h];
        double const f = N > 0.0 ? counted / N : 0.0;
        change += std::fabs(f - state.freq[h]);
        state.freq[h] = f;
    }
    return change;
}

int em_iterate(EmData const& d, EmModel const& model, EmState& state, int maxIterations, double epsilon,
               std::function<void(int)> const& afterStep)
{
    if (maxIterations < 1) {
        (void)em_step(d, model, state, false);
        return 0;
    }
    int made = 0;
    while (made < maxIterations) {
        double const change = em_step(d, model, state, true);
        ++made;
        if (afterStep) afterStep(made);
        if (change < epsilon) break;
    }
    return made;
}

double em_log_likelihood(EmData const& d, EmState const& state)
{
    double sum = 0.0;
    for (std::int64_t i = 0; i < d.phenotypes(); ++i) {
        std::size_t const k = static_cast<std::size_t>(i);
        if (d.first[k] == d.first[k + 1]) continue;
        double const P = state.phenotypeProb[k];
        if (!(P > 0.0)) return impossible;
        sum += d.count[k] * std::log(P);
    }
    return sum;
}

}  // namespace phase

double Population::calc_ML_hapl_freq_krel95_LD(TPhenDB& phen, TPopHaploDB& haplotypes, settings& s,
                                               int& numMaxima, int const& inbreedingSwitch,
                                               double& inbreeding, TPopHaploDB* previous,
                                               int* previousMask, int const& compact, int const& starts,
                                               int const& maxIterations, double const& epsilon,
                                               Ran3Generator& gen)
{
    if (s.stop_flag) return stopped;
    if (s.EMCheckPhenRedundancy) phen.check_pheno_redundancy();
    phase::EmData data;
    std::vector<phase::PhenotypeRow> rows;
    try {
        if (!build_genotype_lists(phen, haplotypes, previous, previousMask, alleleDB, recessiveEM,
                                  profile.MissingData, data, rows, name.text())) {
            numMaxima = 0;
            return impossible;
        }
        if (compact) compact_haplotypes(haplotypes, alleleDB, profile.MissingData);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, core_origin, not_enough_memory);
        return impossible;
    }

    phase::EmModel model;
    model.inbreeding = inbreedingSwitch != 0;
    model.estimateF = model.inbreeding && inbreeding == 0.0;
    // The individuals without genotypes (missing data, too many
    // heterozygous loci) are left out of N and of the individuals over
    // which F is estimated, so the frequencies add up to 1.
    model.individuals = static_cast<double>(phen.estimated_individuals());
    model.geneCopies = phen.estimated_gene_copies();
    if (model.geneCopies == 0.0 && phen.complete_gene_copies(profile.MissingData) > 0.0) {
        // Individuals to estimate from, but none has genotypes (each was
        // reported): no likelihood.
        numMaxima = 0;
        return impossible;
    }

    phase::EmState state(data);
    std::vector<double> best(static_cast<std::size_t>(data.haplotypes), 0.0);
    std::vector<double> maxima;   // grows with the distinct maxima found, not with the starts asked for
    double bestLnL = -std::numeric_limits<double>::infinity();
    double bestF = model.inbreeding ? inbreeding : 0.0;
    for (int start = 1; start <= starts; ++start) {
        (void)haplotypes.assign_rand_init_freq(start_amplitude, gen);
        for (long i = 0; i < haplotypes.haplotypes.count(); ++i)
            state.freq[static_cast<std::size_t>(i)] = haplotypes.haplotypes[i]->freq;
        long seed = 1;   // positive: continues the run's stream
        if (model.estimateF)
            state.F = gen.draw(seed) / 3.0;
        else
            state.F = model.inbreeding ? inbreeding : 0.0;
        double const startF = state.F;
        auto const iterated = [&](int made) {
            if (made % 10 == 0)
                show_progress(name.text(), "start " + std::to_string(start) + " of " + std::to_string(starts) +
                                               ", iteration " + std::to_string(made));
        };
        (void)phase::em_iterate(data, model, state, maxIterations, epsilon, iterated);
        double const lnL = phase::em_log_likelihood(data, state);
        // The F of the start: the estimate of its last E step.
        double const F = model.estimateF ? state.F : startF;
        if (lnL > bestLnL) {
            bestLnL = lnL;
            best = state.freq;
            bestF = F;
        }
        bool known = false;
        for (double m : maxima) known = known || std::fabs(m - lnL) < same_maximum;
        if (!known) maxima.push_back(lnL);

        settings::global_work_done += 100;
        phen.inbreedingCoeff = F;
        settings::print_message();
        if (s.stop_flag) {
            store_frequencies(haplotypes, state.freq);
            return stopped;
        }
    }

    numMaxima = static_cast<int>(maxima.size());
    if (starts < 1) {
        store_frequencies(haplotypes, best);
        return impossible;
    }
    store_frequencies(haplotypes, best);
    // The probabilities of the best frequencies, F held at its best value.
    state.freq = best;
    state.F = bestF;
    phase::EmModel held = model;
    held.estimateF = false;
    (void)phase::em_step(data, held, state, false);
    store_probabilities(phen, haplotypes, data, rows, state);
    phen.lnL = bestLnL;
    phen.inbreedingCoeff = bestF;
    if (model.estimateF) inbreeding = bestF;
    return bestLnL;
}
