// Distance methods by data type: which method the analyses of a data type
// compute for a code asked in the settings, and the WARNING of a run whose
// settings ask for one that its data type does not have.
//
// DistanceMethod, MismatchDistanceMethod and DistanceMethodAMOVA take the
// codes of DNA data (0 to 6). RFLP data have two of them (0 pairwise
// difference, 1 proportion of difference) and count the differences for
// any other; microsatellites have theirs (0 number of different alleles,
// 1 sum of squared size differences), and their molecular diversity
// indices always count different alleles; standard and frequency data
// count the loci at which two gene copies differ whatever the code. A code
// the data type does not have is computed as another method, which the
// run names once in its log.
#pragma once

#include <string>

#include "project/profile_settings.h"

class settings;

namespace distance_methods {

// The analyses that read a distance-method key of the settings.
enum class Use {
    molecular_diversity,   // DistanceMethod (TaskNumber bit 2)
    mismatch,              // MismatchDistanceMethod (bit 4)
    genetic_structure,     // DistanceMethodAMOVA (AMOVA, pairwise comparisons, Mantel test)
};

// The code of the method that data of type `type` compute for `use` when
// the settings ask for `asked`.
int used(TDataType type, Use use, int asked);

// The name of method `method` for data of type `type`, or null where the
// data type has no name for it.
char const* name(TDataType type, int method);

// The WARNING text (without "WARNING: ") of a key set to `asked`, or ""
// when data of type `type` compute the method asked.
std::string not_used_text(TDataType type, Use use, int asked);

// One WARNING in the log for each distance-method key that the analyses
// selected by s read and that the project's data type computes as another
// method.
void log_methods_not_used(settings const& s);

}  // namespace distance_methods
