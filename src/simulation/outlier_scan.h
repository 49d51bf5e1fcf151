// The genome scan for loci under selection (the FDIST2 approach of
// Beaumont and Nichols): every locus of a project gets its FST from a
// locus-by-locus AMOVA over the genetic structure and its heterozygosity;
// single neutral loci simulated under a finite (or hierarchical) island
// model with the same mean F-statistics, each analysed by the same AMOVA,
// give the null distribution of (heterozygosity, FST) pairs against which
// every observed locus gets a P-value.
//
// Project::detectSelectedLociFromFSTHetComparison (outlier_scan.cpp) runs
// the scan; the values it hands to the reporting step are gathered here,
// and report_outlier_scan (outlier_report.cpp) writes the result section,
// "fdist2_ObsOut.txt" and the batch summary row.
#pragma once

#include <ostream>
#include <vector>

class settings;
class Structure;

namespace simulation {

// The simulated loci: FST and between-sample heterozygosity H_B, in
// simulation order, with the bounds of H_B.
struct OutlierNullDistribution {
    std::vector<double> fst;
    std::vector<double> het;
    double het_max = -10.0;      // largest H_B, from -10
    double het_min = 10000.0;    // smallest H_B, from 10000
    double het_max_0 = 0.0;      // largest H_B, from 0

    void add(double F, double H);
};

// The loci of the project, in locus order: FST (-2 when the locus could
// not be analysed), H_B and, for the hierarchical model, FCT.
struct OutlierObserved {
    std::vector<double> fst;
    std::vector<double> het;
    std::vector<double> fct;
};

// The simulated model.
struct OutlierModel {
    bool hierarchical = false;
    int demes = 0;         // d, per group in the hierarchical model
    int groups = 1;        // g
    int simulations = 0;   // S
    double mean_fst = 0.0;
};

// Between-sample heterozygosity of a locus from its mean within-sample
// heterozygosity and its FST: H_W / (1 - FST); 1 when FST is 1 or -2 (a
// locus the AMOVA could not analyse).
double between_sample_heterozygosity(double H_W, double FST);

// Per-deme theta of a simulated locus of target heterozygosity H under the
// mutation model of the data type (microsatellites: stepwise; DNA and
// RFLP: infinite sites, H >= 0.5 drawn again in [0.45, 0.5) by the
// caller; standard data: infinite alleles) over `demes` demes in all,
// capped at 0.95 theta_max when it exceeds theta_max.
double theta_of_heterozygosity(int data_type, double H);
double per_deme_theta(double theta, int demes, double theta_max);

// The reporting step: P-values and quantiles of every locus (P = -1 for a
// locus without heterozygosity, 2 for one above every simulated H_B when
// no simulated locus lies near it, 1e-7 otherwise when none does), the
// result section written into doc, "fdist2_ObsOut.txt" in the result
// directory and, when the selection summary is selected, its batch row.
// false when the stop flag ended it.
bool report_outlier_scan(std::ostream& doc, settings& run, Structure const& structure,
                         OutlierObserved const& observed, OutlierNullDistribution const& null,
                         OutlierModel const& model);

}  // namespace simulation

class Project;

namespace simulation {

// The population pass's section on loci under selection: heading,
// citations, menu folder, then the scan when the structure has a group and
// the data are not relative frequencies (the reason in the document and
// the log otherwise), with its time in the log.
void detect_selected_loci_section(Project& p);

}  // namespace simulation
