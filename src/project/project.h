// Project: one project's data and its run.
//
// The batch driver creates one Project, keeps it in PPP and reuses it for
// every project of a batch. It holds the run's settings, which the driver
// fills from the settings file before each project, the flag that marks a
// project ready to run, and the project's data as the readers fill them:
// the profile, the haplotype list, the distance matrix between haplotypes,
// the sample collection, the genetic structure and the Mantel section.
// Nothing is reset between the projects of a batch here: keys that a later
// project file omits keep the values an earlier one gave.
//
// Its run only checks that the project file opens; the run sequence with
// its analyses replaces that body. The older identifier-based reader
// (open, used by the format translator) and the explore scan (explore)
// live in ident_reader.cpp.
#pragma once

#include <memory>

#include "model/haplo_db.h"
#include "project/dist_mat.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/settings.h"
#include "structure_tests/mantel.h"

class Project {
public:
    Project() = default;
    Project(Project const&) = delete;
    Project& operator=(Project const&) = delete;

    // Runs the project named by settings::input_file. Only a project marked
    // valid runs; returns 0 when it is not, or when the project file cannot
    // be opened (ERROR 126), non-zero when the run completed.
    [[nodiscard]] int run();

    // Reads the project named by settings::input_file with the older
    // identifier-based reader: the profile, then the [Data] section's
    // subsections in the order in which they stand (at most four). 1 when
    // the whole file was read, 0 after the failing reader's report.
    [[nodiscard]] int open();

    // Explore mode: scans the project named by settings::input_file and
    // writes what a calling program needs to know about it: "groups.txt"
    // ("0", or the groups of the structure) and "samples.txt" (the sample
    // names) in the current directory, and on success the profile values in
    // "tav_pro.txt" of working_dir (the directory followed by the name).
    // 1 on success, 0 after a report; the caller then signals the failure
    // with print_error_message.
    [[nodiscard]] int explore(char const* working_dir);

    // Writes "error" and a line feed into TavimoroExeDirectory followed by
    // "tav_pro.txt" (created or truncated).
    void print_error_message();

    // Names derived from settings::input_file: result_doc_path (without
    // extension + ".htm"), backup_path (+ ".bac") and project_dir, the
    // directory part of result_doc_path.
    void build_res_bac_names();

    ProfileSettings Profile;     // the project's profile
    Haplo_DB HaplotypeList;      // the haplotype definitions
    DistMat DistanceMatrix;      // the distance matrix between haplotypes
    std::unique_ptr<Samples> SampleSet = std::make_unique<Samples>();
    std::unique_ptr<Structure> GeneticStructure = std::make_unique<Structure>();
    Mantel MantelData;           // the Mantel section
    ::settings Settings;         // the settings of the current run
    int valid_project = 0;       // set by the driver before each run
};
