// A DNA sample of one population built in memory from sequence texts, each
// an entry of one copy, checked and scanned as the per-sample sequence
// would before its distances; the definitions outlive the sample object
// that borrows them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datatypes/popul_dna.h"
#include "config/settings.h"

struct DnaSample {
    std::vector<std::unique_ptr<HaploDef>> definitions;
    PopulDNA dna;
    ::settings run;

    explicit DnaSample(std::vector<std::string> const& sequences)
    {
        ProfileSettings::LocusSeparator = '\0';
        for (std::string const& s : sequences) {
            definitions.push_back(std::make_unique<HaploDef>());
            definitions.back()->content = s.c_str();
            dna.haplotypeEntries.Add(new PHaploDef{definitions.back().get(), 1});
        }
        dna.sampleSize = static_cast<double>(sequences.size());
        dna.profile.MissingData = '?';
        (void)dna.check_data();
        (void)dna.evaluate_polymorphism(run);
    }
};
