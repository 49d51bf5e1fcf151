// The genetic structure record: copies, membership, the project-file writer,
// the AMOVA heading and the mapping onto one-locus samples. The readers of
// the identifier-based syntax are in input/ident_structure_section_reader.cpp.

#include "project/structure.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "project/population.h"
#include "project/samples.h"
#include "report/text_escape.h"

namespace {

constexpr long group_list_upper = 10;   // room for 11 samples
constexpr long group_list_delta = 10;

// Writes the structure in project-file form; name gives the text written
// for a sample's name (escaped for a result document, as is for a file).
template <class Name>
void write_structure(std::ostream& os, Structure const& s, Name name)
{
    // The test is on the announced number, while the loop below walks the lists that were made.
    // With 3 groups announced and 2 lists made, the file says NbGroups = 3 but holds two Group
    // blocks.
    if (s.NbGroups == 0) return;
    os << "\n\t[[Structure]]\n\n";
    os << "\t\tStructureName = \"" << name(s.StructureName) << "\"\n";
    os << "\t\tNbGroups = " << s.NbGroups << "\n";
    for (std::size_t g = 0; g < s.Groups.size(); ++g) {
        Structure::GroupList const& list = *s.Groups[g];
        os << "\t#Group" << g + 1 << "\n" << "\t\tGroup={\n\t\t";
        for (long k = 0; k < list.count(); ++k) os << '"' << name(list[k]->name) << '"' << "\n\t\t";
        os << "}\n" << std::endl;
    }
}

// A non-owning group list with room for upper + 1 samples, growing by delta.
std::unique_ptr<Structure::GroupList> new_group_list(long upper, long delta)
{
    auto list = std::make_unique<Structure::GroupList>(upper, delta);
    list->set_owns_elements(false);
    return list;
}

// The log line of a structure that cannot be mapped onto one-locus
// samples; 0.
int cannot_reproduce()
{
    if (_AOS_) *_AOS_ << "\tStructure::build_one_loci_str(): impossible to reproduce structure" << std::endl;
    return 0;
}

}  // namespace

// Static, so one counter serves every Structure object: two readings cannot overlap.
int Structure::NbGroupsRead = 0;

Structure& Structure::operator=(Structure const& other)
{
    // Needed for more than speed: the loop below replaces Groups[g] while source still refers to
    // other.Groups[g], so a self-copy would read a list it had just destroyed.
    if (this == &other) return *this;
    Profile = other.Profile;
    StructureName = other.StructureName;
    NbPopulations = other.NbPopulations;
    // When both numbers already agree, the two arrays have the right length and the loop below
    // replaces their contents slot by slot.
    if (NbGroups != other.NbGroups || Groups.size() != other.Groups.size()) {
        NbGroups = other.NbGroups;
        make_groups(static_cast<int>(other.Groups.size()));
    }
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        GroupList const& source = *other.Groups[g];
        GroupSizes[g] = other.GroupSizes[g];
        // The list takes its highest index, not its room, hence the minus 1: a source with room
        // for 11 samples is copied with an upper of 10.
        Groups[g] = new_group_list(source.capacity() - 1, source.delta());
        for (long k = 0; k < source.count(); ++k) Groups[g]->Add(source[k]);
    }
    return *this;
}

void Structure::reset()
{
    Groups.clear();
    GroupSizes.clear();
    NbPopulations = 0;
    NbGroups = 0;
}

void Structure::make_groups(int n)
{
    Groups.clear();
    GroupSizes.assign(static_cast<std::size_t>(n), 0);
    Groups.reserve(static_cast<std::size_t>(n));
    for (int g = 0; g < n; ++g) Groups.push_back(new_group_list(group_list_upper, group_list_delta));
}

int Structure::has_population(Population const* sample) const
{
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        // The size and the list can disagree: after build_one_loci_str stops early, a group may
        // have size 5 but list only 3 samples. The smaller number keeps the walk inside the list.
        long const members = std::min<long>(GroupSizes[g], Groups[g]->count());
        for (long k = 0; k < members; ++k)
            if ((*Groups[g])[k] == sample) return 1;
    }
    return 0;
}

void Structure::print_in_document(std::ostream& out) const
{
    write_structure(out, *this, [](my_string const& text) { return escape_markup(text); });
}

void Structure::print_structure(std::ostream& out) const
{
    // The parentheses matter: braces would pick the character-list constructor and give the two
    // characters "A=" instead of 65 equals signs.
    std::string const equals(65, '='), dashes(27, '-');
    out << "\n" << equals << "\n  AMOVA ANALYSIS" << "\n" << equals << "\n\n";
    out << "\n" << dashes << "\n" << "Genetic structure to test :\n" << dashes << "\n\n";
    out << "No. of Groups = " << NbGroups << "\n\n";
    print_in_document(out);
    out << dashes << "\n" << std::endl;
}

int Structure::build_one_loci_str(Samples* one_locus, Structure* full)
{
    Profile = one_locus->Profile;
    StructureName = full->StructureName;
    NbPopulations = full->NbPopulations;
    NbGroups = full->NbGroups;
    make_groups(static_cast<int>(full->Groups.size()));
    // Must come after make_groups, which sets every size to 0. The sizes are those of full even if
    // a missing namesake later leaves a list shorter.
    GroupSizes = full->GroupSizes;
    // With no sample to map onto, the loop is skipped, the lists stay empty and the result is 0. A
    // full without groups still gives 1 if one_locus has samples.
    bool const some_sample = one_locus->Populations.count() > 0;
    for (std::size_t g = 0; some_sample && g < full->Groups.size(); ++g) {
        GroupList const& members = *full->Groups[g];
        for (long k = 0; k < members.count(); ++k) {
            Population* namesake = project::sample_named(*one_locus, members[k]->name);
            if (namesake == nullptr) return cannot_reproduce();
            Groups[g]->Add(namesake);
        }
    }
    return some_sample ? 1 : cannot_reproduce();
}

std::ostream& operator<<(std::ostream& os, Structure const& structure)
{
    // The explicit return type hands back a reference; without it the lambda would return a copy
    // of each name.
    write_structure(os, structure, [](my_string const& text) -> my_string const& { return text; });
    return os;
}

Population* project::sample_named(Samples& samples, my_string const& name)
{
    for (long k = 0; k < samples.Populations.count(); ++k) {
        Population* sample = samples.Populations[k];
        // Null entries in the collection are skipped, and among samples with the same name the
        // earliest is returned.
        if (sample != nullptr && std::strcmp(sample->name.text(), name.text()) == 0) return sample;
    }
    return nullptr;
}
