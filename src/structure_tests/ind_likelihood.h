// IndLikelihood: the genotype assignment test of a pass.
//
// For every individual of every sample of the pass, the log-likelihood of
// its multi-locus genotype in each sample of the pass (Paetkau et al. 1995;
// Waser & Strobeck 1998): the log of the product over loci of p1 p2 for a
// homozygote and 2 p1 p2 for a heterozygote, formed as the sum of the
// per-locus logs so that it stays finite over any number of loci, with the
// allele frequencies estimated in that sample at that locus; an allele
// absent from the sample takes the floor frequency 1 - 0.95^(1 / (2 n)), n
// the number of individual records of the sample. The test writes one
// matrix per sample (rows: its individuals, columns: the samples of the
// pass) into the result document. Genotypes are treated as unphased; the
// caller clears the known-phase flag.
//
// The allele frequencies of one locus of unphased genotypes are the
// maximum-likelihood estimates of the one-locus haplotype frequencies: the
// share of the gene copies carrying the allele among the individuals whose
// genotype is known at the locus (both copies other than the missing-data
// character), the individuals the EM estimates them on.
#pragma once

#include <ostream>
#include <unordered_map>
#include <vector>

class Population;
class Samples;
class StepProgress;
class TAllele;
class settings;

class IndLikelihood {
public:
    // The test over samples with the run's settings; precision is kept for
    // the caller's sake (the run gives 1e-10) and not used.
    IndLikelihood(double precision, settings& run, Samples& samples);

    // Writes the whole test into the result document of the settings.
    // Returns 1.
    int run();
    // Estimates the allele frequencies of every sample at every locus.
    void calc_alleles_freqs();
    // Writes the rows of sample's matrix: one per individual, one column
    // per sample of the pass; reports each row to progress as one more of
    // the individuals done.
    void likelihood_in_a_pop(Population* sample, std::ostream& out, StepProgress& progress, long& done);

    // The frequency of allele in sample s; 0 where it was not met there.
    double frequency(TAllele const* allele, int s) const;
    // The floor frequency of sample s: 1 - 0.95^(1 / (2 n_s)).
    double floor_frequency(int s) const;

    int columnWidth = 10;
    settings& runSettings;
    Samples& samples;

private:
    // Per allele met, its frequency in each sample of the pass.
    std::unordered_map<TAllele const*, std::vector<double>> frequencies_;
};

// The genotype assignment of a pass, when the task is selected: genotypes
// of known phase are treated as unphased for the length of the test (the
// settings' and the collection's phase flags are cleared, then restored).
void run_genotype_assignment(settings& run, Samples& samples);
