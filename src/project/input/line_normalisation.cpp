#include "project/input/line_normalisation.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/text_lines.h"

namespace project {

namespace {

char const* const whitespace_declaration = "LocusSeparator=WHITESPACE";

// The project reader tests these keywords before "LOCUSSEPARATOR": a line
// holding one of them is read as that keyword's line, not as a declaration.
char const* const keywords_before_separator[] = {"TITLE", "NBSAMPLES", "DATATYPE", "GENOTYPICDATA"};

bool counts_as_blank(char c, char separator)
{
    return c == ' ' || c == '\t' || c == '\r' || (separator != no_separator && c == separator);
}

// True when the project reader takes the line (upper-cased) as a
// LocusSeparator declaration with a value to read.
bool declares_separator(my_string const& upper)
{
    if (!upper.contains("LOCUSSEPARATOR")) return false;
    for (char const* keyword : keywords_before_separator)
        if (upper.contains(keyword)) return false;
    return upper.find_first_of('=') > 0;
}

// The value of a quoted keyword as the reader takes it: between the line's
// first two quotes (double, else single) when the value holds one, the text
// after the opening quote when it is not closed, else the text after '='.
my_string quoted_value(my_string const& text)
{
    my_string value = text.extract_after('=');
    char quote = value.contains('"') ? '"' : value.contains('\'') ? '\'' : '\0';
    if (quote == '\0') return value;
    value = text.extract_after(quote);
    int close = value.find_first_of(quote);
    if (close >= 0) value.set_length(close);
    return value;
}

// The separator that a declaration sets, read as the project reader reads
// it. NONE gives none; so does a value that is not one character, which the
// reader reports and replaces by the blank, a separator needing no change.
char declared_value(my_string const& text, my_string const& upper)
{
    if (upper.contains("TAB")) return '\t';
    if (upper.contains("WHITESPACE")) return ' ';
    if (upper.contains("NONE") || upper.contains("\\0")) return no_separator;
    my_string value = quoted_value(text);
    value.remove_blanks();
    return value.length() == 1 ? value.text()[0] : no_separator;
}

}  // namespace

void normalise(my_string& text, char separator)
{
    // The characters that end a run of characters kept as they are: '#',
    // the blanks and the separator. A run is found with one lookup per
    // character and moved at once (a sequence of a project is one run).
    std::array<bool, 256> stops{};
    for (char c : {'#', ' ', '\t', '\r'}) stops[static_cast<unsigned char>(c)] = true;
    if (separator != no_separator) stops[static_cast<unsigned char>(separator)] = true;
    char* t = text.text();
    int const n = text.length();
    int w = 0;
    for (int r = 0; r < n && t[r] != '#';) {
        if (!counts_as_blank(t[r], separator)) {
            int const start = r;
            while (r < n && !stops[static_cast<unsigned char>(t[r])]) ++r;
            if (w != start) std::memmove(t + w, t + start, static_cast<std::size_t>(r - start));
            w += r - start;
            continue;
        }
        if (w == 0 || t[w - 1] != ' ') t[w++] = ' ';
        ++r;
    }
    if (w > 0 && t[w - 1] == ' ') --w;
    text.set_length(w);
}

char project_separator(char const* path)
{
    LineFile in(path);
    char found = no_separator;
    my_string text;
    read_project_lines(in, text, [&] {
        // Only a line naming the key matters. Normalising joins no letters,
        // so a line without the key as read has none after.
        if (text.is_null() || !containsAnyCase(text, {"LOCUSSEPARATOR"})) return;
        normalise(text, no_separator);
        if (text.is_null() || !containsAnyCase(text, {"LOCUSSEPARATOR"})) return;
        my_string upper = text;
        upper.Upper();
        if (declares_separator(upper)) found = declared_value(text, upper);
    });
    return found;
}

void declare_blank_separator(my_string& line, char separator)
{
    if (separator == no_separator || !containsAnyCase(line, {"LOCUSSEPARATOR"})) return;
    my_string upper = line;
    upper.Upper();
    if (declares_separator(upper) && !upper.contains("NONE")) line = whitespace_declaration;
}

}  // namespace project
