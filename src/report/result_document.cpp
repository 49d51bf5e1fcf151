#include "report/result_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "report/browser_pages.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "report/xml_foot.h"
#include "report/xml_tags.h"

namespace {

enum class Earlier { none, open, unread };

// The earlier file at path, when it is a file a run may continue: opened
// once, in in, with its size. none when there is no such file; unread,
// reported naming the file, when it cannot be read: a run that went on
// would take the document's foot for missing and append after it.
Earlier open_earlier(char const* path, std::uint64_t& size, FileDescriptor& in)
{
    in = open_continuable_file(path);
    if (!in.is_open()) {
        if (errno == 0) return Earlier::none;
        report_unread_file(path, errno);
        return Earlier::unread;
    }
    struct stat st;
    if (fstat(in.get(), &st) != 0) {
        report_unread_file(path, errno);
        return Earlier::unread;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return Earlier::open;
}

// Where the run continues the XML document at path, of size bytes, open at
// in: just before the end tag of its root element (after whatever a user
// wrote before it), or at its end when its run stopped before its foot.
// The document is read through the descriptor checked, as every input is
// read (a read that a signal interrupted tried again). How it cannot be
// continued is reported, naming the document.
DocumentStart plan_xml_join(my_string const& path, std::uint64_t size, FileDescriptor const& in,
                            std::uint64_t& join_at)
{
    XmlFoot const foot = read_xml_foot(
        [&in](char* into, std::size_t n, std::uint64_t at) {
            return read_at(in.get(), into, n, static_cast<off_t>(at));
        },
        size);
    switch (foot.kind) {
    case XmlFoot::Kind::complete: join_at = foot.join_at; return DocumentStart::continued;
    case XmlFoot::Kind::unfinished:
        if (_AOS_ != nullptr)
            *_AOS_ << "\nThe result document " << path
                   << " does not end as a complete document: this run is appended at its end.\n";
        join_at = foot.join_at;
        return DocumentStart::continued;
    case XmlFoot::Kind::annotated_after_root:
        report_not_written("cannot continue", path.text(),
                           "it holds comments or processing instructions after the end tag of its root element: "
                           "remove them to continue it");
        return DocumentStart::not_continuable;
    case XmlFoot::Kind::malformed:
        report_not_written("cannot continue", path.text(),
                           ("it is not well-formed XML: " + foot.fault +
                            "; mend it, or move it away to start a new document")
                               .c_str());
        return DocumentStart::not_continuable;
    case XmlFoot::Kind::unsupported:
        report_not_written("cannot continue", path.text(),
                           ("it " + foot.fault + "; move it away to start a new document").c_str());
        return DocumentStart::not_continuable;
    case XmlFoot::Kind::unread: break;
    }
    report_unread_file(path.text(), errno);
    return DocumentStart::earlier_unread;
}

// True when the earlier tree data goes on naming the earlier runs: those
// of the document the run continues, or, when under the append flag the
// run starts a document of the other kind (XMLOutput changed), those of
// the earlier document of that kind, which stays beside the new one. The
// tree then names the runs of both documents, each entry linking to its
// own.
bool tree_continued(ResultDocNames const& names, RunOpening const& run)
{
    if (!is_continuable_file(run.earlier_tree_data.text())) return false;
    if (run.doc_continued) return true;
    my_string const other_kind = result_doc_stem(names.result_doc_path) + (run.xml ? ".htm" : ".xml");
    return run.append && is_continuable_file(other_kind.text());
}

}  // namespace

void print_html_results_header(std::ostream& doc, bool xml, my_string const& tree_style_path)
{
    if (xml) {
        my_string sheet = tree_style_path;
        sheet.extract_path();
        sheet += "TavimoroStyleSheet.xsl";
        sheet = link_to_path(sheet);
        doc << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" << "\n<?xml-stylesheet type=\"text/xsl\" href=\""
            << "file:///" << escape_markup(sheet) << "\"?>" << "\n<!--Tavimoro results file-->\n" << "\n"
            << TavXmlTags::rootTag.write() << "\n" << TavXmlTags::dataTag.write() << "\n";
    } else {
        doc << "\n<html>" << "\n<!--Tavimoro results file-->\n" << "\n<head>" << "\n<style>"
            << "\nBODY {background-color: white; font-size: 8pt; font-family: Courier New}" << "\n</style>"
            << "\n</head>\n" << "\n<body bgcolor=white>\n" << "\n<PRE>" << "\n";
    }
    doc.flush();
}

void print_html_results_footer(std::ostream& doc, bool xml)
{
    if (xml)
        doc << "\n" << TavXmlTags::dataTag.end() << "\n" << TavXmlTags::rootTag.end() << "\n";
    else
        doc << "\n</body>" << "\n</PRE>" << "\n</html>\n" << "\n";
    doc.flush();
}

DocumentStart plan_result_document(my_string const& path, bool xml, bool append, std::uint64_t& join_at,
                                   FileDescriptor& earlier)
{
    if (!append) return DocumentStart::anew;
    std::uint64_t size = 0;
    switch (open_earlier(path.text(), size, earlier)) {
    case Earlier::none: return DocumentStart::anew;
    case Earlier::unread: return DocumentStart::earlier_unread;
    case Earlier::open: break;
    }
    if (xml) return plan_xml_join(path, size, earlier, join_at);
    join_at = size;
    return DocumentStart::continued;
}

// The tree starts anew unless it belongs to the document being continued
// or to the earlier document of the other kind kept beside a new one, and
// the document gets its head only when it is new: a tree without its
// document, or a document without its tree, never gets a second head in
// the middle of the document.
void begin_result_run(ResultDocNames const& names, std::ostream& doc, RunOpening const& run)
{
    print_html_frames_output(names, run.project_file);
    // A continued tree takes only this run's entries, joined to the
    // earlier tree when the run's files are put in place.
    if (!tree_continued(names, run)) {
        my_string project_name = run.project_file;
        project_name.rm_path();
        OutputFile tree = open_for_writing(names.tree_data_path.text(), std::ios::trunc);
        TJSOut(tree).foldersTree(names.script_dir, run.project_dir,
                                 my_string("TAVIMORO RESULTS (") + escape_markup(project_name) + ")", "");
        tree.close();
        print_js_tavimoro_log_entry(names.tree_data_path, run.log_file_name);
    }
    if (run.doc_continued) {
        if (run.xml)
            doc << "\n" << TavXmlTags::dataTag.write() << "\n";
        else
            doc << "\n<PRE>\n";
    } else {
        print_html_results_header(doc, run.xml, names.tree_style_path);
    }
    doc << THeader{"Tavimoro results"};
    ResultDocContext const entry{&doc, run.xml, names.result_doc_path, names.tree_data_path, names.run_stamp};
    print_js_aux_entry(entry, 1, "", (my_string("Run of ") + run.run_time).text());
}
