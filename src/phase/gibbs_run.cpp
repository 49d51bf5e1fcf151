// PopGenetics::comp_gam_phase_Gibbs: the gametic-phase sampler run on one
// unphased genotypic sample, one individual per phenotype.

#include <memory>
#include <new>

#include "foundation/errors.h"
#include "phase/gibbs_sample.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"

int PopGenetics::comp_gam_phase_Gibbs(settings& s)
{
    TPhenDB individualsList;
    individualsList = phenotypes;
    individualsList.explode_base();
    gibbsSample.reset();
    try {
        gibbsSample = std::make_unique<TGenotSample>(individualsList, alleleDB, s, profile.MissingData);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TGenotSample::constructReferenceHaplotype()", 0);
        return 0;
    }
    gibbsSample->performGibbs();
    if (s.stop_flag) return 0;
    if (s.GibbsNumSamples != 0) gibbsSample->writeResults(s.result_file);
    // The list the sample was built from ends here.
    gibbsSample->phenotypes = nullptr;
    return 1;
}
