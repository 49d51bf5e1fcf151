// The section of a run on loci under selection, opened in the population
// pass when DetectSelectedLoci is set.
#include <ctime>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "project/input/project_reader.h"
#include "project/project.h"
#include "project/result_anchors.h"
#include "report/citations.h"
#include "report/tree_data.h"
#include "simulation/outlier_scan.h"

namespace simulation {

// The section is built in a fixed order: heading, menu entry, then either the scan or one line
// giving the reason it was left out. The result document and the log are each tested for null
// before every write here, so a run without one of them still goes through the scan.
void detect_selected_loci_section(Project& p)
{
    settings& s = p.Settings;
    std::string const rule(78, '=');
    if (std::ostream* doc = s.result_file) {
        *doc << "\n" << rule << "\n== DETECTION OF LOCI UNDER SELECTION FROM GENOME SCANS BASED ON F-STATISTICS"
             << "\n" << rule << "\n";
        References(*doc, "BeaumontNichols1996", 0);
        References(*doc, "HierarchicalOutliers2009", 2);
    }
    print_js_aux_entry(result_doc_context(s), 2, "_fdist2_", "Loci under selection");
    std::clock_t const start = std::clock();
    if (_AOS_) *_AOS_ << "Detecting loci under selection based on F-statistics\n";
    // Stays null when the scan can run. The structure is tested first, so a project with no group
    // and frequency data reports only the missing structure.
    char const* impossible = nullptr;
    if (p.GeneticStructure->NbGroups == 0)
        impossible = "Impossible to detect outlier loci when no genetic structure is defined\n";
    else if (ProfileSettings::DataType == FREQUENCY)
        impossible = "Impossible to detect outlier loci with relative frequency data\n";
    if (impossible) {
        if (s.result_file) *s.result_file << impossible;
        if (_AOS_) *_AOS_ << "\t" << impossible;
    } else {
        p.detectSelectedLociFromFSTHetComparison(s.UseHierarchicalIslandModel != 0);
    }
    // Reached on both branches, so the log gets its closing line and time even when no scan ran.
    if (_AOS_)
        *_AOS_ << "done with detection of loci under selection! (" << project::elapsed_ms(start) << " ms)\n";
}

}  // namespace simulation
