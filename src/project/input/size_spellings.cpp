/*
 * Tallies sizes written with leading zeros and turns the tally into one warning. The constructor
 * makes a PaddedSizes the current tally and the destructor restores the one before, so
 * note_padded_size reaches it without a parameter. The report must be asked for before
 * destruction, which writes nothing.
 */
#include "project/input/size_spellings.h"

#include <sstream>

#include "foundation/errors.h"
#include "foundation/source_lines.h"
#include "project/profile_settings.h"
#include "report/text_escape.h"

namespace {

constexpr int allele_not_integer = 121;   // "microsatellite allele not coded as an integer value"

// The tally the readers count into: the innermost PaddedSizes alive.
project::PaddedSizes* current = nullptr;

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

// The outer_ links form a stack, so tallies must end in reverse order of construction, or current
// would point to a dead one.
PaddedSizes::PaddedSizes() : outer_(current) { current = this; }

PaddedSizes::~PaddedSizes() { current = outer_; }

void PaddedSizes::add(std::string_view allele, std::string_view spelling, AllelePlace const& place)
{
    // The text is copied at the first size because the views in place may not outlive the call.
    if (sizes_++ == 0) {
        std::ostringstream words;
        words << '"' << allele << "\" at locus " << place.locus << " of " << place.what << " \"" << place.id
              << "\" in " << place.holderKind << " \"" << place.holderName << "\", read as \"" << spelling << '"'
              << source_lines::place(place.lineNumber);
        first_ = words.str();
    }
    // Loci count from 1, leaving slot 0 unused: a first size at locus 3 grows an empty vector to
    // 4, and a second there leaves loci_ at 1.
    auto const locus = static_cast<std::size_t>(place.locus);
    if (locus >= locusSeen_.size()) locusSeen_.resize(locus + 1);
    if (!locusSeen_[locus]) {
        locusSeen_[locus] = true;
        ++loci_;
    }
}

void PaddedSizes::report(char const* origin) const
{
    if (sizes_ == 0) return;
    bool const one = sizes_ == 1;
    std::ostringstream line;
    line << "\tWarning: " << sizes_ << (one ? " size" : " sizes") << " at " << loci_
         << (loci_ == 1 ? " locus " : " loci ") << (one ? "is" : "are")
         << " written with leading zeros and read as the size" << (one ? " it spells" : "s they spell")
         << ", the same allele however many zeros lead " << (one ? "it: " : "them; the first: ") << first_;
    warn_allele_read_as(origin, line.str());
}

void note_padded_size(std::string_view allele, std::string_view spelling, AllelePlace const& place)
{
    // Length alone decides: "0100" read as "100" is 4 against 3 and counts.
    if (spelling.size() != allele.size() && current != nullptr) current->add(allele, spelling, place);
}

}  // namespace project
