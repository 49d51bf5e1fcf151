// A sample of two haplotypes, a in two copies and b in one, for the tests
// of a pair's mismatch class: its distribution has one pair in class 0 and
// two pairs in the class of a and b, with a mean of two thirds of that
// class. Shared by the sequence data types (DNA, RFLP).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "model/haplo_def.h"

namespace tavi_test {

// a (two copies) and b (one) added to the sample p; defs owns their
// definitions.
template <class Popul>
void add_two_haplotypes(Popul& p, std::vector<std::unique_ptr<HaploDef>>& defs, std::string const& a,
                        std::string const& b)
{
    for (auto const& [text, copies] : {std::pair{a, 2}, std::pair{b, 1}}) {
        defs.push_back(std::make_unique<HaploDef>());
        defs.back()->content = text.c_str();
        p.haplotypeEntries.Add(new PHaploDef{defs.back().get(), copies});
        p.sampleSize += copies;
    }
}

// The sample's largest class and mismatch distribution, once its distance
// matrix is computed, are those of a pair of a and b in class pair_class.
template <class Popul>
void expect_pair_in_class(Popul& p, ::settings& run, int pair_class)
{
    EXPECT_EQ(p.maxDifference, pair_class);
    std::fstream nowhere;
    ASSERT_EQ(p.compute_mm_distr(nowhere, run), 1);
    ASSERT_NE(p.mismatchObs, nullptr);
    EXPECT_EQ(p.mismatchObs[0], 1);
    EXPECT_EQ(p.mismatchObs[static_cast<std::size_t>(pair_class)], 2);
    EXPECT_DOUBLE_EQ(p.mmObsMean, 2.0 * pair_class / 3.0);
}

}  // namespace tavi_test
