#include "datatypes/expansion_fits.h"

#include <sstream>

#include "popstats/pop_genetics.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "simulation/spatial_expansion.h"
#include "simulation/sudden_expansion.h"

namespace datatypes {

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
    if (_MISMATCH_ && ofs_mismatch)
        *ofs_mismatch << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t";
    std::array<double, 19>& r = sample.suddenExpFit;
    r = {fit.tau,
         fit.theta0,
         fit.theta1,
         fit.ssd,
         fit.p_ssd,
         fit.raggedness,
         fit.p_raggedness,
         fit.tau_quantiles[0],
         fit.tau_quantiles[1],
         fit.tau_quantiles[2],
         fit.tau_quantiles[3],
         fit.theta0_quantiles[0],
         fit.theta0_quantiles[1],
         fit.theta0_quantiles[2],
         fit.theta0_quantiles[3],
         fit.theta1_quantiles[0],
         fit.theta1_quantiles[1],
         fit.theta1_quantiles[2],
         fit.theta1_quantiles[3]};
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
    switch (s.MismatchSpatialExpNumParams) {
    case 3:
        fit.solve_least_square_spatial_expansion_3_par(document);
        break;
    case 4:
        fit.solve_least_square_spatial_expansion_4_par(document);
        break;
    case 2:
        fit.solve_least_square_spatial_expansion_4_par(document);
        fit.solve_least_square_spatial_expansion_3_par(document);
        break;
    default:
        break;
    }
    if (_MISMATCH_ && ofs_mismatch_sp3)
        *ofs_mismatch_sp3 << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t" << fit.M << "\t";
    std::array<double, 19>& r = sample.spatialExpFit;
    r = {fit.tau,
         fit.theta0,
         fit.M,
         fit.ssd,
         fit.p_ssd,
         fit.raggedness,
         fit.p_raggedness,
         fit.tau_quantiles[0],
         fit.tau_quantiles[1],
         fit.tau_quantiles[2],
         fit.tau_quantiles[3],
         fit.theta0_quantiles[0],
         fit.theta0_quantiles[1],
         fit.theta0_quantiles[2],
         fit.theta0_quantiles[3],
         fit.M_quantiles[0],
         fit.M_quantiles[1],
         fit.M_quantiles[2],
         fit.M_quantiles[3]};
    return fit.failed;
}

}  // namespace datatypes
