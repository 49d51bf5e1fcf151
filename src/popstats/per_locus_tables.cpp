// The per-locus tables of a sample: gene copies, number of alleles,
// observed and expected heterozygosity and, for microsatellite data, the
// range of allele sizes and the Garza-Williamson statistic, locus by locus
// with their means over the polymorphic loci.
#include <algorithm>
#include <array>
#include <climits>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "model/allele.h"
#include "model/phenotype.h"
#include "popstats/allele_tables.h"
#include "popstats/gene_copies.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "popstats/pop_genetics.h"
#include "project/profile_settings.h"

using popstats::Fixed;

namespace {

constexpr int allele_not_integer = 121;   // "microsatellite allele not coded as an integer value"

template <class T>
std::vector<double> as_doubles(MY_TArrayAsVector<T> const& v, std::vector<int> const* only)
{
    std::vector<double> values;
    for (long i = 0; i < v.count(); ++i)
        if (!only || (*only)[static_cast<std::size_t>(i)]) values.push_back(static_cast<double>(v[i]));
    return values;
}

// Mean and standard deviation of a per-locus column over the loci flagged
// in only (none without a locus, no s.d. without two).
template <class T>
std::array<std::optional<double>, 2> mean_over(MY_TArrayAsVector<T> const& v, std::vector<int> const& only)
{
    popstats::MeanSd const m = popstats::mean_and_sd(as_doubles(v, &only));
    return {m.mean, m.sd};
}

// A Mean or s.d. cell of the table: "N.A." where the column has none.
void mean_cell(std::ostream& out, std::optional<double> v, int width, int precision)
{
    out << CellWidth{width} << FixedOrNA{v.has_value(), v.value_or(0.0), 0, precision};
}

}  // namespace

void PopGenetics::OutputAllelelNumberAndHetPerLocusDipl(TPhenDB&, std::ostream& out, settings&, bool sizeStats,
                                                        bool sizeBrackets, bool print)
{
    per_locus_table(true, out, sizeStats || sizeBrackets, print);
}

void PopGenetics::OutputAllelelNumberAndHetPerLocusHapl(std::ostream& out, settings&, bool sizeStats,
                                                        bool sizeBrackets, bool print)
{
    per_locus_table(false, out, sizeStats || sizeBrackets, print);
}

void PopGenetics::per_locus_table(bool diploid, std::ostream& out, bool sizes, bool print)
{
    TDataType const type = ProfileSettings::DataType;
    if (type == FREQUENCY) return;
    bool const microsat = type == MICROSAT;
    bool const sizeColumns = microsat && sizes;
    int const loci = table_loci();
    for (auto* v : {&locusGeneCopies, &locusNumAlleles}) v->Reallocate(loci);
    for (auto* v : {&locusObsHet, &locusExpHet}) v->Reallocate(loci);
    if (microsat) {
        for (auto* v : {&locusAllelicRange, &locusMinSize, &locusMaxSize}) v->Reallocate(loci);
        for (auto* v : {&locusGWStat, &locusMeanSize}) v->Reallocate(loci);
        locusSizeRefused.clear();
    }
    if (globalAllelicDB.loci.count() == 0) globalAllelicDB.destroy();

    char const missing = profile.MissingData;
    auto counted = [missing](TAllele const* a) { return popstats::counted_allele(a, missing); };
    for (int i = 0; i < loci; ++i) {
        popstats::AlleleCounts tally;
        double typed = 0.0;
        double heterozygotes = 0.0;
        std::vector<popstats::LocusCopies> const copies =
            diploid ? popstats::phenotype_copies(*this, i, true) : popstats::entry_copies(*this, i);
        for (popstats::LocusCopies const& c : copies) {
            for (TAllele* a : {c.first, c.second}) {
                if (!a) continue;
                bool const counts = counted(a);
                (void)globalAllelicDB.InsertAllPos(i, a->name, counts ? c.weight : 0.0);
                if (counts) tally.add(a, c.weight);
            }
            if (diploid && counted(c.first) && counted(c.second)) {
                typed += c.weight;
                if (c.first != c.second) heterozygotes += c.weight;
            }
        }
        double const n = tally.total;
        store_sample_frequencies(tally);
        locusGeneCopies.Add(static_cast<int>(n));
        locusNumAlleles.Add(static_cast<int>(tally.alleles.size()));
        if (diploid) locusObsHet.Add(typed > 0.0 ? heterozygotes / typed : no_observed_heterozygosity);
        locusExpHet.Add(popstats::expected_heterozygosity(tally.counts, n));
        if (sizeColumns) add_size_columns(i, tally, diploid);
    }

    auto expected_defined = [this](long i) { return locusGeneCopies[i] >= 2 ? 1 : 0; };
    std::string const rule = std::string(microsat ? 69 : 49, '-') + "\n";
    std::vector<int> polymorphic(static_cast<std::size_t>(std::max(loci, 0)), 0);
    for (std::size_t i = 0; i < polymorphic.size() && i < locusPolymorphic.size(); ++i)
        polymorphic[i] = locusPolymorphic[i] == 1 ? 1 : 0;
    if (print) {
        out << std::right << "\n\nResults are only shown for polymorphic loci";
        if (sizes) out << "\n" << rule;
        out << std::setw(16) << "Num.\n" << std::setw(15) << "gene" << std::setw(9) << "Num.";
        if (diploid)
            out << std::setw(12) << "Obs." << std::setw(10) << "Exp.";
        else
            out << std::setw(12) << "Exp.";
        if (sizeColumns) out << std::setw(10) << "Allelic" << std::setw(11) << "G-W";
        out << "\n" << std::setw(6) << "Locus#" << std::setw(10) << "copies" << std::setw(10) << "alleles";
        if (diploid) out << std::setw(10) << "Het.";
        out << std::setw(10) << "Het";
        if (sizeColumns) out << std::setw(10) << "range" << std::setw(12) << "stat.";
        if (sizes) out << "\n" << rule;
        for (int i = 0; i < loci; ++i) {
            if (!polymorphic[static_cast<std::size_t>(i)]) continue;
            out << std::setw(6) << i + 1 << CellWidth{10} << locusGeneCopies[i] << CellWidth{10} << locusNumAlleles[i];
            if (diploid) out << FixedOrNA{locusObsHet[i] >= 0.0, locusObsHet[i], 10};
            out << FixedOrNA{expected_defined(i) == 1, locusExpHet[i], 10};
            if (sizeColumns && locusSizeRefused[static_cast<std::size_t>(i)])
                out << CellWidth{10} << "N.A." << CellWidth{12} << "N.A.";
            else if (sizeColumns)
                out << CellWidth{10} << locusAllelicRange[i] << Fixed{locusGWStat[i], 12, 5};
            out << "\n";
        }
        if (sizes) out << rule;
    }

    // The expected heterozygosity of a locus with fewer than two counted
    // gene copies is undefined: "N.A." in its line, out of every mean.
    std::vector<int> withExpected(polymorphic.size(), 0);
    for (std::size_t i = 0; i < withExpected.size(); ++i) withExpected[i] = expected_defined(static_cast<long>(i));
    std::vector<int> polymorphicExpected = polymorphic;
    for (std::size_t i = 0; i < polymorphicExpected.size(); ++i) polymorphicExpected[i] &= withExpected[i];
    // The size range and the Garza-Williamson statistic over the
    // polymorphic loci whose sizes the analyses take.
    std::vector<int> withRange = polymorphic;
    for (std::size_t i = 0; sizeColumns && i < withRange.size(); ++i)
        if (locusSizeRefused[i]) withRange[i] = 0;
    int const numPolymorphic = static_cast<int>(std::count(polymorphic.begin(), polymorphic.end(), 1));
    if (print && numPolymorphic >= 1 && loci >= 2)
        print_means(out, diploid, sizeColumns, polymorphic, polymorphicExpected, withRange, rule);
    else if (print)
        out << "\n";

    // The summary the across-sample tables read takes each column over its
    // own loci, however many are polymorphic: the expected heterozygosity
    // over the loci with two gene copies or more, the number of alleles and
    // the gene copies over all loci (for genotypic DNA data both over the
    // polymorphic sites, as printed), the size range and the
    // Garza-Williamson statistic over the polymorphic loci that have them.
    bool const overPolymorphic = diploid && ProfileSettings::DataType == DNA;
    std::vector<int> const all(polymorphic.size(), 1);
    locusSummary = {};
    locusSummary[0] = mean_over(locusExpHet, overPolymorphic ? polymorphicExpected : withExpected);
    locusSummary[3] = mean_over(locusNumAlleles, overPolymorphic ? polymorphic : all);
    locusSummary[4] = mean_over(locusGeneCopies, all);
    if (sizeColumns) {
        locusSummary[1] = mean_over(locusAllelicRange, withRange);
        locusSummary[2] = mean_over(locusGWStat, withRange);
    } else {
        locusSummary[1] = locusSummary[2] = {0.0, 0.0};
    }
}

void PopGenetics::add_size_columns(int i, popstats::AlleleCounts const& tally, bool diploid)
{
    int smallest = INT_MAX;
    int largest = -INT_MAX;
    double mean = 0.0;
    bool refused = false;
    for (std::size_t k = 0; k < tally.alleles.size(); ++k) {
        char const* const text = tally.alleles[k]->name.text();
        if (!popstats::size_taken(text)) {
            report_refused_size(i, tally.alleles[k],
                                diploid ? "PopGenetics::OutputAllelelNumberAndHetPerLocusDipl()"
                                        : "PopGenetics::OutputAllelelNumberAndHetPerLocusHapl()",
                                "no allelic size range and no Garza-Williamson index at that locus");
            refused = true;
            continue;
        }
        int const size = popstats::allele_size(text);
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
        mean += size * tally.counts[k] / tally.total;
    }
    locusSizeRefused.push_back(refused);
    // A locus without a counted allele has no range; it is monomorphic,
    // so it enters no mean and no printed line. Nor has a locus with a
    // size the analyses do not take.
    bool const none = tally.alleles.empty() || refused;
    int const range = none ? 0 : largest - smallest;
    locusMinSize.Add(smallest);
    locusMaxSize.Add(largest);
    locusMeanSize.Add(refused ? 0.0 : mean);
    locusAllelicRange.Add(range);
    // range + 1 in double: sizes 0 and 2147483647, both taken, span
    // the whole int range.
    double const span = static_cast<double>(range) + 1.0;
    locusGWStat.Add(none ? 0.0 : static_cast<double>(tally.alleles.size()) / span);
}

void PopGenetics::report_refused_size(int i, TAllele const* allele, char const* origin,
                                      std::string_view lacks) const
{
    E.error(ERROR, origin, allele_not_integer);
    // Genotypic data name the individual as the user wrote it, other data
    // the haplotype.
    std::string holder;
    auto holds = [i, allele](TPopHaplotype const* h) {
        return h && i < h->alleles.count() && h->alleles[i] == allele;
    };
    for (long k = 0; k < phenotypes.phenotypes.count() && holder.empty(); ++k) {
        TPhenotype const& ph = *phenotypes.phenotypes[k];
        if (holds(ph.pseudoHapl1.get()) || holds(ph.pseudoHapl2.get()))
            holder = std::string("individual \"").append(ph.name.text()).append("\"");
    }
    for (long e = 0; e < haplotypeEntries.count() && holder.empty(); ++e) {
        HaploDef const* const def = haplotypeEntries[e]->def;
        if (def && i < def->alleles.count() && def->alleles[i] == allele)
            holder = std::string("haplotype \"").append(def->id.text()).append("\"");
    }
    std::string line(1, '\t');
    line.append(popstats::refused_size_text(allele->name.text(), holder, i + 1))
        .append(": sample \"")
        .append(name.text())
        .append("\" has ")
        .append(lacks)
        .append("\n");
    popstats::log_line(line.c_str());
}

void PopGenetics::print_means(std::ostream& out, bool diploid, bool sizeColumns, std::vector<int> const& polymorphic,
                              std::vector<int> const& polymorphicExpected, std::vector<int> const& withRange,
                              std::string const& rule) const
{
    using popstats::mean_and_sd;
    popstats::MeanSd const copiesP = mean_and_sd(as_doubles(locusGeneCopies, &polymorphic));
    popstats::MeanSd const allelesP = mean_and_sd(as_doubles(locusNumAlleles, &polymorphic));
    // The observed heterozygosity over the polymorphic loci where some
    // individual has both gene copies counted (none: "N.A.").
    std::vector<int> observed = polymorphic;
    for (std::size_t i = 0; i < observed.size(); ++i)
        if (diploid && !(locusObsHet[static_cast<long>(i)] >= 0.0)) observed[i] = 0;
    popstats::MeanSd const obsP = mean_and_sd(as_doubles(locusObsHet, &observed));
    popstats::MeanSd const expP = mean_and_sd(as_doubles(locusExpHet, &polymorphicExpected));
    popstats::MeanSd rangeP;
    popstats::MeanSd statP;
    if (sizeColumns) {
        rangeP = mean_and_sd(as_doubles(locusAllelicRange, &withRange));
        statP = mean_and_sd(as_doubles(locusGWStat, &withRange));
    }
    auto row = [&](char const* label, auto pick) {
        out << std::setw(6) << label;
        mean_cell(out, pick(copiesP), 10, 3);
        mean_cell(out, pick(allelesP), 10, 3);
        if (diploid) mean_cell(out, pick(obsP), 10, 5);
        mean_cell(out, pick(expP), 10, 5);
        if (sizeColumns) {
            mean_cell(out, pick(rangeP), 10, 3);
            mean_cell(out, pick(statP), 12, 5);
        }
        out << "\n";
    };
    row("Mean", [](popstats::MeanSd const& m) { return m.mean; });
    row("s.d.", [](popstats::MeanSd const& m) { return m.sd; });
    out << rule << "\n";
}
