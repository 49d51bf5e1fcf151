#include "report/text_escape.h"

#include <string>

namespace {

// A byte that is no character of XML 1.0: the controls below 0x20 but TAB,
// LF and CR. (NUL cannot occur: it ends the text.)
bool refused_by_xml(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

my_string link_to_path(my_string const& path)
{
    my_string const blanks_escaped = path.convert_blank_to_html_blank();
    my_string link;
    for (int i = 0; i < blanks_escaped.length(); ++i) {
        char const c = blanks_escaped.text()[i];
        if (c == '\\')
            link += "%5C";
        else
            link += c;
    }
    return link;
}

my_string escape_markup(my_string const& text)
{
    std::string result;   // held whole: a note may be longer than a string assignment takes
    for (int i = 0; i < text.length(); ++i) {
        char const c = text.text()[i];
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default:
            if (refused_by_xml(static_cast<unsigned char>(c)))
                result += "&#xFFFD;";
            else
                result += c;
        }
    }
    return whole_text(result);
}

my_string escape_js_string(my_string const& text)
{
    my_string result;
    for (int i = 0; i < text.length(); ++i) {
        char const c = text.text()[i];
        switch (c) {
        case '\\': result += "\\\\"; break;
        case '"': result += "\\\""; break;
        case '\'': result += "\\'"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        default: result += c;
        }
    }
    return result;
}
