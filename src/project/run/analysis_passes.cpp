// The analysis passes of a run, between the run check and the end banner.
//
// The population pass analyses the project's samples as they were read:
// every sample's within-population analyses with the across-sample
// summaries, then, when a genetic-structure task is selected, the analyses
// of the genetic structure. The pass announces the within-population
// section with a heading in the result document and a "Samples" folder in
// the navigation tree, under which the samples' sections hang.
//
// Each pass opens with the genotype assignment test when it is selected,
// over the samples of that pass: the population pass assigns individuals
// among the samples, the group pass among the pooled groups.
//
// With ComputeSumStatsWithinGroups a group pass runs first, on one pooled
// sample per group of the genetic structure and a flat structure of these.
// The analyses may change settings for their own use (the task bits of the
// locus-by-locus AMOVA, the pairwise test flag), so every key gets back the
// value it had before the group pass: the value of the settings file as the
// run check left it, with the run file's keep-null flag.
//
// The linkage tests of both passes append their blocks to the one linkage
// file ("ld_dis.xl"): an earlier run's file is emptied once, before the
// first pass, so that the file holds the groups' blocks and the samples'
// whether or not an earlier run left one.
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/file_helpers.h"
#include "popstats/pop_genetics.h"
#include "project/project.h"
#include "report/tree_data.h"
#include "simulation/outlier_scan.h"
#include "structure_tests/ind_likelihood.h"

namespace {

constexpr std::int64_t within_population_tasks = 0x41ff;
constexpr std::int64_t genetic_structure_tasks = 0x12600;   // AMOVA, pairwise FST, exact test, Mantel
constexpr int heading_width = 78;
constexpr std::int64_t linkage_disequilibrium_task = 16;

// The level-2 folder titled title, without a link, in the navigation tree.
void add_tree_folder(settings const& run, char const* title)
{
    OutputFile tree = open_for_writing(run.tree_data_path.text(), std::ios::app);
    TJSOut(tree).aux(2, title, "");
}

// A heading between two rules of '=' in the result document.
void write_heading(std::ostream* result, char const* title)
{
    if (result == nullptr) return;
    std::string const rule(heading_width, '=');
    *result << "\n" << rule << "\n== " << title << "\n" << rule << "\n";
}

}  // namespace

void start_linkage_file(settings const& run)
{
    struct stat st;
    if ((run.TaskNumber & linkage_disequilibrium_task) == 0 || lstat(run.ld_file_name.text(), &st) != 0) return;
    open_for_writing(run.ld_file_name.text(), std::ios::trunc);
}

void Project::run_analysis_passes()
{
    start_linkage_file(Settings);
    if (Settings.ComputeSumStatsWithinGroups != 0) run_group_pass();
    run_population_pass();
}

// Each pass starts from empty pooled allele counts: the per-sample analyses
// add every sample's copies to them, so counts left by the group pass
// would be counted again under the population pass's totals.
void Project::analyse_current_samples()
{
    PopGenetics::globalAllelicDB.destroy();
    PopGenetics::globalSubstPolymSites.set_count(0);
    SampleSet->compute_stuff(this, Settings);
    if ((Settings.TaskNumber & genetic_structure_tasks) != 0) GenStructCalculations(Settings.result_file);
}

void Project::run_group_pass()
{
    auto pooled = std::make_unique<Samples>();
    auto flat = std::make_unique<Structure>();
    pooled->NbDifferentHaplotypes = SampleSet->NbDifferentHaplotypes;
    pooled->Profile = SampleSet->Profile;
    flat->Profile = GeneticStructure->Profile;

    auto const keptSettings = std::make_unique<settings>();
    keptSettings->copy_keys(Settings);
    ProfileSettings keptProfile;
    keptProfile = Profile;
    int const keptConverted = PhenotypesConverted;
    poolSamplesInGroups(*SampleSet, *GeneticStructure, *pooled, *flat);

    std::swap(SampleSet, pooled);
    std::swap(GeneticStructure, flat);
    SampleSet->GroupLevel = true;
    Settings.current_samples = SampleSet.get();
    run_genotype_assignment(Settings, *SampleSet);
    if ((Settings.TaskNumber & within_population_tasks) != 0) {
        add_tree_folder(Settings, "Groups");
        write_heading(Settings.result_file, "ANALYSES AT THE INTRA-GROUP LEVEL");
        if (Settings.result_file) {
            *Settings.result_file << "\n";
            flat->print_in_document(*Settings.result_file);
            *Settings.result_file << "\n";
        }
    }
    analyse_current_samples();

    std::swap(SampleSet, pooled);
    std::swap(GeneticStructure, flat);
    Profile = keptProfile;
    Settings.copy_keys(*keptSettings);
    PhenotypesConverted = keptConverted;
}

void Project::run_population_pass()
{
    SampleSet->GroupLevel = false;
    Settings.current_samples = SampleSet.get();
    AlleleVectorsBuilt = 0;
    run_genotype_assignment(Settings, *SampleSet);
    if ((Settings.TaskNumber & within_population_tasks) != 0) {
        add_tree_folder(Settings, "Samples");
        write_heading(Settings.result_file, "ANALYSES AT THE INTRA-POPULATION LEVEL");
    }
    analyse_current_samples();
    if (Settings.DetectSelectedLoci != 0) simulation::detect_selected_loci_section(*this);
}
