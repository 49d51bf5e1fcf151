// The samples subsection in the identifier-based syntax: the reader of the
// format translator (Samples::Read) and the explore-mode scan
// (Samples::explore).
//
// A sample block is a "SampleName" entry with the quoted name, optional
// entries that set the sample size, its location or a profile key for the
// samples that follow, and a "SampleData" entry whose value is a block
// between braces or EXTERN and the name of an external sample-data file.
// Identifiers are whole lower-cased key names (foundation/text_input.h);
// values follow their '=' and may run over several lines.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>

#include "datatypes/sample_factory.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_input.h"
#include "foundation/text_lines.h"
#include "project/input/profile_reader.h"
#include "project/samples.h"
#include "config/settings.h"

namespace {

char const* const origin = "Samples::Read()";

constexpr int must_begin_with_name = 61;  // "section [Samples] must begin with "SampleName""
constexpr int invalid_sample_name = 62;   // "invalid value assigned to "SampleName""
constexpr int unreadable_data = 63;       // "unable to read sample data"
constexpr int missing_closing_brace = 64; // "missing closing brace in sample definition"
constexpr int invalid_sample_size = 66;   // "invalid value assigned to "SampleSize""
constexpr int invalid_sample_key = 67;    // "invalid keyword in section [Samples]"
constexpr int invalid_data_value = 55;    // "invalid value assigned to keyword"
constexpr int sample_count_differs = 95;  // "invalid value for "NbSamples""
constexpr int external_data = 191;        // "reading sample data in external file"
constexpr int unopened_data_file = 192;   // "unable to open external sample data file"

// The location entry is read from the first characters of its line only.
constexpr int location_characters = 99;

// The profile keys a sample block may hold: each changes the collection's
// profile, and so the samples that follow.
char const* const sample_profile_keys[] = {
    "nbloci",       "genotypicdata", "gameticphase", "datatype",        "locusseparator", "locilabels",
    "locuslisting", "usedhapllist",  "missingdata",  "individuallevel", "interleave",     "frequency",
};

// Writes one line to the log, ended and flushed.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_ == nullptr) return;
    ((*_AOS_ << parts), ...);
    *_AOS_ << std::endl;
}

bool same(my_string const& a, char const* b) { return std::strcmp(a.text(), b) == 0; }
bool is_alnum(int c) { return c != EOF && std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_visible(int c) { return c != EOF && std::isgraph(static_cast<unsigned char>(c)) != 0; }

bool is_sample_profile_key(my_string const& id)
{
    for (char const* key : sample_profile_keys)
        if (same(id, key)) return true;
    return false;
}

// Elapsed milliseconds of the process clock since start, truncated.
long elapsed_ms(std::clock_t start)
{
    return static_cast<long>(static_cast<double>(std::clock() - start) / 1000000.0 * 1000.0);
}

// Passes over blanks, control characters and '#' comments; returns the
// first visible character, left in the stream, or EOF.
int first_visible(std::istream& in)
{
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (c == '#')
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        else if (is_visible(c))
            return c;
        else
            in.get();
    }
    return EOF;
}

// Reads up to the end of the stream or the first letter, digit, '[' or '}'
// after a data block; returns that character (consumed) or EOF.
int block_end(std::istream& in)
{
    for (int c = in.get(); c != EOF; c = in.get())
        if (is_alnum(c) || c == '[' || c == '}') return c;
    return EOF;
}

// "samplesize": an integer. A negative one is reported and ignored.
int read_sample_size(std::ifstream& in, Population& sample)
{
    int size = 0;
    in >> size;
    if (in.fail()) {
        E.error(ERROR, origin, invalid_sample_size);
        return 0;
    }
    if (size < 0)
        E.error(ERROR, origin, invalid_sample_size);
    else
        sample.sampleSize = size;
    return 1;
}

// "samplelocation": "(x, y)" on the rest of the line. A location that
// cannot be read leaves the sample's unchanged, after a log line.
void read_location(std::ifstream& in, Population& sample)
{
    my_string line;
    (void)line.read_line(in);
    if (line.length() > location_characters) line.set_length(location_characters);
    double x = 0.0;
    double y = 0.0;
    if (std::sscanf(line.text(), " (%lf ,%lf", &x, &y) == 2) {
        sample.locationX = x;
        sample.locationY = y;
        return;
    }
    log_line("\tUnable to read the location \"", line, "\" of sample \"", sample.name, "\"");
}

// One entry of a sample block before its data.
int read_sample_entry(std::ifstream& in, ProfileSettings& collection, my_string const& id, Population& sample)
{
    if (is_sample_profile_key(id)) return project::read_profile_id_content(in, collection, id);
    if (same(id, "samplesize")) return read_sample_size(in, sample);
    if (same(id, "samplelocation")) {
        read_location(in, sample);
        return 1;
    }
    E.error(ERROR, origin, invalid_sample_key);
    return 0;
}

// A sample block up to its "SampleData" identifier: the name, then the
// entries before the data. sample becomes number k with its name and a copy
// of the collection's profile as it stands before the entries.
int read_sample_head(std::ifstream& in, ProfileSettings& collection, int k, Population& sample)
{
    my_string id;
    if (!get_next_ident(in, id)) {
        E.error(ERROR, origin, invalid_sample_name);
        return 0;
    }
    if (!same(id, "samplename")) {
        E.error(ERROR, origin, must_begin_with_name);
        return 0;
    }
    if (!get_qstring(in, sample.name)) {
        E.error(ERROR, origin, invalid_sample_name);
        return 0;
    }
    sample.index = k;
    sample.profile = collection;
    for (;;) {
        if (!get_next_ident(in, id)) {
            log_line("\tThe samples section ends before the data of sample \"", sample.name, "\"");
            E.error(ERROR, origin, unreadable_data);
            return 0;
        }
        if (same(id, "sampledata")) return 1;
        if (!read_sample_entry(in, collection, id, sample)) return 0;
    }
}

// The per-sample reader of the sample's own profile.
int read_entries(std::istream& in, Haplo_DB& list, Population& sample, int from_file)
{
    return sample.profile.GenotypicData != 0 ? sample.read_genotypic_data(in, from_file)
                                             : sample.read_gametic_data(in, list, from_file);
}

// Data between braces in the project file, standing after the '{'.
int read_inline_data(std::ifstream& in, Haplo_DB& list, Population& sample)
{
    log_line("\tReading ", sample.name, " ... ");
    std::clock_t const start = std::clock();
    if (!read_entries(in, list, sample, 0)) {
        E.error(ERROR, origin, unreadable_data);
        return 0;
    }
    log_line("\tdone ! (", elapsed_ms(start), " ms)\n");
    int const c = block_end(in);
    if (c == '}') return 1;
    my_string const where = my_string("Samples::Read() (\"") + sample.name + "\")";
    E.error(ERROR, where, missing_closing_brace);
    if (c != EOF) in.putback(static_cast<char>(c));
    return 1;
}

// Reads the data of an external file named after EXTERN.
int read_external_file(std::ifstream& in, Haplo_DB& list, Samples const& samples, Population& sample)
{
    my_string name;
    if (!get_qstring(in, name)) {
        log_line("\tNo file name follows EXTERN for sample \"", sample.name, "\": the sample has no data");
        return 1;
    }
    E.error(INFO, origin, external_data);
    if (name.length() >= 2 && name.text()[0] == '"' && name.text()[name.length() - 1] == '"') {
        name.remove(name.length() - 1, 1);
        name.remove(0, 1);
    }
    my_string path;
    samples.build_ext_name(path, name.text());
    TextFile file(path.text());
    if (!file) {
        log_line("\tUnable to open the external data file \"", path, "\" of sample \"", sample.name, "\"");
        E.error(ERROR, origin, unopened_data_file);
        return 0;
    }
    int const read = read_entries(file, list, sample, 1);
    if (report_if_unread(file, path.text())) return 0;
    if (!read) {
        E.error(ERROR, origin, unreadable_data);
        return 0;
    }
    return 1;
}

// Data given as EXTERN and a file name.
int read_external_data(std::ifstream& in, Haplo_DB& list, Samples const& samples, Population& sample)
{
    my_string word;
    (void)get_qstring(in, word);   // it starts with a letter or digit
    word.Upper();
    if (!same(word, "EXTERN")) {
        log_line("\tUnexpected word \"", word, "\" after \"SampleData\" of sample \"", sample.name, "\"");
        E.error(ERROR, origin, invalid_data_value);
        return 0;
    }
    if (!read_external_file(in, list, samples, sample)) return 0;
    int const c = block_end(in);
    if (c != EOF) in.putback(static_cast<char>(c));
    return 1;
}

// The value of "sampledata". The end of the stream gives 0 without report.
int read_sample_data(std::ifstream& in, Haplo_DB& list, Samples const& samples, Population& sample)
{
    int const c = first_visible(in);
    if (c == '{') {
        in.get();
        return read_inline_data(in, list, sample);
    }
    if (is_alnum(c)) return read_external_data(in, list, samples, sample);
    if (c == EOF) return 0;
    log_line("\tUnexpected character '", static_cast<char>(c), "' after \"SampleData\" of sample \"", sample.name,
             "\": '{' or EXTERN expected");
    E.error(ERROR, origin, unreadable_data);
    return 0;
}

// After the declared samples: a further sample block is not read, and is
// warned about rather than passed over in silence.
void warn_unread_samples(std::ifstream& in, int declared)
{
    if (!is_alnum(first_visible(in))) return;
    my_string id;
    if (!get_next_ident(in, id) || !same(id, "samplename")) return;
    my_string name;
    (void)get_qstring(in, name);
    E.error(WARNING, origin, sample_count_differs);
    log_line("\tMore samples are listed than the ", declared, " defined by NbSamples: sample \"", name,
             "\" and the samples after it are not read");
}

// The quoted name of a "SampleName = "name"" line: the text after the first
// '=', then after the first double quote, then before the next one; each
// step keeps the whole text when its character is absent.
my_string quoted_name(my_string const& line)
{
    return line.extract_after('=').extract_after('"').extract_before('"');
}

}  // namespace

int Samples::Read(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list)
{
    clean();
    Profile = profile;
    for (int k = 0; k < Profile.NbSamples; ++k) {
        Population sample;
        if (!read_sample_head(in, Profile, k, sample)) return 0;
        if (!read_sample_data(in, list, *this, sample)) return 0;
        rename_duplicate(sample.name, origin);
        std::unique_ptr<Population> kept = datatypes::make_sample_for_type(ProfileSettings::DataType, sample);
        kept->locationX = sample.locationX;
        kept->locationY = sample.locationY;
        if (Populations.Add(kept.release()) == 0) return 0;   // reported by the list
    }
    if (Profile.NbSamples > 0) warn_unread_samples(in, Profile.NbSamples);
    return 1;
}

void Samples::build_ext_name(my_string& path, char const* name) const
{
    path = name;
    if (path.contains('/') || path.contains('\\')) return;
    if (Profile.RunSettings == nullptr) {
        log_line("Pointer to project dir is not initialized. ERROR");
        return;
    }
    path = Profile.RunSettings->project_dir + path;
}

int Samples::explore(std::ifstream& in, ProfileSettings& profile)
{
    OutputFile out = open_for_writing("samples.txt", std::ios::trunc);
    out << profile.NbSamples << '\n';
    int found = 0;
    my_string line;
    while (found < profile.NbSamples) {
        (void)line.read_line(in);
        if (in.fail() && line.is_null()) {
            E.error(WARNING, "Samples::explore(): Unable to extract all population names", invalid_sample_name);
            return 0;
        }
        // The key is found in any letter case; the name keeps its own, as
        // the groups file and the project give it.
        my_string key = line;
        key.Lower();
        if (!key.contains("samplename")) continue;
        out << quoted_name(line) << '\n';
        ++found;
    }
    return 1;
}
