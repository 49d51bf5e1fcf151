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

}  // namespace

Haplo_DB::Haplo_DB()
{
    profile.initialize();
}

void Haplo_DB::reset()
{
    name = "no_name";
    haplotypes.Flush();
}

HaploDef* Haplo_DB::find(my_string& text)
{
    for (long k = 0; k < haplotypes.count(); ++k) {
        HaploDef* const def = haplotypes[k];
        if (def->content.length() == text.length() &&
            std::memcmp(def->content.text(), text.text(), static_cast<std::size_t>(text.length())) == 0)
            return def;
    }
    return nullptr;
}

void Haplo_DB::index_ids()
{
    long const n = haplotypes.count();
    if (indexed_ > n || (indexed_ > 0 && haplotypes[indexed_ - 1] != lastIndexed_)) {
        idIndex_.clear();
        indexed_ = 0;
    }
    for (; indexed_ < n; ++indexed_) idIndex_.try_emplace(haplotypes[indexed_]->id.text(), indexed_);
    lastIndexed_ = n > 0 ? haplotypes[n - 1] : nullptr;
}

int Haplo_DB::find_id(char const* id)
{
    index_ids();
    auto const at = idIndex_.find(id);
    if (at == idIndex_.end()) return INT_MAX;
    // A definition renamed or moved within the list since it was entered.
    if (std::strcmp(haplotypes[at->second]->id.text(), id) != 0) {
        indexed_ = 0;
        idIndex_.clear();
        index_ids();
        auto const again = idIndex_.find(id);
        return again == idIndex_.end() ? INT_MAX : static_cast<int>(again->second);
    }
    return static_cast<int>(at->second);
}

int Haplo_DB::associate_with1(DistMat const& m)
{
    for (long k = 0; k < haplotypes.count(); ++k) haplotypes[k]->matrixRow = -1;
    if (!m.labels) {
        E.error(WARNING, labels_origin, no_matrix_labels);
        return 0;
    }
    int unmatched = 0;
    for (int row = 0; row < m.numLabels; ++row) {
        my_string const& label = m.labels[row];
        long k = 0;
        while (k < haplotypes.count() && std::strcmp(haplotypes[k]->id.text(), label.text()) != 0) ++k;
        if (k < haplotypes.count()) {
            haplotypes[k]->matrixRow = row;
            continue;
        }
        E.error(WARNING, labels_origin, unknown_matrix_label);
        log_unmatched_label(label);
        ++unmatched;
    }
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
    out = profile.RunSettings->project_dir + name;
}
