// Histograms of linked loci after the exact linkage test on haplotypes:
// per tested locus, the number (and percentage) of other loci it is
// significantly linked with, by classes of minor-allele count, in the
// result document and the linkage file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/tri_mat.h"
#include "popstats/pop_genetics.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "config/settings.h"

using popstats::Fixed;
using popstats::line_end;

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_table_index = 60;   // "invalid index in contingency table"
constexpr int max_classes = 5;

}  // namespace

void PopGenetics::init_all_min_allele(int const& n, int const* loci, int* minor)
{
    for (int k = 0; k < n; ++k) {
        std::vector<TAllele const*> alleles;
        std::vector<long> sums;
        for (long e = 0; e < haplotypeEntries.count(); ++e) {
            HaploDef const* const def = haplotypeEntries[e]->def;
            if (def == nullptr || loci[k] < 0 || loci[k] >= def->alleles.count()) {
                E.error(ERROR, "PopGenetics::init_all_min_allele()", invalid_table_index);
                return;
            }
            TAllele const* const a = def->alleles[loci[k]];
            if (popstats::allele_missing(a, profile.MissingData)) continue;
            auto const it = std::find(alleles.begin(), alleles.end(), a);
            if (it == alleles.end()) {
                alleles.push_back(a);
                sums.push_back(haplotypeEntries[e]->count);
            } else {
                sums[static_cast<std::size_t>(it - alleles.begin())] += haplotypeEntries[e]->count;
            }
        }
        std::sort(sums.begin(), sums.end(), [](long x, long y) { return x > y; });
        minor[k] = sums.size() < 2 ? 0 : static_cast<int>(sums[1]);
    }
}

void PopGenetics::print_ld_histo(int n, int const* loci, TriMat& pvalues, settings& s, std::ostream& out)
{
    std::vector<int> minor;
    std::vector<std::vector<int>> linked;   // per class, per locus
    std::vector<int> classSize;
    try {
        minor.assign(static_cast<std::size_t>(n) + 1, 0);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "PopGenetics::print_ld_histo()", not_enough_memory);
        return;
    }
    // Appended to, so that the file keeps the tables of every sample of the
    // run's passes (the run empties it before its first pass).
    // Each sample's tables are headed by its name and closed by an empty
    // line, as the genotypic linkage test writes its own into this file.
    OutputFile file = open_for_writing(s.ld_file_name.text(), std::ios::app);
    file << "Histogram for population : " << name << "\n\n";
    init_all_min_allele(n, loci, minor.data());
    int const K = std::min(max_classes, n > 0 ? *std::max_element(minor.begin(), minor.begin() + n) : 0);
    double const level = s.SignificanceLevelLD;
    for (int y = 1; y <= K; ++y) {
        std::vector<int> row(static_cast<std::size_t>(n), 0);
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j)
                if (pvalues(i, j) < level && minor[static_cast<std::size_t>(i)] >= y &&
                    minor[static_cast<std::size_t>(j)] >= y) {
                    ++row[static_cast<std::size_t>(i)];
                    ++row[static_cast<std::size_t>(j)];
                }
        linked.push_back(std::move(row));
        classSize.push_back(static_cast<int>(
            std::count_if(minor.begin(), minor.begin() + n, [y](int m) { return m >= y; })));
    }
    auto rule = [&](int lead, int per) {
        out << std::string(static_cast<std::size_t>(lead), '-');
        for (int k = 0; k < n; ++k) out << std::string(static_cast<std::size_t>(per), '-');
    };
    auto rare = [&](int k, int y) { return minor[static_cast<std::size_t>(k)] < y; };
    // A locus none of whose pairs was tested (NaN: its table could not be
    // built) has no count: "N.A." in the document, NA in the files.
    std::vector<bool> tested(static_cast<std::size_t>(n), false);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (!std::isnan(pvalues(i, j))) {
                tested[static_cast<std::size_t>(i)] = true;
                tested[static_cast<std::size_t>(j)] = true;
            }
    auto untested = [&](int k) { return !tested[static_cast<std::size_t>(k)]; };

    out.precision(4);
    out << "\nNumber of linked loci per polymorphic locus (significance level=" << Plain{level, 4} << "):\n";
    rule(27, 5);
    out << line_end << "y\\Locus: ";
    for (int k = 0; k < n; ++k) out << std::right << CellWidth{5} << loci[k];
    out << std::setw(13) << "   No. of Loci" << line_end;
    rule(29, 5);
    out << line_end;
    file << "y\\Locus: ";
    for (int k = 0; k < n; ++k) file << "\t" << loci[k];
    file << "\t" << "   No. of Loci" << line_end;
    std::ostream* const batch = _LINKAGE_DISEQUILIBRIUM_ && ofs_link_dis ? ofs_link_dis.get() : nullptr;
    // The batch lines: a line of locus numbers under blanks for the three
    // leading columns, then a line per class; no tab ends a line, so each
    // holds as many fields as the locus line.
    if (batch) {
        *batch << "\t\t";
        for (int k = 0; k < n; ++k) *batch << "\t" << loci[k];
        *batch << "\n";
    }
    for (int y = 1; y <= K; ++y) {
        std::vector<int> const& row = linked[static_cast<std::size_t>(y - 1)];
        int const c = classSize[static_cast<std::size_t>(y - 1)];
        out << std::setw(6) << y << "   ";
        file << y;
        if (batch) *batch << level << "\t" << y << "\t" << c;
        for (int k = 0; k < n; ++k) {
            // A locus outside the class has no count: "*" in the document,
            // the not-computed mark in the files.
            if (rare(k, y)) {
                out << std::setw(5) << "*";
                file << "\t" << not_computed_mark;
                if (batch) *batch << "\t" << not_computed_mark;
            } else if (untested(k)) {
                out << std::setw(5) << "N.A.";
                file << "\t" << not_computed_mark;
                if (batch) *batch << "\t" << not_computed_mark;
            } else {
                out << CellWidth{5} << row[static_cast<std::size_t>(k)];
                file << "\t" << row[static_cast<std::size_t>(k)];
                if (batch) *batch << "\t" << row[static_cast<std::size_t>(k)];
            }
        }
        out << "  " << std::setw(11) << c << line_end;
        file << "\t" << c << line_end;
        if (batch) *batch << "\n";
    }
    rule(29, 5);
    out << line_end << "\n\n" << line_end;
    file << "\n\n" << line_end;

    out.precision(4);
    out << "\nPercentage of linked loci per locus (significance level=" << Plain{level, 4} << "):\n";
    rule(27, 8);
    out << line_end << "y\\Locus: ";
    for (int k = 0; k < n; ++k) out << CellWidth{8} << loci[k];
    out << std::setw(13) << "   No. of Loci" << line_end;
    rule(29, 8);
    out << line_end;
    file << "y\\Locus: ";
    for (int k = 0; k < n; ++k) file << "\t" << loci[k];
    file << "\t" << "   No. of Loci" << line_end;
    for (int y = 1; y <= K; ++y) {
        std::vector<int> const& row = linked[static_cast<std::size_t>(y - 1)];
        int const c = classSize[static_cast<std::size_t>(y - 1)];
        int const d = c <= 1 ? 2 : c;
        out << std::setw(6) << y << "   ";
        file << y;
        for (int k = 0; k < n; ++k) {
            if (rare(k, y)) {
                out << std::setw(8) << "*";
                file << "\t" << not_computed_mark;
            } else if (untested(k)) {
                out << std::setw(8) << "N.A.";
                file << "\t" << not_computed_mark;
            } else {
                double const share = row[static_cast<std::size_t>(k)] / static_cast<double>(d - 1) * 100.0;
                out << FixedCell{share, 8, 1};
                file << "\t" << share;
            }
        }
        out << "  " << std::setw(11) << d << line_end;
        file << "\t" << d << line_end;
    }
    file << "\n\n";
    rule(29, 8);
    out.precision(13);
    out << line_end;
    out << "\n\nRemark: All these results can be found in the file: " << s.ld_file_name << "\n" << line_end;
}
