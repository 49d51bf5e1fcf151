// Readers of the parameter file and of the simulation file of the
// outlier-locus scan.
#include "simulation/outlier_scan_inputs.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "config/count_limits.h"
#include "foundation/file_helpers.h"
#include "foundation/text_lines.h"

namespace simulation {

namespace {

// The decimal integer at the start of a line (blanks, a sign, digits), or
// nullopt when it does not fit in 64 bits.
std::optional<std::int64_t> leading_integer(std::string const& line)
{
    errno = 0;
    long long const value = std::strtoll(line.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// True when the line starts (after blanks) with a number: digits, or a sign
// or a point before a digit. A label written where the file has a value
// does not; strtoll and strtod would read it as 0.
bool starts_with_number(std::string const& line)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    if (line[i] == '+' || line[i] == '-') ++i;
    if (i < line.size() && line[i] == '.') ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

// The text of a line as the WARNING quotes it, without its line end.
std::string quoted(std::string const& line)
{
    std::size_t const end = line.find_last_not_of("\r\n");
    std::string text(1, '"');
    if (end != std::string::npos) text.append(line, 0, end + 1);
    text += '"';
    return text;
}

// True for a line of blanks alone, or none: the file ended before it.
bool blank(std::string const& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// True when what stood at the name of the file in was no file to read (a
// directory, a named pipe or a device): it is named in log, as a WARNING,
// and on standard error, with what stood there and what follows from it.
bool refused_kind(LineFile const& in, my_string const& path, char const* consequence, std::ostream& log)
{
    if (in.kind() != InputKind::directory && in.kind() != InputKind::not_regular) return false;
    std::string const text = std::string(path.text()) + " " + why_unreadable(in.kind()) + ": " + consequence;
    log << "WARNING: " << text << "\n";
    std::cerr << "tavicore: " << text << std::endl;
    return true;
}

}  // namespace

ExportFile read_export_parameters(my_string const& path, ExportParameters& e, std::ostream& log)
{
    // Opened once without waiting, and read only as a regular file: a named
    // pipe at the name would hold the scan up.
    LineFile in(path.text());
    if (refused_kind(in, path, "no data set is exported", log)) return ExportFile::refused;
    if (!in.is_open()) return ExportFile::absent;
    std::string lines[13];
    for (std::string& line : lines) (void)read_text_line(in, line);
    std::string const file = path.text();
    auto const refuse = [&log, &file](int line, char const* what, std::string const& why) {
        log << "WARNING: " << file << " line " << line << " (" << what << ") " << why << ": no data set is exported\n";
        return ExportFile::refused;
    };
    struct Value {
        int line;
        char const* what;
        bool blank_reads_0;
    } const values[] = {{3, "data sets", false},      {5, "loci per data set", false}, {7, "groups", false},
                        {9, "demes per group", false}, {11, "FSC", true},              {13, "FCT", true}};
    for (Value const& v : values)
        if (!starts_with_number(lines[v.line - 1]) && !(v.blank_reads_0 && blank(lines[v.line - 1])))
            return refuse(v.line, v.what, "reads " + quoted(lines[v.line - 1]) + ", not a number");
    struct Count {
        char const* bound_name;
        Value const& value;
        int& count;
    } const counts[] = {
        {count_limits::exported_data_sets, values[0], e.data_sets},
        {count_limits::exported_loci, values[1], e.loci},
        {count_limits::exported_groups, values[2], e.groups},
        {count_limits::exported_demes, values[3], e.demes},
    };
    for (Count const& count : counts) {
        count_limits::Bound const bound = *count_limits::bound_of(count.bound_name);
        std::string const& line = lines[count.value.line - 1];
        std::string const name = file + " line " + std::to_string(count.value.line) + " (" + count.value.what + ")";
        std::optional<std::int64_t> const value = leading_integer(line);
        if (!count_limits::accepted(name, line, value, bound, bound.skipped, &log))
            return ExportFile::refused;
        count.count = static_cast<int>(*value);
    }
    if (e.data_sets <= 0) return refuse(3, "data sets", "asks for " + std::to_string(e.data_sets) + " data sets");
    e.FSC = std::strtod(lines[10].c_str(), nullptr);
    e.FCT = std::strtod(lines[12].c_str(), nullptr);
    return ExportFile::read;
}

int read_simulation_file(my_string const& path, bool hierarchical, OutlierNullDistribution& null, std::ostream& log)
{
    LineFile in(path.text());
    if (refused_kind(in, path, "the null distribution is simulated", log)) return -1;
    if (!in.is_open()) return 0;
    std::string line;
    (void)read_text_line(in, line);
    int const fields = hierarchical ? 7 : 3;
    int const het_field = hierarchical ? 4 : 2;
    int read = 0;
    while (read_text_line(in, line), !in.fail()) {
        std::istringstream words(line);
        std::string word;
        double F = 0, H = 0;
        int n = 0;
        bool numbers = true;
        while (n < fields && words >> word) {
            if (n == 0 || n == het_field) {
                char* end = nullptr;
                double const v = std::strtod(word.c_str(), &end);
                if (end == word.c_str() || *end != '\0') numbers = false;
                (n == 0 ? F : H) = v;
            }
            ++n;
        }
        if (n < fields || !numbers) continue;
        if (null.fst.size() == null.fst.capacity()) {
            null.fst.reserve(null.fst.size() + 5000);
            null.het.reserve(null.het.size() + 5000);
        }
        null.add(F, H);
        ++read;
    }
    return read;
}

}  // namespace simulation
