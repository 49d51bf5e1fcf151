/*
 * Writes the two small HTML pages through which a browser shows a run's results.
 * print_html_frames_output calls one writer for each page, and both take their paths from the same
 * ResultDocNames. Links between the run's own files are bare file names, so those files must stay
 * together in one directory. The tree script and its browser detection script are named by a file
 * URL with their directory instead.
 */
#include "report/browser_pages.h"

#include <fstream>

#include "foundation/file_helpers.h"
#include "report/text_escape.h"

namespace {

// A link to a file beside the page: the link without the directory.
my_string local_link(my_string const& path)
{
    // The directory is taken off after link_to_path has run, so the result is still in the form
    // that function gives to links. It resolves only from a page in the same directory.
    my_string link = link_to_path(path);
    link.rm_path();
    return link;
}

// This text and the next are written inside an HTML comment on both pages, so neither may contain
// the sequence that ends a comment.
char const* const script_origin = "\nThe tree script ftiens4.js is the one of the browser folder of the tavicore sources.";
char const* const script_author = "\nIt was written by the tavicore developers.";

// The title and both frame sources go through escape_markup last, after their directories are
// removed, because a project or file name may hold characters that mean something in markup.
void write_frame_page(ResultDocNames const& names, my_string const& project_file)
{
    OutputFile page = open_for_writing(names.frame_page_path.text(), std::ios::trunc);
    my_string project_name = project_file;
    project_name.rm_path();
    page << "\n<html>" << "\n<!--Tavimoro results frame file-->\n" << "\n<head>"
         << "\n<title> Tavimoro Result Browser - " << escape_markup(project_name) << "\n</title>"
         << "\n<script>"
         << "\nfunction op() { //This function is used with folders that do not open pages themselves. See online docs."
         << "\n}" << "\n</script>" << "\n</head>" << "\n" << "\n<!--"
         << "\nThis frameset document includes the Treeview script." << script_origin << script_author
         << "\n-->" << "\n" << "\n<FRAMESET cols=\"200,*\">" << "\n  <FRAME src=\""
         << escape_markup(local_link(names.tree_page_path)) << "\" name=\"treeframe\">" << "\n  <FRAME SRC=\""
         << escape_markup(local_link(names.result_doc_path)) << "\" name=\"basefrm\">" << "\n</FRAMESET>"
         << "\n" << "\n" << "\n</html>" << "\n";
}

// Scripts run in page order: detection, tree script, then the run's data, which calls functions of
// the tree script. The body can draw the tree only after all three. The detection script is sought
// beside the tree script: a link ending in b/ftiens4.js gives one ending in b/ua.js.
void write_tree_page(ResultDocNames const& names)
{
    OutputFile page = open_for_writing(names.tree_page_path.text(), std::ios::trunc);
    my_string const script = link_to_path(names.tree_script_path);
    my_string detection = script;
    detection.extract_path();
    detection += "ua.js";
    page << "\n   <!--" << "\n     This frameset document includes the Treeview script." << script_origin
         << script_author << "\n    -->" << "\n" << "\n<html>" << "\n" << "\n<head>" << "\n" << "\n<style>"
         << "\n   BODY {background-color: white}" << "\n   TD {font-size: 8pt;"
         << "\n       font-family: verdana,helvetica;" << "\n\t   text-decoration: none;}"
         << "\n   A  {text-decoration: none;" << "\n       color: black}" << "\n"
         << "\n    .specialClass {font-family:garamond; font-size:12pt;color:green;font-weight:bold;text-decoration:underline}"
         << "\n</style>" << "\n" << "\n" << "\n<!-- Code for browser detection -->" << "\n<script src=\"file:///"
         << escape_markup(detection) << "\"></script>" << "\n" << "\n<!-- Infrastructure code for the tree -->"
         << "\n<script src=\"file:///" << escape_markup(script) << "\"></script>" << "\n"
         << "\n<!-- Execution of the code that actually builds the specific tree."
         << "\n     The variable foldersTree creates its structure with calls to"
         << "\n\t  gFld, insFld, and insDoc -->" << "\n<script src=\""
         << escape_markup(local_link(names.tree_data_path)) << "\"></script>" << "\n" << "\n</head>" << "\n"
         << "\n<body topmargin=16 marginheight=16>" << "\n"
         << "\n<!-- Removing this link will make the script stop from working -->"
         << "\n<div style=\"position:absolute; top:0; left:0; \"><table border=0><tr><td><font size=-2><a "
         << "style=\"font-size:7pt;text-decoration:none;color:silver\" href=\"file:///" << escape_markup(script)
         << "\"" << " target=_blank>JavaScript Tree Menu</a></font></td></tr></table></div>" << "\n"
         << "\n<!-- Build the browser's objects and display default view of the tree. -->"
         << "\n<script>initializeDocument()</script>" << "\n<noscript>"
         << "\nA tree for site navigation will open here if you enable JavaScript in your browser."
         << "\n</noscript>" << "\n" << "\n</html>" << "\n" << "\n";
}

}  // namespace

void print_html_frames_output(ResultDocNames const& names, my_string const& project_file)
{
    write_frame_page(names, project_file);
    write_tree_page(names);
}
