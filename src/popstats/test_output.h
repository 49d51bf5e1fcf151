// What the Hardy-Weinberg and linkage tests of a sample share: the test
// for a missing allele, the progress and stop hooks of their chains, the
// section heading and the log lines.
#pragma once

#include <ostream>
#include <string>

#include "foundation/my_string.h"
#include "popstats/exact_tests.h"

class TAllele;
class settings;

namespace popstats {

// An allele is missing when it is absent or the first character of its
// text is the missing-data character.
bool allele_missing(TAllele const* allele, char missing);

// Progress of a chain: each report adds its work to the run's counter and
// calls the progress hook; the stop flag is the one of s.
ChainControl chain_control(settings& s);

// "\n", a rule of `rule` '=' characters, the title line
// "== title : (sample)" and the rule again, then an empty line.
void write_section_heading(std::ostream& out, char const* title, my_string const& sample, int rule);

// The batch summary line's identification: the quoted project path and
// sample name, each followed by a tab.
void identify(std::ostream& os, my_string const& sample);

// count columns of a batch summary line whose value was not computed: the
// mark and a tab each.
void not_computed(std::ostream& os, int count);

// The last count columns of a batch summary line, none computed: the marks
// with a tab between them, then the line end (no tab ends a line, so it
// holds as many fields as its header names).
void not_computed_to_end(std::ostream& os, int count);

// A batch summary value: value in the stream's format when computed, else
// the not-computed mark.
void value_or_mark(std::ostream& os, double value, bool computed);

// Writes text into the log, when one is open.
void log_line(char const* text);

// "1 individual" or "n individuals".
std::string individuals(long n);

// "n individuals with missing data were left out of <what> at which they
// are missing", in the singular for one.
std::string left_out_where_missing(long n, std::string const& what);

// Sets the progress text and calls the progress hook.
void progress(char const* text);

}  // namespace popstats
