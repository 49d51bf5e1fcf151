// The haplotypes that lie at distance zero from each other in the
// project's distance matrix, treated as one haplotype: the table of their
// classes with the frequency of every class in every sample, and the
// merging of a sample's entries of one class.
#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "foundation/rect_mat.h"
#include "project/dist_mat.h"
#include "project/samples.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int list_incompatible = 135;   // "haplotype list incompatible with distance matrix"

constexpr int label_padding = 10;     // the blanks after the haplotype column
constexpr int column_padding = 5;     // a sample's column: its name and five characters
constexpr int content_column = 27;    // where the allelic content of a class starts
constexpr int relative_precision = 3;

// The classes of identical haplotypes: the list positions of the members
// of each class in list order, its first member first. A definition joins
// the class of the first unplaced definition at distance 0 from it.
std::vector<std::vector<int>> identity_classes(DistMat const& matrix, int n)
{
    std::vector<std::vector<int>> classes;
    std::vector<bool> placed(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        if (placed[i]) continue;
        placed[i] = true;
        classes.push_back({i});
        for (int j = 0; j < n; ++j)
            if (!placed[j] && matrix(i, j) == 0.0) {
                placed[j] = true;
                classes.back().push_back(j);
            }
    }
    return classes;
}

// The widths of the frequency tables: the longest sample name and the
// longest haplotype identifier.
struct TableWidths {
    int sample = 0;
    int haplotype = 0;
    int line = 0;   // length of the rules and of the blank lines
};

TableWidths table_widths(MY_TIArrayAsVector<Population> const& samples, Haplo_DB const& list)
{
    TableWidths w;
    for (long k = 0; k < samples.count(); ++k) w.sample = std::max(w.sample, samples[k]->name.length());
    for (long k = 0; k < list.haplotypes.count(); ++k) w.haplotype = std::max(w.haplotype, list.haplotypes[k]->id.length());
    w.line = (w.sample + column_padding) * static_cast<int>(samples.count()) + w.haplotype + label_padding;
    return w;
}

// The frequencies of the classes (rows) in the samples (columns): first
// the counts of the entries at distance 0 from the class's first member,
// then, by relative_frequencies, each column divided by its total.
void count_classes(RectMat& freq, std::vector<std::vector<int>> const& classes,
                   MY_TIArrayAsVector<Population> const& samples, DistMat const& matrix)
{
    for (std::size_t c = 0; c < classes.size(); ++c)
        for (long s = 0; s < samples.count(); ++s) {
            Population::EntryList const& entries = samples[s]->haplotypeEntries;
            double sum = 0.0;
            for (long e = 0; e < entries.count(); ++e)
                if (matrix(classes[c].front(), entries[e]->def->matrixRow) == 0.0) sum += entries[e]->count;
            freq(static_cast<int>(c), static_cast<int>(s)) = sum;
        }
}

void relative_frequencies(RectMat& freq)
{
    for (int s = 0; s < freq.col_count; ++s) {
        double total = 0.0;
        for (int c = 0; c < freq.row_count; ++c) total += freq(c, s);
        if (total <= 0.0) continue;
        for (int c = 0; c < freq.row_count; ++c) freq(c, s) /= total;
    }
}

void write_haplotype_list(std::ostream& out, std::vector<std::vector<int>> const& classes, Haplo_DB const& list)
{
    out << "\nHaplotype list" << "\n==============\n"
        << "Haplotype id" << std::setw(7) << " " << std::setw(11) << " " << "Haplotype definition\n"
        << "------------" << std::setw(7) << " " << std::setw(11) << " " << "--------------------\n";
    for (auto const& members : classes)
        for (int m : members) {
            HaploDef const& def = *list.haplotypes[m];
            out << "   " << escape_markup(def.id);
            if (m == members.back())
                out << std::setw(content_column - def.id.length()) << " " << escape_markup(def.content);
            out << "\n";
        }
}

// The two heading lines of a frequency table: the sample names, then the
// sample sizes.
void write_table_heading(std::ostream& out, MY_TIArrayAsVector<Population> const& samples, TableWidths const& w)
{
    out << std::setw(w.haplotype + label_padding) << "Haplotype:";
    for (long s = 0; s < samples.count(); ++s) out << std::setw(w.sample + column_padding) << escape_markup(samples[s]->name);
    out << "\n" << std::setw(w.haplotype + label_padding) << std::string(label_padding, ' ');
    for (long s = 0; s < samples.count(); ++s) {
        char size[32];
        std::snprintf(size, sizeof size, "(%d)", static_cast<int>(samples[s]->sampleSize));
        out << CellWidth{w.sample + column_padding} << size;
    }
    out << "\n" << std::string(w.line, '-') << "\n";
}

// One line per definition in class order; the frequencies stand on the
// line of the last member of each class. Returns the number of classes.
int write_table_rows(std::ostream& out, std::vector<std::vector<int>> const& classes, Haplo_DB const& list,
                     RectMat const& freq, TableWidths const& w)
{
    int written = 0;
    for (std::size_t c = 0; c < classes.size(); ++c)
        for (int m : classes[c]) {
            out << std::setw(w.haplotype) << escape_markup(list.haplotypes[m]->id) << std::string(label_padding, ' ');
            if (m != classes[c].back()) {
                out << "\n";
                continue;
            }
            for (int s = 0; s < freq.col_count; ++s)
                out << std::setw(w.sample + 2) << freq(static_cast<int>(c), s) << "   ";
            out << "\n" << std::string(w.line, ' ') << "\n";
            ++written;
        }
    return written;
}

// The frequency element of an XML document, opened or closed.
void write_xml_tag(std::ostream& out, char const* name, bool open)
{
    if (!xmlOutput) return;
    TXmlTag tag(name);
    tag.attr_name = "samp";
    tag.attr_value = "whatever";
    out << (open ? tag.open() : tag.close()) << "\n";
}

}  // namespace

void Samples::print_out_haplo_cl(std::ostream* out, DistMat const& matrix, Haplo_DB* list)
{
    int const n = static_cast<int>(list->haplotypes.count());
    if (!matrix.unit_mode && matrix.dim != n) {
        E.error(ERROR, " Samples::print_out_haplo_cl()", list_incompatible);
        return;
    }
    std::vector<std::vector<int>> classes;
    try {
        classes = identity_classes(matrix, n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Samples::print_out_haplo_cl()", not_enough_memory);
        return;
    }
    RectMat freq(static_cast<int>(classes.size()), static_cast<int>(count()));
    count_classes(freq, classes, Populations, matrix);
    NbDifferentHaplotypes = static_cast<int>(classes.size());
    if (out == nullptr) return;

    TableWidths const w = table_widths(Populations, *list);
    *out << "\n\nHaplotype frequency distribution among the samples:\n"
         << "===================================================\n\n";
    write_haplotype_list(*out, classes, *list);
    *out << "\n\n" << "\nHaplotype frequencies in populations" << "\n====================================\n\n";
    write_xml_tag(*out, "absHapFreq", true);
    *out << std::string(w.line, '-') << "\n";
    write_table_heading(*out, Populations, w);
    // The counts are whole numbers: written in the general format.
    out->unsetf(std::ios::floatfield);
    NbDifferentHaplotypes = write_table_rows(*out, classes, *list, freq, w);
    write_xml_tag(*out, "absHapFreq", false);

    relative_frequencies(freq);
    *out << "\n\nRelative frequencies:\n\n";
    write_xml_tag(*out, "relHapFreq", true);
    write_table_heading(*out, Populations, w);
    out->precision(relative_precision);
    write_table_rows(*out, classes, *list, freq, w);
    write_xml_tag(*out, "relHapFreq", false);
}

void Samples::IdentifyIdenticalHaplotypes(std::ostream*, DistMat const& matrix, Haplo_DB*,
                                          std::vector<int> const& classOf)
{
    auto class_of = [&classOf](int row) {
        return row >= 0 && static_cast<std::size_t>(row) < classOf.size() ? classOf[row] : -1;
    };
    for (long k = 0; k < count(); ++k) {
        Population& sample = *Populations[k];
        Population::EntryList& entries = sample.haplotypeEntries;
        for (long a = 0; a < entries.count(); ++a)
            for (long b = a + 1; b < entries.count(); ++b) {
                HaploDef& first = *entries[a]->def;
                HaploDef& later = *entries[b]->def;
                int const classA = class_of(first.matrixRow);
                if (classA < 0 || classA != class_of(later.matrixRow) ||
                    matrix(first.matrixRow, later.matrixRow) != 0.0)
                    continue;
                entries[a]->count += entries[b]->count;
                entries[b]->count = 0;
                // Two entries of one definition only pool their counts: the
                // definition's total already holds both.
                if (&first == &later) continue;
                first.totalCount += later.totalCount;
                later.totalCount = 0;
            }
        sample.numEntries = static_cast<int>(entries.count());   // the count before merging
        for (long e = entries.count() - 1; e >= 0; --e)
            if (entries[e]->count == 0) entries.Detach(static_cast<int>(e));
        sample.numDistinctHaplotypes = static_cast<int>(entries.count());
    }
}
