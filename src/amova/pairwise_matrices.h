// PairwiseMatrices: the results of the pairwise comparisons of samples, and
// their printing.
//
// Amova::CalcPairDist fills one set of matrices per call, one row per sample
// of the collection (sample k labelled k + 1): the pairwise FST with its
// variance component and permutation p-value, the mean numbers of pairwise
// differences within and between samples with their p-values, and, when
// asked for, the delta-mu-square distance and the divergence parameters
// with unequal population sizes. Only the cells (i, j) with i < j are
// written, so the diagonals of the triangular matrices stay 0. A cell that
// the pair cannot define holds NaN and is printed "N.A." (NA in the
// summary files): an FST of 0 / 0 (no variance within or between the two
// samples) with its P value, divergence parameters that were not estimated
// (a mean difference of 0, or mean differences that no divergence of the
// model gives), and the P values of divergence parameters that
// were not estimated or whose estimation did not converge.
//
// print_pairwise_matrices writes the sections that the settings select into
// the result document and, when the pairwise batch summaries are selected,
// the matrices of those sections into the eight pairwise summary streams:
// each matrix as its lower triangle, one row per line (rows 1 .. d with the
// diagonal, rows 2 .. d without it), the first row of the pass's block led
// by the project's quoted path and the pass (summary_pass_label: the pass
// over groups writes a block before the samples' one) and each later matrix
// of a file by a title line ("FSTdist.sum" and "VCompdist.sum": the one
// triangle of FST on one line). A file whose matrices were not asked for,
// or that has no sample to compare, gets no line, and the outlier-locus
// scan's comparisons of its own data write none.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"

class Population;
class settings;

struct PairwiseMatrices {
    // Matrices for npop samples; the divergence and delta-mu-square
    // matrices only when asked for (dimension 0 otherwise).
    PairwiseMatrices(int npop, bool divergence, bool delta_mu);

    int npop = 0;
    // Diagonal: mean differences within sample k; above it (i < j): mean
    // differences between i and j; below it (j, i): the corrected
    // difference between them.
    RectMat pair_diffs;
    TriMat pair_fst;
    TriMat pair_va;
    TriMat pair_fst_p;
    TriMat pair_fst_p_sd;
    TriMat pixy_p;
    TriMat corrected_pixy_p;
    TriMat delta_mu_sqr;
    TriMat div_tau;
    TriMat div_k;
    TriMat div_theta0;
    TriMat div_tau_p;
    TriMat div_k_p;
    TriMat div_theta0_p;
    TriMat div_not_converged;   // 1 where the observed pair's estimation failed
    // 1 where the observed pair's mean differences lie outside the model
    // (PiXY below PiX or PiY, fitted only by tau < 0 or k outside [0, 1]):
    // not estimated, the three values undefined.
    TriMat div_outside_model;
    // The permutations left out of the three P values of a tested pair (a
    // permuted sample without differences, or an estimation that did not
    // converge); 0 elsewhere.
    TriMat div_left_out;
    std::int64_t permutations = 0;   // permutations run per pair
    bool testing = false;            // the permutation tests ran
};

// Writes the heading with the list of sample labels and every section that
// the settings select, in their order, into out, and the batch lines.
// samples[k] is the sample of row k; groupLevel tells that they stand for
// the pooled groups.
void print_pairwise_matrices(PairwiseMatrices const& m, settings const& s, std::vector<Population*> const& samples,
                             bool groupLevel, std::ostream& out);

// The lines of the pairwise summary files of comparisons that could not be
// made (the distance matrix between haplotypes could not be computed): in
// each file that the selected sections write, the project's quoted path,
// the pass and a single NA in place of the matrices.
void write_pairwise_summaries_not_computed(settings const& s, bool groupLevel);
