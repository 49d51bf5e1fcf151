// Names of a run's result document and of its result browser files.
//
// Every project run writes one result document into its result directory,
// x.res/x.htm (or x.res/x.xml for an XML result), and beside it the three
// files of the result browser: the frame page x.res/x_main.htm, the tree page
// x.res/x_tree.htm and the tree data file x.res/x.js. The pages refer to the
// tree script, browser detection script and style sheets in the batch's
// working directory. This file builds those names and the run's time stamp;
// the run stores them in its settings before it writes the browser files.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "foundation/my_string.h"

struct ResultDocNames {
    my_string result_doc_path;    // D: the result document
    my_string result_doc_copy;    // D again
    my_string frame_page_path;    // D without its last four characters + "_main.htm"
    my_string tree_page_path;     // ... + "_tree.htm"
    my_string tree_data_path;     // ... + ".js"
    my_string script_dir;         // working directory of the batch, as spelled
    my_string tree_style_path;    // script_dir + "ftie4style.css"
    my_string tree_script_path;   // script_dir + "ftiens4.js"
    my_string run_stamp;          // the run's time without blanks and tabs
};

// The names of the run whose result document is result_doc_path, with
// working_dir the batch's working directory (TavimoroExeDirectory, ending in
// '/') and run_time the run's time as format_run_time gives it.
ResultDocNames make_result_doc_names(my_string const& result_doc_path, my_string const& working_dir,
                                     my_string const& run_time);

// The result document path without its four-character extension (".htm",
// ".xml"): the stem of the names of the browser files beside it.
my_string result_doc_stem(my_string const& result_doc_path);

// True when name is the name of a file (a directory when is_directory is
// set) that a run writes in the folder of its result directory (folder: ""
// for the result directory itself, else the folder's path in it with its
// final '/'), whose document's name without its extension is stem. In the
// result directory: the document of either kind, the browser pages and
// tree data, the null distributions, the spectra, the allele-frequency
// tables, the linkage and missing-data tables, the outlier scan's files and
// data sets; the directories bootSFS and PhaseDistribution. In bootSFS/:
// the replicates' directories (stem_K); in each of them, its spectra. In
// PhaseDistribution/: the phase files and their list. The log and the
// cleaned copies are not among them, nor any other name or kind (a user's
// notes, a file named bootSFS).
[[nodiscard]] bool is_result_file_name(std::string_view folder, std::string_view name, std::string_view stem,
                                       bool is_directory);

// The highest number a directory kept aside takes after ".kept" (the
// first has none, the second 2) when earlier ones hold its name.
inline constexpr int last_kept_aside_number = 999;

// The longest name that a run makes in its result directory, for the
// project whose file name (that of its cleaned copy there) is project_name
// and whose document's stem is that name without its extension: among the
// document of either kind, its browser pages and tree data, its staging
// directory and the names a later run keeps it aside under after a kill
// (up to stem ".htm.tmp.kept999"), the copy, and, when joint_spectra, the
// files of the joint spectra and the number of their sites (named as for
// two samples: more samples make longer names, refused when written).
[[nodiscard]] std::string longest_result_name(std::string const& project_name, bool joint_spectra);

// The result document of the cleaned project copy clean_project_path: the
// path without its extension followed by ".xml" when xml is set, else ".htm".
my_string make_result_doc_path(my_string const& clean_project_path, bool xml);

// The local time t written "%d/%m/%y at %H:%M:%S", e.g. "05/03/24 at 14:07:09".
my_string format_run_time(std::time_t t);

// Names the driver derives from a project path before the run: the result
// document and back-up names next to the project, and the project directory
// in which the readers find external data files.
struct ResBacNames {
    my_string result_doc_path;   // input file without extension + ".htm"
    my_string backup_path;       // input file without extension + ".bac"
    my_string project_dir;       // directory part of result_doc_path, with its final separator
};
ResBacNames build_res_bac_names(my_string const& input_file);
