#include "project/project.h"

#include <fstream>

#include "foundation/errors.h"
#include "run/batch_driver.h"
#include "run/result_names.h"

namespace {

constexpr int unable_to_open_project_file = 126;

}  // namespace

int Project::run()
{
    if (!valid_project) {
        if (_AOS_) *_AOS_ << "\n No valid project is opened....";
        return 0;
    }
    std::ifstream project(settings::input_file.text());
    if (!project) {
        E.error(ERROR, "Project::run()", unable_to_open_project_file);
        return 0;
    }
    return 1;
}

void Project::print_error_message()
{
    write_error_signal(TavimoroExeDirectory.text());
}

void Project::build_res_bac_names()
{
    ResBacNames names = ::build_res_bac_names(settings::input_file);
    Settings.result_doc_path = names.result_doc_path;
    Settings.backup_path = names.backup_path;
    Settings.project_dir = names.project_dir;
}
