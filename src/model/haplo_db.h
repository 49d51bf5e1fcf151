// Haplo_DB: the haplotype list of a project.
//
// The list owns the project's haplotype definitions in reading order, with
// the list's name (HaplListName) and its own copy of the project profile.
// Identifiers are unique within a list (the readers refuse a repeated one),
// so lookups take the first match. The list finds a definition by its
// identifier or its allelic content, through indexes kept beside it, ties
// its definitions to the rows of a distance matrix between haplotypes (by
// the matrix's labels or by position), and resolves the names of external
// files for the readers.
#pragma once

#include <string>
#include <string_view>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "foundation/position_index.h"
#include "model/haplo_def.h"
#include "project/profile_settings.h"

class DistMat;

class Haplo_DB {
public:
    ProfileSettings profile;
    my_string name{"no_name"};
    MY_TIArrayAsVector<HaploDef> haplotypes{9, 100};   // owning, room for 10

    Haplo_DB();
    Haplo_DB(Haplo_DB const&) = delete;
    Haplo_DB& operator=(Haplo_DB const&) = delete;
    ~Haplo_DB() = default;

    // Deletes every definition and names the list "no_name" again.
    void reset();

    // The first definition whose content is exactly text, or null. The
    // gene copies of every genotype are looked up, once the readers have
    // given every definition its content: a content changed within the
    // list after a lookup by content is seen when it is found, not when
    // its new text is looked up.
    HaploDef* find(my_string const& text);

    // Position of the first definition with identifier id; INT_MAX when
    // there is none. Readers look up every sample entry.
    int find_id(char const* id);

    // True when the indexes beside the list agree with it.
    [[nodiscard]] bool verify() const;

    // Gives every definition the row of the matrix whose label equals its
    // identifier. Labels matching no definition are warned about; 0 when
    // the matrix has no labels or a definition has no row.
    [[nodiscard]] int associate_with1(DistMat const& m);

    // Gives definition i row i, when the matrix has one label per
    // definition or is in unit mode; otherwise 0 (reported).
    [[nodiscard]] int associate_with2(DistMat const& m);

    // The path of a file named in the project: name itself when it holds a
    // directory, else the name inside the project directory of the run.
    void build_ext_name(my_string& out, char const* name);

private:
    using KeyOf = std::string_view (*)(HaploDef const&);

    // Position of the first definition whose key_of is key, -1 when none.
    // The list is public: definitions appended since the last lookup are
    // taken in; any other change found (a shorter list, another definition
    // at the last position seen, a definition whose key no longer has the
    // hash it was entered with) makes the indexes start again from the list.
    long lookup(foundation::TextPositionIndex& index, std::string_view key, KeyOf key_of);
    void follow_list();

    // Contents are whole sequences or lines of genotypes: the indexes keep
    // hashes of the keys, not copies.
    foundation::TextPositionIndex ids_;
    foundation::TextPositionIndex contents_;
    long seen_ = 0;                          // definitions in the list at the last lookup
    HaploDef const* lastSeen_ = nullptr;     // the definition at seen_ - 1 then
};
