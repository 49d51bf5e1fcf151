#include "report/result_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "report/browser_pages.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

// The size of the file open at fd; 0 when it cannot be told.
std::uintmax_t file_size(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// The last characters of the file of size bytes open at fd, at most count
// of them; fewer when they cannot be read.
std::string file_tail(int fd, std::uintmax_t size, std::uintmax_t count)
{
    std::uintmax_t const start = size > count ? size - count : 0;
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    ssize_t const n = pread(fd, tail.data(), tail.size(), static_cast<off_t>(start));
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return tail;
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

// Where the previous run's foot starts in an XML document of size bytes:
// just after the end tag of its last data block, when only line ends, the
// root end tag and line ends follow. Returns size when the document has no
// such foot (a run that stopped before writing it), so the run appends.
std::uintmax_t xml_continue_position(int fd, my_string const& path, std::uintmax_t size)
{
    std::string const tail = file_tail(fd, size, 4096);
    my_string const data_end = TavXmlTags::dataTag.end();
    std::size_t const root = tag_before(tail, trim_end(tail, tail.size()), TavXmlTags::rootTag.end());
    if (root != std::string::npos) {
        std::size_t const data = tag_before(tail, trim_end(tail, root), data_end);
        if (data != std::string::npos)
            return size - tail.size() + data + static_cast<std::size_t>(data_end.length()) - 1;
    }
    if (_AOS_ != nullptr)
        *_AOS_ << "\nThe result document " << path
               << " does not end as a complete document: this run is appended at its end.\n";
    return size;
}

// Cuts an earlier XML document open at fd after its last data block: this
// run's foot writes the closing lines again.
void continue_xml_document(int fd, my_string const& path, std::uintmax_t size)
{
    if (ftruncate(fd, static_cast<off_t>(xml_continue_position(fd, path, size))) != 0 && _AOS_ != nullptr)
        *_AOS_ << "\nThe result document " << path << " could not be cut after its last data block ("
               << std::strerror(errno) << "): this run is appended at its end.\n";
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

bool open_result_document(OutputFile& doc, my_string const& path, bool xml, bool append)
{
    doc = open_for_writing(path.text(), append ? std::ios::app : std::ios::trunc);
    if (!append) {
        my_string const stem = result_doc_stem(path);
        remove_own_file((stem + ".js").text());
        remove_own_file((stem + "_tree.htm").text());
        return false;
    }
    std::uintmax_t const size = doc.is_open() ? file_size(doc.descriptor()) : 0;
    if (size == 0) return false;
    if (xml) continue_xml_document(doc.descriptor(), path, size);
    return true;
}

// The tree starts anew unless it belongs to the document being continued,
// and the document gets its head only when it is new: a tree without its
// document, or a document without its tree, never gets a second head in the
// middle of the document.
void begin_result_run(ResultDocNames const& names, std::ostream& doc, RunOpening const& run)
{
    print_html_frames_output(names, run.project_file);
    bool const tree_continued = run.doc_continued && is_continuable_file(names.tree_data_path.text());
    if (!tree_continued) {
        OutputFile tree = open_for_writing(names.tree_data_path.text(), std::ios::trunc);
        my_string project_name = run.project_file;
        project_name.rm_path();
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
