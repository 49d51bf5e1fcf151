#include "report/text_escape.h"

my_string escape_markup(my_string const& text)
{
    my_string result;
    for (int i = 0; i < text.length(); ++i) {
        char const c = text.text()[i];
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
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
