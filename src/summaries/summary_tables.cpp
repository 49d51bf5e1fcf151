/*
 * Collects one number per sample and prints the numbers as fixed-width text tables with a column
 * for each sample. Callers build vectors in sample order with the per-sample helpers, then pass
 * them to a SummaryTable, whose row variants all end in a single row writer. Constructing the
 * table already writes its heading, so rows must follow in print order and close() comes last. The
 * stream is shared by reference, and the total line width computed at construction sets the length
 * of the dash lines under the title, under the header and at the end.
 */
#include "summaries/summary_tables.h"

#include <iomanip>
#include <unordered_map>
#include <utility>

#include "model/locus.h"
#include "popstats/pop_genetics.h"
#include "popstats/stream_format.h"
#include "project/samples.h"
#include "report/text_escape.h"
#include "config/settings.h"
#include "report/xml_tags.h"

using popstats::Fixed;

std::ostream& printLine(std::ostream& os, int n)
{
    // The test must precede the cast: a negative n turned into size_t would ask for an enormous
    // string.
    if (n > 0) os << std::string(static_cast<std::size_t>(n), '-');
    return os << std::endl;
}

double computeHeterozygosity(TLocus* locus, char)
{
    if (locus == nullptr) return 0.0;
    double N = 0.0;
    for (long i = 0; i < locus->alleles.count(); ++i) N += locus->alleles[i]->count;
    // A single gene copy would divide by N - 1 = 0 below. Written as a negation, the test also
    // returns 0 for a NaN sum.
    if (!(N > 1.0)) return 0.0;
    double sum = 0.0;
    for (long i = 0; i < locus->alleles.count(); ++i) {
        double const f = locus->alleles[i]->count / N;
        sum += f * f;
    }
    // Counts 3 and 1 give N = 4 and sum = 0.5625 + 0.0625 = 0.625, so the result is 0.375 * 4 / 3
    // = 0.5.
    return (1.0 - sum) * N / (N - 1.0);
}

namespace summaries {

PopGenetics& stats_of(Samples& samples, long i)
{
    // The downcast is unchecked: each element of Populations must really be a PopGenetics, and i
    // must be a valid index.
    return static_cast<PopGenetics&>(*samples.Populations[i]);
}

std::vector<double> per_sample(Samples& samples, std::function<double(PopGenetics&)> const& value)
{
    std::vector<double> values;
    for (long i = 0; i < samples.count(); ++i) values.push_back(value(stats_of(samples, i)));
    return values;
}

std::vector<std::optional<double>> per_sample_where(Samples& samples,
                                                    std::function<bool(PopGenetics&)> const& defined,
                                                    std::function<double(PopGenetics&)> const& value)
{
    std::vector<std::optional<double>> values;
    for (long i = 0; i < samples.count(); ++i) {
        PopGenetics& p = stats_of(samples, i);
        // value() runs only after defined() has accepted the sample, so it may rely on that
        // condition. The empty slot keeps the later samples in their own columns.
        values.push_back(defined(p) ? std::optional<double>(value(p)) : std::nullopt);
    }
    return values;
}

void recount_sample_alleles(PopGenetics& sample, settings& s)
{
    if (sample.profile.GenotypicData != 0)
        sample.computeAlleFreqDipl(sample.phenotypes, s);
    else
        sample.computeAlleFreqHapl(s);
}

std::vector<double> pooled_haplotype_counts(Samples& samples)
{
    std::vector<double> counts;
    // Maps a definition to its index in counts. The key is the address, so samples share a total
    // only when their entries point to the same HaploDef object.
    std::unordered_map<HaploDef const*, std::size_t> column;
    for (long i = 0; i < samples.count(); ++i) {
        Population const& sample = *samples.Populations[i];
        for (long k = 0; k < sample.haplotypeEntries.count(); ++k) {
            PHaploDef const& entry = *sample.haplotypeEntries[k];
            // Skipping comes before the lookup, so a definition with nothing but zero counts gets
            // no slot in the result.
            if (entry.count == 0) continue;
            // The size of counts is the next free index, used only if the definition is new. With
            // A:2, B:1 in one sample and B:3 in the next, A takes index 0 and B index 1, giving
            // {2, 4}.
            auto const [at, added] = column.try_emplace(entry.def, counts.size());
            if (added) counts.push_back(0.0);
            counts[at->second] += entry.count;
        }
    }
    return counts;
}

MeanSd mean_sd(std::vector<std::optional<double>> const& values)
{
    std::vector<double> defined;
    for (std::optional<double> const& v : values)
        if (v) defined.push_back(*v);
    return popstats::mean_and_sd(defined);
}

MeanSd mean_sd(std::vector<double> const& values)
{
    return popstats::mean_and_sd(values);
}

std::string locus_label(int locus)
{
    // Index 0 gives "1". The string is unpadded; row() aligns it to the table's label width.
    return std::to_string(locus + 1);
}

namespace {

void write_cell(std::ostream& out, Cell const& c, int width)
{
    switch (c.kind) {
    case Cell::text: out << std::right << CellWidth{width} << c.label; break;
    // The cast drops any fraction instead of rounding, so 2.9 prints as 2.
    case Cell::integer: out << std::right << CellWidth{width} << static_cast<long>(c.value); break;
    case Cell::real: out << FixedCell{c.value, width, c.decimals}; break;
    }
}

}  // namespace

SummaryTable::SummaryTable(Samples& samples, settings& s, std::ostream& out, int columnWidth, Spec const& spec,
                           Layout layout)
    : out_(out), spec_(spec), layout_(layout), columnWidth_(columnWidth)
{
    int const statistics = spec.totalHeading ? 3 : 2;
    // With a label width of 10, four samples in columns of 12 and a total heading, the width is 10
    // + 12 * 3 + 12 * 4 = 94.
    width_ = spec.labelWidth + 12 * statistics + columnWidth * static_cast<int>(samples.count());
    samples.print_computation_anchor(2, s, spec.key, spec.treeTitle);
    out << "\n" << std::string(std::string(spec.title).size(), '-') << "\n" << spec.title;
    // close() repeats this test, so xmlOutput must not change while the table is open, or the
    // opening and closing text would no longer pair up.
    if (spec.xmlElement && xmlOutput) {
        TXmlTag tag(spec.xmlElement);
        tag.attr_name = "samp";
        tag.attr_value = spec.xmlValue;
        out << tag.open();
        if (layout.blankAfterOpen) out << "\n";
    } else {
        out << "\n";
    }
    printLine(out, width_);
    out << std::right << std::setw(spec.labelWidth) << spec.labelHeading;
    for (long i = 0; i < samples.count(); ++i) out << CellWidth{columnWidth} << escape_markup(samples.Populations[i]->name);
    // setw holds for one output only, hence its repetition before each heading. The 12 matches the
    // width row() gives the statistics cells and the 12 in width_.
    out << std::setw(12) << "Mean" << std::setw(12) << "s.d.";
    if (spec.totalHeading) out << std::setw(12) << spec.totalHeading;
    out << std::endl;
    printLine(out, width_);
}

void SummaryTable::row(std::string const& label, std::vector<Cell> const& cells, std::vector<Cell> const& statistics,
                       std::string const& tail)
{
    out_ << std::right << std::setw(spec_.labelWidth) << label;
    for (Cell const& c : cells) write_cell(out_, c, columnWidth_);
    for (Cell const& c : statistics) write_cell(out_, c, 12);
    out_ << tail << std::endl;
}

void SummaryTable::defined_row(std::string const& label, std::vector<std::optional<double>> const& values,
                               std::function<Cell(double)> const& cell, int statDecimals, std::optional<Cell> total,
                               std::string const& tail)
{
    // Passing values twice makes the displayed and the averaged sets the same.
    defined_row(label, values, values, cell, statDecimals, std::move(total), tail);
}

void SummaryTable::defined_row(std::string const& label, std::vector<std::optional<double>> const& values,
                               std::vector<std::optional<double>> const& averaged,
                               std::function<Cell(double)> const& cell, int statDecimals, std::optional<Cell> total,
                               std::string const& tail)
{
    std::vector<Cell> cells;
    // Cells come from values, while the Mean and s.d. below come from averaged. Values {1, none,
    // 3} show "N.A." in the middle, and if averaged is the same the Mean is 2, not 4 / 3.
    for (std::optional<double> const& v : values) cells.push_back(v ? cell(*v) : Cell::Text("N.A."));
    MeanSd const m = mean_sd(averaged);
    std::vector<Cell> statistics = {Cell::Defined(m.mean, statDecimals), Cell::Defined(m.sd, statDecimals)};
    if (total) statistics.push_back(*total);
    row(label, cells, statistics, tail);
}

void SummaryTable::defined_row(std::string const& label, std::vector<std::optional<double>> const& values,
                               int decimals, std::optional<Cell> total)
{
    defined_row(label, values, [decimals](double v) { return Cell::Real(v, decimals); }, 5, std::move(total));
}

void SummaryTable::real_row(std::string const& label, std::vector<double> const& values, int decimals,
                            int statDecimals, std::optional<Cell> total)
{
    // The iterator pair builds a vector of optionals that all hold a value, so no sample cell can
    // become "N.A.", though the Mean or s.d. still can.
    defined_row(label, {values.begin(), values.end()}, [decimals](double v) { return Cell::Real(v, decimals); },
                statDecimals, std::move(total));
}

void SummaryTable::integer_row(std::string const& label, std::vector<double> const& values, int statDecimals,
                               std::optional<Cell> total, std::string const& tail)
{
    // Only the sample cells are cut to integers; the statistics use the doubles, so 2 and 3 have a
    // Mean of 2.5.
    defined_row(label, {values.begin(), values.end()}, [](double v) { return Cell::Int(v); }, statDecimals,
                std::move(total), tail);
}

void SummaryTable::close()
{
    // Exactly one of the two layout tests passes, so one dash line is written whether or not the
    // table has an element.
    if (!layout_.closeBeforeRule) printLine(out_, width_);
    if (spec_.xmlElement && xmlOutput) {
        TXmlTag tag(spec_.xmlElement);
        tag.attr_name = "samp";
        tag.attr_value = spec_.xmlValue;
        out_ << tag.close() << "\n";
    }
    if (layout_.closeBeforeRule) printLine(out_, width_);
}

}  // namespace summaries
