/*
 * Samples the gametic phase of diploid individuals and reports the phases drawn most often. The
 * constructor reads the alleles at the polymorphic loci and keeps an untouched copy in asRead_,
 * against which a phase is stored as the set of loci exchanged. performGibbs starts from random
 * phases, updates one ambiguous individual at a time and tallies everyone's phase at each sample,
 * while count_and_score weighs a local phase against the gametes of the other individuals.
 * writeResults reads the modal phases that performGibbs leaves, so it must come after it.
 */
#include "phase/gibbs_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <new>
#include <string>
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "model/phen_db.h"
#include "project/profile_settings.h"
#include "report/citations.h"
#include "config/settings.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;

double draw()
{
    long seed = 1;   // positive: continues the run's stream
    return ran3(&seed);
}

// The text read as a decimal integer, 0 when it does not start with one.
int size_of(char const* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

std::size_t words(int loci)
{
    // Rounds up to whole 64-bit words: 64 loci need one word, 65 need two, none needs none.
    return static_cast<std::size_t>((loci + 63) / 64);
}

bool bit(std::vector<std::uint64_t> const& bits, int l)
{
    // Locus 70 is bit 6 of word 1. The vector must already be sized for l.
    return (bits[static_cast<std::size_t>(l / 64)] >> (l % 64)) & 1u;
}

struct KeyHash {
    std::size_t operator()(std::vector<std::uint64_t> const& key) const
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (std::uint64_t w : key) h = (h ^ w) * 0xff51afd7ed558ccdull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

// The distinct phases of one individual in order of first appearance, with
// an index by equality key.
struct Tally {
    MY_TArrayAsVector<phase::SampledPhase> phases{0, 10};
    std::unordered_map<std::vector<std::uint64_t>, long, KeyHash> index;
};

}  // namespace

namespace phase {

// In each count the first digit names the gamete whose flanking alleles matched and the second the
// gamete whose focal allele was found with them. So f11 * f22 speaks for the phase as it stands
// and f12 * f21 for the exchanged one. With counts 3, 2, 0, 1 for 11, 22, 12, 21, alpha 1 and no
// near matches, the products are 4 * 3 = 12 and 1 * 2 = 2, and support is the square root of 10.
WindowScore score_window(WindowCounts const& c, double alpha, double epsilon, double gamma)
{
    double const f11 = c.exact11 + alpha + epsilon * c.near11;
    double const f22 = c.exact22 + alpha + epsilon * c.near22;
    double const f12 = c.exact12 + alpha + epsilon * c.near12;
    double const f21 = c.exact21 + alpha + epsilon * c.near21;
    WindowScore s;
    s.current = f11 * f22;
    s.switched = f12 * f21;
    s.support = std::sqrt(f11 + f22 + f12 + f21);
    // The larger product is on top, so the ratio tells how decided the window is, not for which
    // phase. Products 12 and 2 give 6 with gamma 0 and 13/3 with gamma 1.
    s.ratio = s.current > s.switched ? (s.current + gamma) / (s.switched + gamma)
                                     : (s.switched + gamma) / (s.current + gamma);
    return s;
}

}  // namespace phase

TGenotSample::TGenotSample(TPhenDB const& phen, TAlleleDB* db, settings& s, char missing)
    : phenotypes(&phen), alleleDB(db), runSettings(&s), missingChar(missing)
{
    numIndividuals = static_cast<int>(phen.phenotypes.count());
    numLoci = phen.num_loci();
    // Must come first: it sets numPolyLoci and the locus mask, which size and fill the individuals
    // below.
    constructReferenceHaplotype();
    bool const microsat = ProfileSettings::DataType == MICROSAT;
    TGenotIndividual::numLoci = numPolyLoci;
    individuals.resize(static_cast<std::size_t>(numIndividuals));
    modalPhases.resize(static_cast<std::size_t>(numIndividuals));
    for (int i = 0; i < numIndividuals; ++i) {
        TGenotIndividual& ind = individuals[static_cast<std::size_t>(i)];
        ind.allocateLoci(numPolyLoci, microsat);
        TPhenotype const& p = *phen.phenotypes[i];
        int k = 0;
        for (int j = 0; j < numLoci && k < numPolyLoci; ++j) {
            // j runs over all loci and k over the polymorphic ones alone: if loci 0, 2 and 3 are
            // polymorphic, they become 0, 1 and 2 in the gametes.
            if (!polymorphicLocus[static_cast<std::size_t>(j)]) continue;
            TGamete* gametes[] = {&ind.gamete1, &ind.gamete2};
            TPopHaplotype const* copies[] = {p.pseudoHapl1.get(), p.pseudoHapl2.get()};
            for (int c = 0; c < 2; ++c) {
                TAllele const* a = copies[c] != nullptr && j < copies[c]->alleles.count() ? copies[c]->alleles[j] : nullptr;
                TGamete& g = *gametes[c];
                if (model::is_missing(a, missingChar)) {
                    g.alleles[static_cast<std::size_t>(k)] = missingCode;
                    if (g.sizes) g.sizes[static_cast<std::size_t>(k)] = size_of(std::string(1, missingChar).c_str());
                } else {
                    // The position in the locus' allele list is stored, and write_tokens uses it
                    // to find the allele name again.
                    g.alleles[static_cast<std::size_t>(k)] = alleleDB->loci[j]->get_allele_index(a);
                    if (g.sizes) g.sizes[static_cast<std::size_t>(k)] = size_of(a->name.text());
                }
            }
            ++k;
        }
    }
    // Taken before any exchange, since exchange_bits, phase_key and apply_phase all measure phases
    // against this state.
    asRead_ = individuals;
}

int TGenotSample::constructReferenceHaplotype()
{
    long const loci = alleleDB != nullptr ? alleleDB->loci.count() : 0;
    // A sample without polymorphic locus keeps an all-false mask.
    polymorphicLocus.assign(static_cast<std::size_t>(std::max<long>(loci, numLoci)), false);
    referenceAlleles.assign(polymorphicLocus.size(), nullptr);
    numPolyLoci = 0;
    for (long l = 0; l < loci; ++l) {
        TLocus const& locus = *alleleDB->loci[l];
        int present = 0;
        for (long a = 0; a < locus.alleles.count(); ++a)
            if (!model::is_missing(locus.alleles[a], missingChar)) ++present;
        // The second allele of the list stands for the locus in the output when the gametes do not
        // carry it.
        if (locus.alleles.count() >= 2) referenceAlleles[static_cast<std::size_t>(l)] = locus.alleles[1];
        // At least three: the placeholder of recessive alleles and two more.
        if (present >= 3) {
            polymorphicLocus[static_cast<std::size_t>(l)] = true;
            ++numPolyLoci;
        }
    }
    return numPolyLoci;
}

// Compares every gamete of the other individuals with both gametes of this one over the window,
// leaving out the focal locus, and adds to the counts of the focal allele it holds. A flank
// without mismatch counts as exact, one with a single mismatch as near, and more as nothing. The
// template argument removes the tests for missing alleles when the data are complete.
template <bool withMissing>
void TGenotSample::count_window(int start, int const* windowLoci, int individual, int length, int focal)
{
    // The counts are a member that each call overwrites, so they must be used before the next
    // window is counted.
    counts = phase::WindowCounts();
    TGenotIndividual const& I = individuals[static_cast<std::size_t>(individual)];
    int const* c1 = I.view1();
    int const* c2 = I.view2();
    int const s = windowLoci[focal];
    int const a1 = c1[s];
    int const a2 = c2[s];
    double const* siteWeight = TGenotIndividual::siteWeight.get();
    double const n = length;
    for (int j = 0; j < numIndividuals; ++j) {
        if (j == individual) continue;
        TGenotIndividual const& J = individuals[static_cast<std::size_t>(j)];
        for (int const* g : {J.view1(), J.view2()}) {
            int const v = g[s];
            bool const first = v == a1;
            bool const second = v == a2;
            // A gamete with a missing focal allele is not rejected; it supports both focal alleles
            // at a reduced weight.
            bool const unknown = withMissing && v == -1;
            if (!first && !second && !unknown) continue;   // a third allele supports nothing
            int m1 = 0;
            int m2 = 0;
            int x1 = -1;
            int x2 = -1;
            int missing1 = 0;
            int missing2 = 0;
            // Stops early only when both comparisons have two mismatches, because then neither
            // adds anything. While one of them can still count, the loop must finish so that its
            // number of missing loci is complete.
            for (int q = start; q < start + length && (m1 < 2 || m2 < 2); ++q) {
                int const l = windowLoci[q];
                // Window positions without a locus hold -1 and are passed over, but they still
                // belong to the length used in the weight.
                if (l == s || l < 0) continue;
                int const gv = g[l];
                if (withMissing) {
                    bool const gMissing = gv == -1;
                    if (gMissing || c1[l] == -1) {
                        ++missing1;
                    } else if (gv != c1[l] && m1++ == 0) {
                        // Every mismatch is counted, but only the locus of the first is kept,
                        // since it matters only when it stays the single one.
                        x1 = l;
                    }
                    if (gMissing || c2[l] == -1) {
                        ++missing2;
                    } else if (gv != c2[l] && m2++ == 0) {
                        x2 = l;
                    }
                } else {
                    if (gv != c1[l] && m1++ == 0) x1 = l;
                    if (gv != c2[l] && m2++ == 0) x2 = l;
                }
            }
            double w1 = 1.0;
            double w2 = 1.0;
            double near1 = 1.0;
            double near2 = 1.0;
            if (withMissing) {
                double const focalMissing = v == -1 ? 1.0 : 0.0;
                // A window of 5 positions with one missing flanking locus and a missing focal
                // allele weighs (5 - 1 - 1) / 5 = 0.6.
                w1 = (n - missing1 - focalMissing) / n;
                w2 = (n - missing2 - focalMissing) / n;
                // A near match is weighted by the site where it differs. Without weights it counts
                // as 1, as it does for complete data.
                near1 = x1 >= 0 && siteWeight ? siteWeight[x1] : 1.0;
                near2 = x2 >= 0 && siteWeight ? siteWeight[x2] : 1.0;
            }
            if (first || unknown) {
                if (m1 == 0) counts.exact11 += w1;
                if (m1 == 1) counts.near11 += w1 * near1;
                if (m2 == 0) counts.exact21 += w2;
                if (m2 == 1) counts.near21 += w2 * near2;
            }
            // Not an alternative to the block above: an unknown focal allele, or one shared by
            // both gametes, supports both sides.
            if (second || unknown) {
                if (m1 == 0) counts.exact12 += w1;
                if (m1 == 1) counts.near12 += w1 * near1;
                if (m2 == 0) counts.exact22 += w2;
                if (m2 == 1) counts.near22 += w2 * near2;
            }
        }
    }
}

void TGenotSample::computeSubHaplFreqsNoHetMissData(int const& start, int const* windowLoci, int const& individual,
                                                    int const& length, int const& focal)
{
    count_window<true>(start, windowLoci, individual, length, focal);
}

void TGenotSample::computeSubHaplFreqsHetAndHom(int const& start, int const* windowLoci, int const& individual,
                                                int const& length, int const& focal)
{
    count_window<false>(start, windowLoci, individual, length, focal);
}

phase::WindowScore TGenotSample::count_and_score(int individual, int start, int length, int focal)
{
    int const* windowLoci = individuals[static_cast<std::size_t>(individual)].windowLoci.get();
    // One individual with missing data switches the whole sample to the slower count, because its
    // gametes are compared with everyone else's.
    if (anyMissing)
        computeSubHaplFreqsNoHetMissData(start, windowLoci, individual, length, focal);
    else
        computeSubHaplFreqsHetAndHom(start, windowLoci, individual, length, focal);
    return phase::score_window(counts, TGenotIndividual::alpha, TGenotIndividual::epsilon, TGenotIndividual::gamma);
}

// Collects the distinct gametes of the modal phases by comparing each with those already kept.
// Every modal gamete gets the zero-based position of its haplotype, and copies counts how often it
// occurs.
void TGenotSample::constructEstimatedHaploDB()
{
    for (TGenotIndividual& modal : modalPhases) {
        for (TGamete* g : {&modal.gamete1, &modal.gamete2}) {
            long found = -1;
            for (long h = 0; h < estimatedHaplotypes.count() && found < 0; ++h) {
                TGamete const& e = estimatedHaplotypes[h];
                bool same = g->alleles && e.alleles;
                for (int l = 0; l < numPolyLoci && same; ++l) same = e.alleles[static_cast<std::size_t>(l)] == g->alleles[static_cast<std::size_t>(l)];
                // Without polymorphic loci there is nothing to tell gametes apart, so every later
                // one joins the first entry.
                if (same || (numPolyLoci == 0)) found = h;
            }
            if (found >= 0) {
                g->haplotypeId = static_cast<int>(found);
                ++estimatedHaplotypes[found].copies;
            } else {
                // Set before Add, so that the stored entry starts with its own number and one
                // copy.
                g->copies = 1;
                g->haplotypeId = static_cast<int>(estimatedHaplotypes.count());
                estimatedHaplotypes.Add(*g);
            }
        }
    }
}

void TGenotSample::update(std::vector<int> const& ambiguous)
{
    // The list must not be empty; performGibbs calls this only when there are ambiguous
    // individuals. A draw of 0.7 with 5 of them picks entry 3.
    int const pick = ambiguous[static_cast<std::size_t>(draw() * static_cast<double>(ambiguous.size()))];
    TGenotIndividual& ind = individuals[static_cast<std::size_t>(pick)];
    double const recombination = runSettings->GibbsPercentageOfRecSteps;
    // With a zero share of recombination steps no number is drawn here, so the random stream moves
    // only by the other draws.
    if (recombination > 0.0 && draw() < recombination)
        ind.buildLocalGenotype_Omrik_simple_around_het_loci_with_rec_step(this, pick);
    else
        ind.buildLocalGenotype_Omrik_simple_around_het_loci(this, pick);
}

void TGenotSample::exchange_bits(int i, std::vector<std::uint64_t>& bits) const
{
    bits.assign(words(numPolyLoci), 0);
    int const* now = individuals[static_cast<std::size_t>(i)].gamete1.alleles.get();
    int const* read = asRead_[static_cast<std::size_t>(i)].gamete1.alleles.get();
    int const* other = asRead_[static_cast<std::size_t>(i)].gamete2.alleles.get();
    // A locus read as 3/5 that now has 5 on gamete 1 sets its bit. A homozygous locus never does,
    // even if it was exchanged, because nothing changed.
    for (int l = 0; l < numPolyLoci; ++l)
        if (now[l] != read[l] && now[l] == other[l]) bits[static_cast<std::size_t>(l / 64)] |= std::uint64_t{1} << (l % 64);
}

void TGenotSample::phase_key(int i, std::vector<std::uint64_t> const& bits, std::vector<std::uint64_t>& key) const
{
    key.assign(words(numPolyLoci), 0);
    int const* x = asRead_[static_cast<std::size_t>(i)].gamete1.alleles.get();
    int const* y = asRead_[static_cast<std::size_t>(i)].gamete2.alleles.get();
    int first = -1;
    for (int l = 0; l < numPolyLoci; ++l) {
        if (x[l] == -1 || y[l] == -1 || x[l] == y[l]) continue;
        if (first < 0) first = l;
        // Bits are taken relative to the first heterozygous locus, so a phase and the same phase
        // with its gametes renamed share one key. For three heterozygous loci, bits 0,1,1 and
        // 1,0,0 both give 0,1,1. Homozygous loci and loci with a missing allele stay out of the
        // key.
        if (bit(bits, l) != (first >= 0 && bit(bits, first))) key[static_cast<std::size_t>(l / 64)] |= std::uint64_t{1} << (l % 64);
    }
}

void TGenotSample::apply_phase(int i, std::vector<std::uint64_t> const& bits, TGenotIndividual& target) const
{
    // Undoes exchange_bits: starts from the phase as read and exchanges the marked loci. Whatever
    // target held is overwritten, its count included.
    target = asRead_[static_cast<std::size_t>(i)];
    for (int l = 0; l < numPolyLoci; ++l)
        if (bit(bits, l)) target.exchange_at(l);
}

void TGenotSample::write_tokens(std::ostream& out, TGamete const& g, int loci, bool markup) const
{
    my_string const missing(std::string(1, missingChar).c_str());
    auto write = [&](my_string const& token) { out << (markup ? escape_markup(token) : token) << ' '; };
    int k = 0;
    for (int j = 0; j < loci; ++j) {
        bool const polymorphic = static_cast<std::size_t>(j) < polymorphicLocus.size() && polymorphicLocus[static_cast<std::size_t>(j)];
        if (polymorphic && k < numPolyLoci && g.alleles) {
            // k moves on only at loci the gamete stores, which keeps it in step with the compact
            // numbering made by the constructor.
            int const value = g.alleles[static_cast<std::size_t>(k++)];
            TLocus const* locus = alleleDB != nullptr && j < alleleDB->loci.count() ? alleleDB->loci[j] : nullptr;
            if (value == missingCode || locus == nullptr || value < 0 || value >= locus->alleles.count())
                write(missing);
            else
                write(locus->alleles[value]->name);
        } else {
            // The gametes hold no value for this locus, so its reference allele is written, or the
            // missing character if there is none.
            TAllele const* ref = static_cast<std::size_t>(j) < referenceAlleles.size() ? referenceAlleles[static_cast<std::size_t>(j)] : nullptr;
            write(ref != nullptr ? ref->name : missing);
        }
    }
}

void TGenotSample::write_sampled_files(std::vector<MY_TArrayAsVector<phase::SampledPhase>> const& tallies)
{
    settings& s = *runSettings;
    int const N = s.GibbsNumSamples;
    if (numAmbiguous == 0) {
        // Files 0 to N each get the notice, including number 0, which writeResults does not open
        // when nobody is ambiguous.
        for (int i = 0; i <= std::max(N, 0); ++i) s.phase_files.open(i) << "#No ambiguous individuals";
        return;
    }
    if (N <= 0) return;
    TGenotIndividual state;
    for (int i = 1; i <= N; ++i) {
        OutputFile f = s.phase_files.open(i);
        // Each individual's phase is drawn anew from its own tally, independently of the others,
        // so a file is not one of the joint states the sampler passed through.
        for (int j = 0; j < numIndividuals; ++j) {
            MY_TArrayAsVector<phase::SampledPhase> const& tally = tallies[static_cast<std::size_t>(j)];
            double const u = draw();
            long chosen = 0;
            double sum = 0.0;
            for (long e = 0; e < tally.count(); ++e) {
                sum += static_cast<double>(tally[e].count) / N;
                // With N = 10 and counts 6, 3 and 1 the running sums are 0.6, 0.9 and 1.0, so a
                // draw of 0.75 takes the second phase. If rounding leaves the last sum below the
                // draw, the first entry stands.
                if (sum >= u) {
                    chosen = e;
                    break;
                }
            }
            // Tested after the draw, so a file that cannot be opened does not shift the random
            // numbers used for the next ones.
            if (!f.is_open()) continue;
            apply_phase(j, tally[chosen].exchanged, state);
            f << "\t\t\t" << phenotypes->phenotypes[j]->name << "\t" << "1 \t";
            write_tokens(f, state.gamete1, numLoci, false);
            f << "\n" << "\t\t\t\t" << std::string(11, ' ') << "\t";
            write_tokens(f, state.gamete2, numLoci, false);
            f << "\n";
        }
    }
}

void TGenotSample::performGibbs()
{
    settings& s = *runSettings;
    TGenotIndividual::alpha = s.GibbsAlphaInitValue;
    TGenotIndividual::epsilon = s.GibbsEpsilonValue;
    TGenotIndividual::gamma = s.GibbsGamma;
    TGenotIndividual::winAroundHetSites = s.GibbsHetSiteInfluenceZone;
    TGenotIndividual::numLoci = TGamete::numLoci = numPolyLoci;
    postAlphaSum = 0.0;
    numAmbiguous = 0;
    int const N = s.GibbsNumSamples;

    std::vector<int> ambiguous;
    std::vector<MY_TArrayAsVector<phase::SampledPhase>> tallies;
    std::vector<Tally> index;
    try {
        if (numIndividuals > 0) {
            // All sites weigh the same, so a near match counts alike with and without missing
            // data.
            std::vector<double> const ones(static_cast<std::size_t>(numPolyLoci), 1.0);
            TGenotIndividual::createAndFillSiteWeight(ones.data(), numPolyLoci);
        }
        for (int j = 0; j < numIndividuals; ++j) {
            TGenotIndividual& ind = individuals[static_cast<std::size_t>(j)];
            // The heterozygous sites can be found before the random start below, because
            // exchanging the gametes' values does not change which loci differ.
            if (ind.checkIfAmbiguousAndFillArrays()) ambiguous.push_back(j);
            anyMissing = anyMissing || ind.hasMissing;
            // Gives a random starting phase: a draw below 0.5 truncates to 0 and leaves the locus,
            // any other exchanges it.
            for (int k = 0; k < numPolyLoci; ++k)
                if (static_cast<int>(2.0 * draw()) != 0) ind.exchange_at(k);
        }
        numAmbiguous = static_cast<int>(ambiguous.size());
        tallies.resize(static_cast<std::size_t>(numIndividuals));
        index.resize(static_cast<std::size_t>(numIndividuals));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TGenotSample::performGibbs()", not_enough_memory);
        return;
    }

    if (numAmbiguous > 0) {
        // One step updates a single individual, so the burn-in is a number of individual updates,
        // not of passes over the sample.
        for (long made = 1; made <= s.GibbsBurnIn; ++made) {
            update(ambiguous);
            if (made % 500 != 0) continue;
            settings::global_work_done += 100;
            char text[120];
            std::snprintf(text, sizeof text, " burnin  QMS algorithm: %li/%li", made, static_cast<long>(s.GibbsBurnIn));
            settings::message = text;
            settings::print_message();
            // A stop request is noticed only at these reports. The modal phases are then not
            // filled, and comp_gam_phase_Gibbs returns without writing results.
            if (s.stop_flag) return;
        }
        std::vector<std::uint64_t> bits;
        std::vector<std::uint64_t> key;
        for (long taken = 1; taken <= N; ++taken) {
            for (int u = 0; u < s.GibbsSamplingInterval; ++u) update(ambiguous);
            // The phase of every individual joins its tally at once: equal
            // phases (up to the naming of the gametes) share one entry.
            for (int j = 0; j < numIndividuals; ++j) {
                // Unambiguous individuals are tallied as well: their key does not change, so they
                // end with one entry counted N times.
                exchange_bits(j, bits);
                phase_key(j, bits, key);
                Tally& t = index[static_cast<std::size_t>(j)];
                auto const found = t.index.find(key);
                if (found != t.index.end()) {
                    ++tallies[static_cast<std::size_t>(j)][found->second].count;
                } else {
                    // The count before the Add is the position the new entry will take. These
                    // positions hold only while the tally is not reordered.
                    t.index.emplace(key, tallies[static_cast<std::size_t>(j)].count());
                    // The bits are stored rather than the key, because apply_phase needs the
                    // exchanges relative to the phase as read.
                    tallies[static_cast<std::size_t>(j)].Add(phase::SampledPhase{bits, 1});
                }
            }
            if (taken % 10 != 0) continue;
            settings::global_work_done += 300;
            char text[120];
            std::snprintf(text, sizeof text, " Gibbs sampling QMS algorithm: %li/%i ", taken, N);
            settings::message = text;
            settings::print_message();
            if (s.stop_flag) return;
        }
        // The sorting below moves the entries, after which the stored positions would point to the
        // wrong phases.
        index.clear();
        // Without samples the tallies are empty and there is no first entry to take as the modal
        // phase.
        if (N > 0) {
            for (int j = 0; j < numIndividuals; ++j) {
                MY_TArrayAsVector<phase::SampledPhase>& tally = tallies[static_cast<std::size_t>(j)];
                tally.quickSortArray();
                TGenotIndividual& modal = modalPhases[static_cast<std::size_t>(j)];
                apply_phase(j, tally[0].exchanged, modal);
                // Set after apply_phase, which copies the count of the phase as read over it.
                modal.count = tally[0].count;
                char text[120];
                std::snprintf(text, sizeof text, "Writing phase Individual #%i/%i ", j + 1, numIndividuals);
                settings::message = text;
                if (s.stop_flag) return;
            }
        }
    }
    // Also runs when nobody is ambiguous, with empty tallies; the files then hold only a notice.
    if (s.GibbsOutputGamPhase) write_sampled_files(tallies);
    TGenotIndividual::siteWeight.reset();
}

void TGenotSample::writeResults(std::ostream* result)
{
    // Gives the modal gametes the haplotype numbers printed below, so it has to precede both
    // tables.
    if (numAmbiguous > 0) constructEstimatedHaploDB();
    if (result == nullptr) return;
    std::ostream& out = *result;
    settings const& s = *runSettings;
    out << "\n=======================================================" << "\nEstimation of gametic phase from multi-locus diploid data"
        << "\nbased on a Gibbs sampling strategy" << "\n=======================================================\n\n";
    my_string const citation = References::get_reference("QMS_Ref");
    if (xmlOutput)
        out << "Reference: </data>\n<Reference>" << citation << "</Reference>\n<data>\n";
    else
        out << "Reference: <i>" << citation << "</i>" << "\n";

    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.setf(std::ios::right, std::ios::adjustfield);
    out.precision(4);
    int const N = s.GibbsNumSamples;
    out << "\nEstimation parameters :" << "\n=======================\n"
        << "\n\tBurnin                   : " << s.GibbsBurnIn << "\n\tSampling interval        : " << s.GibbsSamplingInterval
        << "\n\tNum. samples             : " << N << "\n\tAve. prior alpha         : " << s.GibbsAlphaInitValue
        << "\n\tAve. post alpha          : " << (N != 0 ? postAlphaSum / N : 0.0)
        << "\n\tEpsilon value            : " << s.GibbsEpsilonValue
        << "\n\tHet. site influence zone : " << s.GibbsHetSiteInfluenceZone << "\n\tWindow size              : " << 0
        << "\n\tGamma parameter          : " << s.GibbsGamma << "\n";
    int const loci = phenotypes != nullptr ? phenotypes->num_loci() : numLoci;
    out << "\nSample properties :" << "\n===================\n"
        << "\nNum. individuals           : " << (phenotypes != nullptr ? phenotypes->nb_individuals() : 0)
        << "\nNum. ambiguous individuals : " << numAmbiguous << "\nNum. loci                  : " << loci
        << "\nNum. polymorphic loci      : " << numPolyLoci << "\n";
    if (numAmbiguous == 0) {
        out << "\n NO AMBIGUOUS INDIVIDUALS IN THIS SAMPLE, PHASE ESTIMATION SKIPPED\n\n";
        return;
    }
    out << "\nList of estimated haplotype frequencies" << "\n---------------------------------------\n\n"
        << std::setw(3) << " " << "[ " << "Hapl. ID" << "]\t" << std::setw(12) << "Hapl. freq." << "\t" << "Haplotype definition\n"
        << std::setw(3) << " " << "===========\t" << "===========\t" << "====================\n";
    for (long h = 0; h < estimatedHaplotypes.count(); ++h) {
        // The printed number is the list position plus one. The second column is a number of
        // copies among the modal phases, two per individual, so for 4 individuals it adds up to 8.
        out << std::setw(3) << " " << "[ " << std::setw(5) << h + 1 << "]\t" << std::setw(12) << estimatedHaplotypes[h].copies << "\t";
        write_tokens(out, estimatedHaplotypes[h], loci, true);
        out << "\n";
    }

    // 11 is the width of the column title; a longer individual name widens the column.
    int w = 11;
    for (int i = 0; i < numIndividuals; ++i) w = std::max(w, phenotypes->phenotypes[i]->name.length());
    out << "\nEstimated gametic phase of all individuals" << "\n------------------------------------------\n"
        << std::setw(w) << "Indiv. name\t" << std::setw(11) << "Phase freq.\t" << "[ " << "Hapl. ID" << "]" << "\t"
        << "Constituant haplotypes\n"
        << std::setw(w) << "===========\t" << std::setw(11) << "===========\t" << "==========" << "\t"
        << "======================\n";
    OutputFile best_file;
    // File 0 takes the modal phases, while the numbered files from 1 on hold the drawn ones.
    if (s.GibbsOutputGamPhase) best_file = runSettings->phase_files.open(0);
    std::ostream* const best = best_file.is_open() ? &best_file : nullptr;
    out.precision(3);
    for (int i = 0; i < numIndividuals; ++i) {
        TGenotIndividual const& M = modalPhases[static_cast<std::size_t>(i)];
        my_string const& name = phenotypes->phenotypes[i]->name;
        // A modal phase seen in 750 of 1000 samples prints as 0.750. N must not be zero, which
        // comp_gam_phase_Gibbs checks before calling.
        out << std::setw(w) << escape_markup(name) << "\t" << std::setw(11) << static_cast<double>(M.count) / N << "\t" << "[ "
            << std::setw(5) << M.gamete1.haplotypeId + 1 << "]\t";
        write_tokens(out, M.gamete1, loci, true);
        out << "\n" << std::setw(w) << " " << "\t" << std::setw(11) << " " << "\t" << "[ " << std::setw(5)
            << M.gamete2.haplotypeId + 1 << "]\t";
        write_tokens(out, M.gamete2, loci, true);
        out << "\n";
        if (best != nullptr) {
            *best << std::setw(w) << name << "\t" << std::setw(11) << "1" << "\t";
            // The phase file gets the plain allele names, while the result stream above gets them
            // escaped for markup.
            write_tokens(*best, M.gamete1, loci, false);
            *best << "\n" << std::setw(w) << " " << "\t" << std::setw(11) << " " << "\t";
            write_tokens(*best, M.gamete2, loci, false);
            *best << "\n";
        }
    }
    out << "\n" << std::endl;
}
