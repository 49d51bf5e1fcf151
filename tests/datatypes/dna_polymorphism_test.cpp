// Reference haplotype and polymorphism scan of DNA samples: the worked
// samples, the edge cases of transversion partners, missing data, gaps and
// weights, and sequences shorter than the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datatypes/dna_polymorphism.h"
#include "datatypes/nucleotide_comparison.h"

using namespace datatypes;

namespace {

// The reference haplotype of sequences of one copy each, as the sample
// object builds it: from the census of the first sequence's sites.
std::string reference_of(std::vector<std::string_view> const& sequences, char missing = '?',
                         char separator = '\0')
{
    std::vector<SequenceCount> sample;
    for (std::string_view s : sequences) sample.push_back({s, 1});
    std::string_view const first = sequences.empty() ? std::string_view() : sequences[0];
    return build_reference_sequence(first, SiteCensus(sample, first.size(), missing), separator);
}

// The scan of a sample against its reference haplotype, as the sample object
// runs it (the census of the reference's sites).
PolymorphismScan scan_against_reference(std::vector<SequenceCount> const& sample, ScanSettings const& settings,
                                        char separator = '\0')
{
    std::vector<std::string_view> sequences;
    for (SequenceCount const& s : sample) sequences.push_back(s.sequence);
    std::string const reference = reference_of(sequences, '?', separator);
    return scan_dna_polymorphism(reference, SiteCensus(sample, reference.size(), '?'), settings);
}

PolymorphismScan scan(std::vector<SequenceCount> const& sample, DnaWeights w = {}, double allowed = 0.0)
{
    double n = 0.0;
    for (SequenceCount const& s : sample) n += s.count;
    ScanSettings settings;
    settings.weights = w;
    settings.allowed_missing = allowed;
    settings.sample_size = n;
    return scan_against_reference(sample, settings);
}

}  // namespace

// A site takes a base when any sequence holds one, the first in the order
// A, C, G, T (then the digits), so that a gap, an ambiguity code or missing
// data in the first sequence does not become the character every other
// sequence is compared with, and no sequence's place decides.
TEST(ReferenceSequence, SiteByItsFirstBase)
{
    EXPECT_EQ(reference_of({"ACGT"}), "ACGT");              // one sequence
    EXPECT_EQ(reference_of({"R", "A", "G"}), "A");          // ambiguity code first
    EXPECT_EQ(reference_of({"R", "A"}), "A");
    EXPECT_EQ(reference_of({"?", "A", "G"}), "A");          // missing data first
    EXPECT_EQ(reference_of({"-", "G", "A"}), "A");          // gap first
    EXPECT_EQ(reference_of({"?", "N", "-", "C", "A"}), "A");
    EXPECT_EQ(reference_of({"N", "2", "1"}), "1");          // a digit codes a base
    EXPECT_EQ(reference_of({"A-N", "-G?", "CTA"}), "AGA");
    EXPECT_EQ(reference_of({"A C", "G?T"}, '?', ' '), "A C");   // separators stay
    EXPECT_EQ(reference_of({}), "");
}

// Where no sequence holds a base, an ambiguity code that shares no base
// with another code met there is a state of the site and comes first (R
// and Y: the pairwise comparison finds a transversion); then the gap; a
// site of codes that all overlap takes the first code met, then N, then an
// unknown letter; missing data only when the site holds nothing else.
// Every order of the sequences gives the same character.
TEST(ReferenceSequence, SiteWithoutBase)
{
    struct Case {
        std::vector<char const*> site;
        char const* reference;
    };
    std::vector<Case> const cases = {
        {{"?", "?"}, "?"},
        {{"N", "?", "Y"}, "Y"},            // Y overlaps N: no state, the first code
        {{"N", "?"}, "N"},
        {{"N", "-"}, "-"},                 // the gap is a state
        {{"N", "-", "R"}, "-"},
        {{"R", "Y", "M"}, "R"},            // R and Y share no base; M overlaps both
        {{"R", "M", "K"}, "M"},            // M and K share no base; R overlaps both
        {{"R", "M"}, "R"},                 // overlapping codes
        {{"X", "?", "O"}, "X"},            // unknown letters: the largest
    };
    for (Case const& c : cases) {
        std::vector<std::string_view> site(c.site.begin(), c.site.end());
        std::sort(site.begin(), site.end());
        do {
            SCOPED_TRACE(std::string(site[0]) + std::string(site[1]));
            EXPECT_EQ(reference_of(site), c.reference);
        } while (std::next_permutation(site.begin(), site.end()));
    }
}

TEST(ReferenceSequence, ShorterSequencesReadAsMissing)
{
    EXPECT_EQ(reference_of({"??GT", "A"}), "A?GT");
    EXPECT_EQ(reference_of({"??GT", "A", "CCCC"}), "ACCC");
}

// A site of ambiguity codes only, R, Y and M in each of the six orders:
// R and Y share no base, so the site is polymorphic by a transversion, as
// the pairwise comparison counts it (R-Y differ, R-M and Y-M overlap).
TEST(PolymorphismScan, SiteOfAmbiguityCodesOnlyInEveryOrder)
{
    std::vector<std::string> site = {"M", "R", "Y"};
    do {
        SCOPED_TRACE(site[0] + site[1] + site[2]);
        PolymorphismScan const s = scan({{site[0], 1}, {site[1], 1}, {site[2], 1}});
        EXPECT_EQ(s.polymorphic_sites, 1);
        EXPECT_EQ(s.transversion_sites, 1);
        EXPECT_EQ(s.transversions, 1);
        EXPECT_EQ(s.transition_sites, 0);
        EXPECT_EQ(s.usable_sites, 1);
    } while (std::next_permutation(site.begin(), site.end()));
}

// Sample F-D3 against its first haplotype: transitions at sites 0, 4, 11,
// 19, transversions at 6, 10, 12, 16, 18, 19 (site 19 carries both), counted
// by hand from the three sequences.
TEST(PolymorphismScan, ReferenceSampleFD3)
{
    PolymorphismScan const s = scan({{"ACGTACGTACCCACGTACGC", 2},
                                     {"ACGTGCGTACATACGTCCCT", 1},
                                     {"GCGTACTTACCCTCGTACGA", 1}});
    EXPECT_EQ(s.transitions, 4);
    EXPECT_EQ(s.transversions, 6);
    EXPECT_EQ(s.substitutions, 10);   // one per transition and per transversion
    EXPECT_EQ(s.substitution_sites, 9);
    EXPECT_EQ(s.polymorphic_sites, 9);
    EXPECT_EQ(s.transition_sites, 4);
    EXPECT_EQ(s.transversion_sites, 6);
    EXPECT_EQ(s.indels, 0);
    EXPECT_EQ(s.nucleotide_sites, 20);
    EXPECT_EQ(s.usable_sites, 20);
    std::vector<int> expected_polymorphic(20, 0);
    for (int j : {0, 4, 6, 10, 11, 12, 16, 18, 19}) expected_polymorphic[static_cast<std::size_t>(j)] = 1;
    EXPECT_EQ(s.polymorphic, expected_polymorphic);
    EXPECT_EQ(s.substitution_site, expected_polymorphic);
}

TEST(PolymorphismScan, ReferenceSampleFD1)
{
    PolymorphismScan const s = scan({{"ACGTACGTAC", 3}, {"ACGTGCGTAA", 1}});
    EXPECT_EQ(s.substitution_sites, 2);
    EXPECT_EQ(s.transitions, 1);
    EXPECT_EQ(s.transversions, 1);
    EXPECT_EQ(s.usable_sites, 10);
}

TEST(PolymorphismScan, TransversionPartners)
{
    // Against A (the reference in every order): C and T are two
    // transversion partners that differ from each other by a transition:
    // one site with transversions, one transversion, one transition, two
    // substitutions, one site with substitutions, and it is a site with
    // transitions, as it would be against C (A a transversion, T a
    // transition).
    for (std::vector<SequenceCount> const& sample :
         {std::vector<SequenceCount>{{"A", 1}, {"C", 1}, {"T", 1}},
          std::vector<SequenceCount>{{"C", 1}, {"A", 1}, {"T", 1}}}) {
        PolymorphismScan const two = scan(sample);
        EXPECT_EQ(two.transversion[0], 2);
        EXPECT_EQ(two.transversion_sites, 1);
        EXPECT_EQ(two.transversions, 1);
        EXPECT_EQ(two.transitions, 1);
        EXPECT_EQ(two.substitutions, 2);
        EXPECT_EQ(two.substitution_sites, 1);
        EXPECT_EQ(two.transition_sites, 1);
    }
    // An ambiguity code sets no partner: Y and C count one transversion.
    PolymorphismScan const amb = scan({{"A", 1}, {"Y", 1}, {"C", 1}});
    EXPECT_EQ(amb.transversion[0], 1);
    EXPECT_EQ(amb.transversions, 1);
    EXPECT_EQ(amb.transitions, 0);
}

// A site read from its classes flags what the pairwise comparison finds:
// every character against every reference character, one sequence against
// a reference given (not built), the comparison of the two characters being
// the answer. Missing data ('?') and the separator (' ') are compared with
// nothing.
TEST(PolymorphismScan, EveryCharacterAgainstEveryReference)
{
    std::string const alphabet = "ACGTRYMKSWHBVDN-0123?xX* ";
    ScanSettings settings;
    settings.separator = ' ';
    settings.sample_size = 1.0;
    for (char r : alphabet)
        for (char x : alphabet) {
            std::string const text(1, x);
            std::vector<SequenceCount> const sample = {{text, 1}};
            PolymorphismScan const s = scan_dna_polymorphism(std::string(1, r), SiteCensus(sample, 1, '?'), settings);
            int const expected = r == '?' || r == ' ' || x == '?' ? no_difference : compare_nucleotides(r, x);
            SCOPED_TRACE(testing::Message() << "reference " << r << ", sequence " << x);
            EXPECT_EQ(s.transition[0], expected == transition_difference ? 1 : 0);
            EXPECT_EQ(s.transversion[0], expected == transversion_difference ? 1 : 0);
            EXPECT_EQ(s.indel[0], expected == indel_difference ? 1 : 0);
            EXPECT_EQ(s.other_substitution[0], expected == undetermined_difference ? 1 : 0);
        }
}

TEST(PolymorphismScan, MissingDataLevel)
{
    // Site 1 is missing in 1 of 4 gene copies (share 0.25).
    std::vector<SequenceCount> const sample = {{"AC", 2}, {"A?", 1}, {"GT", 1}};
    PolymorphismScan const at_level = scan(sample, {}, 0.25);
    EXPECT_EQ(at_level.usable, (std::vector<int>{1, 1}));
    EXPECT_DOUBLE_EQ(at_level.missing_share[1], 0.25);
    EXPECT_EQ(at_level.transition_sites, 2);
    PolymorphismScan const above = scan(sample, {}, 0.2);
    EXPECT_EQ(above.usable, (std::vector<int>{1, 0}));
    EXPECT_EQ(above.usable_sites, 1);
    EXPECT_EQ(above.transition_sites, 1);
    EXPECT_EQ(above.polymorphic, (std::vector<int>{1, 0}));
    EXPECT_EQ(above.nucleotide_sites, 2);
}

TEST(PolymorphismScan, GapsAndIndels)
{
    // A reference gap that nobody contradicts leaves the usable and the
    // nucleotide sites; a gap against bases is an indel site.
    PolymorphismScan const s = scan({{"A-C", 1}, {"A-G", 1}, {"-TG", 1}});
    // Reference: site 0 'A', site 1 'T' (the first base there; the gaps
    // are indels against it), site 2 'C'.
    EXPECT_EQ(s.indel, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(s.indel_sites, 2);
    EXPECT_EQ(s.usable_sites, 3);
    PolymorphismScan const quiet = scan({{"A-C", 1}, {"A-G", 2}});
    EXPECT_EQ(quiet.usable, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(quiet.usable_sites, 2);
    EXPECT_EQ(quiet.nucleotide_sites, 2);
    // Indels are not counted with a deletion weight of 0, but the site stays
    // usable.
    PolymorphismScan const no_del = scan({{"A-C", 1}, {"-TC", 1}}, DnaWeights{0.0, 1.0, 1.0});
    EXPECT_EQ(no_del.indel_sites, 0);
    EXPECT_EQ(no_del.polymorphic_sites, 0);
    EXPECT_EQ(no_del.usable_sites, 3);
}

TEST(PolymorphismScan, WeightsOfZero)
{
    // With the transition weight 0 a site of transitions only is not
    // polymorphic and gets no substitution mark.
    PolymorphismScan const s = scan({{"AC", 1}, {"GA", 1}}, DnaWeights{1.0, 0.0, 1.0});
    EXPECT_EQ(s.polymorphic, (std::vector<int>{0, 1}));
    EXPECT_EQ(s.substitution_site, (std::vector<int>{0, 1}));
    EXPECT_EQ(s.transitions, 0);
    // An undetermined substitution counts when any substitution weight is
    // positive, and only on a site without transitions or transversions.
    PolymorphismScan const u = scan({{"M", 1}, {"K", 1}});
    EXPECT_EQ(u.other_substitution[0], 1);
    EXPECT_EQ(u.substitution_sites, 1);
    EXPECT_EQ(u.substitutions, 1);
    EXPECT_EQ(u.polymorphic_sites, 1);
    PolymorphismScan const none = scan({{"M", 1}, {"K", 1}}, DnaWeights{1.0, 0.0, 0.0});
    EXPECT_EQ(none.polymorphic_sites, 0);
}

// A site read from the set of classes its sequences hold is polymorphic
// exactly where the scan of those sequences counts it so under the same
// weights. By hand: a gap against a base is an indel, A/G a transition,
// A/C and R/Y (A or G against C or T) transversions, M/K (A or C against G
// or T) a substitution of undetermined kind; N and R among G hold no
// second state.
TEST(PolymorphismScan, SiteFromItsClassesUnderTheWeights)
{
    DnaWeights const all{1.0, 1.0, 1.0};
    DnaWeights const no_deletion{0.0, 1.0, 1.0};
    DnaWeights const no_transition{1.0, 0.0, 1.0};
    DnaWeights const no_transversion{1.0, 1.0, 0.0};
    DnaWeights const indels_only{1.0, 0.0, 0.0};
    struct Case {
        char const* site;
        bool all, no_deletion, no_transition, no_transversion, indels_only;
    };
    std::vector<Case> const cases = {
        {"GG--", true, false, true, true, true},     {"AAGG", true, true, false, true, false},
        {"AACC", true, true, true, false, false},    {"RRYY", true, true, true, false, false},
        {"AGC", true, true, true, true, false},       {"MMKK", true, true, true, true, false},
        {"GGGN", false, false, false, false, false}, {"GGGR", false, false, false, false, false},
        {"A-G", true, true, true, true, true},        {"??", false, false, false, false, false},
    };
    CharacterClasses const classes('?');
    for (Case const& c : cases) {
        SCOPED_TRACE(c.site);
        SiteClassSet present = 0;
        for (char const* p = c.site; *p != '\0'; ++p) present |= classes.of(*p);
        EXPECT_EQ(site_is_polymorphic(present, all), c.all);
        EXPECT_EQ(site_is_polymorphic(present, no_deletion), c.no_deletion);
        EXPECT_EQ(site_is_polymorphic(present, no_transition), c.no_transition);
        EXPECT_EQ(site_is_polymorphic(present, no_transversion), c.no_transversion);
        EXPECT_EQ(site_is_polymorphic(present, indels_only), c.indels_only);
    }
    // Every site of two or three characters of the alphabet under every
    // weight of 0 or 1, against the scan of one sequence per character.
    std::string const alphabet = "ACGTRYMKN-0X?";
    for (char a : alphabet)
        for (char b : alphabet)
            for (char x : alphabet)
                for (int w = 0; w < 8; ++w) {
                    DnaWeights const weights{double(w & 1), double((w >> 1) & 1), double((w >> 2) & 1)};
                    std::string const ca(1, a), cb(1, b), cx(1, x);
                    PolymorphismScan const s = scan({{ca, 1}, {cb, 1}, {cx, 1}}, weights, 1.0);
                    SCOPED_TRACE(testing::Message() << a << b << x << " weights " << w);
                    EXPECT_EQ(site_is_polymorphic(classes.of(a) | classes.of(b) | classes.of(x), weights),
                              s.polymorphic[0] == 1);
                }
}

TEST(PolymorphismScan, SeparatorAndMissingReference)
{
    std::vector<SequenceCount> const sample = {{"A C?", 1}, {"G T?", 1}};
    ScanSettings settings;
    settings.separator = ' ';
    settings.sample_size = 2.0;
    settings.allowed_missing = 1.0;
    PolymorphismScan const s = scan_against_reference(sample, settings, ' ');
    EXPECT_EQ(s.usable, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(s.nucleotide_sites, 3);   // the separator is no nucleotide site
    EXPECT_EQ(s.usable_sites, 2);
    EXPECT_EQ(s.transition_sites, 2);
    EXPECT_DOUBLE_EQ(s.missing_share[3], 1.0);
}

TEST(PolymorphismScan, ShorterSequencesAreMissingBeyondTheirEnd)
{
    // The second sequence stops after 2 of 4 sites: its two copies are
    // missing at sites 2 and 3 (share 2/3 > 0.5), which become unusable.
    PolymorphismScan const s = scan({{"ACGT", 1}, {"GC", 2}}, {}, 0.5);
    EXPECT_EQ(s.usable, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(s.missing_share[2], 2.0 / 3.0);
    EXPECT_EQ(s.transition_sites, 1);
}

namespace {

std::string repeated(std::string const& motif, std::size_t times)
{
    std::string out;
    for (std::size_t k = 0; k < times; ++k) out += motif;
    return out;
}

}  // namespace

// Long sequences are scanned in blocks of sites: a worked sample repeated
// past several blocks (ending inside one) gives its counts times the
// repeats and its per-site results at every repeat, and a sequence ending
// inside a later block is missing beyond its end.
TEST(PolymorphismScan, RepeatedSamplesAcrossBlocksOfSites)
{
    std::size_t const times = 613;   // 12,260 sites: three blocks and part of a fourth
    std::string const a = repeated("ACGTACGTACCCACGTACGC", times);
    std::string const b = repeated("ACGTGCGTACATACGTCCCT", times);
    std::string const c = repeated("GCGTACTTACCCTCGTACGA", times);
    PolymorphismScan const s = scan({{a, 2}, {b, 1}, {c, 1}});
    // ReferenceSampleFD3, counted by hand, times 613.
    EXPECT_EQ(s.transitions, 4 * 613);
    EXPECT_EQ(s.transversions, 6 * 613);
    EXPECT_EQ(s.substitution_sites, 9 * 613);
    EXPECT_EQ(s.polymorphic_sites, 9 * 613);
    EXPECT_EQ(s.usable_sites, 20 * 613);
    std::vector<int> expected_polymorphic(20, 0);
    for (int j : {0, 4, 6, 10, 11, 12, 16, 18, 19}) expected_polymorphic[static_cast<std::size_t>(j)] = 1;
    for (std::size_t j = 0; j < s.polymorphic.size(); ++j)
        ASSERT_EQ(s.polymorphic[j], expected_polymorphic[j % 20]) << "site " << j;

    // MissingDataLevel repeated: site 1 of each pair missing in 1 of 4
    // copies; the third sequence stops at site 9,000, so that its copy is
    // missing too beyond it (share 1/4, then 2/4 at the odd sites).
    std::string const ac = repeated("AC", 5000);
    std::string const aq = repeated("A?", 5000);
    std::string const gt = repeated("GT", 4500);
    PolymorphismScan const m = scan({{ac, 2}, {aq, 1}, {gt, 1}}, {}, 0.25);
    for (std::size_t j : {std::size_t{1}, std::size_t{4095}, std::size_t{8999}})
        EXPECT_DOUBLE_EQ(m.missing_share[j], 0.25) << "site " << j;
    EXPECT_DOUBLE_EQ(m.missing_share[9000], 0.25);
    EXPECT_DOUBLE_EQ(m.missing_share[9001], 0.5);
    EXPECT_DOUBLE_EQ(m.missing_share[4096], 0.0);
    EXPECT_EQ(m.usable_sites, 10000 - 500);   // the odd sites past 9,000 are over the level
    EXPECT_EQ(m.transition_sites, 9000);      // A/G and C/T up to site 9,000
}

namespace {

// The counts of a scan that must not depend on the order of the sequences.
std::vector<int> order_free_counts(PolymorphismScan const& s)
{
    return {s.transitions,      s.transversions,    s.substitutions,      s.indels,
            s.transition_sites, s.transversion_sites, s.substitution_sites, s.indel_sites,
            s.nucleotide_sites, s.polymorphic_sites,  s.usable_sites};
}

// The same counts worked out site by site from the set of characters a site
// holds, without a reference: sequences of bases, gaps, N and missing data
// ('?'), every site usable unless it holds nothing but gaps and missing
// data (allowed level of missing data 1). A site has transitions when both purines or both pyrimidines are
// present (one transition per such pair), transversions when a purine and
// a pyrimidine are (one transversion), an indel when a gap meets any other
// known character.
std::vector<int> counts_by_site_sets(std::vector<std::string> const& sequences)
{
    std::vector<int> c(11, 0);
    enum { ti, tv, subst, indel, ti_sites, tv_sites, subst_sites, indel_sites, nucleotide, polymorphic, usable };
    for (std::size_t j = 0; j < sequences[0].size(); ++j) {
        std::set<char> at;
        for (std::string const& s : sequences) at.insert(s[j]);
        bool const purines = at.count('A') && at.count('G');
        bool const pyrimidines = at.count('C') && at.count('T');
        bool const across = (at.count('A') || at.count('G')) && (at.count('C') || at.count('T'));
        bool const known = std::any_of(at.begin(), at.end(), [](char x) { return x != '-' && x != '?'; });
        bool const gap = at.count('-') && known;
        if (!known) {
            // only missing data: a nucleotide site, not usable; gaps and
            // missing data: no site
            if (!at.count('-')) ++c[nucleotide];
            continue;
        }
        int const transitions = (purines ? 1 : 0) + (pyrimidines ? 1 : 0);
        c[ti] += transitions;
        c[tv] += across ? 1 : 0;
        c[subst] += transitions + (across ? 1 : 0);
        c[indel] += gap ? 1 : 0;
        c[ti_sites] += transitions > 0 ? 1 : 0;
        c[tv_sites] += across ? 1 : 0;
        c[subst_sites] += transitions > 0 || across ? 1 : 0;
        c[indel_sites] += gap ? 1 : 0;
        c[polymorphic] += transitions > 0 || across || gap ? 1 : 0;
        ++c[nucleotide];
        ++c[usable];
    }
    return c;
}

}  // namespace

// Five sequences, one with a gap (then an N) where the others hold A and G:
// the site is a substitution site whichever sequence comes first.
TEST(PolymorphismScan, GapOrAmbiguityFirstHidesNoSubstitution)
{
    for (char const* first : {"ACG-TACGTA", "ACGNTACGTA"}) {
        std::vector<SequenceCount> sample = {
            {first, 1}, {"ACGATACGTA", 1}, {"ACGGTACGTA", 1}, {"ACGATACGTT", 1}, {"ACGGTACGTT", 1}};
        PolymorphismScan const gap_first = scan(sample, {}, 1.0);
        std::swap(sample[0], sample[1]);
        PolymorphismScan const gap_second = scan(sample, {}, 1.0);
        EXPECT_EQ(gap_first.substitution_sites, 2) << first;   // sites 3 (A/G) and 9 (A/T)
        EXPECT_EQ(gap_first.polymorphic_sites, 2) << first;
        EXPECT_EQ(order_free_counts(gap_first), order_free_counts(gap_second)) << first;
    }
}

// Random samples of bases, gaps, N and missing data, scanned in every order
// of their sequences: the counts are those of the site-by-site sets.
TEST(PolymorphismScan, CountsDoNotDependOnTheOrderOfTheSequences)
{
    std::mt19937 generator(20240611);
    std::discrete_distribution<int> pick({6, 6, 6, 6, 2, 1, 1});
    char const alphabet[] = "ACGT-N?";
    for (int sample_number = 0; sample_number < 40; ++sample_number) {
        std::vector<std::string> sequences(5, std::string(12, ' '));
        for (std::string& s : sequences)
            for (char& x : s) x = alphabet[pick(generator)];
        std::vector<int> const expected = counts_by_site_sets(sequences);
        std::vector<std::size_t> order(sequences.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        do {
            std::vector<SequenceCount> sample;
            for (std::size_t k : order) sample.push_back({sequences[k], static_cast<int>(k % 2 + 1)});
            ASSERT_EQ(order_free_counts(scan(sample, {}, 1.0)), expected)
                << sequences[order[0]] << " " << sequences[order[1]] << " " << sequences[order[2]] << " "
                << sequences[order[3]] << " " << sequences[order[4]];
        } while (std::next_permutation(order.begin(), order.end()));
    }
}
