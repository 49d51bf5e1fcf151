#include "report/result_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "report/browser_pages.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

// How much of the end of an earlier XML document is read for its foot.
constexpr std::size_t foot_search = 1 << 16;

enum class Earlier { none, read, unread };

// The earlier file at path, when it is a file a run may continue: opened
// once, in in, its size, and its last bytes (at most tail_length) in tail,
// read through the descriptor checked, as every input is read (a read that
// a signal interrupted tried again). none when there is no such file;
// unread, reported naming the file, when it cannot be read: a run that went
// on would take the document's foot for missing and append after it.
Earlier read_earlier_end(char const* path, std::size_t tail_length, std::string& tail, std::uint64_t& size,
                         FileDescriptor& in)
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
    std::size_t const length = static_cast<std::size_t>(std::min<std::uint64_t>(size, tail_length));
    if (!read_at(in.get(), tail, length, static_cast<off_t>(size - length))) {
        report_unread_file(path, errno);
        return Earlier::unread;
    }
    return Earlier::read;
}

// Strips the blanks and line ends that precede position end of text.
std::size_t trim_end(std::string const& text, std::size_t end)
{
    while (end > 0 && std::string(" \t\r\n").find(text[end - 1]) != std::string::npos) --end;
    return end;
}

// Where tag (without its newline) starts when text ends with it just before
// position end; npos otherwise.
std::size_t tag_before(std::string const& text, std::size_t end, my_string const& tag)
{
    std::size_t const n = static_cast<std::size_t>(tag.length()) - 1;
    return end >= n && text.compare(end - n, n, tag.text(), n) == 0 ? end - n : std::string::npos;
}

// True when text holds what at position end.
bool ends_with_at(std::string const& text, std::size_t end, std::string_view what)
{
    return end >= what.size() && text.compare(end - what.size(), what.size(), what) == 0;
}

// Where the comments, processing instructions and blanks that end just
// before position end of text start (end when there are none).
std::size_t before_comments(std::string const& text, std::size_t end)
{
    for (std::size_t start;; end = start) {
        end = trim_end(text, end);
        start = std::string::npos;
        if (ends_with_at(text, end, "-->") && end >= 7)
            start = text.rfind("<!--", end - 7);
        else if (ends_with_at(text, end, "?>") && end >= 4)
            start = text.rfind("<?", end - 4);
        if (start == std::string::npos) return end;
    }
}

// Where the previous run's foot starts in the text of an XML document: just
// after the end tag of its last data block, or after the comments (or
// processing instructions) that follow it, when only blanks and the root
// end tag follow them; a comment a user wrote there stays before the new
// run. Returns the text's size when the document has no such foot (a run
// that stopped before writing it), so the run appends; npos when text
// follows the root end tag (a comment there would come to stand inside the
// document's root element).
std::size_t xml_continue_position(std::string const& text, my_string const& path)
{
    std::size_t const end = trim_end(text, text.size());
    std::size_t const after_root = before_comments(text, end);
    std::size_t const root = tag_before(text, after_root, TavXmlTags::rootTag.end());
    if (root != std::string::npos &&
        tag_before(text, before_comments(text, root), TavXmlTags::dataTag.end()) != std::string::npos)
        return after_root == end ? trim_end(text, root) : std::string::npos;
    if (_AOS_ != nullptr)
        *_AOS_ << "\nThe result document " << path
               << " does not end as a complete document: this run is appended at its end.\n";
    return text.size();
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
    std::string tail;
    std::uint64_t size = 0;
    switch (read_earlier_end(path.text(), xml ? foot_search : 0, tail, size, earlier)) {
    case Earlier::none: return DocumentStart::anew;
    case Earlier::unread: return DocumentStart::earlier_unread;
    case Earlier::read: break;
    }
    std::size_t const foot = xml ? xml_continue_position(tail, path) : tail.size();
    if (foot == std::string::npos) {
        report_not_written("cannot continue", path.text(),
                           "it holds comments after the end tag of its root element: remove them to continue it");
        return DocumentStart::not_continuable;
    }
    join_at = size - tail.size() + foot;
    return DocumentStart::continued;
}

// The tree starts anew unless it belongs to the document being continued,
// and the document gets
// its head only when it is new: a tree without its document, or a document
// without its tree, never gets a second head in the middle of the document.
void begin_result_run(ResultDocNames const& names, std::ostream& doc, RunOpening const& run)
{
    print_html_frames_output(names, run.project_file);
    // A continued tree takes only this run's entries, joined to the
    // earlier tree when the run's files are put in place.
    if (!run.doc_continued || !is_continuable_file(run.earlier_tree_data.text())) {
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
