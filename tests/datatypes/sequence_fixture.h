// Test fixture for the per-sample sequences of analyses of a data-type
// class: a sample named "pop1" with '?' for missing data, settings whose
// simulations draw from a seeded generator, helpers to add haplotype
// entries and to run test_methods into a string. The test runs in its
// directory, where the spatial fit makes its results sheet.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/haplo_def.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace tavi_test {

template <class Sample>
class SequenceTest : public LogDirTest {
protected:
    std::vector<std::unique_ptr<HaploDef>> defs;
    Sample sample;
    ::settings run;
    std::filesystem::path previous;

    void SetUp() override
    {
        LogDirTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ProfileSettings::LocusSeparator = '\0';
        PopGenetics::globalSubstPolymSites.Reallocate(0);
        sample.name = "pop1";
        sample.profile.MissingData = '?';
        run.tree_data_path = (dir / "tree.js").c_str();
        run.ComputeTheta = 0;
        global_ran3().seed(-2026);
    }

    void TearDown() override
    {
        close_all_global_streams();
        std::filesystem::current_path(previous);
        LogDirTest::TearDown();
    }

    // A haplotype entry of text with copies gene copies in p.
    void add(Sample& p, std::string const& text, int copies)
    {
        defs.push_back(std::make_unique<HaploDef>());
        defs.back()->id = ("h" + std::to_string(defs.size())).c_str();
        defs.back()->content = text.c_str();
        p.haplotypeEntries.Add(new PHaploDef{defs.back().get(), copies});
        p.sampleSize += copies;
        p.numEntries = p.numDistinctHaplotypes = static_cast<int>(p.haplotypeEntries.count());
    }

    // The result document of p's sequence under tasks.
    std::string sequence_output(Sample& p, std::int64_t tasks)
    {
        std::ostringstream doc;
        run.result_file = &doc;
        run.TaskNumber = tasks;
        p.test_methods(run);
        run.result_file = nullptr;
        return doc.str();
    }
};

inline bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// The five refusals of the mismatch and neutrality blocks for genotypic
// data of unknown phase, ewFirst being the Ewens-Watterson one's first
// line; no section heading.
inline void expect_unphased_refusals(std::string const& out, char const* ewFirst)
{
    for (char const* first : {"Mismatch distribution cannot be computed \n", "Tajima's test cannot be computed \n", ewFirst,
                              "Chakraborty's test cannot be computed \n", "Fu's Fs test cannot be computed \n"})
        EXPECT_TRUE(contains(out, std::string(first) + "in case of genotypic data with unknown gametic phase\n\n"
                                                       "We hope to change it in a future release...\n"))
            << first;
    EXPECT_FALSE(contains(out, "== Tajima")) << out;
    EXPECT_FALSE(contains(out, "== Mismatch")) << out;
}

}  // namespace tavi_test
