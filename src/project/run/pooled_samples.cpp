// The samples pooled by group that the group-level pass analyses.
//
// Every group of the genetic structure becomes one sample, "Group1",
// "Group2", ..., of the project's data type, holding the data of all its
// member samples added together; a flat structure puts these pooled samples
// into a single group. The project's own samples and structure are only
// read.
#include <algorithm>
#include <memory>
#include <string>

#include "datatypes/sample_factory.h"
#include "model/locus.h"
#include "project/project.h"

namespace {

// An empty analysis object of the project's data type standing for group g.
std::unique_ptr<Population> make_group_sample(int g, ProfileSettings const& profile)
{
    Population working;
    working.initialize();
    working.name = ("Group" + std::to_string(g + 1)).c_str();
    working.index = g;
    working.profile = profile;
    working.GroupSample = 1;
    return datatypes::make_sample_for_type(ProfileSettings::DataType, working);
}

}  // namespace

void Project::poolSamplesInGroups(Samples const& samples, Structure const& structure, Samples& pooled,
                                  Structure& flat)
{
    // A structure whose reading stopped early may hold fewer group lists
    // than it announced groups.
    int const numGroups = std::min(structure.NbGroups, static_cast<int>(structure.Groups.size()));
    flat.make_groups(1);
    for (int g = 0; g < numGroups; ++g) {
        model::adopt(pooled.Populations, make_group_sample(g, samples.Profile));
        Population& group = *pooled.Populations[g];
        Structure::GroupList const& members = *structure.Groups[g];
        for (long k = 0; k < members.count(); ++k) group += *members[k];
        flat.Groups[0]->Add(&group);
    }
    if (Profile.GenotypicData != 0) {
        pooled.phen_to_gam(&HaplotypeList, &Profile, &Settings);
        PhenotypesConverted = 1;
    }
    flat.NbGroups = 1;
    flat.StructureName = "Pooled flat structure";
    flat.NbPopulations = numGroups;
    flat.GroupSizes[0] = numGroups;
}
