// The sentences that name a refused pair and its cause: one per kind of
// refusal, with the counts of the pair and the sample's composition; the
// numbers are those of each case, written with 4 decimals.
#include <gtest/gtest.h>

#include <string>

#include "datatypes/distance_refusals.h"

using namespace datatypes;

namespace {

// Builds a refused result by hand, so a sentence can be tested without sequences that lead to it.
// Distance and variance keep their defaults, and a case sets to 0 the counts that its sentence
// does not print.
PairDistance refusal(DistanceStatus status, int sites, int differences, int transitions, int transversions)
{
    PairDistance r;
    r.status = status;
    r.sites = sites;
    r.differences = differences;
    r.transitions = transitions;
    r.transversions = transversions;
    return r;
}

}  // namespace

TEST(DistanceRefusals, EachCauseInWords)
{
    BaseFrequencies const balanced{0.25, 0.25, 0.25, 0.25};
    // The four values stand in the order C, T, A, G, so this composition lacks T and G.
    BaseFrequencies const no_g_or_t{0.5, 0.0, 0.5, 0.0};
    // The caller words the pair, and the sentence takes it over unchanged.
    std::string const pair = "sequences \"b\" and \"a\" of sample \"S\"";
    struct Case {
        PairDistance result;
        BaseFrequencies frequencies;
        char const* text;
    };
    // The proportions are worked out from the counts: 2 / 8 = 0.2500 and 4 / 8 = 0.5000, for which
    // 1 - 2P - Q and 1 - 2Q are both 0, not above it. The G+C content of the Tamura case is 0.0 +
    // 0.0 from the first and last frequencies.
    Case const cases[] = {
        {refusal(DistanceStatus::kimura_saturated, 8, 0, 2, 4), balanced,
         "Kimura 2P distance between sequences \"b\" and \"a\" of sample \"S\" not computed: the sequences are too "
         "divergent for the correction (2 transitions and 4 transversions over 8 sites, P = 0.2500, Q = 0.5000; it "
         "needs 1 - 2P - Q and 1 - 2Q above 0)"},
        {refusal(DistanceStatus::tamura_unbalanced, 8, 0, 1, 0), BaseFrequencies{0.0, 0.5, 0.5, 0.0},
         "Tamura distance between sequences \"b\" and \"a\" of sample \"S\" not computed: the sample's nucleotide "
         "composition is too unbalanced for the correction (G+C content 0.0000; it needs G or C and A or T)"},
        {refusal(DistanceStatus::tajima_nei_missing_base, 8, 1, 0, 0), no_g_or_t,
         "Tajima and Nei distance between sequences \"b\" and \"a\" of sample \"S\" not computed: the sample's "
         "nucleotide composition is too unbalanced for the correction (bases T and G not found in the sample: "
         "C 0.5000, T 0.0000, A 0.5000, G 0.0000; it needs all four bases)"},
        {refusal(DistanceStatus::tamura_nei_out_of_range, 8, 5, 0, 0), balanced,
         "Tamura and Nei distance between sequences \"b\" and \"a\" of sample \"S\" not computed: the sequences "
         "are too divergent for the gamma correction (5 differences over 8 sites: the distance is beyond the "
         "range of numbers)"},
    };
    for (Case const& c : cases) EXPECT_EQ(refusal_text(c.result, pair, c.frequencies), c.text);
    // A result left at its defaults is no refusal and gives an empty text.
    EXPECT_EQ(refusal_text(PairDistance{}, pair, balanced), "");
}
