#include "project/project.h"

#include <new>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "project/population.h"
#include "app/batch_driver.h"
#include "report/result_names.h"

namespace {

constexpr int not_enough_memory = 0;

}  // namespace

Project::Project()
{
    try {
        SampleSet = std::make_unique<Samples>();
        GeneticStructure = std::make_unique<Structure>();
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Project::Project()", not_enough_memory);
    }
}

// The structure only borrows samples and the samples borrow the allele
// database and the definitions, so the collection and the structure go
// before the members they point into.
Project::~Project()
{
    SampleSet.reset();
    GeneticStructure.reset();
}

void Project::clean()
{
    DistanceMatrix.reset();
    GeneticStructure->reset();
    MantelData.reset();
    SampleSet->clean();
    HaplotypeList.reset();
    AlleleDatabase.destroy();
    E.result_file = nullptr;
    TranslatorFiles.remove_all();
}

void Project::print_error_message()
{
    write_error_signal(working_dir_prefix());
}

void Project::build_res_bac_names()
{
    ResBacNames names = ::build_res_bac_names(settings::input_file);
    Settings.result_doc_path = names.result_doc_path;
    Settings.backup_path = names.backup_path;
    Settings.project_dir = names.project_dir;
}
