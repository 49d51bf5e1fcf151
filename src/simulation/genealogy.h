// TNode: a node of a coalescent genealogy, and the process-wide state that
// the simulator keeps on its class.
//
// The simulator's mutation placement chooses sites with the relative rates
// of TNode::mut_rates, one table for the whole process, built before main
// with no sites and destroyed at exit. The statistics layer and the sample
// collection refresh it whenever they place mutations with a gamma shape
// other than 0.
#pragma once

#include "foundation/gamma_rates.h"

class TNode {
public:
    // Relative mutation rate of every simulated site.
    static GammaRates mut_rates;
};
