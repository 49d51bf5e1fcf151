// The sudden-expansion fit of a DNA or RFLP sample's mismatch
// distribution, as the sample's sequence of analyses runs it: an
// ann_missmatch bound to the sample and the settings, fitted (with its
// bootstrap of NumBootExpDem replicates) into the result document, its
// three parameters written to the mismatch batch file, and its results
// copied into the sample's suddenExpFit; likewise the spatial-expansion fit.
#pragma once

#include <ostream>

class PopGenetics;
class settings;

namespace datatypes {

// Columns of a fit on its mismatch batch line: the parameters (theta0, tau,
// theta1; the spatial fit: theta0, tau, theta, M), then whether the search
// converged.
constexpr int sudden_fit_columns = 4;
constexpr int spatial_fit_columns = 5;

// Returns the fit's failure flag (0 = fitted). out may be null (nothing is
// written then, the fit still runs).
int est_demog_mis(PopGenetics& sample, settings& s, std::ostream* out);

// The spatial-expansion fit of the same sample: by MismatchSpatialExpNumParams
// the 3-parameter fit (3, with its bootstrap), the 4-parameter fit (4), or
// both, the 3-parameter one last (2); no fit for any other value. The
// parameters of the last fit go to the spatial mismatch batch file
// (mismatch_sp3.sum), those of the 4-parameter fit, whenever it runs, to
// the four-parameter file (mismatch_sp4.sum; not computed there when it
// does not run), and the results of the last fit (zeros when none ran)
// into the sample's spatialExpFit. Returns the fit's failure flag.
int est_spatial_mis(PopGenetics& sample, settings& s, std::ostream* out);

}  // namespace datatypes
