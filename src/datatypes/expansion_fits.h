// The sudden-expansion fit of a DNA or RFLP sample's mismatch
// distribution, as the sample's sequence of analyses runs it: an
// ann_missmatch bound to the sample and the settings, fitted (with its
// bootstrap of NumBootExpDem replicates) into the result document, its
// three parameters written to the mismatch batch file, and its results
// copied into the sample's suddenExpFit.
#pragma once

#include <ostream>

class PopGenetics;
class settings;

namespace datatypes {

// Returns the fit's failure flag (0 = fitted). out may be null (nothing is
// written then, the fit still runs).
int est_demog_mis(PopGenetics& sample, settings& s, std::ostream* out);

}  // namespace datatypes
