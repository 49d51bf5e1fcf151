// The AMOVA table of several groups of samples of genotypic data with the
// individual as a level: the sources among groups, among samples within
// groups, among individuals within samples and within individuals, their
// variance components Va, Vb, Vc, Vd, and the fixation indices FCT, FSC,
// FIS and FIT.
//
// Pure kernel over the sums of amova/amova_groups.h (with N the number of
// gene copies, twice the number of individuals) and the sum of squared
// deviations within individuals, half the sum over individuals of the
// squared distance between their two gene copies.
#pragma once

#include "amova/amova_groups.h"

namespace amova {

struct GroupsIndividualsTable {
    int df[4] = {0, 0, 0, 0};       // G - 1, P - G, I - P, I (I individuals)
    double SSD_AG = 0.0;            // total - SWG
    double SSD_AP = 0.0;            // SWG - SWP
    double SSD_WP = 0.0;            // among individuals within samples: SWP - SWI
    double SSD_WI = 0.0;            // within individuals
    double SSD_Total = 0.0;
    double MSD[4] = {0.0, 0.0, 0.0, 0.0};
    double n = 0.0;                 // (N - K) / df[1]
    double n1 = 0.0;                // n': (K - Q_P / N) / df[0]
    double n2 = 0.0;                // n'': (N - Q_G / N) / df[0]
    double Va = 0.0;                // (MSD[0] - MSD[2] - n' Vb) / n''
    double Vb = 0.0;                // (MSD[1] - MSD[2]) / n
    double Vc = 0.0;                // (MSD[2] - MSD[3]) / 2
    double Vd = 0.0;                // MSD[3]
    double VTotal = 0.0;            // Va + Vb + Vc + Vd; 1e-18 when that sum is 0
    double FCT = 0.0;               // Va / VTotal
    double FIT = 0.0;               // (Va + Vb + Vc) / VTotal
    double FSC = 0.0;               // Vb / (Vb + Vc + Vd); 0 when that sum is 0
    double FIS = 0.0;               // Vc / (Vc + Vd); 0 when that sum is 0
};

// Degrees of freedom of the table of s over individuals individuals.
void groups_individuals_degrees(GroupSums const& s, int individuals, int df[4]);

// The table of s with SWI, the sum of squared deviations within
// individuals; every degree of freedom must be positive. With all
// components 0 the indices are 0.
GroupsIndividualsTable groups_individuals_table(GroupSums const& s, double SWI, int individuals);

}  // namespace amova
