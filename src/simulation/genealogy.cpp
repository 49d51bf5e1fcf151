#include "simulation/genealogy.h"

GammaRates TNode::mut_rates;
