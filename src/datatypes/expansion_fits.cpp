#include "datatypes/expansion_fits.h"

#include <array>
#include <sstream>

#include "popstats/pop_genetics.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "simulation/spatial_expansion.h"
#include "simulation/sudden_expansion.h"

namespace datatypes {

namespace {

// The values a sample keeps of a fit: tau, theta0 and the third parameter,
// the SSD and the raggedness with their P-values, then the 2.5, 5, 95 and
// 97.5 % quantiles of tau, theta0 and the third parameter.
std::array<double, 19> fit_values(ann_missmatch const& fit, double third, std::array<double, 4> const& thirdQuantiles)
{
    std::array<double, 19> r{fit.tau, fit.theta0, third, fit.ssd, fit.p_ssd, fit.raggedness, fit.p_raggedness};
    for (std::size_t k = 0; k < 4; ++k) {
        r[7 + k] = fit.tau_quantiles[k];
        r[11 + k] = fit.theta0_quantiles[k];
        r[15 + k] = thirdQuantiles[k];
    }
    return r;
}

// The convergence column of a fitted line: "yes" when the search of the
// observed distribution converged, "no" when it stopped without.
char const* converged_column(PopGenetics::ExpansionFitEnd const& end)
{
    return end.converged ? "yes\t" : "no\t";
}

PopGenetics::ExpansionFitEnd fit_end(ann_missmatch const& fit)
{
    using Run = PopGenetics::ExpansionFitEnd::Run;
    return {fit.failed ? Run::failed : Run::fitted, fit.not_converged == 0, fit.replicates_fitted};
}

// A spatial fit's columns on its mismatch batch line, when that file is
// selected: theta0, tau, theta1 (the three-parameter fit's theta), M and
// convergence as the fit holds them, or not computed when end is no fit.
void spatial_columns(BatchStream const& line, mismatchSpatialExpansion const& fit,
                     PopGenetics::ExpansionFitEnd const& end)
{
    if (!_MISMATCH_ || !line) return;
    if (end.fitted())
        *line << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t" << fit.M << "\t" << converged_column(end);
    else
        popstats::not_computed(*line, spatial_fit_columns);
}

}  // namespace

int est_demog_mis(PopGenetics& sample, settings& s, std::ostream* out)
{
    ann_missmatch fit(&sample, &s);
    fit.sample_name = sample.name;
    fit.init_data(0.0, 0.0, 0.0, 1.0);
    fit.num_boot = s.NumBootExpDem;
    fit.alpha = 0.05;
    fit.num_pol_sites = sample.numPolymLoci;
    std::ostringstream discard;
    discard.setstate(std::ios::badbit);
    fit.solve_least_square_rh(out ? *out : discard);
    sample.suddenExpFit = fit_values(fit, fit.theta1, fit.theta1_quantiles);
    sample.suddenExpEnd = fit_end(fit);
    if (_MISMATCH_ && ofs_mismatch) {
        if (sample.suddenExpEnd.fitted())
            *ofs_mismatch << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t"
                          << converged_column(sample.suddenExpEnd);
        else
            popstats::not_computed(*ofs_mismatch, sudden_fit_columns);
    }
    return fit.failed;
}

int est_spatial_mis(PopGenetics& sample, settings& s, std::ostream* out)
{
    mismatchSpatialExpansion fit(&sample, &s);
    fit.sample_name = sample.name;
    fit.init_data(0.0, 0.0, 0.0, 0.0, 1.0);
    fit.num_boot = s.NumBootExpDem;
    fit.alpha = 0.05;
    fit.num_pol_sites = sample.numPolymLoci;
    std::ostringstream discard;
    discard.setstate(std::ios::badbit);
    std::ostream& document = out ? *out : discard;
    using Run = PopGenetics::ExpansionFitEnd::Run;
    // The four-parameter fit's columns go to its own file as soon as it
    // ends, before a three-parameter fit after it takes over the object.
    PopGenetics::ExpansionFitEnd fourEnd{Run::no_model};
    auto four_parameters = [&] {
        fit.solve_least_square_spatial_expansion_4_par(document);
        fourEnd = fit_end(fit);
        spatial_columns(ofs_mismatch_sp4, fit, fourEnd);
    };
    bool fitted = true;
    switch (s.MismatchSpatialExpNumParams) {
    case 3:
        fit.solve_least_square_spatial_expansion_3_par(document);
        break;
    case 4:
        four_parameters();
        break;
    case 2:
        four_parameters();
        fit.solve_least_square_spatial_expansion_3_par(document);
        break;
    default:
        fitted = false;
        break;
    }
    sample.spatialExpFit = fit_values(fit, fit.M, fit.M_quantiles);
    sample.spatialExpEnd = fit_end(fit);
    if (!fitted) sample.spatialExpEnd.run = Run::no_model;
    spatial_columns(ofs_mismatch_sp3, fit, sample.spatialExpEnd);
    if (fourEnd.run == Run::no_model) spatial_columns(ofs_mismatch_sp4, fit, fourEnd);
    return fit.failed;
}

}  // namespace datatypes
