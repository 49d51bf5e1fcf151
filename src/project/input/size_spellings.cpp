#include "project/input/size_spellings.h"

#include <sstream>

#include "foundation/errors.h"
#include "foundation/source_lines.h"
#include "project/profile_settings.h"
#include "report/text_escape.h"

namespace {

constexpr int allele_not_integer = 121;   // "microsatellite allele not coded as an integer value"

}  // namespace

namespace project {

bool alleles_are_sizes()
{
    return ProfileSettings::DataType == MICROSAT && ProfileSettings::LocusSeparator != '\0';
}

void warn_allele_read_as(char const* origin, std::string const& line)
{
    E.error(WARNING, origin, allele_not_integer);
    if (_AOS_ != nullptr) *_AOS_ << line << '\n';
    if (E.result_file) *E.result_file << escape_markup(line.c_str()) << '\n' << std::flush;
}

void name_leading_zeros(std::string_view allele, std::string_view spelling, AllelePlace const& place,
                        std::set<std::string>& named)
{
    if (spelling.size() == allele.size() ||
        !named.insert(std::to_string(place.locus) + ":" + std::string(allele)).second)
        return;
    std::ostringstream line;
    line << "\tWarning: allele \"" << allele << "\" at locus " << place.locus << " of " << place.what << " \""
         << place.id << "\" in " << place.holderKind << " \"" << place.holderName << "\" is the size " << spelling
         << " written with leading zeros: it is read as \"" << spelling << "\", the same allele "
         << "(further \"" << allele << "\" at this locus of this " << place.holderKind << " are not named)"
         << source_lines::place(place.lineNumber);
    warn_allele_read_as(place.origin, line.str());
}

}  // namespace project
