/*
 * Samples the gametic phase of one individual: a sweep visits its heterozygous positions in random
 * order and may exchange alleles between the two gametes, guided by scores that TGenotSample
 * counts over a window around the position. allocateLoci comes first, setting the shared locus
 * count and the start marks; checkIfAmbiguousAndFillArrays then finds the heterozygous sites and
 * maps window positions to loci; only after both can a buildLocalGenotype sweep run. Each
 * heterozygous position keeps a left and a right window with weights, and these carry over from
 * one sweep to the next.
 */
#include "phase/genot_individual.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "phase/gibbs_sample.h"

int TGenotIndividual::numLoci = 0;
// Negative takes all loci into the window sequence, 0 only the heterozygous ones, and a positive
// value that many loci on each side of a heterozygous one.
int TGenotIndividual::winAroundHetSites = 5;
double TGenotIndividual::alpha = 0.1;
double TGenotIndividual::epsilon = 0.1;
double TGenotIndividual::gamma = 0.0;
std::unique_ptr<double[]> TGenotIndividual::siteWeight;

namespace {

template <class T>
std::unique_ptr<T[]> filled(int n, T value)
{
    if (n <= 0) return nullptr;
    auto a = std::make_unique<T[]>(static_cast<std::size_t>(n));
    std::fill_n(a.get(), n, value);
    return a;
}

double draw()
{
    long seed = 1;   // positive: continues the run's stream
    return ran3(&seed);
}

// The side of a growth or shrinking move: -1 left, +1 right, 0 none. With
// both sides possible a draw decides, int(2u) = leftDigit choosing the left.
int pick_side(bool canLeft, bool canRight, int leftDigit)
{
    // With leftDigit 1 a draw of 0.5 or more picks the left, with 0 a draw below 0.5. No random
    // number is spent when one side alone is possible.
    if (canLeft && canRight) return static_cast<int>(2.0 * draw()) == leftDigit ? -1 : 1;
    if (canLeft) return -1;
    return canRight ? 1 : 0;
}

// A window of the adaptation: its first position, length and heterozygous
// positions, with its scores.
struct Window {
    // A window position, that is an index into windowLoci, not a locus.
    int start = 0;
    int length = 0;
    int hets = 0;
    phase::WindowScore score;
};

}  // namespace

TGenotIndividual::TGenotIndividual(TGenotIndividual const& other)
{
    *this = other;
}

// Array lengths come from the static numLoci, not from other. The left and right windows with
// their weights, hetFlag and visitOrder are not copied; the target keeps its own, so the
// adaptation state does not travel with a copy.
TGenotIndividual& TGenotIndividual::operator=(TGenotIndividual const& other)
{
    if (&other == this) return *this;
    count = other.count;
    gamete1 = other.gamete1;
    gamete2 = other.gamete2;
    hetPositions = phase::copy_array(other.hetPositions.get(), numLoci);
    windowLoci = phase::copy_array(other.windowLoci.get(), numLoci);
    isAmbiguous = other.isAmbiguous;
    hasMissing = other.hasMissing;
    numHetSites = other.numHetSites;
    windowLength = other.windowLength;
    return *this;
}

// Compares unordered gamete pairs: one orientation must hold over all loci. Gametes (1 2) and (3
// 4) equal (3 4) and (1 2), but not (1 4) and (3 2), which has the same genotypes in another
// phase.
int TGenotIndividual::operator==(TGenotIndividual const& other) const
{
    int const* a1 = gamete1.alleles.get();
    int const* a2 = gamete2.alleles.get();
    int const* b1 = other.gamete1.alleles.get();
    int const* b2 = other.gamete2.alleles.get();
    if (numLoci > 0 && (!a1 || !a2 || !b1 || !b2)) return 0;
    bool same = true;
    bool exchanged = true;
    for (int l = 0; l < numLoci && (same || exchanged); ++l) {
        // Only loci missing in this individual are skipped; a -1 in other alone is compared like
        // an allele.
        if (a1[l] == -1 || a2[l] == -1) continue;
        same = same && a1[l] == b1[l] && a2[l] == b2[l];
        exchanged = exchanged && a1[l] == b2[l] && a2[l] == b1[l];
    }
    return same || exchanged ? 1 : 0;
}

// Sets both static locus counts together, because the gametes' copies use TGamete::numLoci and the
// arrays here use numLoci. The -1 in leftStart marks a position as not yet visited, and visitOrder
// must start as a permutation since shuffling only swaps its entries.
void TGenotIndividual::allocateLoci(int const& n, bool withSizes)
{
    numLoci = n;
    TGamete::numLoci = n;
    gamete1.alleles = filled(n, -1);
    gamete2.alleles = filled(n, -1);
    gamete1.sizes = withSizes ? filled(n, 0) : nullptr;
    gamete2.sizes = withSizes ? filled(n, 0) : nullptr;
    hetPositions = filled(n, 0);
    windowLoci = filled(n, -1);
    leftStart = filled(n, -1);
    rightStart = filled(n, -1);
    leftLength = filled(n, -1);
    rightLength = filled(n, -1);
    leftHetCount = filled(n, 0);
    rightHetCount = filled(n, 0);
    leftWeight = filled(n, 0.0);
    rightWeight = filled(n, 0.0);
    hetFlag = filled(n, false);
    visitOrder = filled(n, 0);
    for (int i = 0; i < n; ++i) visitOrder[static_cast<std::size_t>(i)] = i;
    isAmbiguous = true;
}

// Returns whether the phase is open. On return hetPositions and hetFlag are indexed by window
// position, and windowLoci leads from there back to the locus.
bool TGenotIndividual::checkIfAmbiguousAndFillArrays()
{
    int const P = numLoci;
    int const* c1 = view1();
    int const* c2 = view2();
    auto present = [](int v) { return v != -1; };
    numHetSites = 0;
    for (int i = 0; i < P; ++i) {
        hetFlag[static_cast<std::size_t>(i)] = false;
        if (!present(c1[i]) || !present(c2[i])) {
            hasMissing = true;
            continue;
        }
        if (c1[i] != c2[i]) {
            hetFlag[static_cast<std::size_t>(i)] = true;
            hetPositions[static_cast<std::size_t>(numHetSites++)] = i;
        }
    }
    int const W = winAroundHetSites;
    if (W < 0) {
        // The whole sequence: position j is locus j.
        for (int j = 0; j < P; ++j)
            if (present(c1[j]) && present(c2[j])) windowLoci[static_cast<std::size_t>(j)] = j;
        windowLength = P;
    } else {
        std::vector<bool> marked(static_cast<std::size_t>(P), false);
        if (W == 0) {
            for (int i = 0; i < P; ++i) marked[static_cast<std::size_t>(i)] = hetFlag[static_cast<std::size_t>(i)];
        } else {
            for (int h = 0; h < numHetSites; ++h) {
                int const i = hetPositions[static_cast<std::size_t>(h)];
                int taken = 0;
                // The walk counts the site itself and passes over loci with both alleles missing,
                // so W = 5 marks at most 5 + 5 - 1 = 9 loci per site.
                for (int l = i; l >= 0 && taken < W; --l)
                    if (present(c1[l]) || present(c2[l])) {
                        marked[static_cast<std::size_t>(l)] = true;
                        ++taken;
                    }
                taken = 0;
                for (int l = i; l < P && taken < W; ++l)
                    if (present(c1[l]) || present(c2[l])) {
                        marked[static_cast<std::size_t>(l)] = true;
                        ++taken;
                    }
            }
        }
        windowLength = 0;
        int h = 0;
        for (int l = 0; l < P; ++l) {
            if (!marked[static_cast<std::size_t>(l)]) continue;
            // hetPositions is ascending and its loci are all marked, so one cursor can convert it
            // in place. With sites at loci 3 and 7, W = 2 and nothing missing, loci 2, 3, 4, 6, 7
            // and 8 are marked; hetPositions becomes 1 and 4, and windowLength 6.
            if (h < numHetSites && hetPositions[static_cast<std::size_t>(h)] == l)
                hetPositions[static_cast<std::size_t>(h++)] = windowLength;
            windowLoci[static_cast<std::size_t>(windowLength++)] = l;
        }
        // The flags are re-indexed by window position.
        for (int q = 0; q < P; ++q) hetFlag[static_cast<std::size_t>(q)] = false;
        for (int k = 0; k < numHetSites; ++k) hetFlag[static_cast<std::size_t>(hetPositions[static_cast<std::size_t>(k)])] = true;
    }
    // Exchanging a single heterozygous site only swaps the roles of the two gametes, so a phase
    // question needs at least two.
    isAmbiguous = numHetSites > 1;
    return isAmbiguous;
}

void TGenotIndividual::createAndFillSiteWeight(double const* w, int const& n)
{
    // The old weights go first, so after a failed allocation, or for n of 0 or less, siteWeight is
    // null.
    siteWeight.reset();
    try {
        siteWeight = filled(n, 0.0);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TGenotIndividual::createAndFillSiteWeight", 0);
        return;
    }
    if (siteWeight) std::copy_n(w, n, siteWeight.get());
}

// Allele and size move together, so the genotype at the locus stays the same and only its phase
// changes.
void TGenotIndividual::exchange_at(int l)
{
    std::swap(gamete1.alleles[static_cast<std::size_t>(l)], gamete2.alleles[static_cast<std::size_t>(l)]);
    if (gamete1.sizes && gamete2.sizes)
        std::swap(gamete1.sizes[static_cast<std::size_t>(l)], gamete2.sizes[static_cast<std::size_t>(l)]);
}

void TGenotIndividual::shuffle_visits()
{
    // Fisher-Yates over the first numHetSites entries, starting from the order the previous sweep
    // left.
    for (int i = numHetSites; i >= 1; --i) {
        int const j = static_cast<int>(draw() * i);
        std::swap(visitOrder[static_cast<std::size_t>(j)], visitOrder[static_cast<std::size_t>(i - 1)]);
    }
}

void TGenotIndividual::phase_step(int p, double cur, double alt)
{
    // Exchanges with probability alt / (cur + alt): for cur = 3 and alt = 1, when the draw exceeds
    // 0.75. If both are 0 the quotient is NaN, the comparison fails and the phase stays.
    if (draw() > cur / (cur + alt)) exchange_at(windowLoci[static_cast<std::size_t>(p)]);
}

// Sets up the smallest windows that link the site to a heterozygous neighbour, and returns in cur
// and alt the scores of the one chosen for the phase step. It reads hetPositions[1] for k = 0, so
// at least two heterozygous sites are required.
void TGenotIndividual::first_visit(TGenotSample* sample, int index, int k, double& cur, double& alt)
{
    std::size_t const K = static_cast<std::size_t>(k);
    int const H = numHetSites;
    int const p = hetPositions[K];
    int const leftAt = k == 0 ? p : hetPositions[K - 1];
    int const leftLen = k == 0 ? hetPositions[1] - p + 1 : p - hetPositions[K - 1] + 1;
    phase::WindowScore const left = sample->count_and_score(index, leftAt, leftLen, p);
    leftStart[K] = leftAt;
    leftLength[K] = leftLen;
    leftHetCount[K] = 2;
    leftWeight[K] = left.support;
    cur = left.current;
    alt = left.switched;
    if (k > 0 && k < H - 1) {
        int const rightLen = hetPositions[K + 1] - p + 1;
        phase::WindowScore const right = sample->count_and_score(index, p, rightLen, p);
        rightStart[K] = p;
        rightLength[K] = rightLen;
        rightHetCount[K] = 2;
        rightWeight[K] = right.support;
        double const d1 = left.ratio - 1.0;
        double const d2 = right.ratio - 1.0;
        // The window whose ratio exceeds 1 by more is favoured: ratios 3 and 2 give 2 / (2 + 1),
        // so the left is taken with probability 2/3.
        double const q = d1 + d2 > 0.0 ? d1 / (d2 + d1) : 0.5;
        if (!(draw() < q)) {
            cur = right.current;
            alt = right.switched;
        }
    } else {
        // An outer site has a single window, stored as the left one. With weight 0 on the right, a
        // positive left weight gives 1 in the later choice of side, so the left is taken again.
        rightWeight[K] = 0.0;
    }
}

// One sweep with adapting windows: after its first visit a site picks one of its windows by
// weight, tries to grow it by a position, then to shrink it, and draws its phase from the scores
// of the window that results.
void TGenotIndividual::buildLocalGenotype_Omrik_simple_around_het_loci(TGenotSample* sample, int const& index)
{
    shuffle_visits();
    for (int t = 0; t < numHetSites; ++t) {
        int const k = visitOrder[static_cast<std::size_t>(t)];
        std::size_t const K = static_cast<std::size_t>(k);
        int const p = hetPositions[K];
        double cur = 0.0;
        double alt = 0.0;
        if (leftStart[K] == -1) {
            first_visit(sample, index, k, cur, alt);
            phase_step(p, cur, alt);
            continue;
        }
        bool const useLeft = draw() < leftWeight[K] / (leftWeight[K] + rightWeight[K]);
        Window w;
        w.start = useLeft ? leftStart[K] : rightStart[K];
        w.length = useLeft ? leftLength[K] : rightLength[K];
        w.hets = useLeft ? leftHetCount[K] : rightHetCount[K];
        w.score = sample->count_and_score(index, w.start, w.length, p);
        double r0 = w.score.ratio - 1.0;

        // Growth by one position, proposed and decided.
        bool const canLeft = w.start > 0;
        bool const canRight = w.start + w.length < windowLength;
        int grow = 0;   // -1 left, +1 right
        bool general = true;
        // At either end of the sequence growth can go one way only, and half of the visits there
        // propose none.
        if (p == 0 || p == windowLength - 1) general = !(draw() < 0.5);
        if (general) grow = pick_side(canLeft, canRight, 1);
        Window grown = w;
        double rGrown = 0.0;
        if (grow != 0) {
            if (grow < 0) {
                grown.start = w.start - 1;
                grown.hets = w.hets + (hetFlag[static_cast<std::size_t>(w.start - 1)] ? 1 : 0);
            } else {
                grown.hets = w.hets + (hetFlag[static_cast<std::size_t>(w.start + w.length)] ? 1 : 0);
            }
            grown.length = w.length + 1;
            grown.score = sample->count_and_score(index, grown.start, grown.length, p);
            // A grown window with support below 1 gets no share, which makes keep equal 1 below
            // and rejects it.
            rGrown = grown.score.support < 1.0 ? 0.0 : grown.score.ratio - 1.0;
        }
        // With r0 = 2 and rGrown = 1 the old window stays with probability 2/3. When neither has a
        // positive share the old one is kept.
        double const keep = r0 + rGrown > 0.0 ? r0 / (r0 + rGrown) : 1.0;
        bool grewLeft = false;
        bool grewRight = false;
        // The draw stands first, so one random number is used even when no growth was proposed.
        if (!(draw() < keep) && grow != 0) {
            w = grown;
            r0 = grown.score.ratio - 1.0;
            grewLeft = grow < 0;
            grewRight = grow > 0;
        }

        // Shrinking by one position, proposed and decided.
        int const last = w.start + w.length - 1;
        // A window must keep p and at least two heterozygous positions, and the position just
        // gained may not be dropped again in the same visit.
        bool const canShrinkRight = last != p && !grewRight && (!hetFlag[static_cast<std::size_t>(last)] || w.hets > 2);
        bool const canShrinkLeft = w.start != p && !grewLeft && (!hetFlag[static_cast<std::size_t>(w.start)] || w.hets > 2);
        int const shrink = pick_side(canShrinkLeft, canShrinkRight, 0);   // -1 from the left, +1 from the right
        if (shrink != 0) {
            Window shrunk = w;
            shrunk.length = w.length - 1;
            if (shrink < 0) {
                shrunk.start = w.start + 1;
                shrunk.hets = w.hets - (hetFlag[static_cast<std::size_t>(w.start)] ? 1 : 0);
            } else {
                shrunk.hets = w.hets - (hetFlag[static_cast<std::size_t>(last)] ? 1 : 0);
            }
            shrunk.score = sample->count_and_score(index, shrunk.start, shrunk.length, p);
            double const denominator = (shrunk.score.ratio - 1.0) + r0;
            // Here the fallback is 0, unlike in growth: without a positive sum the shorter window
            // wins.
            double const keepShrink = denominator > 0.0 ? r0 / denominator : 0.0;
            if (!(draw() < keepShrink)) w = shrunk;
        }

        // Only the window chosen for this visit is updated; the other side keeps its bounds and
        // weight.
        if (useLeft) {
            leftStart[K] = w.start;
            leftLength[K] = w.length;
            leftHetCount[K] = w.hets;
            leftWeight[K] = w.score.support;
        } else {
            rightStart[K] = w.start;
            rightLength[K] = w.length;
            rightHetCount[K] = w.hets;
            rightWeight[K] = w.score.support;
        }
        phase_step(p, w.score.current, w.score.switched);
    }
}

// After the first visit this sweep leaves window sizes alone and proposes a recombination instead:
// all loci from a break point to the end are exchanged between the gametes, and the exchange is
// kept or undone by comparing the window's score before and after.
void TGenotIndividual::buildLocalGenotype_Omrik_simple_around_het_loci_with_rec_step(TGenotSample* sample,
                                                                                      int const& index)
{
    shuffle_visits();
    int const H = numHetSites;
    for (int t = 0; t < H; ++t) {
        int const k = visitOrder[static_cast<std::size_t>(t)];
        std::size_t const K = static_cast<std::size_t>(k);
        int const p = hetPositions[K];
        if (leftStart[K] == -1) {
            double cur = 0.0;
            double alt = 0.0;
            first_visit(sample, index, k, cur, alt);
            phase_step(p, cur, alt);
            continue;
        }
        bool const useLeft = draw() < leftWeight[K] / (leftWeight[K] + rightWeight[K]);
        int const S = useLeft ? leftStart[K] : rightStart[K];
        int const L = useLeft ? leftLength[K] : rightLength[K];
        int const n = useLeft ? leftHetCount[K] : rightHetCount[K];
        phase::WindowScore const before = sample->count_and_score(index, S, L, p);
        int const l = windowLoci[static_cast<std::size_t>(p)];
        int m = l;
        // At the first site a break before l would exchange all heterozygous sites together and
        // change no phase between them; at the last site a break after l would reach none. Inner
        // sites take either break with equal chance.
        if (k == 0)
            m = l + 1;
        else if (k != H - 1)
            m = draw() >= 0.5 ? l + 1 : l;
        // Runs over loci, not window positions, so loci outside the window sequence follow their
        // gamete too.
        for (int locus = m; locus < numLoci; ++locus) exchange_at(locus);
        phase::WindowScore const after = sample->count_and_score(index, S, L, p);
        double const A = after.current;
        double const B = before.current;
        double& weight = useLeft ? leftWeight[K] : rightWeight[K];
        // Accepts with probability A / (A + B), so A = 3 and B = 1 give 0.75. Equal scores leave
        // the phase as it was.
        if (draw() < A / (A + B) && A != B) {
            weight = after.support;
        } else {
            // Exchanging the same loci a second time restores the gametes exactly.
            for (int locus = m; locus < numLoci; ++locus) exchange_at(locus);
            weight = before.support;
        }
        // Both sides now hold the window just used, while only the chosen side's weight was
        // renewed.
        leftStart[K] = rightStart[K] = S;
        leftLength[K] = rightLength[K] = L;
        leftHetCount[K] = rightHetCount[K] = n;
    }
}
