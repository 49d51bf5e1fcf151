// Haplo_DB: the haplotype list of a project.
//
// The list owns the project's haplotype definitions in reading order, with
// the list's name (HaplListName) and its own copy of the project profile.
// Identifiers are unique within a list (the readers refuse a repeated one),
// so lookups take the first match. The list finds a definition by its
// allelic content, ties its definitions to the rows of a distance matrix
// between haplotypes (by the matrix's labels or by position), and resolves
// the names of external files for the readers.
#pragma once

#include <string>
#include <unordered_map>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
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

    // The first definition whose content is exactly text, or null.
    HaploDef* find(my_string& text);

    // Position of the first definition with identifier id; INT_MAX when
    // there is none. Readers look up every sample entry, so the positions
    // are kept in a hash table, brought up to date from the list itself
    // whenever it has changed since (a definition keeps its identifier
    // once it is in the list).
    int find_id(char const* id);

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
    // Brings the table up to date with the list: appended definitions are
    // added; any other change rebuilds it.
    void index_ids();

    std::unordered_map<std::string, long> idIndex_;   // first position of each identifier
    long indexed_ = 0;                                // definitions entered in the table
    HaploDef const* lastIndexed_ = nullptr;           // the definition at indexed_ - 1 then
};
