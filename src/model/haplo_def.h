// HaploDef: one haplotype definition; PHaploDef: a sample's entry for it.
//
// A definition is an identifier and an allelic content as text, validated
// for the project's data type when it is read. Once the run is prepared it
// also gives one borrowed TAllele pointer per locus into the project's
// allele database (HaploAlleles, which derives them from the content when
// every locus is one character), so that two definitions hold the same
// haplotype exactly when their pointers are equal at every locus. It knows
// its row in the distance matrix between haplotypes it has been associated
// with and how many copies of it the samples hold. The haplotype list
// (Haplo_DB) owns the definitions; samples refer to them through PHaploDef
// entries.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <span>

#include "foundation/my_string.h"
#include "foundation/shared_text.h"
#include "foundation/pointer_array.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/haplo_alleles.h"
#include "project/profile_settings.h"

class HaploDef {
public:
    HaploAlleles alleles;                           // borrowed, one per locus
    int matrixRow = -1;                            // row in the distance matrix; -1 none
    my_string id;
    foundation::SharedText content;                 // shared with the copies made of it
    int totalCount = 0;                            // copies over all samples

    HaploDef();
    HaploDef(HaploDef const& other);
    ~HaploDef() = default;

    // Copies identifier, content, row and count, and points at the same
    // allele objects as other.
    HaploDef& operator=(HaploDef const& other);

    // Definitions are told apart by their identifier in the lists.
    bool operator==(HaploDef const& other) const;

    // Validates an allelic content for the class-wide data type and stores
    // it in content: 1 accepted, 0 refused (an invalid character is
    // reported; an empty content is not).
    [[nodiscard]] int read_data(my_string& text, ProfileSettings& profile);
    // The same, taking text's storage for the content where the text is
    // kept as it is (text is then left with the old content's storage).
    [[nodiscard]] int read_data(my_string&& text, ProfileSettings& profile);
    // The same for the rest of the current line of in, line end included.
    [[nodiscard]] int read_data(std::istream& in, ProfileSettings& profile);
    // read_data(std::move(text), profile) for a text that the caller has
    // found made only of kept_characters(profile): its storage becomes the
    // content without a second look at its characters.
    [[nodiscard]] int read_kept_data(my_string&& text, ProfileSettings& profile);

    // Enters the content into db, one allele per locus (one character per
    // locus when separator is NUL, else the pieces between separators) with
    // weight w, and points alleles at them. k is handed on to db.
    void build_haplovect(TAlleleDB* db, char const& separator, int k, double w);

    // 1 when other holds this definition's allele object at every locus of
    // this definition, else 0.
    [[nodiscard]] int hasSameAllelicContent(HaploDef const& other) const;

private:
    // The forms of read_data from a text: take_storage swaps the text into
    // the content instead of copying it; known_kept skips the look at its
    // characters.
    int read_text(my_string& text, ProfileSettings& profile, bool take_storage, bool known_kept);
};

// For each character, whether read_data keeps it as it stands in a content
// of the class-wide data type: for the types whose contents are checked
// (DNA, RFLP, MICROSAT) the characters of the type's set (profile's
// missing-data character and the locus separator included) but NUL, for the
// others every character. A text made only of them is the content itself,
// trailing blanks aside.
std::array<bool, 256> kept_characters(ProfileSettings const& profile);

// build_haplovect without a locus separator for every definition of defs,
// in that order: the same database and the same alleles as the calls made
// one after the other, with the contents entered locus by locus.
void build_character_vectors(std::span<HaploDef* const> defs, TAlleleDB& db, double w);

// One line: the identifier, a TAB and the content; a blank and the
// identifier when there is no content. No line end.
std::ostream& operator<<(std::ostream& os, HaploDef& h);

// A sample's haplotype entry: a definition of the project's list and its
// absolute count in the sample.
struct PHaploDef {
    HaploDef* def = nullptr;   // borrowed
    int count = 0;
};
