/*
 * Compares two aligned DNA sequences site by site, tallies their differences, and turns the
 * tallies into a distance with its variance. A pair arrives either as two texts, walked one usable
 * site at a time, or as two rows of an encoded sample, whose clean sites are counted in bulk; both
 * routes feed the same counters, so they share one set of site rules. The formulas take tallies
 * alone and report through the status of their result when a correction has no value. Those that
 * depend on base composition need the sample's frequencies worked out beforehand. No state is kept
 * between calls.
 */
#include "datatypes/dna_distances.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "datatypes/nucleotide_comparison.h"
#include "datatypes/sequence_bits.h"

namespace datatypes {

namespace {

// Index of a base in the order C, T, A, G; -1 for any other character.
int base_index(char c)
{
    switch (c) {
    case 'C': return 0;
    case 'T': return 1;
    case 'A': return 2;
    case 'G': return 3;
    // Lower-case letters, gaps and ambiguity codes land here too; callers must test for a negative
    // index before using it as a subscript.
    default: return -1;
    }
}

// Uses the index order of base_index. Any index outside 0 to 2 reads as G, so a -1 must not get
// this far.
double frequency(BaseFrequencies const& f, int base)
{
    switch (base) {
    case 0: return f.c;
    case 1: return f.t;
    case 2: return f.a;
    default: return f.g;
    }
}

// Calls visit(a, b) for every usable site of the pair. The common part of
// the two texts is read directly; beyond the shorter text its missing
// characters read as missing data.
template <class Visit>
void for_each_usable_site(SequencePair const& pair, Visit&& visit)
{
    std::size_t const first_length = pair.first.size();
    std::size_t const second_length = pair.second.size();
    std::size_t const mask_length = pair.usable.size();
    // Sites beyond the mask are not visited, however long the texts are. With texts of 10 and 7
    // characters and a mask of 9, end is 9 and common is 7: sites 0 to 6 are read from both texts,
    // and at sites 7 and 8 the second reads as missing.
    std::size_t const end = std::min(std::max(first_length, second_length), mask_length);
    // Including end in the minimum keeps the first loop inside the mask when the mask is shorter
    // than both texts.
    std::size_t const common = std::min({first_length, second_length, end});
    char const* const s1 = pair.first.data();
    char const* const s2 = pair.second.data();
    int const* const usable = pair.usable.data();
    for (std::size_t k = 0; k < common; ++k)
        if (usable[k] != 0) visit(s1[k], s2[k]);
    for (std::size_t k = common; k < end; ++k)
        if (usable[k] != 0)
            visit(k < first_length ? s1[k] : pair.missing, k < second_length ? s2[k] : pair.missing);
}

// Variance (c1^2 P + c3^2 Q - (c1 P + c3 Q)^2) / L shared by Kimura 2P and
// Tamura.
double two_class_variance(double c1, double c3, double P, double Q, int sites)
{
    // c1 and c3 are the derivatives of the distance by P and by Q, so this is the usual
    // large-sample variance of a function of two observed proportions. The callers return before
    // this point when sites is 0.
    double const mean = c1 * P + c3 * Q;
    return (c1 * c1 * P + c3 * c3 * Q - mean * mean) / sites;
}

// A refusal with the counts of r, its distance and variance 0.
PairDistance refused(PairDistance r, DistanceStatus status)
{
    // r is a copy, so its sites and differences survive for the refusal's text while the caller's
    // result stays as it was.
    r.status = status;
    r.distance = 0.0;
    r.variance = 0.0;
    return r;
}

}  // namespace

// Any code outside the range falls back to the number of differences, so a bad setting still
// selects a method and the result can serve as a table index. This relies on the method codes
// being contiguous.
int dna_method_in_use(int code)
{
    return code >= pairwise_difference_method && code <= tamura_nei_method ? code
                                                                          : pairwise_difference_method;
}

bool has_gamma_correction(int code)
{
    // The code is resolved first, so an unknown one answers for the method that would really run.
    // The three methods named are those whose formulas here take a gamma argument.
    int const method = dna_method_in_use(code);
    return method == jukes_cantor_method || method == kimura_2p_method || method == tamura_nei_method;
}

// Each sequence weighs by its count. For "CCTA-" with count 2 the base counts are 4, 2, 2, 0 and
// the total is 10, giving 0.4, 0.2, 0.2, 0; divided by their sum 0.8 they become 0.5, 0.25, 0.25,
// 0. Gaps and other characters thus drop out of the final shares.
BaseFrequencies nucleotide_composition(std::span<SequenceCount const> sequences)
{
    std::array<double, 4> counts{};
    double total = 0.0;
    for (SequenceCount const& s : sequences) {
        for (char c : s.sequence) {
            int const base = base_index(c);
            if (base >= 0) counts[static_cast<std::size_t>(base)] += s.count;
        }
        total += static_cast<double>(s.sequence.size()) * s.count;
    }
    // No characters at all, or no counts, would make the division below 0 / 0.
    if (total <= 0.0) return {};
    double sum = 0.0;
    for (double& c : counts) {
        c /= total;
        sum += c;
    }
    // Characters without a single C, T, A or G leave a sum of 0; the four frequencies then stay 0,
    // which the composition-dependent formulas refuse once they have a difference to correct.
    if (sum > 0.0)
        for (double& c : counts) c /= sum;
    return BaseFrequencies{counts[0], counts[1], counts[2], counts[3]};
}

namespace {

// The site rules of the three tallies. Each counter takes one site at a
// time (operator()), or the counts of the sites where both sequences hold a
// clean base at once (add); the order of the sites does not matter.

// Number and proportion of differences: integer counts of each kind of
// site, turned into weighted sums by weighted_tally.
struct WeightedCounter {
    char missing;
    long plain = 0;   // compared without difference
    long transitions = 0;
    long transversions = 0;
    long indels = 0;
    long undetermined = 0;

    void operator()(char a, char b)
    {
        switch (classify_site(a, b, missing)) {
        // The one class that adds no site at all. A gap facing a gap falls to the default and
        // counts as a plain site, unlike in the two counters below.
        case SiteClass::missing_pair: break;
        case SiteClass::transition: ++transitions; break;
        case SiteClass::transversion: ++transversions; break;
        case SiteClass::indel: ++indels; break;
        case SiteClass::undetermined: ++undetermined; break;
        default: ++plain; break;
        }
    }
    void add(CleanSiteCounts const& c)
    {
        plain += c.same;
        transitions += c.purine_transitions + c.pyrimidine_transitions;
        transversions += c.transversions;
    }
};

// A counted kind adds its weight to the sites and to its tally; an
// uncounted one compares as one site without difference. An undetermined
// substitution takes the smaller of the transition and transversion
// weights when transitions are counted.
WeightedTally weighted_tally(WeightedCounter const& n, DnaWeights const& w)
{
    // With weights 1 for transitions and 2 for transversions, 5 plain sites, 3 transitions and 2
    // transversions give 5 + 3 + 4 = 12 sites, a transition tally of 3 and a transversion tally of
    // 4. Weighting sites and differences alike keeps their ratio at or below 1.
    WeightedTally t;
    t.sites = static_cast<double>(n.plain);
    auto count = [&t](long sites, double weight, double& tally) {
        if (weight > 0.0) {
            t.sites += static_cast<double>(sites) * weight;
            tally += static_cast<double>(sites) * weight;
        } else {
            // A weight of 0 takes the difference away but not the site, so the proportion still
            // has the compared length as its base.
            t.sites += static_cast<double>(sites);
        }
    };
    count(n.transitions, w.transition, t.transitions);
    count(n.transversions, w.transversion, t.transversions);
    count(n.indels, w.deletion, t.indels);
    if (w.transition > 0.0) {
        // At equal weights the comparison is false and the site goes to the transitions.
        bool const as_transversion = w.transition > w.transversion;
        count(n.undetermined, as_transversion ? w.transversion : w.transition,
              as_transversion ? t.transversions : t.transitions);
    } else {
        // With transitions uncounted, an undetermined substitution is no difference. Its site
        // still enters the length, at the transversion weight, or as 1 when that weight is 0 too.
        t.sites += static_cast<double>(n.undetermined) * (w.transversion > 0.0 ? w.transversion : 1.0);
    }
    return t;
}

// Jukes-Cantor, Kimura 2P and Tamura. A substitution of undetermined kind
// counts as a transition (when transitions count), as the number of
// differences counts it at equal weights.
struct SubstitutionCounter {
    char missing;
    bool count_transitions;
    bool count_transversions;
    GapRule rule;
    SubstitutionTally t;

    void operator()(char a, char b)
    {
        switch (classify_site(a, b, missing)) {
        case SiteClass::missing_pair:
        case SiteClass::gap_pair: break;
        case SiteClass::same: ++t.sites; break;
        case SiteClass::transition:
            // The site counts even when its kind does not, so switching transitions off lowers p
            // rather than shortening the sequence.
            ++t.sites;
            if (count_transitions) ++t.transitions;
            break;
        case SiteClass::transversion:
            ++t.sites;
            if (count_transversions) ++t.transversions;
            break;
        case SiteClass::undetermined:
            ++t.sites;
            if (count_transitions) ++t.transitions;
            break;
        default:   // indel, or no certain difference (N or missing data against a base)
            if (a == '-' || b == '-') {
                // A gap against something else lengthens the comparison under the Jukes-Cantor and
                // Kimura rule without being a difference, unless '-' is itself the missing-data
                // character. Under the Tamura rule such a site is left out.
                if (rule == GapRule::jukes_kimura && missing != '-') ++t.sites;
            } else {
                ++t.sites;
            }
            break;
        }
    }
    void add(CleanSiteCounts const& c)
    {
        int const transitions = c.purine_transitions + c.pyrimidine_transitions;
        // Must agree with what operator() does for the same, transition and transversion classes,
        // or a pair would get another distance from its encoded form than from its text.
        t.sites += c.same + transitions + c.transversions;
        if (count_transitions) t.transitions += transitions;
        if (count_transversions) t.transversions += c.transversions;
    }
};

// Tajima-Nei and Tamura-Nei.
struct BaseCounter {
    char missing;
    bool count_transitions;
    bool count_transversions;
    BaseTally t;

    void operator()(char a, char b)
    {
        if (a == b) {
            // Equal characters count as a compared site unless they are gaps or unknown, since two
            // unknowns matching is no evidence of identity.
            if (a != '-' && !is_unknown_character(a, missing)) ++t.sites;
            return;
        }
        int const i = base_index(a);
        int const j = base_index(b);
        // Two differing characters are compared only if both are C, T, A or G. A base against N
        // adds no site here, whereas SubstitutionCounter counts it as one without difference.
        if (i < 0 || j < 0) return;
        // Ordering the indices puts A against G and G against A in the same cell, so only the part
        // of pairs above the diagonal is filled.
        int const low = std::min(i, j);
        int const high = std::max(i, j);
        ++t.sites;
        // The cell is counted whatever the weights are; only the three tallies below follow the
        // transition and transversion switches.
        ++t.pairs[static_cast<std::size_t>(low)][static_cast<std::size_t>(high)];
        // Indices 2 and 3 are A and G, the purines; 0 and 1 are C and T, the pyrimidines. Any
        // other unequal pair crosses the two groups and is a transversion.
        if (low == 2 && high == 3) {
            if (count_transitions) ++t.purine_transitions;
        } else if (low == 0 && high == 1) {
            if (count_transitions) ++t.pyrimidine_transitions;
        } else if (count_transversions) {
            ++t.transversions;
        }
    }
    void add(CleanSiteCounts const& c)
    {
        t.sites += c.same + c.purine_transitions + c.pyrimidine_transitions + c.transversions;
        t.pairs[0][1] += c.pyrimidine_transitions;
        t.pairs[2][3] += c.purine_transitions;
        // The four transversion counts come in the order C-A, C-G, T-A, T-G. A change of that
        // order in CleanSiteCounts must be followed here.
        t.pairs[0][2] += c.transversion_pairs[0];
        t.pairs[0][3] += c.transversion_pairs[1];
        t.pairs[1][2] += c.transversion_pairs[2];
        t.pairs[1][3] += c.transversion_pairs[3];
        if (count_transitions) {
            t.purine_transitions += c.purine_transitions;
            t.pyrimidine_transitions += c.pyrimidine_transitions;
        }
        if (count_transversions) t.transversions += c.transversions;
    }
};

// Feeds every site of an encoded pair to counter. Inlined into the callers,
// which are built with and without the population-count instruction.
template <bool SplitTransversions, class Counter>
[[gnu::always_inline]] inline void count_encoded(SequenceBits const& bits, std::size_t i, std::size_t j, Counter& counter)
{
    // compare gets the counter itself and also returns counts, which add puts on top. A site must
    // go by one of the two ways only, or it would count twice.
    counter.add(bits.compare<SplitTransversions>(i, j, counter));
}

}  // namespace

WeightedTally count_weighted_differences(SequencePair const& pair, DnaWeights const& w)
{
    // The weights come in after the walk, on whole counts, so the order of sites cannot change the
    // rounding and equal counts give the same tally on both routes.
    WeightedCounter counter{pair.missing};
    for_each_usable_site(pair, counter);
    return weighted_tally(counter, w);
}

TAVICORE_POPCOUNT_CLONES
WeightedTally count_weighted_differences(SequenceBits const& bits, std::size_t i, std::size_t j,
                                         DnaWeights const& w)
{
    WeightedCounter counter{bits.missing()};
    count_encoded<false>(bits, i, j, counter);
    return weighted_tally(counter, w);
}

SubstitutionTally count_substitutions(SequencePair const& pair, DnaWeights const& w, GapRule rule)
{
    // The weights act only as switches in this tally: a transversion weight of 2 counts the same
    // as 1, and 0 leaves that kind out of the differences.
    SubstitutionCounter counter{pair.missing, w.transition > 0.0, w.transversion > 0.0, rule, {}};
    for_each_usable_site(pair, counter);
    return counter.t;
}

TAVICORE_POPCOUNT_CLONES
SubstitutionTally count_substitutions(SequenceBits const& bits, std::size_t i, std::size_t j, DnaWeights const& w,
                                      GapRule rule)
{
    SubstitutionCounter counter{bits.missing(), w.transition > 0.0, w.transversion > 0.0, rule, {}};
    count_encoded<false>(bits, i, j, counter);
    return counter.t;
}

BaseTally count_base_differences(SequencePair const& pair, DnaWeights const& w)
{
    BaseCounter counter{pair.missing, w.transition > 0.0, w.transversion > 0.0, {}};
    for_each_usable_site(pair, counter);
    return counter.t;
}

TAVICORE_POPCOUNT_CLONES
BaseTally count_base_differences(SequenceBits const& bits, std::size_t i, std::size_t j, DnaWeights const& w,
                                 bool with_pairs)
{
    BaseCounter counter{bits.missing(), w.transition > 0.0, w.transversion > 0.0, {}};
    // Splitting transversions by their bases is extra work that only Tajima-Nei needs, as it reads
    // the pairs table. Tamura-Nei gets by with the three tallies, so pair_result passes false for
    // it.
    if (with_pairs)
        count_encoded<true>(bits, i, j, counter);
    else
        count_encoded<false>(bits, i, j, counter);
    return counter.t;
}

PairDistance number_of_differences(WeightedTally const& t)
{
    PairDistance r;
    double const d = t.transitions + t.transversions + t.indels;
    r.distance = d;
    if (t.sites > 0.0) {
        double const p = d / t.sites;
        // The binomial variance L p (1 - p): 4 differences over 20 sites give p = 0.2 and a
        // variance of 3.2. Without sites p has no value, and the variance keeps its default.
        r.variance = t.sites * p * (1.0 - p);
    }
    return r;
}

PairDistance proportion_of_differences(WeightedTally const& t)
{
    PairDistance r;
    if (t.sites <= 0.0) return r;
    double const d = (t.transitions + t.transversions + t.indels) / t.sites;
    r.distance = d;
    // The variance of a binomial proportion: 4 differences over 20 sites give 0.2 * 0.8 / 20 =
    // 0.008.
    r.variance = d * (1.0 - d) / t.sites;
    return r;
}

PairDistance jukes_cantor(int differences, int sites, double gamma)
{
    PairDistance r;
    r.sites = sites;
    r.differences = differences;
    if (sites == 0 || differences == 0) return r;   // -0.75 ln 1 would be -0
    double const p = static_cast<double>(differences) / sites;
    // At p = 0.75 the logarithm's argument t reaches 0, so the bound itself is refused too.
    if (p >= 0.75) {
        r.status = DistanceStatus::jukes_cantor_saturated;
        // This refusal leaves minus p in the distance, -0.8 for 80 differences over 100 sites, so
        // callers must go by the status before using the number.
        r.distance = -p;
        return r;
    }
    double const t = 1.0 - 4.0 * p / 3.0;
    // A gamma of exactly 0 stands for no gamma correction; the other branch divides by it.
    if (gamma == 0.0) {
        r.distance = -0.75 * std::log(t);
        r.variance = p * (1.0 - p) / (sites * t * t);
    } else {
        double const scaled = std::pow(t, -1.0 / gamma);   // t^(-1/a); t^(-1/a - 1) is scaled / t
        r.distance = 0.75 * gamma * (scaled - 1.0);
        r.variance = p * (1.0 - p) * (scaled / t) * (scaled / t) / sites;
    }
    return r;
}

// With 20 transitions and 10 transversions over 100 sites, P = 0.2, Q = 0.1, w1 = 0.5 and w2 =
// 0.8. Without gamma the distance is 0.5 ln 2 + 0.25 ln 1.25 = 0.4024; c1 = 2 and c3 = 1.625 then
// give a variance of 0.0075.
PairDistance kimura_2p(int transitions, int transversions, int sites, double gamma)
{
    PairDistance r;
    r.sites = sites;
    r.transitions = transitions;
    r.transversions = transversions;
    if (sites == 0) return r;
    double const P = static_cast<double>(transitions) / sites;
    double const Q = static_cast<double>(transversions) / sites;
    double const w1 = 1.0 - 2.0 * P - Q;
    double const w2 = 1.0 - 2.0 * Q;
    // Both arguments are tested before either form is used: the logarithm and the negative power
    // alike need them above 0.
    if (w1 <= 0.0 || w2 <= 0.0) {
        r.status = DistanceStatus::kimura_saturated;
        return r;
    }
    double c1 = 0.0;
    double c3 = 0.0;
    if (gamma == 0.0) {
        r.distance = 0.5 * std::log(1.0 / w1) + 0.25 * std::log(1.0 / w2);
        c1 = 1.0 / w1;
        c3 = (1.0 / w1 + 1.0 / w2) / 2.0;
    } else {
        double const p1 = std::pow(w1, -1.0 / gamma);   // w^(-1/a - 1) is w^(-1/a) / w
        double const p2 = std::pow(w2, -1.0 / gamma);
        // The 1.5 is the value of p1 + 0.5 * p2 when nothing differs, which makes the distance
        // start at 0.
        r.distance = gamma / 2.0 * (p1 + 0.5 * p2 - 1.5);
        c1 = p1 / w1;
        c3 = (p1 / w1 + p2 / w2) / 2.0;
    }
    r.variance = two_class_variance(c1, c3, P, Q, sites);
    return r;
}

PairDistance tamura(int transitions, int transversions, int sites, double gc)
{
    PairDistance r;
    r.sites = sites;
    r.transitions = transitions;
    r.transversions = transversions;
    if (sites == 0) return r;
    // At a G+C content of 0.5, e is 0.5 and the terms below become those of Kimura 2P: P / e is 2P
    // and the two logarithms weigh 0.5 and 0.25.
    double const e = 2.0 * gc * (1.0 - gc);
    // A content of 0 or 1 makes e 0, and P / e below would have no value.
    if (e <= 0.0) {
        r.status = DistanceStatus::tamura_unbalanced;
        return r;
    }
    double const P = static_cast<double>(transitions) / sites;
    double const Q = static_cast<double>(transversions) / sites;
    double const w1 = 1.0 - P / e - Q;
    double const w2 = 1.0 - 2.0 * Q;
    if (w1 <= 0.0 || w2 <= 0.0) {
        r.status = DistanceStatus::tamura_saturated;
        return r;
    }
    if (transitions == 0 && transversions == 0) return r;   // -e ln 1 would be -0
    r.distance = -e * std::log(w1) - 0.5 * (1.0 - e) * std::log(w2);
    double const c1 = 1.0 / w1;
    double const c2 = 1.0 / w2;
    // The second argument is the derivative by Q, e / w1 + (1 - e) / w2, written with c1 and c2.
    r.variance = two_class_variance(c1, e * (c1 - c2) + c2, P, Q, sites);
    return r;
}

PairDistance tajima_nei(BaseTally const& t, BaseFrequencies const& f)
{
    PairDistance r;
    int const n = t.differences();
    r.sites = t.sites;
    r.differences = n;
    // Also covers a pair without comparable sites, as the counter adds a site with each
    // difference; L is therefore above 0 further down.
    if (n == 0) return r;
    // Each frequency is a divisor in the sum below, so a single absent base is enough to refuse.
    if (f.c <= 0.0 || f.t <= 0.0 || f.a <= 0.0 || f.g <= 0.0)
        return refused(r, DistanceStatus::tajima_nei_missing_base);
    double const L = t.sites;
    double h = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            double const x = t.pairs[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] / L;
            h += x * x / (frequency(f, i) * frequency(f, j));
        }
    h *= 0.5;
    if (h == 0.0) return refused(r, DistanceStatus::tajima_nei_missing_base);
    double const p = n / L;
    // b is the share of differences at which the correction saturates. With all frequencies 0.25
    // and 30 differences over 100 sites spread evenly over the six base pairs, each x is 0.05, h
    // is 0.12 and p * p / h is 0.75, so b is 0.75 and the distance equals the Jukes-Cantor one,
    // 0.3831.
    double const b = 0.5 * (1.0 - (f.c * f.c + f.t * f.t + f.a * f.a + f.g * f.g) + p * p / h);
    if (p / b >= 1.0) return refused(r, DistanceStatus::tajima_nei_saturated);
    double const w = 1.0 - p / b;
    r.distance = -b * std::log(w);
    r.variance = p * (1.0 - p) / (w * w * L);
    return r;
}

PairDistance tamura_nei(BaseTally const& t, BaseFrequencies const& f, double gamma)
{
    PairDistance r;
    r.sites = t.sites;
    r.differences = t.differences();
    if (t.differences() == 0 || t.sites == 0) return r;
    // Tested before gR and gY are used as divisors; with four nonzero frequencies kR and kY are
    // nonzero as well.
    if (f.a == 0.0 || f.g == 0.0 || f.c == 0.0 || f.t == 0.0)
        return refused(r, DistanceStatus::tamura_nei_unbalanced);
    double const L = t.sites;
    double const P1 = t.purine_transitions / L;
    double const P2 = t.pyrimidine_transitions / L;
    double const Q = t.transversions / L;
    double const gA = f.a, gG = f.g, gC = f.c, gT = f.t;
    double const gR = gA + gG;
    double const gY = gC + gT;
    double const kR = 2.0 * gA * gG / gR;
    double const kY = 2.0 * gC * gT / gY;
    // w1 belongs to the purine transitions, w2 to the pyrimidine transitions and w3 to the
    // transversions. With equal frequencies kR, kY and K are all 0.25; for P1 = P2 = 0.05 and Q =
    // 0.1 the arguments are 0.7, 0.7 and 0.8 and the distance without gamma is 0.2341, the same as
    // Kimura 2P at P = 0.1.
    double const w1 = 1.0 - P1 / kR - Q / (2.0 * gR);
    double const w2 = 1.0 - P2 / kY - Q / (2.0 * gY);
    double const w3 = 1.0 - Q / (2.0 * gR * gY);
    double const K = 2.0 * gR * gY - kR * gY - kY * gR;
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    // A log argument <= 0 is beyond saturation, in the gamma form too: a
    // negative base raised to an even power would pass for a distance.
    if (w1 <= 0.0 || w2 <= 0.0 || w3 <= 0.0) return refused(r, DistanceStatus::tamura_nei_saturated);
    if (gamma == 0.0) {
        r.distance = -kR * std::log(w1) - kY * std::log(w2) - K * std::log(w3);
        // This is w1 multiplied by 2 gA gG gR, so it is above 0 once w1 has passed the test, and
        // c1 is simply 1 / w1. The pyrimidine term relates to w2 in the same way.
        double const purine_term = 2.0 * gA * gG * gR - gR * gR * P1 - gA * gG * Q;
        double const pyrimidine_term = 2.0 * gC * gT * gY - gY * gY * P2 - gC * gT * Q;
        c1 = 2.0 * gA * gG * gR / purine_term;
        c2 = 2.0 * gC * gT * gY / pyrimidine_term;
        c3 = 2.0 * gA * gA * gG * gG / (gR * purine_term) +
             2.0 * gC * gC * gT * gT / (gY * pyrimidine_term) +
             (gR * gR * (gC * gC + gT * gT) + gY * gY * (gA * gA + gG * gG)) /
                 (2.0 * gR * gR * gY * gY - gR * gY * Q);
    } else {
        double const power = -1.0 / gamma;
        double const p1 = std::pow(w1, power);   // w^(power - 1) is w^power / w
        double const p2 = std::pow(w2, power);
        double const p3 = std::pow(w3, power);
        // The subtracted term equals kR + kY + K, the value of the sum when all three arguments
        // are 1, so the distance starts at 0.
        double const d = gamma * (kR * p1 + kY * p2 + K * p3 - 2.0 * (gA * gG + gC * gT + gR * gY));
        // Written as a negation so that a NaN, for which both comparisons are false, is refused
        // along with infinities, values at or below 0 and those outside the range of a float.
        if (!(d >= FLT_MIN && d <= FLT_MAX)) return refused(r, DistanceStatus::tamura_nei_out_of_range);
        r.distance = d;
        c1 = p1 / w1;
        c2 = p2 / w2;
        c3 = gA * gG / (gR * gR) * c1 + gC * gT / (gY * gY) * c2 +
             ((gA * gA + gG * gG) / (2.0 * gR * gR) + (gC * gC + gT * gT) / (2.0 * gY * gY)) * (p3 / w3);
    }
    // The three-class form of two_class_variance, with purine transitions, pyrimidine transitions
    // and transversions each weighted by its own derivative.
    double const mean = c1 * P1 + c2 * P2 + c3 * Q;
    r.variance = (c1 * c1 * P1 + c2 * c2 * P2 + c3 * c3 * Q - mean * mean) / L;
    return r;
}

// Chooses the tally and gap rule that belong to each method. PopulDNA::pair_result makes the same
// choices for the matrix, so a change in one must be made in the other, or a pair would get two
// different distances.
PairDistance dna_pair_distance(SequencePair const& pair, DistanceSettings const& s)
{
    switch (dna_method_in_use(s.method)) {
    case jukes_cantor_method: {
        SubstitutionTally const t = count_substitutions(pair, s.weights, GapRule::jukes_kimura);
        return jukes_cantor(t.transitions + t.transversions, t.sites, s.gamma);
    }
    case kimura_2p_method: {
        SubstitutionTally const t = count_substitutions(pair, s.weights, GapRule::jukes_kimura);
        return kimura_2p(t.transitions, t.transversions, t.sites, s.gamma);
    }
    case proportion_method:
        return proportion_of_differences(count_weighted_differences(pair, s.weights));
    case tajima_nei_method:
        return tajima_nei(count_base_differences(pair, s.weights), s.frequencies);
    case tamura_method: {
        SubstitutionTally const t = count_substitutions(pair, s.weights, GapRule::tamura);
        // Tamura takes its G+C content from the settings' frequencies, so the caller must have
        // filled them, as for Tajima-Nei and Tamura-Nei.
        return tamura(t.transitions, t.transversions, t.sites, s.frequencies.gc());
    }
    case tamura_nei_method:
        return tamura_nei(count_base_differences(pair, s.weights), s.frequencies, s.gamma);
    default: return number_of_differences(count_weighted_differences(pair, s.weights));
    }
}

}  // namespace datatypes
