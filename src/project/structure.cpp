#include "project/structure.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/errors.h"
#include "foundation/text_input.h"
#include "project/profile_reader.h"

namespace {

constexpr int invalid_nb_groups = 47;        // "invalid value assigned to "NbGroups""
constexpr int unknown_group_count = 49;      // "unknown number of groups"
constexpr int missing_opening_brace = 50;    // "missing opening brace for group definition"
constexpr int missing_closing_brace = 52;    // "missing closing brace for group definition"
constexpr int invalid_keyword = 54;          // "invalid keyword in section [Structure]"
constexpr int invalid_value = 55;            // "invalid value assigned to keyword"
constexpr int invalid_structure_name = 56;   // "invalid value assigned to "StructureName""
constexpr int invalid_dist_mat_label = 57;   // "invalid value assigned to "DistMatLabel""

constexpr int most_groups = 1000;

char const* const explore_origin = "Structure::explore(ifstream& ifs)";
char const* const content_origin = "Structure::explore_content()";

// Groups read so far by the current reading of a structure subsection.
int NbGroupsRead = 0;

bool same(my_string const& a, char const* b) { return std::strcmp(a.text(), b) == 0; }

// "Structure::explore_content() (group#n)", n the number of the group being
// read, counted from 1.
my_string group_origin()
{
    my_string origin("Structure::explore_content() (group#");
    origin += std::to_string(NbGroupsRead + 1).c_str();
    origin += ")";
    return origin;
}

// Reads up to and including the next c; false when the stream ends first.
bool skip_through(std::istream& in, char c)
{
    char read;
    while (in.get(read))
        if (read == c) return true;
    return false;
}

// Reads up to the first '}', letter or digit; true when it is a '}'.
bool closing_brace_follows(std::istream& in)
{
    char c;
    while (in.get(c)) {
        if (c == '}') return true;
        if (std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return false;
}

}  // namespace

int Structure::open(std::ifstream&, ProfileSettings&, Samples&)
{
    if (_AOS_) *_AOS_ << "\tReading the genetic structure in the identifier-based syntax is not available\n";
    return 0;
}

int Structure::explore(std::ifstream& in, char const* file_name)
{
    std::ofstream out(file_name);
    NbGroupsRead = 0;
    my_string id;
    while (get_next_ident(in, id)) {
        if (!is_identifier(id)) {
            E.error(ERROR, explore_origin, invalid_keyword);
            return 0;
        }
        if (!explore_content(in, id, out)) {
            E.error(ERROR, my_string("Structure::explore(ifstream& ifs) (\"") + id + "\")", invalid_value);
            return 0;
        }
    }
    if (NbGroups != NbGroupsRead) {
        E.error(ERROR, explore_origin, invalid_nb_groups);
        return 0;
    }
    return 1;
}

int Structure::explore_content(std::ifstream& in, my_string const& id, std::ofstream& out)
{
    my_string value;
    if (same(id, "structurename") || same(id, "distmatlabel")) {
        if (get_qstring(in, value)) return 1;   // the value is not kept
        E.error(ERROR, content_origin, same(id, "structurename") ? invalid_structure_name : invalid_dist_mat_label);
        return 0;
    }
    if (same(id, "nbgroups")) {
        in >> NbGroups;   // a failed extraction stores 0
        if (in.fail()) {
            E.error(ERROR, content_origin, invalid_nb_groups);
            return 0;
        }
        if (NbGroups >= 0 && NbGroups <= most_groups)
            out << NbGroups << std::endl;
        else
            E.error(ERROR, content_origin, invalid_nb_groups);
        return 1;
    }
    if (same(id, "group")) {
        if (NbGroups == 0) {
            E.error(ERROR, content_origin, unknown_group_count);
            return 0;
        }
        if (NbGroupsRead >= NbGroups) return 1;   // a group beyond the announced number
        out << "{" << std::endl;
        if (!skip_through(in, '{')) {
            E.error(ERROR, group_origin(), missing_opening_brace);
            return 0;
        }
        while (get_qstring(in, value)) out << value << std::endl;
        if (!closing_brace_follows(in)) {
            E.error(ERROR, group_origin(), missing_closing_brace);
            return 0;
        }
        out << "}" << std::endl;
        ++NbGroupsRead;
        return 1;
    }
    if (project::read_profile_id_content(in, Profile, id)) return 1;
    E.error(ERROR, content_origin, invalid_keyword);
    return 0;
}
