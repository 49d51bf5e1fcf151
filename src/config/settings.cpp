#include "config/settings.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/progress_reporter.h"

void settings::build_sigm_histo_f_name()
{
    static constexpr std::pair<my_string settings::*, char const*> names[] = {
        {&settings::null_distrib_file_a, ".va"},
        {&settings::null_distrib_file_b, ".vb"},
        {&settings::null_distrib_file_c, ".vc"},
        {&settings::null_distrib_file_d, ".vd"},
    };
    // Everything from the last '.' on goes, also when that '.' belongs to a
    // directory name; a path without '.' stays whole.
    std::string_view const doc(result_doc_path.text());
    std::string const stem(doc.substr(0, doc.rfind('.')));
    for (auto const& [name, suffix] : names)
        this->*name = (stem + suffix).c_str();
}

void settings::print_message()
{
    console_progress().report(global_work_done, global_work_to_do, message.text());
}
