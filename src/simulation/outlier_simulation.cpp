// One simulated locus of the outlier-locus scan: a genealogy of the
// template samples under the island model, one mutation placement, the
// tips read back as samples of the working collection, and the current
// structure pointed at them in the template's places.
#include <ostream>

#include "foundation/errors.h"
#include "project/project.h"

namespace {

// Makes the simulated namesake of every member of templ the member at the
// same place of the project's current structure.
void point_structure_at(Structure& current, Structure const& templ, Samples& simulated)
{
    for (std::size_t g = 0; g < templ.Groups.size() && g < current.Groups.size(); ++g) {
        Structure::GroupList const& from = *templ.Groups[g];
        Structure::GroupList& to = *current.Groups[g];
        for (long j = 0; j < from.count() && j < to.count(); ++j)
            if (Population* sample = project::sample_named(simulated, from[j]->name)) to[j] = sample;
    }
}

}  // namespace

long Project::simulateSample(double const& theta, int const& sites, Mut_Type const& model, double const& shape,
                             double const& a, double const& b, double const& ts_prob, int const& bound,
                             double const& FST, Samples const& templ, Structure const& templ_structure, int demes,
                             bool genotypic)
{
    Samples& working = *SampleSet;
    if (!working.tree.build_tree_struct_pop(templ, theta, FST, demes)) {
        working.tree.cleanDemes();
        if (_AOS_) *_AOS_ << "\tProject::simulateSample(): Unable to simulate samples\n";
        return -1;
    }
    long const n = working.sprinkle_mutations(theta / 2, sites, model, shape, a, b, ts_prob, bound);
    working.readPopDataFromSims(templ, HaplotypeList, &AlleleDatabase, model, genotypic);
    working.NbDifferentHaplotypes = static_cast<int>(HaplotypeList.haplotypes.count());
    working.tree.cleanDemes();
    point_structure_at(*GeneticStructure, templ_structure, working);
    return n;
}

long Project::simulateSample(double const& theta, int const& sites, Mut_Type const& model, double const& shape,
                             double const& a, double const& b, double const& ts_prob, int const& bound,
                             double const& FST, double const& FCT, Samples const& templ,
                             Structure const& templ_structure, int demes, int groups, bool genotypic)
{
    Samples& working = *SampleSet;
    if (!working.tree.build_tree_struct_pop(templ, templ_structure, theta, FST, FCT, demes, groups)) {
        working.tree.cleanDemes();
        if (_AOS_)
            *_AOS_ << "\tProject::simulateSample(): Unable to simulate samples\n"
                   << "\tpotentially due to migration rates not within interval ]0..1[\n";
        return -1;
    }
    long const n = working.sprinkle_mutations(theta / 2, sites, model, shape, a, b, ts_prob, bound);
    working.readPopDataFromSims(templ, templ_structure, HaplotypeList, &AlleleDatabase, model, genotypic);
    working.NbDifferentHaplotypes = static_cast<int>(HaplotypeList.haplotypes.count());
    working.tree.cleanDemes();
    point_structure_at(*GeneticStructure, templ_structure, working);
    return n;
}
