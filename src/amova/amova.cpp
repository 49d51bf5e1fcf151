#include "amova/amova.h"

#include "foundation/errors.h"

Amova::Amova(settings&, Structure&, Samples&, DistMat&, Haplo_DB&, TAlleleDB&, Mantel&, int, int,
             amova_results*)
{
    if (_AOS_)
        *_AOS_ << "\t\tThe analysis of molecular variance and the pairwise comparisons of samples "
                  "are not available in this version: skipped\n";
    throw AmovaFatalError{};
}
