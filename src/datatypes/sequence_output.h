// Shared output steps of the per-sample sequences of analyses.
//
// Every data type's sequence (DNA, RFLP, microsatellite, standard) writes
// the same kinds of lines: section headings framed by '=' rules, progress
// texts for the settings' message hook, timing lines in the log, and batch
// summary lines that begin with the quoted project path and sample name.
// These helpers write them in one place; the heading, progress and log
// helpers are those the within-sample tests of the statistics layer use.
#pragma once

#include <ctime>
#include <initializer_list>
#include <limits>
#include <ostream>

#include "foundation/my_string.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"

class Population;
class settings;

namespace datatypes {

using popstats::identify;
using popstats::log_line;
using popstats::value_or_mark;
using popstats::progress;
using popstats::write_section_heading;

// lead, "done ! (", the milliseconds of processor time since start and
// " ms)" with a line end, into the log.
void log_done(char const* lead, std::clock_t start);
// The start of every sequence: copies RecessiveAllelesEM into the sample
// and, when the tasks hold a within-population analysis and the print flag
// is set, writes the sample's anchor and its banner into the result
// document.
void begin_sequence(Population& p, settings& s);
// The allele vectors of the permutations (TaskNumber 4096 alone): the
// recessive blanks first for recessive data.
void build_permutation_alleles(Population& p, settings const& s);
// The summary stream when its switch is set and it is open, else null.
std::ostream* summary(int flag, BatchStream const& stream);
// A sample's theta estimates for its theta.sum line, in the line's order;
// NaN where an estimator was not asked for or could not be computed.
struct ThetaEstimates {
    double hom = std::numeric_limits<double>::quiet_NaN();
    double k = std::numeric_limits<double>::quiet_NaN();
    double S = std::numeric_limits<double>::quiet_NaN();
    double pi = std::numeric_limits<double>::quiet_NaN();
};
// The sample's theta.sum line, when that summary is open: each estimate
// (precision 6, the not-computed mark for NaN, a negative value and FLT_MAX) followed by its estimator's
// name, (Hom), (k), (S) and (Pi), so that every line holds all four pairs.
void write_theta_summary(my_string const& sample, ThetaEstimates const& estimates);
// The citations of a section: a single one in the "Reference: " form, a
// list framed 0 for the first, 2 for the last and 1 between.
void write_citations(std::ostream& out, std::initializer_list<char const*> keys);
// write_section_heading followed by write_citations.
void write_section(std::ostream& out, char const* title, my_string const& sample, int rule,
                   std::initializer_list<char const*> keys);
// A theta label, right-aligned in 20 characters.
struct Label {
    char const* text;
};
std::ostream& operator<<(std::ostream& os, Label const& l);
// An estimate and its standard deviation on two labelled lines, each value
// fixed in width 12 with 6 decimals.
void write_estimate_lines(std::ostream& out, char const* label, double value, char const* sdLabel, double sd);
// "\n" and the two lines of write_estimate_lines, when out is open.
void write_estimate(std::ostream* out, char const* label, double value, char const* sdLabel, double sd);
// "\n", label, the mean number of pairwise differences " +/- " its s.d.
// (each fixed in width 12 with 6 decimals, "N.A." when not defined: a
// single gene copy has no pair) and a line end.
void write_pairwise_differences(std::ostream& out, char const* label, bool defined, double mean, double sd);
// The refusal of an analysis on genotypic data of unknown gametic phase:
// the analysis's own first line, then the two lines shared by all, and an
// end of line.
void write_unphased_refusal(std::ostream* out, char const* first);

// The number of haplotypes of a sample as its sections write it: the count,
// or N.A. when the sample's lines are no haplotypes.
struct HaplotypeCount {
    Population const& sample;
};
std::ostream& operator<<(std::ostream& out, HaplotypeCount const& h);

// When the sample's lines are no haplotypes (unknown phase), writes
// Theta(Hom) and its s.d. as N.A. with the reason, when bit 1 of bits (the
// setting ComputeTheta) asks for it and out is open, and returns true: the
// sample then has no Theta(Hom), which keeps its not-computed value.
bool theta_hom_not_defined(Population const& sample, int bits, std::ostream* out);

}  // namespace datatypes
