// The genetic-structure subsection in the identifier-based syntax: the
// reader of the format translator (Structure::open) and the explore-mode
// scan (Structure::explore).
//
// The subsection is a list of identifier = value entries: "StructureName",
// "NbGroups", "DistMatLabel", one "Group" per group (sample names between
// braces, separated by white space) and profile keys, which change the
// structure's profile copy. Both walks count the groups read in the
// class-wide NbGroupsRead and end at the next '[' or the end of the file,
// where the number of groups read must be the number announced.

#include "project/structure.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_input.h"
#include "project/population.h"
#include "project/input/profile_reader.h"
#include "project/samples.h"

namespace {

constexpr int unopened_structure_file = 45;  // "unable to open external structure file"
constexpr int invalid_structure_name = 46;   // "invalid value assigned to "StructureName""
constexpr int invalid_nb_groups = 47;        // "invalid value assigned to "NbGroups""
constexpr int invalid_dist_mat_label = 48;   // "invalid value assigned to "DistMatLabel""
constexpr int unknown_group_count = 49;      // "unknown number of groups"
constexpr int missing_opening_brace = 50;    // "missing opening brace for group definition"
constexpr int unknown_sample_name = 51;      // "unknown sample name"
constexpr int missing_closing_brace = 52;    // "missing closing brace for group definition"
constexpr int too_many_groups = 53;          // "too many groups defined in [Structure]"
constexpr int invalid_keyword = 54;          // "invalid keyword in section [Structure]"
constexpr int invalid_value = 55;            // "invalid value assigned to keyword"
constexpr int invalid_explored_name = 56;    // "invalid value assigned to "StructureName""
constexpr int invalid_explored_label = 57;   // "invalid value assigned to "DistMatLabel""

constexpr int most_groups = 1000;

char const* const open_origin = "Structure::open()";
char const* const content_origin = "Structure::read_id_content()";
char const* const explore_origin = "Structure::explore(ifstream& ifs)";
char const* const explore_content_origin = "Structure::explore_content()";

bool same(my_string const& a, char const* b) { return std::strcmp(a.text(), b) == 0; }

// The origin "<function> (group#n)", n the number of the group being read,
// counted from 1.
my_string group_origin(char const* function, int n)
{
    return my_string(function) + " (group#" + std::to_string(n).c_str() + ")";
}

// The origin "<function> ("text")".
my_string quoted_origin(char const* function, my_string const& text)
{
    return my_string(function) + " (\"" + text + "\")";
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

// Extracts the value of "nbgroups" into count. 0 after ERROR 47 from
// origin when no integer stands there; a count outside 0 .. 1000 gives
// ERROR 47 too, but 1 (the caller decides what it keeps).
int read_group_count(std::ifstream& in, int& count, char const* origin, bool& in_range)
{
    in >> count;   // a failed extraction stores 0
    if (in.fail()) {
        E.error(ERROR, origin, invalid_nb_groups);
        return 0;
    }
    in_range = count >= 0 && count <= most_groups;
    if (!in_range) E.error(ERROR, origin, invalid_nb_groups);
    return 1;
}

// "structurename": the name, or EXTERN and the name of a structure file,
// which must open but is not read.
int read_structure_name(std::ifstream& in, my_string& name)
{
    my_string value;
    if (!get_qstring(in, value)) {
        E.error(ERROR, content_origin, invalid_structure_name);
        return 0;
    }
    if (same(value, "EXTERN")) {
        (void)get_qstring(in, value);   // no name: nothing opens below
        if (value.contains('"') && value.length() >= 2) {
            value.remove(value.length() - 1, 1);
            value.remove(0, 1);
        }
        std::ifstream file(value.text());
        if (!file) {
            E.error(ERROR, content_origin, unopened_structure_file);
            return 0;
        }
        if (_AOS_) *_AOS_ << "\t\tMust read External AMOVA Group file...\n";
    }
    name = value;
    return 1;
}

}  // namespace

int Structure::open(std::ifstream& in, ProfileSettings& profile, Samples& samples)
{
    reset();
    Profile = profile;
    NbGroupsRead = 0;
    my_string id;
    while (get_next_ident(in, id)) {
        if (!is_identifier(id)) {
            E.error(ERROR, open_origin, invalid_keyword);
            return 0;
        }
        if (!read_id_content(in, samples, id)) {
            reset();
            E.error(ERROR, quoted_origin(open_origin, id), invalid_value);
            return 0;
        }
    }
    if (NbGroups == NbGroupsRead) return 1;
    E.error(ERROR, open_origin, invalid_nb_groups);
    return 0;
}

int Structure::read_id_content(std::ifstream& in, Samples& samples, my_string const& id)
{
    if (same(id, "structurename")) return read_structure_name(in, StructureName);
    if (same(id, "nbgroups")) {
        int count = 0;
        bool in_range = false;
        if (!read_group_count(in, count, content_origin, in_range)) return 0;
        if (!in_range) return 1;
        // The group lists are made for the count in force at the first
        // group: a different count after that would leave groups without
        // a list, or lists without a group.
        if (!Groups.empty() && static_cast<std::size_t>(count) != Groups.size()) {
            if (_AOS_) *_AOS_ << "\t\"NbGroups\" changes after the first group of the structure\n";
            E.error(ERROR, content_origin, invalid_nb_groups);
            return 0;
        }
        NbGroups = count;
        return 1;
    }
    if (same(id, "distmatlabel")) {
        if (get_qstring(in, Profile.DistMatLabel)) return 1;
        E.error(ERROR, content_origin, invalid_dist_mat_label);
        return 0;
    }
    if (same(id, "group")) {
        if (NbGroups == 0) {
            E.error(ERROR, content_origin, unknown_group_count);
            return 0;
        }
        if (NbGroupsRead == 0) make_groups(NbGroups);
        if (NbGroupsRead >= NbGroups) {
            reset();
            E.error(ERROR, content_origin, too_many_groups);
            return 0;
        }
        int const n = NbGroupsRead + 1;
        if (!skip_through(in, '{')) {
            E.error(ERROR, group_origin(content_origin, n), missing_opening_brace);
            return 0;
        }
        GroupList& members = *Groups[static_cast<std::size_t>(NbGroupsRead)];
        int& size = GroupSizes[static_cast<std::size_t>(NbGroupsRead)];
        size = 0;
        my_string name;
        while (get_qstring(in, name)) {
            Population* const sample = project::sample_named(samples, name);
            if (sample == nullptr) {
                E.error(ERROR, quoted_origin(content_origin, name), unknown_sample_name);
                reset();
                NbGroupsRead = 0;
                return 0;
            }
            if (members.Add(sample) == 0) return 0;   // reported by the list
            ++size;
            ++NbPopulations;
        }
        if (!closing_brace_follows(in)) {
            E.error(ERROR, group_origin(content_origin, n), missing_closing_brace);
            return 0;
        }
        ++NbGroupsRead;
        return 1;
    }
    if (project::read_profile_id_content(in, Profile, id)) return 1;
    E.error(ERROR, content_origin, invalid_keyword);
    return 0;
}

int Structure::explore(std::ifstream& in, char const* file_name)
{
    OutputFile out = open_for_writing(file_name, std::ios::trunc);
    NbGroupsRead = 0;
    my_string id;
    while (get_next_ident(in, id)) {
        if (!is_identifier(id)) {
            E.error(ERROR, explore_origin, invalid_keyword);
            return 0;
        }
        if (!explore_content(in, id, out)) {
            E.error(ERROR, quoted_origin(explore_origin, id), invalid_value);
            return 0;
        }
    }
    if (NbGroups != NbGroupsRead) {
        E.error(ERROR, explore_origin, invalid_nb_groups);
        return 0;
    }
    return 1;
}

int Structure::explore_content(std::ifstream& in, my_string const& id, std::ostream& out)
{
    my_string value;
    if (same(id, "structurename") || same(id, "distmatlabel")) {
        if (get_qstring(in, value)) return 1;   // the value is not kept
        E.error(ERROR, explore_content_origin,
                same(id, "structurename") ? invalid_explored_name : invalid_explored_label);
        return 0;
    }
    if (same(id, "nbgroups")) {
        bool in_range = false;
        if (!read_group_count(in, NbGroups, explore_content_origin, in_range)) return 0;
        if (in_range) out << NbGroups << std::endl;
        return 1;
    }
    if (same(id, "group")) {
        if (NbGroups == 0) {
            E.error(ERROR, explore_content_origin, unknown_group_count);
            return 0;
        }
        if (NbGroupsRead >= NbGroups) return 1;   // a group beyond the announced number
        int const n = NbGroupsRead + 1;
        out << "{" << std::endl;
        if (!skip_through(in, '{')) {
            E.error(ERROR, group_origin(explore_content_origin, n), missing_opening_brace);
            return 0;
        }
        while (get_qstring(in, value)) out << value << std::endl;
        if (!closing_brace_follows(in)) {
            E.error(ERROR, group_origin(explore_content_origin, n), missing_closing_brace);
            return 0;
        }
        out << "}" << std::endl;
        ++NbGroupsRead;
        return 1;
    }
    if (project::read_profile_id_content(in, Profile, id)) return 1;
    E.error(ERROR, explore_content_origin, invalid_keyword);
    return 0;
}
