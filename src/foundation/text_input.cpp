#include "foundation/text_input.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "foundation/errors.h"

char const* const Identifiers[identifier_count] = {
    "recessiveallele", "datatype",        "distmat",          "distmatlabel",
    "exthaplfile",     "frequency",       "genotypicdata",    "group",
    "gameticphase",    "hapllabels",      "hapllistname",     "hapllist",
    "individuallevel", "interleave",      "labelposition",    "locilabels",
    "locuslisting",    "locusseparator",  "matrixname",       "matrixsize",
    "matrixdata",      "missingdata",     "nbgroups",         "nbloci",
    "nbsamples",       "sampledata",      "samplename",       "samplesize",
    "structurename",   "title",           "usedhapllist",     "recessivedata",
    "compdistmatrix",  "frequencythreshold", "epsilonvalue",  "distmatmantel",
    "usedymatrixlabels", "matrixnumber",  "ymatrix",          "ymatrixlabels",
};

char const* const SubSections[subsection_count] = {
    "distancematrix", "haplotypedefinition", "samples", "structure", "mantel",
};

namespace {

constexpr int invalid_character = 100;
constexpr int unreadable_character = 101;
constexpr int section_not_found = 102;
constexpr int unreadable_subsection = 104;
constexpr int unknown_subsection = 105;

bool is_visible(char c) { return std::isgraph(static_cast<unsigned char>(c)) != 0; }
bool is_printable(char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_quote(char c) { return c == '"' || c == '\''; }

bool same(my_string const& a, my_string const& b) { return std::strcmp(a.text(), b.text()) == 0; }

// Consumes the rest of the current line with its newline, however long.
void skip_line(std::istream& is) { is.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Reads up to the first character of the current line that skip does not
// pass over; false at the newline (consumed) or the end of the stream.
template <class Skip>
bool first_on_line(std::istream& is, char& c, Skip skip)
{
    while (is.get(c)) {
        if (c == '\n') return false;
        if (!skip(c)) return true;
    }
    return false;
}

// Reads up to the first character that is neither white space nor part of
// a comment; false at the end of the stream.
bool first_after_space_and_comments(std::istream& is, char& c)
{
    while (is.get(c)) {
        if (c == '#')
            skip_line(is);
        else if (!is_space(c))
            return true;
    }
    return false;
}

// Characters before which skip_comments stops.
bool starts_token(char c) { return c == '[' || c == '}' || is_quote(c) || is_alnum(c); }

void report_invalid_character(char c)
{
    if (_AOS_) *_AOS_ << "\tskip_comments(): unexpected character '" << c << "' in input file\n";
    my_string origin("skip_comments(ifstream& ifs) (\"");
    origin += c;
    origin += "\")";
    E.error(ERROR, origin, invalid_character);
}

// A bare word: cut before a '}', which is left in the stream, and before a
// '/'. A word ended by the end of the stream is complete.
int read_bare_word(std::istream& is, my_string& value)
{
    std::streampos start = is.tellg();
    my_string word;
    is >> word;
    if (is.bad() || word.is_null()) return 0;
    int brace = word.find_first_of('}');
    if (brace >= 0) {
        word.set_length(brace);
        // Seeking works on every stream the readers use; putting back a
        // character other than the last one read fails on a string stream.
        if (start != std::streampos(-1)) {
            is.clear();
            is.seekg(start + std::streamoff(brace));
        } else {
            is.putback('}');
        }
    }
    int slash = word.find_first_of('/');
    if (slash >= 0) word.set_length(slash);
    value = word;
    return 1;
}

// Reads a key name: the text up to '=' or the line end, cut at its first
// blank, lower case.
void read_key(std::istream& is, my_string& name)
{
    name.read_to_delim(is, '=');
    int blank = name.find_first_of(' ');
    if (blank >= 0) name.set_length(blank);
    name.Lower();
}

my_string read_header_name(std::istream& is)
{
    my_string name;
    name.read_to_delim(is, ']');
    name.Lower();
    return name;
}

// Reports ERROR 102 from the numbered place of position_after; every place
// but the first clears the stream so that the caller can read on.
int not_found(std::istream& is, int place)
{
    if (place != 1) is.clear();
    char origin[32];
    std::snprintf(origin, sizeof origin, "position_after() (%d)", place);
    E.error(ERROR, origin, section_not_found);
    return 0;
}

// Reads through the next '[', passing over comments and over the rest of
// every line that begins with a letter or digit. 1 after the '[', 0 when
// skip_comments refused a character, -1 when the stream ended.
int read_through_bracket(std::istream& is)
{
    for (;;) {
        if (!skip_comments(is)) return is.fail() ? -1 : 0;
        char c;
        if (!is.get(c)) return -1;
        if (c == '[') return 1;
        if (is_alnum(c)) skip_line(is);
    }
}

int find_section(std::istream& is, my_string const& section)
{
    for (;;) {
        if (is.fail()) return not_found(is, 5);
        if (section.is_null()) return 1;
        int found = read_through_bracket(is);
        if (found == 0) return 0;
        if (found < 0) return not_found(is, 1);
        if (same(read_header_name(is), section)) return 1;
        skip_line(is);
    }
}

int find_subsection(std::istream& is, my_string const& subsection)
{
    if (subsection.is_null()) return 1;
    for (;;) {
        int found = read_through_bracket(is);
        if (found == 0) return 0;
        char c;
        if (found < 0 || !is.get(c)) return not_found(is, 2);
        if (c != '[') return not_found(is, 3);
        if (same(read_header_name(is), subsection)) {
            // The stream stands after the whole header, both brackets.
            if (is.peek() == ']') is.get();
            return 1;
        }
        skip_line(is);
        // The stream ended inside the section: back at the section level,
        // which gives up.
        if (is.fail()) return not_found(is, 5);
    }
}

int find_key(std::istream& is, my_string const& key)
{
    if (key.is_null()) return 1;
    for (;;) {
        if (!skip_comments(is) && !is.fail()) return 0;
        if (is.fail()) return not_found(is, 4);
        my_string name;
        read_key(is, name);
        if (!is.fail() && same(name, key)) return 1;
        skip_line(is);
    }
}

}  // namespace

int skip_comments(std::istream& is)
{
    if (is.eof()) return 1;
    char c;
    while (is.get(c)) {
        if (c == '#') {
            char next;
            if (is.get(next) && next != '\n') skip_line(is);
            continue;
        }
        if (!is_visible(c)) continue;
        if (starts_token(c)) {
            is.putback(c);
            return 1;
        }
        report_invalid_character(c);
        return 0;
    }
    return 0;
}

int test_end_of_line(std::ifstream& ifs)
{
    char c;
    while (ifs.get(c)) {
        if (c == '\n') return 1;
        if (c == '#') {
            skip_line(ifs);
            return 1;
        }
        if (is_visible(c)) {
            ifs.putback(c);
            return 0;
        }
    }
    return 1;
}

int get_int(std::ifstream& ifs, int& value)
{
    char c;
    // A blank is printable and so ends the skip; tabs do not.
    if (!first_on_line(ifs, c, [](char x) { return !is_printable(x); })) return 0;
    if (!is_digit(c)) return 0;
    ifs.putback(c);
    ifs >> value;
    return ifs.fail() ? 0 : 1;
}

int get_qchar(std::ifstream& ifs, char& value)
{
    char c;
    if (!first_on_line(ifs, c, [](char x) { return !is_visible(x); })) return 0;
    if (!is_quote(c)) {
        ifs.putback(c);
        return 0;
    }
    char inner;
    if (!ifs.get(inner)) return 0;
    char closing;
    if (ifs.get(closing)) {
        if (is_quote(closing)) {
            value = inner;
            return 1;
        }
        ifs.putback(closing);
    }
    ifs.putback(inner);
    return 0;
}

int get_qstring(std::istream& is, my_string& value)
{
    char c;
    if (!first_after_space_and_comments(is, c)) return 0;
    if (c == '"') {
        my_string text;
        text.read_to_delim(is, '"');
        if (is.fail()) return 0;
        value = text;
        return 1;
    }
    if (c == '\'') {
        value.read_to_delim(is, '\'');
        if (is.fail()) return 0;
        if (value.length() >= 2) {
            E.error(ERROR, "get_qstring(ifstream& ifs, my_string& s)", unreadable_character);
            return 0;
        }
        return 1;
    }
    is.putback(c);
    if (!is_alnum(c)) return 0;
    return read_bare_word(is, value);
}

int get_word(std::ifstream& ifs, my_string& value)
{
    char c;
    while (ifs.get(c)) {
        if (is_alnum(c)) {
            ifs.putback(c);
            value.read_token(ifs);
            value.Lower();
            return 1;
        }
        if (c == '\n') {
            ifs.putback(c);
            return 0;
        }
        if (c == '#') skip_line(ifs);
    }
    return 0;
}

int is_identifier(my_string& name)
{
    for (char const* identifier : Identifiers)
        if (std::strcmp(name.text(), identifier) == 0) return 1;
    return 0;
}

int get_next_ident(std::ifstream& ifs, my_string& name)
{
    while (!ifs.fail()) {
        if (!skip_comments(ifs)) {
            name = "*";
            return 0;
        }
        char c;
        if (!ifs.get(c)) break;
        if (c == '[') {
            ifs.putback(c);
            return 0;
        }
        if (!is_alnum(c)) continue;
        ifs.putback(c);
        read_key(ifs, name);
        if (!ifs.fail()) return 1;
        name = "*";
        return 0;
    }
    return 0;
}

int position_after(std::ifstream& ifs, my_string section, my_string subsection, my_string key)
{
    section.Lower();
    subsection.Lower();
    key.Lower();
    return find_section(ifs, section) && find_subsection(ifs, subsection) && find_key(ifs, key);
}

int go_to_section(std::ifstream& ifs, my_string section) { return position_after(ifs, section, "", ""); }

int get_next_subsection(std::ifstream& ifs, my_string& name)
{
    char c;
    while (ifs.get(c) && (c == ' ' || c == '\t' || c == '\r')) {
    }
    if (ifs && c == '[') ifs.putback(c);
    do {
        if (!ifs.get(c)) {
            ifs.clear();
            return 0;
        }
        if (c == '#') skip_line(ifs);
    } while (c != '[');
    if (ifs.get(c) && c == '[') {
        name = read_header_name(ifs);
        skip_line(ifs);
    }
    if (ifs.fail()) {
        E.error(ERROR, "get_next_subsection()", unreadable_subsection);
        return 0;
    }
    for (int k = 0; k < subsection_count; ++k)
        if (std::strcmp(name.text(), SubSections[k]) == 0) return k + 1;
    my_string origin("get_next_subsection() (\"");
    origin += name;
    origin += "\"";
    E.error(ERROR, origin, unknown_subsection);
    return 0;
}

std::int64_t filled_lines_left(std::istream& in)
{
    std::streampos const here = in.tellg();
    if (here == std::streampos(-1)) return 0;
    std::int64_t lines = 0;
    bool filled = false;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (char const c : std::string_view(buffer, static_cast<std::size_t>(in.gcount()))) {
            if (c == '\n') {
                lines += filled;
                filled = false;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                filled = true;
            }
        }
    }
    lines += filled;
    // The end of the input is forgotten for the reading that follows; a
    // read error is not: what follows it is not known.
    bool const failed = in.bad();
    in.clear();
    in.seekg(here);
    if (failed) in.setstate(std::ios::badbit);
    return lines;
}
