// TGenotSample: one sample as the gametic-phase sampler sees it.
//
// The sampler (the QMS algorithm) estimates which alleles of each
// individual's unphased multi-locus genotype sit on the same gamete. It
// works on the polymorphic loci only: loci whose allele list holds at least
// three alleles not written with the missing-data character (the list
// always starts with the placeholder of recessive alleles that the run
// enters at every locus, so a biallelic site qualifies). Each update
// resamples, site by site, the phase of one ambiguous individual from the
// support its local haplotypes find among the gametes of all the others
// (TGenotIndividual). The run burns in, then samples the states of all
// individuals at a fixed interval; each individual's distinct sampled
// phases are tallied as they come, so that memory grows with the distinct
// phases met rather than with the number of samples. The most frequent
// phase of each individual is its modal phase; the result section lists the
// modal phases and the haplotypes they hold, and the phase files receive
// the modal phases and, per sampled file, one phase drawn for every
// individual from its tally.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "foundation/value_array.h"
#include "model/allele.h"
#include "phase/genot_individual.h"

class TPhenDB;
class TAlleleDB;
class settings;

namespace phase {

// The eight sums of a window count: exact and one-mismatch support of the
// local haplotypes of gamete 1 and 2 unchanged (11, 22) and with the focal
// alleles exchanged (12: gamete 1 with the second allele, 21: gamete 2
// with the first).
struct WindowCounts {
    double exact11 = 0.0;
    double exact12 = 0.0;
    double exact21 = 0.0;
    double exact22 = 0.0;
    double near11 = 0.0;
    double near12 = 0.0;
    double near21 = 0.0;
    double near22 = 0.0;
};

// The scores of a window: current phase, switched phase, the square root
// of the total support, and the ratio (larger + gamma) / (smaller + gamma).
struct WindowScore {
    double current = 0.0;
    double switched = 0.0;
    double support = 0.0;
    double ratio = 1.0;
};

WindowScore score_window(WindowCounts const& c, double alpha, double epsilon, double gamma);

// One distinct phase of an individual met during the sampling: the
// orientation of each polymorphic locus relative to the individual's
// phase as read (bit set: exchanged), and the number of samples in it.
struct SampledPhase {
    std::vector<std::uint64_t> exchanged;
    int count = 0;
};

}  // namespace phase

template <>
struct sort_order<phase::SampledPhase> {
    static bool before(phase::SampledPhase const& a, phase::SampledPhase const& b) { return a.count > b.count; }
};

class TGenotSample {
public:
    TPhenDB const* phenotypes = nullptr;   // valid during the run that built the sample only
    TAlleleDB* alleleDB = nullptr;
    settings* runSettings = nullptr;
    std::vector<TAllele*> referenceAlleles;   // per database locus: the allele at position 1, or null
    std::vector<bool> polymorphicLocus;       // per database locus
    int numPolyLoci = 0;
    int numLoci = 0;
    std::vector<TGenotIndividual> individuals;
    std::vector<TGenotIndividual> modalPhases;
    int numIndividuals = 0;
    phase::WindowCounts counts;
    double postAlphaSum = 0.0;
    int numAmbiguous = 0;
    MY_TArrayAsVector<TGamete> estimatedHaplotypes{0, 10};
    char missingChar = '?';
    int missingCode = -1;
    bool anyMissing = false;

    TGenotSample(TPhenDB const& phen, TAlleleDB* db, settings& s, char missing);
    TGenotSample(TGenotSample const&) = delete;
    TGenotSample& operator=(TGenotSample const&) = delete;
    ~TGenotSample() = default;

    // Selects the polymorphic loci and their reference alleles; returns P.
    int constructReferenceHaplotype();

    // The eight sums of the window of `length` positions from `start` of
    // individual `individual`, around its heterozygous window position
    // `focal`, left in counts: the first with missing data in the sample,
    // the second without.
    void computeSubHaplFreqsNoHetMissData(int const& start, int const* windowLoci, int const& individual,
                                          int const& length, int const& focal);
    void computeSubHaplFreqsHetAndHom(int const& start, int const* windowLoci, int const& individual,
                                      int const& length, int const& focal);
    // The one of the two that the sample needs, scored.
    phase::WindowScore count_and_score(int individual, int start, int length, int focal);

    // The distinct haplotypes of the modal phases, with their copies.
    void constructEstimatedHaploDB();

    // The run: initial phases, burn-in, sampling, tallies, modal phases
    // and the sampled-phase files.
    void performGibbs();

    // The result section into result and the modal phases into the
    // best-phase file.
    void writeResults(std::ostream* result);

    // The tokens of a gamete over all numLoci loci, each followed by a blank;
    // escaped for the result document when markup is set, as written for
    // the phase files otherwise.
    void write_tokens(std::ostream& out, TGamete const& g, int loci, bool markup) const;

private:
    template <bool withMissing>
    void count_window(int start, int const* windowLoci, int individual, int length, int focal);
    // One update of a random ambiguous individual.
    void update(std::vector<int> const& ambiguous);
    // The phase of individual i as exchange bits against its phase as read.
    void exchange_bits(int i, std::vector<std::uint64_t>& bits) const;
    // The equality key of a phase: the exchange bits of the loci where the
    // individual is heterozygous, complemented when the first is set.
    void phase_key(int i, std::vector<std::uint64_t> const& bits, std::vector<std::uint64_t>& key) const;
    // Sets individual i's gametes to its phase as read with the given
    // loci exchanged, into target.
    void apply_phase(int i, std::vector<std::uint64_t> const& bits, TGenotIndividual& target) const;
    void write_sampled_files(std::vector<MY_TArrayAsVector<phase::SampledPhase>> const& tallies);

    std::vector<TGenotIndividual> asRead_;   // the phases as read, before the random orientation
};
