#include "project/samples.h"

#include "foundation/errors.h"

namespace {

constexpr int names_missing = 62;   // "invalid value assigned to "SampleName""

// The quoted name of a "SampleName = "name"" line: the text after the first
// '=', then after the first double quote, then before the next one; each
// step keeps the whole text when its character is absent.
my_string quoted_name(my_string const& line)
{
    return line.extract_after('=').extract_after('"').extract_before('"');
}

}  // namespace

int Samples::Read(std::ifstream&, ProfileSettings& profile, Haplo_DB&)
{
    Profile = profile;
    if (Profile.NbSamples < 1) return 1;
    if (_AOS_) *_AOS_ << "\tReading samples in the identifier-based syntax is not available\n";
    return 0;
}

int Samples::explore(std::ifstream& in, ProfileSettings& profile)
{
    std::ofstream out("samples.txt");
    out << profile.NbSamples << '\n';
    int found = 0;
    my_string line;
    while (found < profile.NbSamples) {
        line.read_line(in);
        if (in.fail() && line.is_null()) {
            E.error(WARNING, "Samples::explore(): Unable to extract all population names", names_missing);
            return 0;
        }
        // The key is found in any letter case; the name keeps its own.
        my_string key = line;
        key.Lower();
        if (!key.contains("samplename")) continue;
        out << quoted_name(line) << '\n';
        ++found;
    }
    return 1;
}
