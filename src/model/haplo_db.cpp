/*
 * Finds a project's haplotype definitions by identifier or content and ties them to the rows of a
 * distance matrix. Both searches run through lookup(), which has follow_list() compare the public
 * list with what was last seen before an index is used. Association by label relies on the
 * identifier search, association by position does not, and both leave their result in each
 * definition's matrixRow.
 */
#include "model/haplo_db.h"

#include <climits>
#include <cstring>

#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "config/settings.h"

namespace {

constexpr int unknown_matrix_label = 28;   // "haplotype defined in distance matrix is not found in samples"
constexpr int no_matrix_labels = 29;       // "warning, no labels defined for distance matrix"
constexpr int bad_matrix_size = 30;        // "invalid distance matrix size"
constexpr int no_matrix_row = 173;         // "unable to associate Haplotype with a valid matrix LABEL"

char const* const labels_origin = "Haplo_DB::associate_with1()";

// Writes the notes on matrix labels that match no haplotype to the log.
void log_unmatched_label(my_string const& label)
{
    if (!_AOS_) return;
    *_AOS_ << "\tHaplotype \"" << label << "\" defined in the labels of the user-defined\n"
           << "\tdistance matrix was not found in any population sample\n";
}

void log_unmatched_summary(int unmatched)
{
    if (!_AOS_) return;
    *_AOS_ << "      During the association of the Distance matrix LABELS and \n"
           << "      the haplotype list, " << unmatched << " LABELS where found\n"
           << "      that did not correspond to any haplotype defined in the samples.\n"
           << "      To be sure that there is no error in the data input file\n"
           << "      check if all LABELS or Haplotype names are valid.\n";
    _AOS_->flush();
}

// The whole content, as find compares it: every byte of its length.
std::string_view content_key(my_string const& content)
{
    // The view borrows the string's storage, so it holds only until that string changes.
    return {content.text(), static_cast<std::size_t>(content.length())};
}

}  // namespace

Haplo_DB::Haplo_DB()
{
    profile.initialize();
}

void Haplo_DB::reset()
{
    name = "no_name";
    haplotypes.Flush();
    // Must run while the list is empty: it clears indexes built on the deleted definitions and
    // sets lastSeen_ to null. Otherwise a refilled list could hold a new definition at the old
    // address and pass for the old list.
    follow_list();
}

HaploDef* Haplo_DB::find(my_string const& text)
{
    long const at = lookup(contents_, content_key(text), [](HaploDef const& def) { return content_key(def.content); });
    return at < 0 ? nullptr : haplotypes[at];
}

int Haplo_DB::find_id(char const* id)
{
    long const at = lookup(ids_, id, [](HaploDef const& def) { return std::string_view(def.id.text()); });
    return at < 0 ? INT_MAX : static_cast<int>(at);
}

void Haplo_DB::follow_list()
{
    long const n = haplotypes.count();
    // The length is tested first, so that seen_ - 1 is a valid position in the second test. With
    // seen_ at 5, a list of 3 clears the indexes, while a list of 8 with the same fifth definition
    // keeps them.
    if (seen_ > n || (seen_ > 0 && haplotypes[seen_ - 1] != lastSeen_)) {
        // Both indexes go, whichever is being searched, because they share seen_ and lastSeen_.
        ids_.clear();
        contents_.clear();
    }
    seen_ = n;
    lastSeen_ = n > 0 ? haplotypes[n - 1] : nullptr;
}

long Haplo_DB::lookup(foundation::TextPositionIndex& index, std::string_view key, KeyOf key_of)
{
    follow_list();
    return index.find(key, seen_, [&](long k) { return key_of(*haplotypes[k]); });
}

bool Haplo_DB::verify() const
{
    long const n = haplotypes.count();
    return ids_.verify(n, [&](long k) { return std::string_view(haplotypes[k]->id.text()); }) &&
           contents_.verify(n, [&](long k) { return content_key(haplotypes[k]->content); });
}

int Haplo_DB::associate_with1(DistMat const& m)
{
    // -1 stands for no row, so rows left by an earlier association cannot satisfy the check after
    // the labels are read.
    for (long k = 0; k < haplotypes.count(); ++k) haplotypes[k]->matrixRow = -1;
    if (!m.labels) {
        E.error(WARNING, labels_origin, no_matrix_labels);
        return 0;
    }
    int unmatched = 0;
    for (int row = 0; row < m.numLabels; ++row) {
        my_string const& label = m.labels[row];
        int const k = find_id(label.text());
        if (k != INT_MAX) {
            haplotypes[k]->matrixRow = row;
            continue;
        }
        E.error(WARNING, labels_origin, unknown_matrix_label);
        log_unmatched_label(label);
        ++unmatched;
    }
    // A label without a definition only warns, but a definition without a label fails. For
    // definitions A and B, labels A, C, B give rows 0 and 2 and return 1; labels A, C leave B at
    // -1 and return 0.
    for (long k = 0; k < haplotypes.count(); ++k) {
        if (haplotypes[k]->matrixRow < 0) {
            E.error(ERROR, labels_origin, no_matrix_row);
            return 0;
        }
    }
    if (unmatched > 0) log_unmatched_summary(unmatched);
    return 1;
}

int Haplo_DB::associate_with2(DistMat const& m)
{
    // Unit mode accepts a matrix whatever its label count. On a refusal each matrixRow keeps its
    // former value.
    if (m.numLabels != haplotypes.count() && !m.unit_mode) {
        E.error(ERROR, "Haplo_DB::associate_with2()", bad_matrix_size);
        return 0;
    }
    for (long k = 0; k < haplotypes.count(); ++k) haplotypes[k]->matrixRow = static_cast<int>(k);
    return 1;
}

void Haplo_DB::build_ext_name(my_string& out, char const* name)
{
    bool const has_directory = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    if (has_directory) {
        out = name;
        return;
    }
    if (!profile.RunSettings) {
        if (_AOS_) *_AOS_ << "Pointer to project dir is not initialized. ERROR\n";
        out = name;
        return;
    }
    // Nothing is put between the two parts, so project_dir has to end with its own separator.
    out = profile.RunSettings->project_dir + name;
}
