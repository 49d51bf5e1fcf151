// Structure: the genetic structure of a project.
//
// A genetic structure is a named partition of some of the project's samples
// into groups: the hierarchy that the AMOVA tests. It is read from the
// "[[Structure]]" subsection of a project file (NewReadStructure), from the
// identifier-based syntax of older files (open, explore), built by pooling
// samples by group, or mapped onto the one-locus samples of the
// locus-by-locus AMOVA (build_one_loci_str). The project owns one.
//
// A structure never owns the samples it lists: each member is a pointer to
// a sample owned by a Samples collection, and the structure must not
// outlive that collection. Every group list is non-owning, so emptying,
// copying or destroying a structure never deletes a sample; a copy lists
// the very sample objects of its source.
//
// NbGroups is the number of groups announced; the group lists and sizes
// are made for it when the first group is read. Every walk over the groups
// visits only the lists that were made (Groups.size()), so a structure
// whose announced number and lists disagree (a read that failed half-way)
// is never read beyond its lists.
//
// The project-file writer (operator<<) writes the structure back as a
// "[[Structure]]" subsection; print_in_document writes the same form into a
// result document with its names escaped, and print_structure writes the
// heading of an AMOVA result with the structure tested.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "project/profile_settings.h"

class Population;
class Samples;

class Structure {
public:
    // The samples of one group, in the order read; never owning them.
    using GroupList = MY_TIArrayAsVector<Population>;

    ProfileSettings Profile;      // copy of the profile it was read with
    my_string StructureName;      // empty when none was given
    int NbPopulations = 0;        // sample entries over all groups
    int NbGroups = 0;             // groups announced
    // Made together by make_groups, so both always have the same length.
    std::vector<int> GroupSizes;  // per group, its number of samples; empty when none made
    std::vector<std::unique_ptr<GroupList>> Groups;   // per group, its samples

    Structure() = default;
    // A copy is made by default construction followed by assignment.
    Structure(Structure const&) = delete;
    // Copies the profile, the name, the counts and the group lists: the
    // copy lists the same sample objects, in the same order, and owns none.
    Structure& operator=(Structure const& other);
    ~Structure() = default;

    // Empties the structure: no groups, no entries; the name and the
    // profile stay.
    void reset();

    // Replaces the group arrays by n empty non-owning lists (room for 11
    // samples, growing by 10) and n sizes of 0; NbGroups is not changed.
    void make_groups(int n);

    // 1 when the very object sample (compared by address, not by name) is a
    // member of a group, else 0.
    int has_population(Population const* sample) const;

    // Writes the structure in project-file form into the result document
    // out, its names escaped for the markup; nothing when it has no group.
    void print_in_document(std::ostream& out) const;

    // Writes the heading of an AMOVA result with the structure tested into
    // the result document out; names are escaped for the markup.
    void print_structure(std::ostream& out) const;

    // Fills this freshly made structure with the groups of full, each member
    // replaced by the sample of one_locus that bears the same name. 1, or 0
    // after a log line when a member has no namesake (the groups then keep
    // what was found so far).
    [[nodiscard]] int build_one_loci_str(Samples* one_locus, Structure* full);

    // Reads the "[[Structure]]" subsection of a project file, in standing
    // after its header line, naming the members by the names of samples.
    // lineNumber advances with every line read, line holds the last line
    // read (a "[MANTEL]" line that ended the subsection is left there for
    // the caller), and each mark is set when its keyword is met
    // (StructureName, NbGroups, IndividualLevel, Group). 1 when the
    // subsection was read, 0 after its reports when the project cannot be
    // read further.
    [[nodiscard]] int NewReadStructure(std::ifstream& in, ProfileSettings& profile, Samples& samples,
                                       int& lineNumber, my_string& line, bool& nameSeen,
                                       bool& nbGroupsSeen, bool& individualLevelSeen,
                                       bool& groupSeen);

    // Reads the subsection in the identifier-based syntax (standing after
    // its header, up to the next '[' or the end of the file) into the reset
    // structure, which takes a copy of profile; each group member is the
    // first sample of samples that bears its name. 1 when exactly the
    // announced number of groups was read; 0 after an ERROR otherwise (the
    // structure is reset again after a refused entry).
    [[nodiscard]] int open(std::ifstream& in, ProfileSettings& profile, Samples& samples);

    // Reads the value of the identifier id (lower case) into the structure.
    [[nodiscard]] int read_id_content(std::ifstream& in, Samples& samples, my_string const& id);

    // Explore mode: creates (or empties) the file file_name and writes into
    // it, in the order of the subsection, the number of groups on a line and
    // for each group a line "{", one line per sample name and a line "}".
    // 1 when every announced group was found; 0 after an ERROR otherwise.
    [[nodiscard]] int explore(std::ifstream& in, char const* file_name);

    // Scans the value of the identifier id (lower case), writing to out.
    [[nodiscard]] int explore_content(std::ifstream& in, my_string const& id, std::ostream& out);

private:
    // Groups read so far by the current reading of a structure subsection;
    // each reader sets it to 0 before it starts.
    static int NbGroupsRead;
};

// Writes the structure as a "[[Structure]]" subsection of a project file;
// nothing when it has no group.
std::ostream& operator<<(std::ostream& os, Structure const& structure);

namespace project {

// The first sample of samples, in collection order, whose name is exactly
// name (case counting); null when there is none.
Population* sample_named(Samples& samples, my_string const& name);
// Numbers the samples for the AMOVA: those of the groups first, group by
// group in the structure's order, then the samples in no group, in
// collection order.
void number_samples(Samples& samples, Structure const& structure);

}  // namespace project
