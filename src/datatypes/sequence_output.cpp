#include "datatypes/sequence_output.h"

#include <string>

#include "foundation/errors.h"
#include "project/project_reader.h"
#include "run/citations.h"
#include "run/settings.h"

namespace datatypes {

void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text;
}

void log_done(char const* lead, std::clock_t start)
{
    if (_AOS_) *_AOS_ << lead << "done ! (" << project::elapsed_ms(start) << " ms)\n";
}

void progress(char const* text)
{
    settings::message = text;
    settings::print_message();
}

void identify(std::ostream& os, my_string const& sample)
{
    os << '"' << settings::input_file << "\"\t\"" << sample << "\"\t";
}

std::ostream* summary(int flag, BatchStream const& stream)
{
    return flag && stream ? stream.get() : nullptr;
}

void write_heading(std::ostream& out, char const* title, my_string const& sample, int rule)
{
    std::string const line(static_cast<std::size_t>(rule), '=');
    out << "\n" << line << "\n== " << title << " : (" << sample << ")\n" << line << "\n\n";
}

void write_citations(std::ostream& out, std::initializer_list<char const*> keys)
{
    if (keys.size() == 1) {
        References(out, *keys.begin());
        return;
    }
    std::size_t k = 0;
    for (char const* key : keys) {
        References(out, key, k == 0 ? 0 : (k + 1 == keys.size() ? 2 : 1));
        ++k;
    }
}

void write_section(std::ostream& out, char const* title, my_string const& sample, int rule,
                   std::initializer_list<char const*> keys)
{
    write_heading(out, title, sample, rule);
    write_citations(out, keys);
}

void write_unphased_refusal(std::ostream* out, char const* first)
{
    if (out)
        *out << first << "in case of genotypic data with unknown gametic phase\n\n"
             << "We hope to change it in a future release...\n"
             << "\n";
}

}  // namespace datatypes
