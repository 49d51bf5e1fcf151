#include "phase/genot_individual.h"

int TGenotIndividual::numLoci = 0;

TGenotIndividual::TGenotIndividual(TGenotIndividual const& other)
{
    *this = other;
}

TGenotIndividual& TGenotIndividual::operator=(TGenotIndividual const& other)
{
    if (&other == this) return *this;
    count = other.count;
    gamete1 = other.gamete1;
    gamete2 = other.gamete2;
    hetPositions = phase::copy_array(other.hetPositions.get(), numLoci);
    windowLoci = phase::copy_array(other.windowLoci.get(), numLoci);
    isAmbiguous = other.isAmbiguous;
    hasMissing = other.hasMissing;
    numHetSites = other.numHetSites;
    windowLength = other.windowLength;
    return *this;
}
