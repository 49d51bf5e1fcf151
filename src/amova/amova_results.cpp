/*
 * Fills one AMOVA record in a single call, overwriting the scalar fields but appending the
 * per-sample values behind those already held, so a second call on the same record would leave
 * both sets of values.
 */
#include "amova/amova_results.h"

namespace {

void append_values(MY_TArrayAsVector<double>& to, double const* values, int count)
{
    // A design passes null for an array it does not compute; without this return a positive count
    // would read through it.
    if (values == nullptr) return;
    for (int k = 0; k < count; ++k) to.Add(values[k]);
}

}  // namespace

void amova_results::set_amova_results(int df1, double ss1, double V1, int df2, double ss2, double V2, int df3,
                                      double ss3, double V3, int df4, double ss4, double V4, int df_total,
                                      double ss_total, double v_total, double FST_value, double FSC_value,
                                      double FCT_value, double FIT_value, double FIS_value, double p_FST_value,
                                      double p_FSC_value, double p_FCT_value, double p_FIT_value,
                                      double p_FIS_value, double const* pop_FST, double const* pop_FIS,
                                      double const* pop_third, int count)
{
    row[0] = {df1, ss1, V1};
    row[1] = {df2, ss2, V2};
    row[2] = {df3, ss3, V3};
    row[3] = {df4, ss4, V4};
    total = {df_total, ss_total, v_total};
    FST = FST_value;
    FSC = FSC_value;
    FCT = FCT_value;
    FIT = FIT_value;
    FIS = FIS_value;
    p_FST = p_FST_value;
    p_FSC = p_FSC_value;
    p_FCT = p_FCT_value;
    p_FIT = p_FIT_value;
    p_FIS = p_FIS_value;
    append_values(pop_values[0], pop_FST, count);
    append_values(pop_values[1], pop_FIS, count);
    append_values(pop_values[2], pop_third, count);
    // A table whose first record still has this code finds no layout for it and prints "Invalid
    // AMOVA case".
    design_type = no_design;
}
