// The reader of the "[[Samples]]" subsection of a project file.
//
// A sample block is a "SampleName" line with the quoted name, an optional
// "SampleSize" line and a "SampleData" line. The data follow on the next
// lines up to the closing brace, or lie in an external file when the data
// line holds EXTERN and a quoted file name. Keywords are found by substring
// in an upper-case copy of the line, so they may stand anywhere in it and
// in any case; every other line is skipped. The subsection ends at a
// "[[Structure]]" or "[[Mantel]]" header or at the end of the file.

#include <cerrno>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>

#include "datatypes/sample_factory.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/source_lines.h"
#include "foundation/text_lines.h"
#include "project/samples.h"
#include "config/settings.h"

// What the reader knows of the sample being defined.
struct Samples::PendingSample {
    my_string name;         // the last name read
    bool waiting = false;   // a name waits for its data
    int namesRead = 0;      // names read in the subsection
    double size = 0;        // the last SampleSize value, in force until the next
};

namespace {

char const* const origin = "Samples::NewRead()";

constexpr int invalid_sample_name = 62;   // "invalid value assigned to "SampleName""
constexpr int unreadable_data = 63;       // "unable to read sample data"
constexpr int invalid_sample_size = 66;   // "invalid value assigned to "SampleSize""
constexpr int sample_count_differs = 95;  // "invalid value for "NbSamples""
constexpr int external_data = 191;        // "reading sample data in external file"
constexpr int name_not_found = 207;       // ""SampleName" keyword not found"

// Writes one line to the log, ended and flushed.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_ == nullptr) return;
    ((*_AOS_ << parts), ...);
    *_AOS_ << std::endl;
}

enum class LineKind { other, section_end, name, size, data };

// The first keyword the line holds, in any case.
LineKind classify(my_string const& line)
{
    my_string upper = line;
    upper.Upper();
    if (upper.contains("[STRUCTURE]") || upper.contains("[MANTEL]")) return LineKind::section_end;
    if (upper.contains("SAMPLENAME")) return LineKind::name;
    if (upper.contains("SAMPLESIZE")) return LineKind::size;
    if (upper.contains("SAMPLEDATA")) return LineKind::data;
    return LineKind::other;
}

// False, after checkForPresenceOfEqualSign has reported it, when the key
// line has no '='.
bool has_equal_sign(my_string const& line, char const* key, int lineNumber)
{
    (void)checkForPresenceOfEqualSign(line, key, lineNumber);
    return line.contains('=') != 0;
}

// The path of an external sample-data file: a name from the root as
// written, any other inside the run's result directory, where the cleaned
// copies of the external files lie.
my_string external_path(my_string const& name, ProfileSettings const& profile)
{
    if (detectFullPathInFileName(name) || profile.RunSettings == nullptr) return name;
    return profile.RunSettings->result_dir + name;
}

// Elapsed milliseconds of the process clock since start, truncated.
long elapsed_ms(std::clock_t start)
{
    return static_cast<long>(static_cast<double>(std::clock() - start) / 1000000.0 * 1000.0);
}

// The numbers of samples listed and declared in the profile differ.
void report_count(int listed, int declared, bool adjusted)
{
    E.error(WARNING, origin, sample_count_differs);
    if (adjusted)
        log_line("Warning: ", listed, " samples are actually listed in project file, while \n", declared,
                 " are defined in the [[Profile]] section. Adjusting no. of samples...\n");
    else
        log_line("Warning: ", listed, " samples are actually listed in project file, while ", declared,
                 " are defined in the [[Profile]] section\n");
}

}  // namespace

int Samples::NewReadSamples(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list, int& lineNumber,
                            my_string& line, bool& nameSeen, bool& sizeSeen, bool& dataSeen)
{
    clean();
    Profile = profile;
    PendingSample pending;
    while (!in.fail() && !in.bad()) {
        line.read_line(in);
        if (in.fail() && line.is_null()) break;   // nothing left to read
        ++lineNumber;
        switch (classify(line)) {
        case LineKind::other: break;
        case LineKind::section_end: return end_at_header(pending.namesRead);
        case LineKind::name:
            nameSeen = true;
            read_name(in, line, lineNumber, pending);
            break;
        case LineKind::size:
            sizeSeen = true;
            read_size(in, line, lineNumber, pending);
            break;
        case LineKind::data:
            if (!pending.waiting) {
                E.error(WARNING, origin, name_not_found);
                log_line("Warning: Keyword \"SampleName\" not found while data is defined for population #",
                         pending.namesRead + 1);
                return 0;
            }
            dataSeen = true;
            if (!read_sample(in, list, lineNumber, line, pending)) return 0;
            break;
        }
    }
    end_at_file_end(pending.namesRead);
    return 1;
}

// A bad value closes the project file, which ends the subsection as at the
// end of the file.
void Samples::read_name(std::ifstream& in, my_string const& line, int lineNumber, PendingSample& pending)
{
    if (!has_equal_sign(line, "SampleName", lineNumber)) return;
    my_string name;
    if (!getQuotedString(line, name, "SampleName", lineNumber)) {
        stop_reading(in);
        E.error(WARNING, origin, invalid_sample_name);
        return;
    }
    pending.name = name;
    pending.waiting = true;
    ++pending.namesRead;
}

void Samples::read_size(std::ifstream& in, my_string const& line, int lineNumber, PendingSample& pending)
{
    if (!has_equal_sign(line, "SampleSize", lineNumber)) return;
    double value = 0;
    if (!getValue(line, value, "SampleSize", lineNumber)) {
        stop_reading(in);
        E.error(WARNING, origin, invalid_sample_size);
        return;
    }
    pending.size = value;
}

// The data start on the line after the data line, in the project file or
// in the external file it names. The sample is kept as an object of the
// class of the data type, under a name no other sample bears.
int Samples::read_sample(std::ifstream& in, Haplo_DB& list, int& lineNumber, my_string& line,
                         PendingSample& pending)
{
    Population sample;
    sample.profile = Profile;
    sample.index = pending.namesRead - 1;
    sample.sampleSize = std::trunc(pending.size);
    sample.name = pending.name;

    int const external = line.contains("EXTERN") != 0 ? 1 : 0;
    LineFile file;
    my_string path;
    if (external != 0 && !open_external(file, path, line, lineNumber, sample.name)) return 0;
    // Messages on the lines of an external file name that file.
    std::optional<source_lines::ReadingFile> reading;
    if (external != 0) reading.emplace(path.text());

    log_line("\tReading ", sample.name, " ... ");
    std::clock_t const start = std::clock();
    std::ifstream& source = external != 0 ? file : in;
    int counter = external != 0 ? 0 : lineNumber;
    int const read = Profile.GenotypicData != 0
                         ? sample.New_read_genotypic_data(source, external, counter, line)
                         : sample.New_read_gametic_data(source, list, external, counter, line);
    if (external != 0 && report_if_unread(file, path.text())) return 0;
    if (read == 0) {
        E.error(ERROR, origin, unreadable_data);
        return 0;
    }
    if (external == 0) lineNumber = counter;
    log_line("\tdone ! (", elapsed_ms(start), " ms)\n");

    rename_duplicate(sample.name, origin);
    // The sample of the data type's class takes the individuals over rather
    // than copying them: their texts are most of a genotypic project's
    // memory, and a copy would hold them twice at once.
    MY_TIArrayAsVector<TPhenotype> individuals(sample.phenotypes.phenotypes.count(), 1);
    move_elements(sample.phenotypes.phenotypes, individuals);
    std::unique_ptr<Population> typed = datatypes::make_sample_for_type(ProfileSettings::DataType, sample);
    move_elements(individuals, typed->phenotypes.phenotypes);
    // An append that fails has been reported by the list.
    if (Populations.Add(typed.release()) == 0) return 0;
    pending.waiting = false;
    return 1;
}

// A file that cannot be opened is only noted in the log: the data reader
// then finds no line in it and the sample stays without data. A data line
// whose file name cannot be read leaves no file to read: unreadable data.
bool Samples::open_external(LineFile& file, my_string& path, my_string const& line, int lineNumber,
                            my_string const& sampleName) const
{
    E.error(INFO, origin, external_data);
    my_string name;
    if (!getQuotedString(line, name, "Extern sample data", lineNumber)) {
        E.error(ERROR, origin, unreadable_data);
        return false;
    }
    path = external_path(name, Profile);
    file.open(path.text());
    // A file that is there but does not open (a read error, no permission)
    // would leave the sample without its data: the reading stops.
    if (!file.is_open() && report_if_unopened(path.text(), errno)) return false;
    if (!file.is_open())
        log_line("\tWarning: External file \"", name, "\" listed on line ", source_lines::user_line(lineNumber),
                 " cannot be open. Check that it exists...", source_lines::place(lineNumber), "\n");
    else
        log_line("\tReading sample data for population \"", sampleName, "\" in external file\"", name, "\"");
    return true;
}

// Only a complete subsection clears the separator of DNA data: with a
// different number of samples it keeps its value.
int Samples::end_at_header(int namesRead)
{
    if (namesRead != Profile.NbSamples)
        report_count(namesRead, Profile.NbSamples, false);
    else if (ProfileSettings::DataType == DNA)
        ProfileSettings::LocusSeparator = '\0';
    return 1;
}

void Samples::end_at_file_end(int namesRead)
{
    if (ProfileSettings::DataType == DNA) ProfileSettings::LocusSeparator = '\0';
    if (namesRead == Profile.NbSamples) return;
    report_count(namesRead, Profile.NbSamples, true);
    Profile.NbSamples = namesRead;
}
