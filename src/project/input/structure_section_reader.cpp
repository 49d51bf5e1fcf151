// The reader of the "[[Structure]]" subsection of a project file.
//
// The subsection names the structure, announces its number of groups and
// lists each group's samples between braces, by the names they bear in the
// "[[Samples]]" subsection:
//
//     StructureName = "two regions"
//     NbGroups = 2
//     Group = { "P1" "P2" }
//     Group = {
//         "P3"
//         "P4"
//     }
//
// Keywords are found by substring in an upper-cased copy of each line and
// '#' starts a comment. Names are read in double quotes, separated by
// blanks or by commas; a group ends at the line holding its closing brace.
// Every fault is written as a plain line on the log and reported once
// through E; a fault in a group stops the reading of the project.

#include <cmath>
#include <cstring>
#include <istream>
#include <new>
#include <sstream>
#include <string>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/text_input.h"
#include "foundation/source_lines.h"
#include "foundation/text_lines.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_structure_name = 46;   // "invalid value assigned to "StructureName""
constexpr int invalid_nb_groups = 47;        // "invalid value assigned to "NbGroups""
constexpr int unknown_group_count = 49;      // "unknown number of groups"
constexpr int missing_opening_brace = 50;    // "missing opening brace for group definition"
constexpr int unknown_sample = 51;           // "unknown sample name"
constexpr int bad_value = 190;               // "bad value assigned to keyword in project file"
constexpr int external_structure = 195;      // "External definition of the "Genetic Structure" ..."
constexpr int empty_group = 205;             // "group does not contain any population sample"
constexpr int sample_twice = 206;            // "sample included twice in a group"

constexpr int line_budget = 10000;   // at most 9,999 lines are read outside groups

char const* const origin = "Structure::NewReadStructure";

// Writes one plain line to the log, ended by a newline and a flush.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_ == nullptr) return;
    ((*_AOS_ << parts), ...);
    *_AOS_ << std::endl;
}

// The marks that tell the project reader which keywords were met.
struct Marks {
    bool& name;
    bool& nbGroups;
    bool& individualLevel;
    bool& group;
};

// What a line asks of the top-level loop.
enum class Next {
    go_on,        // read the next line
    check_count,  // stop reading: the result is that of the group count check
    succeed,      // stop reading: result 1
    fail          // stop reading: result 0
};

// One reading of a subsection into a structure.
class StructureReader {
public:
    StructureReader(Structure& s, std::ifstream& in, Samples& samples, int& lineNumber, my_string& line)
        : s_(s), in_(in), samples_(samples), lineNumber_(lineNumber), line_(line)
    {
    }

    int read(Marks marks);

private:
    bool next_line();
    bool has_equal_sign(char const* key) const;
    Next read_name();
    Next read_nb_groups();
    Next read_group();
    Next judge_group();
    int check_group_count();
    [[nodiscard]] bool scan_names(char const* text);
    [[nodiscard]] bool add_member(my_string const& name);
    bool unreadable(std::string const& text, char const* where) const;
    [[nodiscard]] bool make_groups();

    Structure& s_;
    std::ifstream& in_;
    Samples& samples_;
    int& lineNumber_;
    my_string& line_;
    int group_ = 0;   // index of the group being read: groups read so far
};

// Reads the next line into the line buffer and counts it; false when the
// stream is closed (and so failed), failed or at its end, with no line read.
bool StructureReader::next_line()
{
    if (!in_.good()) return false;
    line_.read_line(in_);
    if (in_.fail() && line_.is_null()) return false;
    ++lineNumber_;
    return true;
}

// True when the line holds a '='; otherwise reports the missing sign.
bool StructureReader::has_equal_sign(char const* key) const
{
    if (line_.contains('=')) return true;
    checkForPresenceOfEqualSign(line_, key, lineNumber_);
    return false;
}

int StructureReader::read(Marks marks)
{
    for (int budget = line_budget; --budget > 0;) {
        if (!next_line()) break;
        if (line_.is_null()) continue;
        clearLineAfterPoundSign(line_);
        my_string upper = line_;
        upper.to_upper();
        Next next = Next::go_on;
        if (upper.contains("[MANTEL]")) {
            next = Next::check_count;
        } else if (upper.contains("STRUCTURENAME")) {
            marks.name = true;
            next = read_name();
        } else if (upper.contains("NBGROUPS")) {
            marks.nbGroups = true;
            next = read_nb_groups();
        } else if (upper.contains("DISTMATLABEL")) {
            log_line("\tWarning: Keyword \"DistMatLabel\" is obsolete. Skipping keyword.");
        } else if (upper.contains("INDIVIDUALLEVEL")) {
            marks.individualLevel = true;
            log_line("\tWarning: Keyword \"IndividualLevel\" defined on line ", source_lines::user_line(lineNumber_),
                     " is obsolete. Activation of this option is now made through the interface.",
                     source_lines::place(lineNumber_));
        } else if (upper.contains("GROUP")) {
            marks.group = true;
            next = read_group();
        }
        if (next == Next::check_count) return check_group_count();
        if (next == Next::succeed) return 1;
        if (next == Next::fail) return 0;
    }
    return check_group_count();
}

Next StructureReader::read_name()
{
    if (!has_equal_sign("StructureName")) return Next::go_on;
    if (line_.contains("EXTERN")) {
        E.error(ERROR, "Structure::NewReadStructure()", external_structure);
        log_line("\tWarning: External definition of the GENETIC STRUCTURE is not possible anymore.\n",
                 "\tPlease incorporate it into the project. Skipping reading of the Genetic structure.");
        return Next::check_count;
    }
    my_string name;
    if (getQuotedString(line_, name, "StructureName", lineNumber_)) {
        s_.StructureName = name;
        return Next::go_on;
    }
    // No further line of the project file is read after a bad value.
    stop_reading(in_);
    log_line("\tWarning: Bad value assigned to StructureName on line ", source_lines::user_line(lineNumber_),
             source_lines::place(lineNumber_));
    E.error(WARNING, origin, invalid_structure_name);
    return Next::check_count;
}

// The number of groups, truncated toward zero. It is refused when it could
// never be met, which also keeps the group arrays from being sized by it:
// below 0, above the number of samples (each group needs a sample of its
// own), or different from the number for which the groups are being read.
Next StructureReader::read_nb_groups()
{
    if (!has_equal_sign("NbGroups")) return Next::go_on;
    double value = 0.0;
    if (!getValue(line_, value, "NbGroups", lineNumber_)) {
        stop_reading(in_);
        E.error(WARNING, origin, invalid_nb_groups);
        return Next::check_count;
    }
    double const groups = std::trunc(value);
    long const most = samples_.Populations.count();
    if (groups < 0.0 || groups > static_cast<double>(most)) {
        log_line("\tError: Invalid number of groups (", groups, ") assigned to \"NbGroups\" on line ",
                 source_lines::user_line(lineNumber_), ". It must lie between 0 and the number of samples (", most,
                 ").\n", "\tAborting reading project.", source_lines::place(lineNumber_));
        E.error(ERROR, origin, invalid_nb_groups);
        return Next::fail;
    }
    int const n = static_cast<int>(groups);
    if (!s_.Groups.empty() && n != static_cast<int>(s_.Groups.size())) {
        log_line("\tError: \"NbGroups\" redefined as ", n, " on line ", source_lines::user_line(lineNumber_), " after ",
                 s_.Groups.size(), " groups were announced and their reading began.\n", "\tAborting reading project.",
                 source_lines::place(lineNumber_));
        E.error(ERROR, origin, invalid_nb_groups);
        return Next::fail;
    }
    s_.NbGroups = n;
    return Next::go_on;
}

// Makes the group lists for NbGroups groups; false after a MEMORY report
// (which ends the run) with the structure reset.
bool StructureReader::make_groups()
{
    try {
        s_.make_groups(s_.NbGroups);
        return true;
    } catch (std::bad_alloc const&) {
        s_.reset();
        E.error(MEMORY, origin, not_enough_memory);
        return false;
    }
}

Next StructureReader::read_group()
{
    if (s_.NbGroups == 0) {
        log_line("\tError: Unexpected \"Group\" section found on line ", source_lines::user_line(lineNumber_),
                 ". Expected number of group is zero. Check that \"NbGroups\" has ",
                 "been previously defined. Aborting reading project.", source_lines::place(lineNumber_));
        E.error(ERROR, origin, unknown_group_count);
        return Next::fail;
    }
    if (s_.Groups.empty() && !make_groups()) return Next::fail;
    if (group_ >= s_.NbGroups) return Next::succeed;   // a group beyond the announced ones
    if (!has_equal_sign("Group")) return judge_group();

    s_.GroupSizes[group_] = 0;
    bool brace_seen = line_.contains('{');
    char const* text = brace_seen ? std::strchr(line_.text(), '{') + 1 : line_.text();
    if (line_.contains('"') && !scan_names(text)) return Next::fail;
    bool closed = line_.contains('}');
    while (!closed && next_line()) {
        clearLineAfterPoundSign(line_);
        my_string upper = line_;
        upper.to_upper();
        if (upper.contains("[MANTEL]")) {
            Next const judged = judge_group();
            return judged == Next::go_on ? Next::check_count : judged;
        }
        bool const opens = line_.contains('{');
        closed = line_.contains('}');
        if (opens) {
            text = std::strchr(line_.text(), '{') + 1;
        } else if (!closed && !brace_seen) {
            continue;   // names before the opening brace are not read
        } else if (closed && !brace_seen) {
            log_line("\tError: Missing opening brace in Group #", group_ + 1, ". Aborting reading project");
            E.error(ERROR, origin, missing_opening_brace);
            return Next::fail;
        } else {
            text = line_.text();
        }
        brace_seen = true;
        if (line_.contains('"') && !scan_names(text)) return Next::fail;
    }
    return judge_group();
}

// A group read without any sample is refused; otherwise the next group
// follows.
Next StructureReader::judge_group()
{
    if (s_.Groups[group_]->count() == 0) {
        log_line("\t\tError while exploring structure of Group # ", group_ + 1,
                 ". It does not contain any population sample\n",
                 "\t\t\tCheck your [[Structure]] section, for unquoted sample names\n",
                 "\t\tAborting reading project.");
        E.error(ERROR, origin, empty_group);
        return Next::fail;
    }
    ++group_;
    return Next::go_on;
}

int StructureReader::check_group_count()
{
    if (group_ == s_.NbGroups) return 1;
    log_line("\tInvalid number of groups defined. ", s_.NbGroups, "were expected, while ", group_,
             " have been found!\n",
             "\tCheck your [[Structure]] section, for missing group or unquoted sample names\n",
             "\tAborting reading project.");
    E.error(ERROR, origin, invalid_nb_groups);
    return 0;
}

// Reads the sample names of text into the current group: values as the
// project-file value reader takes them, separated by blanks or by one comma.
// The scan ends at the end of the text or at the closing brace. Anything
// else that cannot be read as a name (an unclosed quote, a stray character)
// and a quoted name after the closing brace are reported rather than
// dropped.
bool StructureReader::scan_names(char const* text)
{
    std::istringstream names(text);
    my_string name;
    for (;;) {
        names >> std::ws;
        if (names.eof()) return true;
        std::string rest;
        if (names.peek() == '}') {
            names.get();
            std::getline(names, rest, '\0');
            if (rest.find('"') == std::string::npos) return true;
            return unreadable(rest, " after the closing brace of Group #");
        }
        std::streampos const at = names.tellg();
        if (!get_qstring(names, name)) {
            names.clear();
            names.seekg(at);
            std::getline(names, rest, '}');
            return unreadable(rest, " in Group #");
        }
        if (!add_member(name)) return false;
        names >> std::ws;
        if (names.peek() == ',') names.get();
    }
}

// Reports text that stands where it cannot be read as a sample name of the
// current group; false.
bool StructureReader::unreadable(std::string const& text, char const* where) const
{
    log_line("\tError: Unreadable text \"", text, '"', where, group_ + 1, " on line ",
             source_lines::user_line(lineNumber_),
             ". Sample names are written in double quotes between the group's braces, separated by "
             "blanks or commas.\n",
             "\tAborting reading project.", source_lines::place(lineNumber_));
    E.error(ERROR, origin, bad_value);
    return false;
}

// Places the sample named name in the current group.
bool StructureReader::add_member(my_string const& name)
{
    auto unknown = [&] {
        log_line("\tError: Sample ", '"', name, '"', " defined in Group #", group_ + 1, " on line ",
                 source_lines::user_line(lineNumber_), " has not been defined in the [Samples] section.\n",
                 "\tAborting reading project.", source_lines::place(lineNumber_));
        E.error(ERROR, origin, unknown_sample);
        return false;
    };
    Population* sample = project::sample_named(samples_, name);
    if (sample == nullptr) return unknown();
    for (int g = 0; g <= group_; ++g) {
        Structure::GroupList const& members = *s_.Groups[g];
        for (long k = 0; k < members.count(); ++k) {
            if (members[k] != sample) continue;
            log_line("\tError: Sample ", '"', name, '"', " defined in Group #", group_ + 1, " on line ",
                     source_lines::user_line(lineNumber_), " has been alredy included in group #", g + 1, ".\n",
                     "\tAborting reading project.", source_lines::place(lineNumber_));
            E.error(ERROR, origin, sample_twice);
            return false;
        }
    }
    if (s_.Groups[group_]->Add(sample) == 0) return unknown();
    ++s_.GroupSizes[group_];
    ++s_.NbPopulations;
    return true;
}

}  // namespace

int Structure::NewReadStructure(std::ifstream& in, ProfileSettings& profile, Samples& samples,
                                int& lineNumber, my_string& line, bool& nameSeen, bool& nbGroupsSeen,
                                bool& individualLevelSeen, bool& groupSeen)
{
    reset();
    Profile = profile;
    NbGroupsRead = 0;
    StructureReader reader(*this, in, samples, lineNumber, line);
    return reader.read(Marks{nameSeen, nbGroupsSeen, individualLevelSeen, groupSeen});
}
