// The AMOVA table of several groups of samples analysed at the level of
// gene copies: the sources among groups, among samples within groups and
// within samples, their variance components Va, Vb, Vc, and the fixation
// indices FCT, FSC and FST.
//
// Pure kernel over the sums the AMOVA object gathers (the analysis of
// molecular variance, Genetics 1992): the sizes of samples and groups
// reduced to their sums of squares, the squared distances summed over all
// pairs of gene copies of the structure and within each group, and the
// within-sample sums of squared deviations. The same sums, with the sum
// within individuals, give the table of groups, samples and individuals
// (amova/amova_groups_individuals.h).
#pragma once

namespace amova {

// Sums over a structure of G groups and P samples of N gene copies in all;
// n_p is the size of sample p, n_g that of group g.
struct GroupSums {
    int G = 0;
    int P = 0;
    double N = 0.0;
    double total = 0.0;   // SSD of the whole structure: squared distances over all pairs of copies / N
    double SWG = 0.0;     // sum over groups of (squared distances over the pairs of copies of g) / n_g
    double SWP = 0.0;     // sum over samples of (squared distances over the pairs of copies of p) / n_p
    double Q_G = 0.0;     // sum of n_g^2
    double Q_P = 0.0;     // sum of n_p^2
    double K = 0.0;       // sum over groups of (sum of n_p^2 over the samples of g) / n_g
};

struct GroupsTable {
    int df[3] = {0, 0, 0};          // G - 1, P - G, (int)N - P
    double SSD_AG = 0.0;            // total - SWG
    double SSD_AP = 0.0;            // SWG - SWP
    double SSD_WP = 0.0;            // SWP
    double SSD_Total = 0.0;
    double MSD[3] = {0.0, 0.0, 0.0};
    double n = 0.0;                 // (N - K) / df[1]
    double n1 = 0.0;                // n': (K - Q_P / N) / df[0]
    double n2 = 0.0;                // n'': (N - Q_G / N) / df[0]
    double Va = 0.0;                // ((MSD[0] - Vc) - n' Vb) / n''
    double Vb = 0.0;                // (MSD[1] - Vc) / n
    double Vc = 0.0;                // MSD[2]
    double VTotal = 0.0;            // Va + Vb + Vc; 1e-18 when that sum is 0
    double FCT = 0.0;               // Va / VTotal; 0 when the sum is 0
    double FST = 0.0;               // (Va + Vb) / VTotal; 0 when the sum is 0
    double FSC = 0.0;               // Vb / (Vb + Vc); 0 when Vb + Vc is 0
};

// Degrees of freedom of the table of s; the caller checks that none is 0
// or less before asking for the table.
void groups_degrees(GroupSums const& s, int df[3]);

// The table of s; every degree of freedom must be positive.
GroupsTable groups_table(GroupSums const& s);

}  // namespace amova
