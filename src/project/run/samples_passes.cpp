// The passes that hand a conversion of the data to every sample of the
// collection, in list order.

#include "project/samples.h"

void Samples::build_all_vectors(char const& separator)
{
    for (long i = 0; i < Populations.count(); ++i) Populations[i]->build_allele_vectors(separator);
}

void Samples::phen_to_gam(Haplo_DB* list, ProfileSettings* profile, settings* run)
{
    for (long i = 0; i < Populations.count(); ++i) Populations[i]->phen_to_gam(list, profile, run);
}
