// Writes a small sample result into a working directory, the way a project
// run writes it, to look at the result browser: the HTML result of the
// project "demo project" (one run) and the XML result of "demo xml" (two
// runs, the second continuing the document of the first). The working
// directory is the directory of the browser's script and style files.
//
// Usage: make_sample_result WORKING_DIR
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "report/result_document.h"
#include "report/result_names.h"
#include "report/result_staging.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

// The double quotes, ampersand and angle brackets are characters with a meaning in markup or
// quoted strings. The names reach the tag attributes and the tree entries as they stand, and the
// report text through report_text.
std::vector<std::string> const sample_names = {"Pop 1", "Lake \"Blue\"", "R&D <north>"};

// Preformatted text of a sample result, with its markup characters escaped.
std::string report_text(std::string const& text)
{
    return escape_markup(text.c_str()).text();
}

// The text is escaped in both forms, but the tag around it is written only for XML; in HTML, pop
// shows only if the text itself names it.
void write_element(std::ostream& doc, bool xml, char const* element, std::string const& pop, std::string const& text)
{
    TXmlTag tag(element);
    tag.attr_name = "pop";
    tag.attr_value = pop.c_str();
    if (xml) doc << tag.open();
    doc << report_text(text);
    if (xml) doc << tag.close();
}

// Builds one run in a staged document: plan the start, open at the join, write the run, close,
// then put it in place. The tree entries go along with the text they belong to.
void write_run(std::string const& working_dir, std::string const& result_dir, std::string const& project, bool xml,
               char const* run_time, int run_number)
{
    std::string const project_file = result_dir + project + ".tvp";
    my_string const doc_path = make_result_doc_path(project_file.c_str(), xml);
    ResultStaging staging(doc_path, true);
    // Without a staging area the run is left out silently, and write_project goes on to the next
    // one.
    if (!staging.open()) return;
    ResultDocNames const names = make_result_doc_names(doc_path, working_dir.c_str(), run_time);
    // The time is shared by all tags, so it is set for each run before its first tag is made.
    TXmlTag::time = run_time;

    std::uint64_t join_at = 0;
    FileDescriptor earlier_doc;
    // The plan decides whether the run continues an earlier document; join_at and earlier_doc then
    // tell open_document where to go on. The descriptor is moved there and must not be used
    // afterwards.
    DocumentStart const start = plan_result_document(doc_path, xml, true, join_at, earlier_doc);
    OutputFile doc = staging.open_document(std::move(earlier_doc), join_at);
    RunOpening const run{xml, true, start == DocumentStart::continued, result_doc_stem(doc_path) + ".js",
                         project_file.c_str(), result_dir.c_str(), (result_dir + "Tavimoro_log.txt").c_str(),
                         run_time};
    begin_result_run(names, doc, run);
    ResultDocContext const entry{&doc, xml, names.result_doc_path, names.tree_data_path, names.run_stamp};

    TXmlTag run_tag("run");
    if (xml) doc << run_tag.open();
    doc << "\n" << std::string(68, '/') << "\nRUN NUMBER " << run_number << " (" << run_time << ")\n"
        << std::string(68, '/') << "\n\n";
    if (xml) doc << run_tag.close();

    print_js_doc_entry(entry, 1, "_run_information", "Settings");
    // The 3 is fixed text and has to be changed by hand along with sample_names.
    doc << "\nProject information:\n--------------------\n\tNbSamples      =  3\n\tDataType       =  DNA\n\n";

    {
        // Appending keeps the entries already in the tree file, and the block ends this stream
        // before the next entries are given the same path.
        OutputFile tree = open_for_writing(names.tree_data_path.text(), std::ios::app);
        TJSOut(tree).aux(2, "Samples", "");
    }
    int index = 0;
    for (std::string const& name : sample_names) {
        // Counting from 0 keeps the suffixes unique and free of the names' special characters:
        // "Pop 1" gets _pop0 and _pop0_div.
        std::string const suffix = "_pop" + std::to_string(index++);
        print_js_aux_entry(entry, 3, suffix.c_str(), name.c_str());
        print_js_doc_entry(entry, 3, (suffix + "_div").c_str(), "Molecular diversity");
        write_element(doc, xml, "molDiversity", name,
                      "\nSample : " + name + "\n\n  Number of gene copies   :  24\n  Number of haplotypes    :   5\n"
                      "  Gene diversity          :   0.7935 +/- 0.0521\n");
    }

    print_js_aux_entry(entry, 2, "_pop_gen_struct", "Genetic structure (samp=pop)");
    print_js_doc_entry(entry, 2, "_pop_amova", "AMOVA");
    // Fixed figures, not computed: three samples of 24 gene copies give 3 - 1 = 2 and 72 - 3 = 69
    // degrees of freedom.
    write_element(doc, xml, "AMOVA", "all",
                  "\nSource of      d.f.   Sum of     Variance    Percentage\nvariation             squares   components  of variation\n"
                  "Among pops       2     12.500     0.41667     21.28\nWithin pops     69    106.333     1.54106     78.72\n");
    print_html_results_footer(doc, xml);
    // Closed first, so that buffered text is written out before the document is put in place.
    doc.close();
    if (!staging.put_in_place()) std::cerr << "cannot put " << doc_path << " in place\n";
}

void write_project(std::string const& working_dir, std::string const& project, bool xml,
                   std::vector<char const*> const& run_times)
{
    std::string const result_dir = working_dir + project + ".res/";
    // The directory must exist before the log is opened, as a file stream does not create it.
    std::filesystem::create_directories(result_dir);
    std::ofstream(result_dir + "Tavimoro_log.txt") << "Log of the sample result of " << project << "\n";
    int run_number = 1;
    // Runs go in order, each put in place before the next is planned.
    for (char const* run_time : run_times) write_run(working_dir, result_dir, project, xml, run_time, run_number++);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_sample_result WORKING_DIR\n";
        return 2;
    }
    // Later paths are joined by plain concatenation, so the slash is needed: "out" under /tmp
    // becomes /tmp/out/, then /tmp/out/demo xml.res/.
    std::string const working_dir = std::filesystem::absolute(argv[1]).string() + "/";
    write_project(working_dir, "demo project", false, {"05/03/24 at 14:07:09"});
    write_project(working_dir, "demo xml", true, {"05/03/24 at 14:07:09", "05/03/24 at 15:12:40"});
    return 0;
}
