/*
 * Writes the recurring text of the per-sample analyses: log timings, the opening banner,
 * estimates, citations and the notices for data of unknown phase. Functions that take a stream
 * pointer treat null as output switched off and write nothing, while those that take a reference
 * need a stream that exists. The larger writers are built from the smaller ones, so a change to a
 * label or number format reaches every section that uses it. Two functions also change the sample:
 * its recessive setting and its allele vectors.
 */
#include "datatypes/sequence_output.h"

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "popstats/stream_format.h"
#include "project/population.h"
#include "project/profile_settings.h"
#include "project/input/project_reader.h"
#include "report/citations.h"
#include "config/settings.h"
#include "report/text_escape.h"

namespace datatypes {

void log_done(char const* lead, std::clock_t start)
{
    if (_AOS_) *_AOS_ << lead << "done ! (" << project::elapsed_ms(start) << " ms)\n";
}

void begin_sequence(Population& p, settings& s)
{
    // The permutation task, 4096 (0x1000), is not in this mask, so a run with that task alone gets
    // no anchor or banner.
    constexpr std::int64_t within_population_tasks = 0x41ff;
    // Copied before the early return, so the sample has the setting even when nothing is printed.
    p.recessiveEM = s.RecessiveAllelesEM;
    if ((s.TaskNumber & within_population_tasks) == 0 || !s.print_flag || !s.result_file) return;
    p.print_population_anchor(2, s, "group");
    std::string const rule(79, '=');
    *s.result_file << "\n" << rule << "\n== Sample : \t" << escape_markup(p.name) << "\n" << rule << "\n\n";
    std::string const removed = p.removed_missing_note();
    if (!removed.empty()) *s.result_file << "Data check: " << escape_markup(whole_text(removed)) << "\n\n";
}

void build_permutation_alleles(Population& p, settings const& s)
{
    // The blanks must be made before the vectors are built, since the vectors are to reflect them.
    if (s.RecessiveAllelesEM != 0) p.make_all_blanks(ProfileSettings::LocusSeparator);
    (void)p.build_allele_vectors(ProfileSettings::LocusSeparator);
}

std::ostream* summary(int flag, BatchStream const& stream)
{
    return flag && stream ? stream.get() : nullptr;
}

void write_theta_summary(my_string const& sample, ThetaEstimates const& estimates)
{
    std::ostream* const line = summary(_THETA_, ofs_theta);
    if (!line) return;
    identify(*line, sample);
    line->precision(6);
    // The order of the pairs is the column order of the line. An estimate that was not computed
    // still takes its place with a mark, so later columns never shift.
    std::pair<double, char const*> const pairs[] = {
        {estimates.hom, "(Hom)"}, {estimates.k, "(k)"}, {estimates.S, "(S)"}, {estimates.pi, "(Pi)"}};
    // Empty for the first pair and a tab afterwards, which puts tabs between pairs only.
    char const* separator = "";
    for (auto const& [value, name] : pairs) {
        // theta(Hom) takes FLT_MAX where homozygosity gives no estimate; a
        // negative estimate was not computed.
        value_or_mark(*line << separator, value, !std::isnan(value) && value >= 0 && value < FLT_MAX);
        *line << "\t" << name;
        separator = "\t";
    }
    // No tab after the last name: a line holds as many fields as the header.
    *line << "\n";
}

void write_citations(std::ostream& out, std::initializer_list<char const*> keys)
{
    if (keys.size() == 1) {
        References(out, *keys.begin());
        return;
    }
    // The third argument gives the place in the list: three keys pass 0, 1, 2 and two keys pass 0,
    // 2. An empty list writes nothing.
    std::size_t k = 0;
    for (char const* key : keys) {
        References(out, key, k == 0 ? 0 : (k + 1 == keys.size() ? 2 : 1));
        ++k;
    }
}

void write_section(std::ostream& out, char const* title, my_string const& sample, int rule,
                   std::initializer_list<char const*> keys)
{
    write_section_heading(out, title, sample, rule);
    write_citations(out, keys);
}

std::ostream& operator<<(std::ostream& os, Label const& l)
{
    // The width holds for this one text only, but right alignment stays set on the stream for
    // whatever follows.
    return os << std::right << std::setw(20) << l.text;
}

// Value and deviation are tested separately, so a computed estimate can stand above a deviation
// shown as N.A.; NaN fails the test as a negative number does.
void write_estimate_lines(std::ostream& out, char const* label, double value, char const* sdLabel, double sd)
{
    // A negative estimate is one not computed (theta(S) and theta(pi) of a
    // single gene copy).
    out << Label{label} << FixedOrNA{value >= 0, value, 12, 6} << "\n" << Label{sdLabel}
        << FixedOrNA{sd >= 0, sd, 12, 6} << "\n";
}

void write_estimate(std::ostream* out, char const* label, double value, char const* sdLabel, double sd)
{
    if (!out) return;
    *out << "\n";
    write_estimate_lines(*out, label, value, sdLabel, sd);
}

void write_pairwise_differences(std::ostream& out, char const* label, bool defined, double mean, double sd)
{
    // One flag governs both numbers, so mean and deviation are either both shown or both N.A.
    out << "\n" << label << FixedOrNA{defined, mean, 12, 6} << " +/- " << FixedOrNA{defined, sd, 12, 6} << "\n";
}

std::ostream& operator<<(std::ostream& out, HaplotypeCount const& h)
{
    if (h.sample.lines_are_haplotypes()) return out << h.sample.numDistinctHaplotypes;
    return out << "N.A.";
}

// The result depends on the sample alone; bits and out decide only whether the notice is written.
// A caller must therefore act on the return value even when output is off.
bool theta_hom_not_defined(Population const& sample, int bits, std::ostream* out)
{
    if (sample.lines_are_haplotypes()) return false;
    if ((bits & 1) && out) {
        *out << "\n" << Label{"Theta(Hom) : "} << FixedOrNA{false, 0.0, 12} << "\n"
             << Label{"S.D. Theta(Hom) : "} << FixedOrNA{false, 0.0, 12} << "\n"
             << "(With the gametic phase unknown, the two lines of an individual are no haplotypes:\n"
             << " their number and Theta(Hom) from it are not defined)\n";
    }
    return true;
}

// The fixed text follows first directly on the same line, so first has to end with its own space
// or line break.
void write_unphased_refusal(std::ostream* out, char const* first)
{
    if (out)
        *out << first << "in case of genotypic data with unknown gametic phase\n\n"
             << "We hope to change it in a future release...\n"
             << "\n";
}

}  // namespace datatypes
