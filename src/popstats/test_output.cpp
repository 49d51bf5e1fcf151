/*
 * Small helpers that write to a stream the caller passes, to the log, or to the static progress
 * members of settings. The two column fillers build on each other, as do the two wording
 * functions, so a change to the mark or the noun carries through. Nothing here sets a number
 * format, so values appear in whatever format the stream already has.
 */
#include "popstats/test_output.h"

#include <string>

#include "foundation/errors.h"
#include "model/allele.h"
#include "config/settings.h"
#include "report/batch_streams.h"
#include "report/text_escape.h"

namespace popstats {

bool allele_missing(TAllele const* allele, char missing)
{
    return model::is_missing(allele, missing);
}

ChainControl chain_control(settings& s)
{
    ChainControl control;
    // The hook captures nothing and reaches the counter through static members, so it does not
    // depend on s.
    control.report = [](double work) {
        settings::global_work_done += work;
        settings::print_message();
    };
    // Only the address is kept, so s must outlive the returned control.
    control.stop = &s.stop_flag;
    return control;
}

void write_section_heading(std::ostream& out, char const* title, my_string const& sample, int rule)
{
    std::string const line(static_cast<std::size_t>(rule), '=');
    out << "\n" << line << "\n== " << title << " : (" << escape_markup(sample) << ")\n" << line << "\n\n";
}

void identify(std::ostream& os, my_string const& sample)
{
    os << '"' << settings::input_file << "\"\t\"" << sample << "\"\t";
}

void not_computed(std::ostream& os, int count)
{
    for (int i = 0; i < count; ++i) os << not_computed_mark << '\t';
}

void not_computed_to_end(std::ostream& os, int count)
{
    // With count 3 this writes two marks with tabs, and the last mark follows without one. A count
    // of 0 still yields one mark.
    not_computed(os, count - 1);
    os << not_computed_mark << '\n';
}

void value_or_mark(std::ostream& os, double value, bool computed)
{
    if (computed)
        os << value;
    else
        os << not_computed_mark;
}

void log_line(char const* text)
{
    if (_AOS_) *_AOS_ << text << std::flush;
}

std::string individuals(long n)
{
    // Only exactly 1 is singular, so 0 gives "0 individuals".
    return std::to_string(n) + (n == 1 ? " individual" : " individuals");
}

std::string left_out_where_missing(long n, std::string const& what)
{
    bool const one = n == 1;
    return individuals(n) + " with missing data " + (one ? "was" : "were") + " left out of " + what + " at which " +
           (one ? "it is" : "they are") + " missing";
}

void progress(char const* text)
{
    settings::message = text;
    settings::print_message();
}

}  // namespace popstats
