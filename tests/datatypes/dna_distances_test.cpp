// Distances between two DNA sequences: reference values of a small sample,
// the closed forms of each method checked against the published formulas
// written here directly from P and Q, the variances against a numerical
// delta method, the site rules (masks, missing data, gaps, weights, unequal
// lengths) and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "datatypes/dna_distances.h"

using namespace datatypes;

namespace {

// Sample F-D3: h1 twice, h2 and h3 once each, 20 sites.
std::string const h1 = "ACGTACGTACCCACGTACGC";
std::string const h2 = "ACGTGCGTACATACGTCCCT";
std::string const h3 = "GCGTACTTACCCTCGTACGA";

std::vector<int> all_usable(std::size_t n)
{
    return std::vector<int>(n, 1);
}

BaseFrequencies fd3_composition()
{
    std::vector<SequenceCount> const sample = {{h1, 2}, {h2, 1}, {h3, 1}};
    return nucleotide_composition(sample);
}

PairDistance fd3_h2_h1(int method, double gamma)
{
    std::vector<int> const mask = all_usable(h1.size());
    DistanceSettings s;
    s.method = method;
    s.gamma = gamma;
    s.frequencies = fd3_composition();
    return dna_pair_distance(SequencePair{h2, h1, mask, '?'}, s);
}

// Two sequences of L sites with the given numbers of purine transitions
// (A-G), pyrimidine transitions (C-T) and transversions (A-T): the first
// sequence is half A and half C, the second carries the changes.
struct CountedPair {
    std::string first;
    std::string second;
};

CountedPair pair_with_counts(int L, int p1, int p2, int q)
{
    int const half = L / 2;
    CountedPair c{std::string(static_cast<std::size_t>(half), 'A') +
                      std::string(static_cast<std::size_t>(L - half), 'C'),
                  ""};
    c.second = c.first;
    for (int i = 0; i < p1; ++i) c.second[static_cast<std::size_t>(i)] = 'G';
    for (int i = 0; i < q; ++i) c.second[static_cast<std::size_t>(p1 + i)] = 'T';
    for (int i = 0; i < p2; ++i) c.second[static_cast<std::size_t>(half + i)] = 'T';
    return c;
}

// Published closed forms, written from the proportions P1 (A-G), P2 (C-T)
// and Q (transversions): Jukes & Cantor 1969, Kimura 1980, Tamura 1992,
// Tamura & Nei 1993, and their gamma forms (Jin & Nei 1990; Tamura & Nei
// 1993).
double jc_formula(double p, double a)
{
    double const t = 1.0 - 4.0 / 3.0 * p;
    return a == 0.0 ? -0.75 * std::log(t) : 0.75 * a * (std::pow(t, -1.0 / a) - 1.0);
}

double k2p_formula(double P, double Q, double a)
{
    if (a == 0.0) return -0.5 * std::log(1.0 - 2.0 * P - Q) - 0.25 * std::log(1.0 - 2.0 * Q);
    return a / 2.0 *
           (std::pow(1.0 - 2.0 * P - Q, -1.0 / a) + 0.5 * std::pow(1.0 - 2.0 * Q, -1.0 / a) - 1.5);
}

double tamura_formula(double P, double Q, double gc)
{
    double const h = 2.0 * gc * (1.0 - gc);
    return -h * std::log(1.0 - P / h - Q) - 0.5 * (1.0 - h) * std::log(1.0 - 2.0 * Q);
}

double tamura_nei_formula(double P1, double P2, double Q, BaseFrequencies const& f, double a)
{
    double const pA = f.a, pG = f.g, pC = f.c, pT = f.t;
    double const pR = pA + pG, pY = pC + pT;
    double const x1 = 1.0 - pR * P1 / (2.0 * pA * pG) - Q / (2.0 * pR);
    double const x2 = 1.0 - pY * P2 / (2.0 * pC * pT) - Q / (2.0 * pY);
    double const x3 = 1.0 - Q / (2.0 * pR * pY);
    double const k3 = pR * pY - pA * pG * pY / pR - pC * pT * pR / pY;
    if (a == 0.0)
        return -2.0 * pA * pG / pR * std::log(x1) - 2.0 * pC * pT / pY * std::log(x2) -
               2.0 * k3 * std::log(x3);
    return 2.0 * a *
           (pA * pG / pR * std::pow(x1, -1.0 / a) + pC * pT / pY * std::pow(x2, -1.0 / a) +
            k3 * std::pow(x3, -1.0 / a) - pA * pG - pC * pT - pR * pY);
}

// Large-sample variance of d(p1, ..., pk) over L sites of a multinomial
// sample: (sum g_i^2 p_i - (sum g_i p_i)^2) / L with the gradient g taken by
// central differences (step 1e-6; the tolerance below allows for it).
double delta_variance(std::function<double(std::vector<double> const&)> const& d,
                      std::vector<double> const& p, int L)
{
    double sum_g2p = 0.0;
    double sum_gp = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        std::vector<double> up = p;
        std::vector<double> down = p;
        up[i] += 1e-6;
        down[i] -= 1e-6;
        double const g = (d(up) - d(down)) / 2e-6;
        sum_g2p += g * g * p[i];
        sum_gp += g * p[i];
    }
    return (sum_g2p - sum_gp * sum_gp) / L;
}

}  // namespace

// Reference values worked out independently for the cell (h2, h1) of
// sample F-D3: distance below the diagonal, standard deviation above it.
// They are given to 4 decimals, hence the tolerance of 5e-5.
TEST(DnaDistances, ReferenceSampleFD3)
{
    struct Case {
        int method;
        double gamma;
        double distance;
        double sd;   // negative: not given
    };
    Case const cases[] = {
        {jukes_cantor_method, 0.0, 0.3831, 0.1708}, {kimura_2p_method, 0.0, 0.3881, 0.1767},
        {tamura_method, 0.0, 0.3895, 0.1783},       {tajima_nei_method, 0.0, 0.4078, 0.1960},
        {tamura_nei_method, 0.0, 0.3947, 0.1851},   {jukes_cantor_method, 0.5, 0.6667, -1.0},
        {kimura_2p_method, 0.5, 0.7065, 0.5449},    {tamura_nei_method, 0.5, 0.7608, 0.6651},
    };
    for (Case const& c : cases) {
        PairDistance const r = fd3_h2_h1(c.method, c.gamma);
        ASSERT_TRUE(r.ok()) << c.method;
        EXPECT_NEAR(r.distance, c.distance, 5e-5) << c.method << " a=" << c.gamma;
        if (c.sd >= 0.0) {
            EXPECT_NEAR(std::sqrt(r.variance), c.sd, 5e-5) << c.method << " a=" << c.gamma;
        }
    }
    // Jukes-Cantor counts 6 differences over 20 sites; Kimura 3 transitions
    // and 3 transversions.
    PairDistance const jc = fd3_h2_h1(jukes_cantor_method, 0.0);
    EXPECT_EQ(jc.sites, 20);
    EXPECT_EQ(jc.differences, 6);
    PairDistance const k2p = fd3_h2_h1(kimura_2p_method, 0.0);
    EXPECT_EQ(k2p.transitions, 3);
    EXPECT_EQ(k2p.transversions, 3);
    // The number and the proportion of differences: 6 and 6/20 with the
    // binomial variances.
    PairDistance const diff = fd3_h2_h1(pairwise_difference_method, 0.0);
    EXPECT_DOUBLE_EQ(diff.distance, 6.0);
    EXPECT_DOUBLE_EQ(diff.variance, 20 * 0.3 * 0.7);
    PairDistance const prop = fd3_h2_h1(proportion_method, 0.0);
    EXPECT_DOUBLE_EQ(prop.distance, 0.3);
    EXPECT_DOUBLE_EQ(prop.variance, 0.3 * 0.7 / 20);
}

TEST(DnaDistances, CompositionOfFD3)
{
    // C 30, T 16, A 18, G 16 of 80 bases (counted by hand from h1 x 2, h2, h3).
    BaseFrequencies const f = fd3_composition();
    EXPECT_DOUBLE_EQ(f.c, 0.375);
    EXPECT_DOUBLE_EQ(f.t, 0.20);
    EXPECT_DOUBLE_EQ(f.a, 0.225);
    EXPECT_DOUBLE_EQ(f.g, 0.20);
    EXPECT_DOUBLE_EQ(f.gc(), 0.575);
}

TEST(DnaDistances, CompositionSkipsOtherCharactersAndEmptySamples)
{
    // A 1 + 1 x 2 = 3, C, G and T 1 each: the Ns, gaps and missing data do
    // not count, so the frequencies are 3/6 and 1/6.
    std::vector<SequenceCount> const sample = {{"ACGT", 1}, {"AN-?", 2}};
    BaseFrequencies const f = nucleotide_composition(sample);
    EXPECT_DOUBLE_EQ(f.a, 3.0 / 6.0);
    EXPECT_DOUBLE_EQ(f.c, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(f.g, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(f.t, 1.0 / 6.0);
    for (auto const& s : {std::vector<SequenceCount>{}, std::vector<SequenceCount>{{"NN??", 3}}}) {
        BaseFrequencies const none = nucleotide_composition(s);
        EXPECT_EQ(none.a + none.c + none.g + none.t, 0.0);
    }
}

// The kernels against the closed forms and the delta-method variances over a
// table of counts and gamma shapes. Tolerances: distances 1e-12 (the same
// arithmetic by another route); variances 1e-7 relative (central
// differences of step 1e-6).
TEST(DnaDistances, ClosedFormsAndDeltaVariances)
{
    struct Case {
        int L, p1, p2, q;
    };
    Case const cases[] = {{100, 5, 7, 4}, {60, 10, 3, 12}, {200, 0, 0, 9}, {40, 6, 0, 0}, {80, 9, 9, 9}};
    BaseFrequencies const f{0.3, 0.2, 0.25, 0.25};
    double const gc = 0.55;
    for (Case const& c : cases) {
        CountedPair const cp = pair_with_counts(c.L, c.p1, c.p2, c.q);
        std::vector<int> const mask = all_usable(static_cast<std::size_t>(c.L));
        SequencePair const pair{cp.first, cp.second, mask, '?'};
        double const P1 = static_cast<double>(c.p1) / c.L;
        double const P2 = static_cast<double>(c.p2) / c.L;
        double const Q = static_cast<double>(c.q) / c.L;
        for (double a : {0.0, 0.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << "L=" << c.L << " P1=" << P1 << " P2=" << P2 << " Q=" << Q
                                            << " a=" << a);
            DistanceSettings s;
            s.gamma = a;
            s.frequencies = f;
            s.frequencies.c = gc - f.g;   // Tamura reads only C + G

            s.method = jukes_cantor_method;
            PairDistance r = dna_pair_distance(pair, s);
            auto jc = [a](std::vector<double> const& p) { return jc_formula(p[0], a); };
            EXPECT_NEAR(r.distance, jc({P1 + P2 + Q}), 1e-12);
            EXPECT_NEAR(r.variance, delta_variance(jc, {P1 + P2 + Q}, c.L), 1e-7 * r.variance + 1e-15);

            s.method = kimura_2p_method;
            r = dna_pair_distance(pair, s);
            auto k2p = [a](std::vector<double> const& p) { return k2p_formula(p[0], p[1], a); };
            EXPECT_NEAR(r.distance, k2p({P1 + P2, Q}), 1e-12);
            EXPECT_NEAR(r.variance, delta_variance(k2p, {P1 + P2, Q}, c.L), 1e-7 * r.variance + 1e-15);

            s.method = tamura_method;
            r = dna_pair_distance(pair, s);
            auto tam = [gc](std::vector<double> const& p) { return tamura_formula(p[0], p[1], gc); };
            EXPECT_NEAR(r.distance, tam({P1 + P2, Q}), 1e-12);
            EXPECT_NEAR(r.variance, delta_variance(tam, {P1 + P2, Q}, c.L), 1e-7 * r.variance + 1e-15);

            s.method = tamura_nei_method;
            s.frequencies = f;
            r = dna_pair_distance(pair, s);
            auto tn = [a, &f](std::vector<double> const& p) {
                return tamura_nei_formula(p[0], p[1], p[2], f, a);
            };
            EXPECT_NEAR(r.distance, tn({P1, P2, Q}), 1e-12);
            EXPECT_NEAR(r.variance, delta_variance(tn, {P1, P2, Q}, c.L), 1e-7 * r.variance + 1e-15);
        }
    }
}

TEST(DnaDistances, TajimaNeiFromItsPairProportions)
{
    // Tajima & Nei 1984 written from the counts of each pair of bases,
    // collected here site by site: b = (1 - sum g^2 + p^2 / h) / 2 with
    // h = sum x_ij^2 / (2 g_i g_j), d = -b ln(1 - p / b).
    BaseFrequencies const f = fd3_composition();
    double const g[4] = {f.c, f.t, f.a, f.g};
    std::string const order = "CTAG";
    double x[4][4] = {};
    int differences = 0;
    for (std::size_t k = 0; k < h1.size(); ++k) {
        if (h1[k] == h2[k]) continue;
        std::size_t const i = order.find(h1[k]);
        std::size_t const j = order.find(h2[k]);
        x[std::min(i, j)][std::max(i, j)] += 1.0 / 20.0;
        ++differences;
    }
    double h = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) h += x[i][j] * x[i][j] / (2.0 * g[i] * g[j]);
    double const p = differences / 20.0;
    double const b = 0.5 * (1.0 - (g[0] * g[0] + g[1] * g[1] + g[2] * g[2] + g[3] * g[3]) + p * p / h);
    PairDistance const r = fd3_h2_h1(tajima_nei_method, 0.0);
    EXPECT_NEAR(r.distance, -b * std::log(1.0 - p / b), 1e-12);
    EXPECT_NEAR(r.variance, p * (1.0 - p) / (std::pow(1.0 - p / b, 2.0) * 20.0), 1e-12);
}

TEST(DnaDistances, GammaFormsTendToTheUncorrectedOnes)
{
    // With a very large shape a the rates are almost equal among sites.
    for (int method : {jukes_cantor_method, kimura_2p_method, tamura_nei_method}) {
        PairDistance const plain = fd3_h2_h1(method, 0.0);
        PairDistance const large = fd3_h2_h1(method, 1e7);
        EXPECT_NEAR(large.distance, plain.distance, 1e-6) << method;
        EXPECT_NEAR(large.variance, plain.variance, 1e-6) << method;
    }
}

TEST(DnaDistances, IdenticalOrFullyMaskedPairsGiveZero)
{
    std::vector<int> const mask = all_usable(h1.size());
    std::vector<int> const none(h1.size(), 0);
    for (int method = 0; method <= 6; ++method)
        for (double a : {0.0, 0.5}) {
            DistanceSettings s;
            s.method = method;
            s.gamma = a;
            s.frequencies = fd3_composition();
            for (PairDistance const& r : {dna_pair_distance(SequencePair{h1, h1, mask, '?'}, s),
                                          dna_pair_distance(SequencePair{h2, h1, none, '?'}, s)}) {
                EXPECT_TRUE(r.ok()) << method;
                EXPECT_EQ(r.distance, 0.0) << method;
                EXPECT_FALSE(std::signbit(r.distance)) << method;   // printed "-0.0000" otherwise
                EXPECT_EQ(r.variance, 0.0) << method;
            }
        }
}

// Tallies of small pairs, worked out by hand site by site.
TEST(DnaDistances, SiteRulesOfTheTallies)
{
    std::vector<int> const mask = all_usable(6);
    DnaWeights const unit;
    // "A?G-T?" against "ACG-AR" with '?' missing: A=A same, ?C none, G=G
    // same, '-'='-' gap pair, T-A transversion, ?R none.
    SequencePair const p{"A?G-T?", "ACG-AR", mask, '?'};
    WeightedTally const w = count_weighted_differences(p, unit);
    EXPECT_DOUBLE_EQ(w.sites, 6.0);
    EXPECT_DOUBLE_EQ(w.transversions, 1.0);
    SubstitutionTally const jk = count_substitutions(p, unit, GapRule::jukes_kimura);
    EXPECT_EQ(jk.sites, 5);   // the gap pair is skipped
    EXPECT_EQ(jk.transversions, 1);
    SubstitutionTally const tam = count_substitutions(p, unit, GapRule::tamura);
    EXPECT_EQ(tam.sites, 5);   // missing data against a base or code is kept, as N is
    BaseTally const bases = count_base_differences(p, unit);
    EXPECT_EQ(bases.sites, 3);   // A=A, G=G, T-A; pairs with ? or R skipped
    EXPECT_EQ(bases.transversions, 1);
    EXPECT_EQ(bases.pairs[1][2], 1);   // T-A

    // Two missing-data characters are skipped by every tally.
    SequencePair const missing{"??", "??", mask, '?'};
    EXPECT_DOUBLE_EQ(count_weighted_differences(missing, unit).sites, 0.0);

    // '-' as the missing-data character: Jukes-Cantor and Kimura skip every
    // site holding it.
    SequencePair const dash{"A-C", "ACC", mask, '-'};
    EXPECT_EQ(count_substitutions(dash, unit, GapRule::jukes_kimura).sites, 2);
    SequencePair const gap{"A-C", "ACC", mask, '?'};
    EXPECT_EQ(count_substitutions(gap, unit, GapRule::jukes_kimura).sites, 3);
    WeightedTally const indel = count_weighted_differences(gap, DnaWeights{2.0, 1.0, 1.0});
    EXPECT_DOUBLE_EQ(indel.indels, 2.0);
    EXPECT_DOUBLE_EQ(indel.sites, 4.0);
}

// A site where one sequence holds N, or a code that allows the other's base
// (R against A), is no difference. ACGTACGTAC against GCGTACGTxT (x at site
// 9): 2 differences, A-G at site 1 and C-T at site 10. The proportion of
// differences, Jukes-Cantor, Kimura 2P and Tamura keep site 9 as a site
// without difference (2 over 10 sites: p = 0.2); Tajima-Nei and Tamura-Nei
// take only two bases or two equal letters, and leave it out (2 over 9).
TEST(DnaDistances, SiteOfNAmongThePairsSitesByMethod)
{
    std::vector<int> const mask = all_usable(10);
    struct Case {
        int method;
        int sites;
    };
    DistanceSettings s;
    s.frequencies = BaseFrequencies{0.25, 0.25, 0.25, 0.25};
    for (char code : {'N', 'R'}) {
        std::string second = "GCGTACGT?T";
        second[8] = code;
        SequencePair const pair{"ACGTACGTAC", second, mask, '?'};
        s.method = proportion_method;
        EXPECT_DOUBLE_EQ(dna_pair_distance(pair, s).distance, 0.2) << code;
        for (Case const c : {Case{jukes_cantor_method, 10}, Case{kimura_2p_method, 10}, Case{tamura_method, 10},
                             Case{tajima_nei_method, 9}, Case{tamura_nei_method, 9}}) {
            s.method = c.method;
            PairDistance const d = dna_pair_distance(pair, s);
            ASSERT_TRUE(d.ok()) << code << " method " << c.method;
            EXPECT_EQ(d.sites, c.sites) << code << " method " << c.method;
        }
    }
}

// Every method on pairs of 10 or 20 sites holding ambiguity codes, missing
// data, N and gaps, at unit weights, with the base frequencies C 0.3, T 0.2,
// A 0.25, G 0.25 (G+C 0.55). The site rules:
// - a code against a base or code it does not allow certainly differs: by a
//   transversion when one side is within the purines and the other within
//   the pyrimidines (A against Y), else by a substitution of either kind
//   (C against K, M against K), which every method counts, Kimura 2P and
//   Tamura as a transition;
// - '?' against a base, like N against a base, is a site without difference
//   for codes 0, 1, 2, 3 and 5, and no site for codes 4 and 6, which take two
//   bases or two equal letters other than a gap and '?';
// - a gap against a gap is a site without difference for codes 0 and 3 and
//   no site for the others; a gap against a base is an indel difference for
//   codes 0 and 3, a site without difference for 1 and 2, no site for 4, 5
//   and 6.
// Expected values: written independently from the published formulas
// (Jukes & Cantor 1969, Kimura 1980, Tamura 1992, Tajima & Nei 1984, Tamura
// & Nei 1993) and the rules above, run once as
// `python3 tests/datatypes/dna_distance_reference_values.py` (10 decimals
// printed; tolerance 1e-9).
TEST(DnaDistances, EveryMethodOnCodesMissingDataAndGaps)
{
    struct Case {
        char const* what;
        char const* first;
        char const* second;
        double distance[7];   // by method code 0 to 6
        int sites[7];         // the pair's sites; -1 where the method keeps weighted sites only
    };
    Case const cases[] = {
        {"C against K", "CCGTACGTAC", "KCGTACGTAC",
         {1.0, 0.1073256327, 0.1115717757, 0.1, 0.0, 0.1117076388, 0.0}, {-1, 10, 10, -1, 9, 10, 9}},
        {"A against Y, M against K", "ACGTMCGTAC", "YCGTKCGTAC",
         {2.0, 0.2326161962, 0.2341233598, 0.2, 0.0, 0.2343284808, 0.0}, {-1, 10, 10, -1, 8, 10, 8}},
        {"? against a base", "ACGTACGTAC", "GCGTACG?AA",
         {2.0, 0.2326161962, 0.2341233598, 0.2, 0.2920613016, 0.2343284808, 0.2950856618},
         {-1, 10, 10, -1, 9, 10, 9}},
        {"N against a base", "ACGTACGTAC", "GCGTACGNAA",
         {2.0, 0.2326161962, 0.2341233598, 0.2, 0.2920613016, 0.2343284808, 0.2950856618},
         {-1, 10, 10, -1, 9, 10, 9}},
        {"gap against gap", "GCGTACGTACGTAC--ACGC", "ACGTACGTACTTAC--ACGT",
         {3.0, 0.1884858212, 0.1921569591, 0.15, 0.1990528802, 0.1923651620, 0.1925884675},
         {-1, 18, 18, -1, 18, 18, 18}},
        {"gap against base", "ACGTACGTACGTACGTACGA", "GCGTACGTACGTAC--ACGC",
         {4.0, 0.1073256327, 0.1075995937, 0.2, 0.1253585872, 0.1206565031, 0.1251082935},
         {-1, 20, 20, -1, 18, 18, 18}},
    };
    DistanceSettings s;
    s.frequencies = BaseFrequencies{0.3, 0.2, 0.25, 0.25};
    for (Case const& c : cases) {
        std::vector<int> const mask = all_usable(std::string_view(c.first).size());
        for (int method = 0; method <= 6; ++method) {
            SCOPED_TRACE(testing::Message() << c.what << ", method " << method);
            s.method = method;
            for (SequencePair const& pair :
                 {SequencePair{c.first, c.second, mask, '?'}, SequencePair{c.second, c.first, mask, '?'}}) {
                PairDistance const r = dna_pair_distance(pair, s);
                ASSERT_TRUE(r.ok());
                EXPECT_NEAR(r.distance, c.distance[method], 1e-9);
                if (c.sites[method] >= 0) {
                    EXPECT_EQ(r.sites, c.sites[method]);
                }
            }
        }
    }
}

TEST(DnaDistances, WeightsDecideWhatCounts)
{
    std::vector<int> const mask = all_usable(4);
    // A-G transition, A-C transversion, M-K undetermined, A=A.
    SequencePair const p{"AAMA", "GCKA", mask, '?'};
    // Undetermined sites take the smaller weight of the two when transitions
    // count: with ti 2 and tv 1 it counts as a transversion of weight 1.
    WeightedTally const w = count_weighted_differences(p, DnaWeights{1.0, 2.0, 1.0});
    EXPECT_DOUBLE_EQ(w.transitions, 2.0);
    EXPECT_DOUBLE_EQ(w.transversions, 2.0);
    EXPECT_DOUBLE_EQ(w.sites, 2.0 + 1.0 + 1.0 + 1.0);
    // ti 1, tv 3: as a transition of weight 1.
    WeightedTally const w2 = count_weighted_differences(p, DnaWeights{1.0, 1.0, 3.0});
    EXPECT_DOUBLE_EQ(w2.transitions, 2.0);
    EXPECT_DOUBLE_EQ(w2.transversions, 3.0);
    // Transitions not counted: the transition and the undetermined site are
    // compared sites without difference.
    WeightedTally const w3 = count_weighted_differences(p, DnaWeights{1.0, 0.0, 1.0});
    EXPECT_DOUBLE_EQ(w3.transitions, 0.0);
    EXPECT_DOUBLE_EQ(w3.transversions, 1.0);
    EXPECT_DOUBLE_EQ(w3.sites, 4.0);
    SubstitutionTally const jk = count_substitutions(p, DnaWeights{1.0, 0.0, 1.0}, GapRule::jukes_kimura);
    EXPECT_EQ(jk.transitions + jk.transversions, 1);
    EXPECT_EQ(jk.sites, 4);
    // Transitions counted: the undetermined site is one more transition.
    SubstitutionTally const all = count_substitutions(p, DnaWeights{}, GapRule::jukes_kimura);
    EXPECT_EQ(all.transitions, 2);
    EXPECT_EQ(all.transversions, 1);
}

TEST(DnaDistances, UnequalLengthsReadAsMissingData)
{
    // The shorter text reads as missing data beyond its end: no site is read
    // past either text (the sanitizer would tell), and the sites compared do
    // not depend on the order of the pair.
    std::vector<int> const mask = all_usable(8);
    SequencePair const longer_first{"ACGTACGT", "ACGA", mask, '?'};
    SequencePair const shorter_first{"ACGA", "ACGTACGT", mask, '?'};
    for (SequencePair const& p : {longer_first, shorter_first}) {
        WeightedTally const w = count_weighted_differences(p, DnaWeights{});
        EXPECT_DOUBLE_EQ(w.sites, 8.0);
        EXPECT_DOUBLE_EQ(w.transversions, 1.0);
        EXPECT_EQ(count_substitutions(p, DnaWeights{}, GapRule::tamura).sites, 8);
        EXPECT_EQ(count_base_differences(p, DnaWeights{}).sites, 4);
    }
    // A mask shorter than the texts ends the comparison.
    std::vector<int> const short_mask = all_usable(2);
    EXPECT_DOUBLE_EQ(count_weighted_differences(SequencePair{"AAAA", "AAGG", short_mask, '?'}, DnaWeights{}).sites,
                     2.0);
}

TEST(DnaDistances, RefusedPairs)
{
    std::vector<int> const mask = all_usable(4);
    DistanceSettings s;
    s.frequencies = BaseFrequencies{0.25, 0.25, 0.25, 0.25};
    // Jukes-Cantor with p exactly 0.75 (3 of 4 sites differ).
    s.method = jukes_cantor_method;
    PairDistance r = dna_pair_distance(SequencePair{"AAAA", "ACGT", mask, '?'}, s);
    EXPECT_EQ(r.status, DistanceStatus::jukes_cantor_saturated);
    EXPECT_EQ(r.distance, -0.75);
    // Kimura with only transversions and Q = 0.5: 1 - 2Q = 0.
    s.method = kimura_2p_method;
    r = dna_pair_distance(SequencePair{"AAAA", "CCAA", mask, '?'}, s);
    EXPECT_EQ(r.status, DistanceStatus::kimura_saturated);
    // Tamura with no G or C in the sample, and beyond saturation with a
    // balanced one (1 - 2Q = 0).
    s.method = tamura_method;
    s.frequencies = BaseFrequencies{0.0, 0.5, 0.5, 0.0};
    r = dna_pair_distance(SequencePair{"AAAA", "ATAA", mask, '?'}, s);
    EXPECT_EQ(r.status, DistanceStatus::tamura_unbalanced);
    s.frequencies = BaseFrequencies{0.25, 0.25, 0.25, 0.25};
    r = dna_pair_distance(SequencePair{"AAAA", "CCAA", mask, '?'}, s);
    EXPECT_EQ(r.status, DistanceStatus::tamura_saturated);
    EXPECT_EQ(r.transversions, 2);
    s.frequencies = BaseFrequencies{0.0, 0.5, 0.5, 0.0};
    // Tajima-Nei and Tamura-Nei on a sample lacking G refuse a pair with
    // differences and accept one without.
    s.frequencies = BaseFrequencies{0.3, 0.3, 0.4, 0.0};
    s.method = tajima_nei_method;
    EXPECT_EQ(dna_pair_distance(SequencePair{"ACTA", "ACTC", mask, '?'}, s).status,
              DistanceStatus::tajima_nei_missing_base);
    EXPECT_TRUE(dna_pair_distance(SequencePair{"ACTA", "ACTA", mask, '?'}, s).ok());
    s.method = tamura_nei_method;
    r = dna_pair_distance(SequencePair{"ACTA", "ACTC", mask, '?'}, s);
    EXPECT_EQ(r.status, DistanceStatus::tamura_nei_unbalanced);
    EXPECT_EQ(r.distance, 0.0);
    EXPECT_TRUE(dna_pair_distance(SequencePair{"ACTA", "ACTA", mask, '?'}, s).ok());
    // Tajima-Nei beyond saturation: p / b >= 1.
    s.frequencies = BaseFrequencies{0.25, 0.25, 0.25, 0.25};
    s.method = tajima_nei_method;
    EXPECT_EQ(dna_pair_distance(SequencePair{"AAAA", "CCCA", mask, '?'}, s).status,
              DistanceStatus::tajima_nei_saturated);
    // Tamura-Nei beyond saturation, with equal base frequencies (kR = 0.25,
    // 1 - P1/kR = -0.5 with P1 = 3/8), the refusal keeping its counts; the
    // gamma form would read (-0.5)^-2 = 4 and give 0.375: refused as well.
    s.method = tamura_nei_method;
    std::vector<int> const mask8 = all_usable(8);
    for (double a : {0.0, 0.5}) {
        s.gamma = a;
        r = dna_pair_distance(SequencePair{"AAAAAAAA", "GGGAAAAA", mask8, '?'}, s);
        EXPECT_EQ(r.status, DistanceStatus::tamura_nei_saturated) << a;
        EXPECT_EQ(r.differences, 3);
        EXPECT_EQ(r.sites, 8);
    }
    // Tamura-Nei with gamma: a distance that overflows a single-precision
    // value is refused (1 - P1/kR = 0.5 raised to -1/0.005 is 2^200).
    s.gamma = 0.005;
    EXPECT_EQ(dna_pair_distance(SequencePair{"AAAAAAAA", "GAAAAAAA", mask8, '?'}, s).status,
              DistanceStatus::tamura_nei_out_of_range);
}

TEST(DnaDistances, MethodCodes)
{
    for (int code : {-1, 7, 100}) EXPECT_EQ(dna_method_in_use(code), pairwise_difference_method);
    for (int code = 0; code <= 6; ++code) EXPECT_EQ(dna_method_in_use(code), code);
    bool const gamma[] = {false, true, true, false, false, false, true};
    for (int code = 0; code <= 6; ++code) EXPECT_EQ(has_gamma_correction(code), gamma[code]) << code;
    EXPECT_FALSE(has_gamma_correction(9));
}
