// DistMat: a distance matrix between haplotypes, with one label per row.
//
// The matrix is a TriMat (lower triangle with the diagonal) that also knows
// the haplotype label of each row, its name and the profile of the project
// it came from. A project file may give it in its [[DistanceMatrix]]
// subsection: the project reader sizes it from "MatrixSize" and fills it
// with ReadDistanceMatrix from the "MatrixData" block; the analyses also
// compute working matrices of this type from the samples. The haplotype
// list ties its definitions to the rows by label or by order, and the
// writer puts the matrix into the result document.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/my_string.h"
#include "foundation/tri_mat.h"
#include "project/profile_settings.h"

class DistMat : public TriMat {
public:
    // Where the labels stand in a "MatrixData" block.
    static constexpr int LINE = 0;     // the first line of the block holds them
    static constexpr int COLUMN = 1;   // each row line begins with its label

    ProfileSettings profile;   // copy of the project's profile
    int labelPosition = LINE;
    my_string name;            // "MatrixName"
    int numLabels = 0;         // number of labels, equal to the matrix size
    std::unique_ptr<my_string[]> labels;   // numLabels labels, or none

    // An empty matrix: dimension 0, profile at its defaults, no labels.
    DistMat();
    DistMat(DistMat const&) = delete;
    ~DistMat() = default;

    // Copies profile, name, label position and labels, and every cell as
    // the other's element access gives it (so a matrix in unit mode is
    // copied as explicit zeros and ones). The copy is not in unit mode.
    DistMat& operator=(DistMat const& other);

    // Makes an n x n matrix of zeros with n empty labels. Allocation
    // failures are left to the caller.
    void initializeMatrixAndArrays(int const& n);

    // The non-blank lines that a "MatrixData" block of n rows takes at
    // least: one per row, however short, and the label line of the LINE
    // layout. A reader told n checks it against filled_lines_left of the
    // block's stream before it allocates, so that a mistyped size cannot
    // take the machine's memory.
    [[nodiscard]] std::int64_t data_lines(int n) const;

    // Forgets name and labels and zeroes every cell; the dimension and the
    // storage stay. Clears unit mode.
    void reset();

    // Reads the body of a "MatrixData" block (labels and rows) from in,
    // advancing lineNumber for every line read. An inline block must end
    // with a closing brace; an external file need not. 1 read, 0 failed
    // (reported).
    [[nodiscard]] int ReadDistanceMatrix(std::istream& in, bool external, int& lineNumber);
};

// Writes the matrix as a [[DistanceMatrix]] block of the result document;
// nothing when it has no labels.
std::ostream& operator<<(std::ostream& os, DistMat& m);
