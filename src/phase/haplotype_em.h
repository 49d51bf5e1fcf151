// The EM iterations of haplotype-frequency estimation over flat arrays.
//
// Population::calc_ML_hapl_freq_krel95_LD builds, for a list of unphased
// phenotypes, every phased genotype compatible with each phenotype and the
// haplotypes those genotypes are made of. The iterations themselves only
// need numbers: the count of each phenotype, the two haplotype indices of
// each genotype, and the haplotype frequencies. EmData holds those in flat
// arrays (phenotype i owns genotypes first[i] .. first[i + 1] - 1), so that an
// iteration is one pass over the genotypes with no allocation and no
// pointer chasing; the kernels below run the EM estimation of haplotype
// frequencies (Mol. Biol. Evol. 1995) on them, optionally with an
// inbreeding coefficient F under which a homozygote carries two copies
// identical by descent with probability F / (F + (1 - F) p).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace phase {

struct EmData {
    std::vector<double> count;          // individuals per phenotype
    std::vector<std::int32_t> homozygote;   // haplotype of an all-homozygous phenotype, -1 otherwise
    std::vector<std::int64_t> first;    // phenotype i: genotypes first[i] .. first[i + 1] - 1
    std::vector<std::int32_t> hapA;     // first haplotype of each genotype
    std::vector<std::int32_t> hapB;     // second haplotype of each genotype
    std::int32_t haplotypes = 0;

    std::int64_t genotypes() const { return static_cast<std::int64_t>(hapA.size()); }
    std::int64_t phenotypes() const { return static_cast<std::int64_t>(count.size()); }
};

// Where a phenotype of a list stands in EmData: row `row`, its genotype k
// being the row's genotype k ^ mask (identical phenotypes share a row; a
// copy written in another orientation enumerates the same genotypes in
// another order).
struct PhenotypeRow {
    std::int32_t row = -1;
    std::uint64_t mask = 0;
};

// The model of one estimation: with inbreeding, F is held fixed or, when
// estimateF is set, re-estimated at every E step as the expected share of
// individuals homozygous by descent.
struct EmModel {
    bool inbreeding = false;
    bool estimateF = false;
    double F = 0.0;
    double individuals = 0.0;   // sum of the phenotype counts taken as integers
    double geneCopies = 0.0;    // N: the divisor of the M step
};

// The state of one start: frequencies in, frequencies out, and the
// probabilities of the last E step.
struct EmState {
    std::vector<double> freq;        // current haplotype frequencies
    std::vector<double> next;        // work: the M step's sums
    std::vector<double> ibd;         // z: expected homozygotes by descent per haplotype
    std::vector<double> genotypeProb;
    std::vector<double> phenotypeProb;
    double F = 0.0;

    explicit EmState(EmData const& d);
};

// One E step on the frequencies of state (genotype and phenotype
// probabilities, and with inbreeding z, Z and possibly F), fused with the M
// step when `maximise` is set: the frequencies become the expected counts
// over N (over N - Z with inbreeding). Returns the sum of the absolute
// changes of the frequencies, and of F when F is estimated (0 without M
// step).
double em_step(EmData const& d, EmModel const& model, EmState& state, bool maximise);

// Iterates from the frequencies in state: at least one step when
// maxIterations >= 1, stopping when the change falls below epsilon or after
// maxIterations steps; with maxIterations < 1 only the E step runs. Returns
// the number of steps made. afterStep, when given, is called with the
// number of steps made after every step (to show progress).
int em_iterate(EmData const& d, EmModel const& model, EmState& state, int maxIterations, double epsilon,
               std::function<void(int)> const& afterStep = {});

// Sum over phenotypes with genotypes of count x ln(probability of the last
// E step); the negative of the largest float as soon as one probability is
// not positive. Phenotypes without any compatible genotype carry no
// information and are left out.
double em_log_likelihood(EmData const& d, EmState const& state);

}  // namespace phase
