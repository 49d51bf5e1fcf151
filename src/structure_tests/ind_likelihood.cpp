/*
 * Computes, for each individual, the natural log of the likelihood of its genotype in every
 * sample, and writes one matrix per sample with individuals as rows and samples as columns.
 * run_genotype_assignment checks the task and switches the phase setting around the run.
 * IndLikelihood::run first has calc_alleles_freqs fill frequencies_, then calls
 * likelihood_in_a_pop for each sample, which only reads that map. The frequencies must therefore
 * be complete for all samples before the first matrix is written.
 */
#include "structure_tests/ind_likelihood.h"

#include <cmath>
#include <iomanip>
#include <string>

#include "model/allele.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "project/population.h"
#include "project/result_anchors.h"
#include "project/samples.h"
#include "report/text_escape.h"
#include "report/citations.h"
#include "config/settings.h"
#include "config/step_progress.h"
#include "foundation/fixed_format.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

constexpr long long assignment_task = 32768;
constexpr double ln_095 = -0.05129329438755058;   // natural log of 0.95
constexpr double absent = 1e-15;                  // frequencies below count as absent

// The two alleles of an individual at locus k, or null where its record
// has no gene copy or no such locus.
TAllele const* allele_at(TPopHaplotype const* copy, long k)
{
    // The two gene copies of a record may differ in their number of loci; a locus past the end of
    // one gives null instead of a read out of range.
    if (copy == nullptr || k >= copy->alleles.count()) return nullptr;
    return copy->alleles[k];
}

// True when both gene copies of the individual are known at locus k: the
// genotypes the frequencies are estimated on and the likelihoods use, as in
// the EM, which leaves out an individual missing at the locus estimated.
bool known_at(TPhenotype const& individual, long k, char missing)
{
    return !model::is_missing(allele_at(individual.pseudoHapl1.get(), k), missing) &&
           !model::is_missing(allele_at(individual.pseudoHapl2.get(), k), missing);
}

long loci_of(TPhenotype const& individual)
{
    long const a = individual.pseudoHapl1 ? individual.pseudoHapl1->alleles.count() : 0;
    long const b = individual.pseudoHapl2 ? individual.pseudoHapl2->alleles.count() : 0;
    // The longer copy decides, so a locus present on one copy only is still visited and then
    // judged by known_at.
    return a > b ? a : b;
}

}  // namespace

IndLikelihood::IndLikelihood(double, settings& run_settings, Samples& pass_samples)
    : runSettings(run_settings), samples(pass_samples)
{
}

double IndLikelihood::frequency(TAllele const* allele, int s) const
{
    auto const found = frequencies_.find(allele);
    // An allele never counted, or a sample index out of range, gives 0, which likelihood_in_a_pop
    // replaces by the floor.
    if (found == frequencies_.end() || s < 0 || static_cast<std::size_t>(s) >= found->second.size()) return 0.0;
    return found->second[static_cast<std::size_t>(s)];
}

// Solves (1 - q)^(2N) = 0.95 for q, with N the number of records: an allele of frequency q would
// be missing from 2N gene copies with probability 0.95. For 10 records q is 1 - 0.95^(1/20), about
// 0.00256. A sample without records gives a log of minus infinity and so q = 1.
double IndLikelihood::floor_frequency(int s) const
{
    double const records = static_cast<double>(samples.Populations[s]->phenotypes.phenotypes.count());
    return 1.0 - std::exp(ln_095 / (2.0 * records));
}

// Frequencies are taken locus by locus within each sample, over individuals with both copies
// known. Alleles are told apart by address, so the map serves all loci at once.
void IndLikelihood::calc_alleles_freqs()
{
    frequencies_.clear();
    int const n = static_cast<int>(samples.count());
    TAllele::numPop = n;
    for (int s = 0; s < n; ++s) {
        Population const& sample = *samples.Populations[s];
        char const missing = sample.profile.MissingData;
        MY_TIArrayAsVector<TPhenotype> const& records = sample.phenotypes.phenotypes;
        long loci = 0;
        for (long r = 0; r < records.count(); ++r) loci = std::max(loci, loci_of(*records[r]));
        for (long k = 0; k < loci; ++k) {
            std::unordered_map<TAllele const*, double> counts;
            double copies = 0.0;
            for (long r = 0; r < records.count(); ++r) {
                TPhenotype const& individual = *records[r];
                if (!known_at(individual, k, missing)) continue;
                for (TPopHaplotype const* copy : {individual.pseudoHapl1.get(), individual.pseudoHapl2.get()}) {
                    TAllele const* allele = allele_at(copy, k);
                    // Each copy adds the count of its record, so a homozygote adds twice to one
                    // allele. Records A/A and A/B, each with count 1, give 4 copies and
                    // frequencies 0.75 for A and 0.25 for B.
                    counts[allele] += individual.count;
                    copies += individual.count;
                }
            }
            for (auto const& [allele, c] : counts) {
                std::vector<double>& f = frequencies_[allele];
                // The first sample that holds an allele makes a slot for every sample; slots not
                // filled later stay 0, meaning the allele was not seen there.
                if (f.empty()) f.assign(static_cast<std::size_t>(n), 0.0);
                // The test keeps records whose counts add up to 0 from causing a division by 0.
                f[static_cast<std::size_t>(s)] = copies > 0 ? c / copies : 0.0;
            }
        }
    }
}

// Writes one row per individual. Its own gene copies are not taken out of the frequencies of its
// own sample. An individual without any known locus gets 0 in every column, the log of an empty
// product.
void IndLikelihood::likelihood_in_a_pop(Population* sample, std::ostream& out, StepProgress& progress, long& done)
{
    int const n = static_cast<int>(samples.count());
    MY_TIArrayAsVector<TPhenotype> const& records = sample->phenotypes.phenotypes;
    char const missing = sample->profile.MissingData;
    for (long r = 0; r < records.count(); ++r) {
        TPhenotype const& individual = *records[r];
        out << std::setw(columnWidth) << escape_markup(individual.name) << "\t";
        for (int s = 0; s < n; ++s) {
            double const q = floor_frequency(s);
            // The log of the product over loci, as the sum of the logs of
            // the per-locus factors: the product itself underflows a double
            // past about e^-745, which a thousand loci reach.
            double log_likelihood = 0.0;
            for (long k = 0; k < loci_of(individual); ++k) {
                // A locus where the genotype is not known says nothing of
                // the population it comes from.
                if (!known_at(individual, k, missing)) continue;
                TAllele const* a1 = allele_at(individual.pseudoHapl1.get(), k);
                TAllele const* a2 = allele_at(individual.pseudoHapl2.get(), k);
                double p1 = frequency(a1, s);
                double p2 = frequency(a2, s);
                // Without the floor, a single allele not seen in a sample would make the log minus
                // infinity, whatever the other loci say.
                if (p1 < absent) p1 = q;
                if (p2 < absent) p2 = q;
                // A heterozygote counts twice because its alleles can be inherited in two ways.
                // Frequencies 0.5 and 0.2 give 2 * 0.5 * 0.2 = 0.2 and add about -1.609; a
                // homozygote at 0.5 gives 0.25 and adds about -1.386.
                log_likelihood += std::log(a1 != a2 ? 2.0 * p2 * p1 : p2 * p1);
            }
            out << CellWidth{columnWidth} << log_likelihood;
        }
        out << "\n" << std::flush;
        // The counter belongs to run and goes on from sample to sample, so progress is measured
        // against the individuals of all samples.
        progress.report(++done);
    }
}

int IndLikelihood::run()
{
    // Has to be set before the matrices, as the header line and likelihood_in_a_pop both lay out
    // their cells with it.
    columnWidth = 10;
    if (runSettings.result_file == nullptr) return 1;
    std::ostream& out = *runSettings.result_file;
    print_js_doc_entry(result_doc_context(runSettings), 1, "_genot_assignment", "Genotype assignment");
    std::string const rule(59, '=');
    out << "\n" << rule << "\n== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==\n" << rule << "\n\n";
    References(out, "PaetkauEtAl1995", 0);
    References(out, "WaserStrobeck1998", 2);

    out << "\nList of labels for population samples used below:\n" << std::string(49, '=') << "\n";
    TXmlTag const labels("genotPopLabels");
    if (xmlOutput) out << labels.open() << "\n";
    out << "Sample label  \tSample name\n------------  \t----------\n";
    int const n = static_cast<int>(samples.count());
    for (int j = 0; j < n; ++j) out << "       " << j + 1 << ":\t" << escape_markup(samples.Populations[j]->name) << "\n";
    if (xmlOutput) out << labels.close() << "\n";

    calc_alleles_freqs();
    out << "\n";
    long individuals = 0;
    for (int j = 0; j < n; ++j) individuals += samples.Populations[j]->phenotypes.phenotypes.count();
    auto progress = StepProgress::unplanned("Genotype assignment", "individuals", individuals);
    long done = 0;
    for (int j = 0; j < n; ++j) {
        Population* const sample = samples.Populations[j];
        TXmlTag matrix("genotypeLikelihoodMatrix");
        matrix.attr_name = "pop";
        matrix.attr_value = sample->name;
        if (xmlOutput) out << matrix.open() << "\n";
        out << "Sample" << j + 1 << "\n----------\n";
        out << std::right << std::setw(columnWidth) << "   ";
        for (int s = 1; s <= n; ++s) out << std::setw(columnWidth) << s;
        out << "\n";
        out << std::fixed << std::showpoint << std::right << std::setprecision(3);
        likelihood_in_a_pop(sample, out, progress, done);
        out << "\n";
        if (xmlOutput) out << matrix.close() << "\n";
    }
    // The keys are borrowed allele pointers reached through the samples' records, so the map is
    // not kept beyond the run.
    frequencies_.clear();
    return 1;
}

// Does nothing unless the task bit is set. For genotypic data of known phase, the phase is set to
// unknown in both the settings and the sample profile during the run.
void run_genotype_assignment(settings& run, Samples& samples)
{
    if ((run.TaskNumber & assignment_task) == 0) return;
    int const phase = run.gametic_phase;
    if (run.genotypic_data != 0 && run.gametic_phase != 0) {
        run.gametic_phase = 0;
        samples.Profile.GameticPhase = 0;
    }
    IndLikelihood test(1e-10, run, samples);
    (void)test.run();
    // Both places are restored from the value saved from the settings, so the profile is taken to
    // have held the same phase on entry. Later tasks of the pass then see the phase as before.
    run.gametic_phase = phase;
    samples.Profile.GameticPhase = phase;
}
