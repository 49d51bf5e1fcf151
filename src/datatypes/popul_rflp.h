// PopulRFLP: a population sample of RFLP haplotype data.
//
// The sample collection holds one object of this class for every sample of
// a project whose data type is RFLP. It is built from the sample as read
// (its data, name, number, profile and group mark) or empty. The analyses
// of the data type override the statistics layer's operations here as
// they arrive; until then the sample runs the base ones.
#pragma once

#include "popstats/pop_genetics.h"

class PopulRFLP : public PopGenetics {
public:
    using PopGenetics::PopGenetics;
};
