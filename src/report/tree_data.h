// The navigation tree of the result browser.
//
// Beside every result document lies a tree data file (x.js): a JavaScript
// file that builds the browser's navigation tree through the functions of
// the tree script (gFld a folder, insFld insert a folder, gLnk a link,
// insDoc insert a leaf). Its head sets the tree's display switches and the
// root folder foldersTree; aux1, aux2 ... hold the most recent folder opened
// at each level. Every section of the result document adds one line to it,
// together with a named anchor in the document that the line links to.
//
// TJSOut writes the lines; the entry writers append a leaf or a folder and
// write the matching anchor. The tree script shows titles as markup: the
// root title is given as markup (foldersTree wraps it in <i>), while the
// titles of folders and leaves are plain text and get their markup
// characters escaped. Titles and links are escaped for the script's string
// literals, and blanks in links are written as "%20".
#pragma once

#include <ostream>

#include "foundation/my_string.h"

class TJSOut {
public:
    explicit TJSOut(std::ostream& out) : out_(out) {}

    // The head of the tree data: display switches, icon path and root folder
    // (title given as markup).
    // The second argument (the project directory) is taken for the callers'
    // sake and not written.
    void foldersTree(my_string const& icon_dir, my_string const& spare, my_string const& title,
                     my_string const& link);
    // A folder under the last folder of level - 1 (under the root at level 1).
    void aux(int level, my_string const& title, my_string const& link);
    // A leaf under the last folder of the level (under the root at level 0).
    void doc(int level, my_string const& title, my_string const& link);

private:
    std::ostream& out_;   // borrowed
};

// What the entry writers need of the current run: the open result document,
// its form and the names that lead from the tree to its anchors.
struct ResultDocContext {
    std::ostream* result_file = nullptr;   // borrowed; no anchor is written when null
    bool xml = false;                      // the document is XML (XMLOutput 1)
    my_string result_doc_path;
    my_string tree_data_path;
    my_string run_stamp;
};

// Anchor name of a section: the run stamp without blanks and tabs, with
// ':', '/' and '\' made '_', followed by the suffix.
my_string section_anchor_name(my_string const& run_stamp, my_string const& suffix);

// Menu entries of the genetic-structure analyses are written while it is set
// (true at start); the outlier-locus scan clears it while it reruns those
// analyses on its own data.
extern bool htmlOutput;

// Writes an anchor into the result document and appends a leaf (doc) or a
// folder (aux) titled title at level to the tree data, linked to the anchor.
void print_js_doc_entry(ResultDocContext const& run, int level, char const* suffix, char const* title);
void print_js_aux_entry(ResultDocContext const& run, int level, char const* suffix, char const* title);

// Appends the leaf that opens the log file (named by log_file_name) to the
// tree data file.
void print_js_tavimoro_log_entry(my_string const& tree_data_path, my_string const& log_file_name);
