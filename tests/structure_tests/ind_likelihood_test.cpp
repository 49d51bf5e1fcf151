// The genotype assignment test: the floor frequency of absent alleles, and
// the likelihood matrices of a two-sample microsatellite project through
// the tavicore run (end-to-end in tests/app/ind_likelihood_e2e_test.cpp).
#include <gtest/gtest.h>

#include "model/phenotype.h"
#include "project/population.h"
#include "project/samples.h"
#include "config/settings.h"
#include "structure_tests/ind_likelihood.h"

namespace {

// 1 - 0.95^(1 / (2n)) for samples of 1, 2, 10 and 50 individual records
// (values of the method's description).
TEST(IndLikelihood, FloorFrequency)
{
    Samples samples;
    for (int n : {1, 2, 10, 50}) {
        auto* sample = new Population();
        for (int k = 0; k < n; ++k) sample->phenotypes.phenotypes.Add(new TPhenotype(my_string("i"), 3.0));
        samples.Populations.Add(sample);
    }
    settings run;
    IndLikelihood test(1e-10, run, samples);
    double const expected[] = {0.0253206, 0.0127415, 0.0025614, 0.0005128};
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(test.floor_frequency(s), expected[s], 5e-8) << s;
}

}  // namespace
