// Project: one project's data and its run.
//
// The batch driver creates one Project, keeps it in PPP and reuses it for
// every project of a batch. This first form holds only what the driver
// needs: the run's settings, which the driver fills from the settings file
// before each project, and the flag that marks a project ready to run. Its
// run only checks that the project file opens, and its scan (explore mode)
// is not available yet and fails. Both are placeholders: the reading of the
// project, the run sequence with its analyses and the scan replace their
// bodies, and the project's data join the members, without changing what
// the driver calls.
#pragma once

#include "run/settings.h"

class Project {
public:
    Project() = default;
    Project(Project const&) = delete;
    Project& operator=(Project const&) = delete;

    // Runs the project named by settings::input_file. Only a project marked
    // valid runs; returns 0 when it is not, or when the project file cannot
    // be opened (ERROR 126), non-zero when the run completed.
    [[nodiscard]] int run();

    // Scans the project named by settings::input_file for a calling program;
    // working_dir is the batch's working directory. Not available yet: logs
    // so and returns 0, after which the driver writes "error" into
    // "tav_pro.txt" (print_error_message).
    [[nodiscard]] int explore(char const* working_dir);

    // Writes "error" and a line feed into TavimoroExeDirectory followed by
    // "tav_pro.txt" (created or truncated).
    void print_error_message();

    // Names derived from settings::input_file: result_doc_path (without
    // extension + ".htm"), backup_path (+ ".bac") and project_dir, the
    // directory part of result_doc_path.
    void build_res_bac_names();

    ::settings Settings;    // the settings of the current run
    int valid_project = 0;  // set by the driver before each run
};
