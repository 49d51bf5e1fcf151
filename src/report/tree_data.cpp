/*
 * Writes the lines of the navigation tree and the anchors they lead to. Each entry writer opens
 * the tree data file for appending, puts an anchor into the result document if one is open, and
 * has TJSOut write the line with a link to that anchor. Since lines refer to script variables set
 * by earlier ones, the order of calls shapes the tree.
 */
#include "report/tree_data.h"

#include <fstream>
#include <string>

#include "foundation/file_helpers.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"


bool htmlOutput = true;
namespace {

// A title as the tree script takes it: the script shows titles as markup.
my_string script_title(my_string const& title)
{
    // Markup first, then the literal, as the script undoes them in reverse: a"b' becomes
    // a&quot;b\'.
    return escape_js_string(escape_markup(title));
}

// A link as the tree script takes it: a link to a path, escaped for a string literal.
my_string script_link(my_string const& link)
{
    return escape_js_string(link_to_path(link));
}

my_string level_tabs(int level)
{
    // A negative level would turn into a huge count, hence the floor of 0.
    return my_string(std::string(level > 0 ? level : 0, '\t').c_str());
}

void write_anchor(ResultDocContext const& run, my_string const& name)
{
    // Without a document only the anchor is left out; the tree line is still written.
    if (run.result_file == nullptr) return;
    if (run.xml)
        *run.result_file << xml_anchor{name};
    else
        *run.result_file << html_anchor{name};
}

// The common steps of both entry writers; line writes the tree line.
template <typename TreeLine>
void print_js_entry(ResultDocContext const& run, char const* suffix, TreeLine line)
{
    OutputFile tree = open_for_writing(run.tree_data_path.text(), std::ios::app);
    my_string const anchor = section_anchor_name(run.run_stamp, suffix);
    write_anchor(run, anchor);
    // A copy, since rm_path changes the string in place; the link names the document without its
    // directory.
    my_string link = run.result_doc_path;
    link.rm_path();
    link += "#";
    link += anchor;
    TJSOut out(tree);
    line(out, link);
}

}  // namespace

void TJSOut::foldersTree(my_string const& icon_dir, my_string const&, my_string const& title,
                         my_string const& link)
{
    my_string const icons = link_to_path(icon_dir);
    out_ << "\nUSETEXTLINKS = 1" << "\nSTARTALLOPEN = 0" << "\nWRAPTEXT = 1" << "\nPRESERVESTATE = 0"
         << "\nHIGHLIGHT = 1" << "\nICONPATH = 'file:///" << escape_js_string(icons)
         << "'    //change if the gif's folder is a subfolder, for example: 'images/'" << "\n\n"
         << "foldersTree = gFld(\"<i>" << escape_js_string(title) << "</i>\", \"" << script_link(link)
         << "\")\n";
}

// Level 2 writes "aux2 = insFld(aux1, ...", so a level 1 folder must come before it. The level
// must be at least 1, and a later folder of the same level takes over the variable.
void TJSOut::aux(int level, my_string const& title, my_string const& link)
{
    out_ << level_tabs(level) << "aux" << level << " = insFld(";
    if (level == 1)
        out_ << "foldersTree";
    else
        out_ << "aux" << level - 1;
    out_ << ", gFld(\"" << script_title(title) << "\", \"" << script_link(link) << "\"))\n";
}

// Here the level is that of the parent folder itself: 2 puts the leaf under aux2, where aux would
// use aux1.
void TJSOut::doc(int level, my_string const& title, my_string const& link)
{
    out_ << level_tabs(level) << "insDoc(";
    if (level != 0)
        out_ << "aux" << level;
    else
        out_ << "foldersTree";
    out_ << ", gLnk(\"R\", \"" << script_title(title) << "\", \"" << script_link(link) << "\"))\n";
}

my_string section_anchor_name(my_string const& run_stamp, my_string const& suffix)
{
    // The suffix is added after the clean-up and so stays as given. Anchor and link both take
    // their name from here, which keeps them equal.
    my_string name = run_stamp;
    name.remove_blanks();
    name.convert_to_underline();
    name += suffix;
    return name;
}

void print_js_doc_entry(ResultDocContext const& run, int level, char const* suffix, char const* title)
{
    print_js_entry(run, suffix, [&](TJSOut& out, my_string const& link) { out.doc(level, title, link); });
}

void print_js_aux_entry(ResultDocContext const& run, int level, char const* suffix, char const* title)
{
    print_js_entry(run, suffix, [&](TJSOut& out, my_string const& link) { out.aux(level, title, link); });
}

void print_js_tavimoro_log_entry(my_string const& tree_data_path, my_string const& log_file_name)
{
    OutputFile tree = open_for_writing(tree_data_path.text(), std::ios::app);
    my_string log_name = log_file_name;
    log_name.rm_path();
    tree << "insDoc(" << "foldersTree" << ", gLnk(\"R\", \"" << "Tavimoro log file" << "\", \""
         << script_link(log_name) << "\"))\n";
}
