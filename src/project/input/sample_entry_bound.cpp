/*
 * Checks a sample's running total against the cap and logs each refusal.
 */
#include "project/input/sample_entry_bound.h"

#include "foundation/errors.h"
#include "project/population.h"

namespace project {

bool within_sample_bound(Population const& p, double value, double counted, double count)
{
    // The bound itself passes: 9999999 + 1 is accepted, 9999999 + 2 refused; a NaN sum is refused
    // too.
    if (counted + count <= max_sample_entries) return true;
    if (_AOS_)
        *_AOS_ << "\tERROR: sample \"" << p.name << "\": the count " << value << " brings the sample to "
               << counted + count << " entries, more than the " << max_sample_entries
               << " an analysis can afford\n";
    return false;
}

}  // namespace project
