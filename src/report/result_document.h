// The result document of a project run: its head and foot in the HTML and
// the XML form, its opening (anew or continuing the document of an earlier
// run) and the opening sequence of a run, which writes the browser pages,
// starts or continues the navigation tree and the document, and enters the
// run's header and its "Run of" folder.
//
// An HTML document is a <PRE> text continued by appending. An XML document
// is one Tavimoro root element holding data blocks; a continued XML document
// is read as XML reads it and taken up to the end tag of its root
// element, so the new run leaves out the closing lines and its own foot
// writes them again: the document keeps exactly one root end tag, and what
// a user wrote before it (comments, processing instructions, CDATA
// sections, text, elements) stays before the new run. A document that ends
// inside its root element (its run stopped early) loses nothing: the new
// run is appended at its end. One with comments or processing instructions
// after its root end tag, or whose end is not well-formed XML, is not
// continued, nor one that the reader does not continue for another reason
// (UTF-16, nesting past its bound, a root other than Tavimoro), named.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/file_descriptor.h"
#include "foundation/my_string.h"
#include "report/result_names.h"

// Writes the head of the document (XML when xml is set) and flushes. The XML
// head names the style sheet TavimoroStyleSheet.xsl in the directory of
// tree_style_path.
void print_html_results_header(std::ostream& doc, bool xml, my_string const& tree_style_path);

// Writes the foot of the document and flushes.
void print_html_results_footer(std::ostream& doc, bool xml);

// How the run's result document starts.
enum class DocumentStart {
    anew,             // a new document
    continued,        // the earlier document continued
    earlier_unread,   // the end of the earlier document could not be read (reported)
    not_continuable,  // the earlier document cannot take the run (reported)
    not_opened,       // the document could not be made (reported)
};

// How the run's result document at path starts. With append set, an
// existing document at path that is a file of the run's own with some bytes
// (one link, not a link) is continued: earlier holds it open (the one open
// through which it is read), and join_at is where the run's text goes, the
// end of an HTML document, and in an XML document the end of what precedes
// its root end tag (its end when it has no foot);
// a new document is made otherwise, which replaces the earlier document
// of its kind when the run's files are put in place.
[[nodiscard]] DocumentStart plan_result_document(my_string const& path, bool xml, bool append,
                                                 std::uint64_t& join_at, FileDescriptor& earlier);

// What the opening sequence of a run needs besides the names.
struct RunOpening {
    bool xml = false;              // XMLOutput
    bool append = false;           // append flag of the project block
    bool doc_continued = false;    // plan_result_document continued the earlier document
    my_string earlier_tree_data;   // the tree data file of the earlier runs, continued with the document
    my_string project_file;        // project path; its file name titles the tree and the pages
    my_string project_dir;         // result directory (taken by the tree head, not written)
    my_string log_file_name;       // the log the tree's log entry opens
    my_string run_time;            // the run's time stamp, "%d/%m/%y at %H:%M:%S"
};

// The opening sequence of a run: the frame and tree pages; the tree head,
// log entry and document head, or the continuation text of an earlier
// document; the header "Tavimoro results" and the level-1 folder "Run of "
// followed by the run's time.
void begin_result_run(ResultDocNames const& names, std::ostream& doc, RunOpening const& run);
