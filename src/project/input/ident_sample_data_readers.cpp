// The readers of a sample's data block in the identifier-based syntax.
//
// The older project reader (Samples::Read, used by the format translator)
// hands each sample's block to one of these readers, on the project stream
// after the block's opening brace or on an external sample-data file. The
// block is read character by character: white space and '#' comments
// between entries are passed over, and every entry begins with an
// identifier and a count on one line. A haplotypic entry may carry the
// haplotype's content after its count; a genotypic entry carries the first
// gene copy after its count and the second gene copy on the next line. The
// closing brace is left in the stream for the caller.

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "model/locus.h"
#include "model/phenotype.h"
#include "project/input/sample_entry_bound.h"
#include "project/population.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_already_defined = 31;
constexpr int missing_closing_brace = 64;
constexpr int invalid_character = 100;
constexpr int haplotype_sum_adjusted = 141;
constexpr int unreadable_haplotype_id = 142;
constexpr int haplotype_not_inserted = 143;
constexpr int unreadable_haplotype_frequency = 144;
constexpr int missing_haplotype_definition = 145;
constexpr int data_already_defined = 146;
constexpr int genotype_sum_adjusted = 148;
constexpr int unreadable_genotype_frequency = 149;
constexpr int unreadable_genotype_data = 150;
constexpr int genotypic_read_error = 151;
constexpr int sum_not_one = 174;

constexpr int relative_frequencies = 1;   // ProfileSettings::Frequency REL

char const* const gametic_origin = "Population::read_gametic_data()";
char const* const genotypic_origin = "Population::read_genotypic_data()";

// Writes one plain line to the log.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_ == nullptr) return;
    ((*_AOS_ << parts), ...);
    *_AOS_ << '\n';
}

bool is_visible(int c) { return c != EOF && std::isgraph(static_cast<unsigned char>(c)) != 0; }
bool is_digit(int c) { return c != EOF && std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Consumes the rest of the current line with its line end, however long.
void skip_line(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Passes over white space and comments up to the next entry; returns its
// first character, left in the stream, or EOF.
int next_entry(std::istream& in)
{
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (c == '#')
            skip_line(in);
        else if (!is_visible(c))
            in.get();
        else
            return c;
    }
    return EOF;
}

// Passes over the blanks and other invisible characters of the current
// line; returns the next character, left in the stream: a line end, EOF or
// a visible character.
int skip_blanks(std::istream& in)
{
    for (int c = in.peek();; c = in.peek()) {
        if (c == EOF || c == '\n' || is_visible(c)) return c;
        in.get();
    }
}

// A token: the visible characters up to the next white space, comment or
// closing brace, which stay in the stream.
std::string read_token(std::istream& in)
{
    std::string token;
    for (int c = in.peek(); is_visible(c) && c != '#' && c != '}'; c = in.peek())
        token += static_cast<char>(in.get());
    return token;
}

// The rest of the current line, its line end consumed.
my_string rest_of_line(std::istream& in)
{
    std::string text;
    for (int c = in.get(); c != EOF && c != '\n'; c = in.get()) text += static_cast<char>(c);
    return whole_text(text);
}

// A gene copy as written: cut at its comment, without the blanks and tabs
// around it.
my_string trimmed(my_string const& text)
{
    std::string s(text.text());
    s.erase(std::min(s.find('#'), s.size()));
    std::size_t const first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return my_string();
    s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
    return whole_text(s);
}

// A count as written: digits with an optional fraction (or a fraction
// alone) and an optional exponent after them.
bool is_decimal_number(std::string const& token)
{
    std::size_t p = 0;
    int digits = 0;
    auto digit_run = [&] {
        while (p < token.size() && is_digit(static_cast<unsigned char>(token[p]))) ++p, ++digits;
    };
    digit_run();
    if (p < token.size() && token[p] == '.') ++p, digit_run();
    if (digits == 0) return false;
    if (p < token.size() && (token[p] == 'e' || token[p] == 'E')) {
        ++p;
        if (p < token.size() && (token[p] == '+' || token[p] == '-')) ++p;
        int const before = digits;
        digit_run();
        if (digits == before) return false;
    }
    return p == token.size();
}

enum class CountRead { read, missing, bad };

// The count of an entry on the current line. missing: the line, a comment
// or the input begins first; bad: the token there is not a number, or a
// number beyond the largest double.
CountRead read_count(std::istream& in, std::string& token, double& value)
{
    int const c = skip_blanks(in);
    if (c == EOF || c == '\n' || c == '#') return CountRead::missing;
    token = read_token(in);
    if (!is_decimal_number(token)) return CountRead::bad;
    value = my_atof(token.c_str());
    return value <= DBL_MAX ? CountRead::read : CountRead::bad;
}

// What one reader call adds up.
struct Sums {
    double counts = 0.0;     // sum of the entry counts
    double relative = 0.0;   // sum of the relative frequencies read (REL)
    int entries = 0;         // entries kept (gene copies for genotypic data)
};

bool relative(Population const& p) { return p.profile.Frequency == relative_frequencies; }

// The count an entry stands for: the value read (ABS), or the integer part
// of sampleSize x value + 0.5 (REL).
double entry_count(Population const& p, double value)
{
    return relative(p) ? std::floor(p.sampleSize * value + 0.5) : value;
}

// The origin of the report on relative frequencies: origin and the sum in
// the "%f" form, however long that is.
std::string relative_sum_origin(char const* origin, double sum)
{
    char const* const format = "%s sum of Relative frequencies=%f";
    int const n = std::snprintf(nullptr, 0, format, origin, sum);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, origin, sum);
    text.resize(text.size() - 1);
    return text;
}

// Ends a block: warns when the relative frequencies do not add up to 1
// (REL) or the counts not to SampleSize (ABS), then sets the number of
// entries and the sample size to copiesPerCount times the sum of the counts.
void settle_sample_size(Population& p, Sums const& sums, char const* origin, int sumCode, double copiesPerCount)
{
    if (relative(p)) {
        if (std::fabs(sums.relative - 1.0) > 0.001)
            E.error(WARNING, relative_sum_origin(origin, sums.relative).c_str(), sum_not_one);
    } else if (sums.counts != p.sampleSize) {
        std::string const where = std::string(origin) + " (SampleSize=" +
                                  std::to_string(model::whole_count(p.sampleSize)) + "; Sum. Freq.=" +
                                  std::to_string(model::whole_count(sums.counts)) + ")";
        E.error(WARNING, where.c_str(), sumCode);
    }
    p.numEntries = sums.entries;
    p.sampleSize = copiesPerCount * sums.counts;
    p.copyWeight = p.sampleSize != 0.0 ? 1.0 / p.sampleSize : 1.0;
}

// The loop shared by both readers: entry() reads one entry, standing on its
// first character. 1 at the closing brace, or at the end of an external
// file; 0 when an entry fails or an inline block has no closing brace.
template <class Entry>
int read_block(Population const& p, std::istream& in, int from_file, char const* origin, Entry entry)
{
    for (;;) {
        int const c = next_entry(in);
        if (c == '}') return 1;
        if (c == EOF) {
            if (from_file != 0) return 1;
            log_line("\tMissing closing brace for sample \"", p.name, "\": the input ends first");
            E.error(ERROR, origin, missing_closing_brace);
            return 0;
        }
        if (!entry()) return 0;
    }
}

// ---- haplotypic data ---------------------------------------------------------

// The definition of identifier id in list, entered without content when it
// is new; null after ERROR 143 when it cannot be found there afterwards.
HaploDef* definition_for(Haplo_DB& list, my_string const& id)
{
    HaploDef probe;
    probe.id = id;
    int found = list.find_id(probe.id.text());
    if (found == INT_MAX) {
        auto fresh = std::make_unique<HaploDef>();
        fresh->id = id;
        (void)list.haplotypes.Add(fresh.release());   // reported and deleted by the list when it cannot grow
        found = list.find_id(probe.id.text());
    }
    if (found != INT_MAX) return list.haplotypes[found];
    E.error(ERROR, gametic_origin, haplotype_not_inserted);
    return nullptr;
}

// The count of a haplotype entry. It must leave the definition's total
// within an int, and the sample, which counts `counted` entries so far,
// within its bound.
bool read_haplotype_count(Population const& p, std::istream& in, HaploDef const& def, double counted, double& value,
                          int& count)
{
    std::string token;
    CountRead const read = read_count(in, token, value);
    double const whole = read == CountRead::read ? entry_count(p, value) : 0.0;
    if (read == CountRead::read && whole <= static_cast<double>(INT_MAX - def.totalCount)) {
        if (project::within_sample_bound(p, value, counted, whole)) {
            count = static_cast<int>(whole);
            return true;
        }
    } else if (read == CountRead::missing) {
        log_line("\tNo frequency follows haplotype \"", def.id, "\" on its line in sample \"", p.name, "\"");
    } else {
        log_line("\tInvalid frequency \"", token, "\" for haplotype \"", def.id, "\" in sample \"", p.name, "\"");
    }
    E.error(ERROR, gametic_origin, unreadable_haplotype_frequency);
    return false;
}

// Reads the data after the count of an entry: the rest of the line when data
// follow (holds is set), nothing when the line ends. False after ERROR 100
// when a closing brace stands where data would begin.
bool data_after_count(Population const& p, std::istream& in, my_string const& id, char const* origin, bool& holds,
                      my_string& data)
{
    int const c = skip_blanks(in);
    if (c == '}') {
        log_line("\tUnexpected character '}' after the frequency of \"", id, "\" in sample \"", p.name,
                 "\": the closing brace stands on a line of its own");
        E.error(ERROR, origin, invalid_character);
        return false;
    }
    holds = c != EOF && c != '\n' && c != '#';
    if (holds)
        data = rest_of_line(in);
    else
        skip_line(in);
    return true;
}

// Gives def, which has no content yet, the data of the entry. Without data
// (other than for FREQUENCY, whose content is always empty) the haplotype
// stays undefined: ERROR 145.
bool set_first_content(Population& p, HaploDef& def, bool holds, my_string& data)
{
    if (!holds && ProfileSettings::DataType != FREQUENCY) {
        my_string const where = my_string("Population::read_gametic_data() (Hapl ") + def.id + ")";
        E.error(ERROR, where, missing_haplotype_definition);
        return false;
    }
    HaploDef scratch;
    if (!scratch.read_data(data, p.profile)) {   // the content check has reported why
        p.haplotypeEntries.Flush();
        log_line("\tUnable to read the data of haplotype \"", def.id, "\" in sample \"", p.name, "\"");
        return false;
    }
    def.content = scratch.content;
    return true;
}

// The data of an entry whose definition has a content already: they must
// hold that very content.
bool check_known_content(Population& p, HaploDef const& def, my_string& data)
{
    my_string const where = my_string("Population::read_gametic_data(),  ") + def.id + " : ";
    E.error(WARNING, where, data_already_defined);
    HaploDef scratch;
    if (scratch.read_data(data, p.profile) && std::strcmp(scratch.content.text(), def.content.text()) == 0)
        return true;
    p.haplotypeEntries.Flush();
    E.error(ERROR, gametic_origin, haplotype_already_defined);
    return false;
}

// One haplotype entry: identifier, count and, maybe, the content.
bool read_haplotype_entry(Population& p, std::istream& in, Haplo_DB& list, Sums& sums)
{
    my_string const id = whole_text(read_token(in));
    if (id.is_null()) {
        E.error(ERROR, gametic_origin, unreadable_haplotype_id);
        return false;
    }
    HaploDef* const def = definition_for(list, id);
    if (def == nullptr) return false;
    double value = 0.0;
    int count = 0;
    if (!read_haplotype_count(p, in, *def, sums.counts, value, count)) return false;

    bool holds = false;
    my_string data;
    if (!data_after_count(p, in, id, gametic_origin, holds, data)) return false;
    bool const accepted = def->content.is_null() ? set_first_content(p, *def, holds, data)
                                                 : !holds || check_known_content(p, *def, data);
    if (!accepted) return false;

    if (relative(p)) sums.relative += value;
    sums.counts += count;
    if (count != 0) {
        model::adopt(p.haplotypeEntries, std::make_unique<PHaploDef>(PHaploDef{def, count}));
        def->totalCount += count;
        ++sums.entries;
    }
    return true;
}

// ---- genotypic data ----------------------------------------------------------

// The count of an individual entry: a positive number that leaves the
// sample, which counts `counted` individuals so far, within its bound.
bool read_individual_count(Population const& p, std::istream& in, my_string const& id, double counted, double& value,
                           double& count)
{
    std::string token;
    CountRead const read = read_count(in, token, value);
    if (read == CountRead::read && value > 0.0) {
        count = entry_count(p, value);
        if (project::within_sample_bound(p, value, counted, count)) return true;
    } else if (read == CountRead::missing) {
        log_line("\tNo frequency follows genotype \"", id, "\" on its line in sample \"", p.name, "\"");
    } else {
        log_line("\tInvalid frequency \"", token, "\" for genotype \"", id, "\" in sample \"", p.name, "\"");
    }
    E.error(ERROR, genotypic_origin, unreadable_genotype_frequency);
    return false;
}

// The line of the second gene copy. False after ERROR 151 when the input
// ends first, or after ERROR 150 when the block closes first.
bool read_second_copy(Population const& p, std::istream& in, my_string const& id, my_string& copy)
{
    my_string line;
    (void)line.read_line(in);
    if (in.fail() && line.is_null()) {
        log_line("\tThe second gene copy of genotype \"", id, "\" is missing in sample \"", p.name, "\"");
        E.error(ERROR, genotypic_origin, genotypic_read_error);
        return false;
    }
    copy = trimmed(line);
    if (copy.text()[0] != '}') return true;
    log_line("\tThe block of sample \"", p.name, "\" closes before the second gene copy of genotype \"", id, "\"");
    E.error(ERROR, genotypic_origin, unreadable_genotype_data);
    return false;
}

// One individual entry: identifier, count and first gene copy on one line,
// the second gene copy on the next.
bool read_individual(Population& p, std::istream& in, Sums& sums)
{
    my_string const id = whole_text(read_token(in));
    if (id.is_null()) {
        E.error(ERROR, genotypic_origin, genotypic_read_error);
        return false;
    }
    double value = 0.0;
    double count = 0.0;
    if (!read_individual_count(p, in, id, sums.counts, value, count)) return false;
    bool holds = false;
    my_string first;
    if (!data_after_count(p, in, id, genotypic_origin, holds, first)) return false;
    if (!holds) {
        E.error(ERROR, genotypic_origin, unreadable_genotype_data);
        return false;
    }
    my_string second;
    if (!read_second_copy(p, in, id, second)) return false;
    if (first.contains('}') || second.contains('}')) {
        log_line("\tUnexpected character '}' in the gene copies of genotype \"", id, "\" in sample \"", p.name,
                 "\": the closing brace stands on a line of its own");
        E.error(ERROR, genotypic_origin, invalid_character);
        return false;
    }

    auto phenotype = std::make_unique<TPhenotype>(id, count);
    phenotype->alleles1 = trimmed(first);
    phenotype->alleles2 = second;
    model::adopt(p.phenotypes.phenotypes, std::move(phenotype));
    if (relative(p)) sums.relative += value;
    sums.counts += count;
    sums.entries += 2;
    return true;
}

}  // namespace

int Population::read_gametic_data(std::istream& in, Haplo_DB& list, int from_file)
{
    Sums sums;
    try {
        if (!read_block(*this, in, from_file, gametic_origin,
                        [&] { return read_haplotype_entry(*this, in, list, sums); }))
            return 0;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, gametic_origin, not_enough_memory);
        return 0;
    }
    settle_sample_size(*this, sums, gametic_origin, haplotype_sum_adjusted, 1.0);
    merge_repeated_identifiers();
    return 1;
}

int Population::read_genotypic_data(std::istream& in, int from_file)
{
    Sums sums;
    try {
        if (!read_block(*this, in, from_file, genotypic_origin, [&] { return read_individual(*this, in, sums); }))
            return 0;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, genotypic_origin, not_enough_memory);
        return 0;
    }
    settle_sample_size(*this, sums, genotypic_origin, genotype_sum_adjusted, 2.0);
    return 1;
}
