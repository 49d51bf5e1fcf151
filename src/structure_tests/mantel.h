// Mantel: the Mantel-test configuration of a project.
//
// The project owns one Mantel object, filled from the Mantel subsection of
// its project file by NewOpenMantel: the kind of the Y matrix (one of six
// type names, "fst" unless the file names another), the size and number of
// the matrices of the test, the row labels of all matrices, the matrices
// that the file gives (Y only for the type "custom"; X1 and X2) and the
// labels of the rows that take part in the test. A Y matrix of any type but
// "custom" is computed from the data and counts as the first matrix. The
// object keeps its own copy of the project profile, taken once the
// subsection has been read without error. After a Mantel test
// (structure_tests/mantel_test.cpp) it also holds that test's statistics
// and permutation counts. get_settings reads the same subsection in the
// older identifier-based syntax, for translate mode.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/random.h"
#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"
#include "foundation/value_array.h"
#include "project/profile_settings.h"

class Population;

class Mantel {
public:
    static constexpr int type_count = 6;

    ProfileSettings profile;   // copy of the project profile
    my_string yType{"fst"};    // kind of the Y matrix, lower case
    my_string yTypeNames[type_count]{"fst", "log_fst", "slatkinlinearfst", "log_slatkinlinearfst", "nm", "custom"};
    int matrixSize = 0;        // rows of every matrix; 0 while undefined
    int matrixNumber = 0;      // matrices of the test: 2 or 3; 0 while undefined
    int matricesDefined = 0;   // matrices defined so far
    TriMat x1{0};              // the matrices of the test, dimension matrixSize
    TriMat x2{0};
    TriMat y{0};
    std::vector<my_string> yLabels;                  // row labels as read: matrixSize once complete
    MY_TArrayAsVector<my_string> usedLabels{10, 10};   // labels of the rows tested

    // Statistics of the last test (simple test: Y against X1; partial test:
    // Y against X1 and X2).
    double meanY = 0, ssY = 0, meanX1 = 0, ssX1 = 0, meanX2 = 0, ssX2 = 0;
    double zY1 = 0, zY2 = 0, z12 = 0;
    double spY1 = 0, spY2 = 0, sp12 = 0;
    double bY1 = 0, bY2 = 0, bY1_2 = 0, bY2_1 = 0;
    double rY1 = 0, rY2 = 0, r12 = 0, rY1_2 = 0, rY2_1 = 0;
    double betaY1 = 0, betaY2 = 0, detTotal = 0, unexplained = 0;
    double pY1 = 0, pY2 = 0, pY1_2 = 0, pY2_1 = 0;
    // Permutations whose statistic was smaller than, equal to or larger
    // than the observed one: rY1, rY2, rY1_2, rY2_1.
    struct Counts {
        int smaller = 0;
        int equal = 0;
        int larger = 0;
    };
    Counts countsY1, countsY2, countsY1_2, countsY2_1;
    int permutations = 0;   // of the last test; 0 in a new or reset object
    // Why the coefficients of the last test are undefined: the matrices
    // constant over the rows used ("Y", "X1", "X2"; sum of squares 0), and
    // for the partial test X1 and X2 perfectly correlated (1 - r12^2 = 0).
    // The coefficients, determinations and P values are then not computed.
    std::vector<std::string> constantMatrices;
    bool collinearX = false;
    // Partial test: Y a linear function of X2 (of X1) over the rows used
    // leaves no residual of Y on X2 (X1), and rY1_2 (rY2_1) with its P value
    // is not computed.
    bool yLinearInX2 = false;
    bool yLinearInX1 = false;

    Mantel() = default;
    Mantel(Mantel const&) = delete;
    Mantel& operator=(Mantel const&) = delete;

    // Back to the configuration of a project without Mantel subsection:
    // type "fst", sizes and counts 0, no labels, the matrices zeroed.
    void reset();

    // Reads the Mantel subsection of a project file from the line after its
    // header to the end of in (the subsection is the last of a file): the
    // keywords YMatrix, MatrixSize, MatrixNumber, YMatrixLabels,
    // DistMatMantel and UsedYMatrixLabels, each found by substring in the
    // upper-cased line. lineNumber counts every line read from in, line
    // receives each line, and each mark is set as soon as its keyword is
    // met. projectProfile's settings give the project directory of external
    // matrix files and learn that a distance matrix must be computed. 1 when
    // read and the number of matrices is MatrixNumber; 0 after the reports
    // (origin "Mantel::NewReadMantel()").
    [[nodiscard]] int NewOpenMantel(std::ifstream& in, ProfileSettings& projectProfile, int& lineNumber,
                                    my_string& line, bool& sizeFound, bool& yMatrixFound, bool& numberFound,
                                    bool& labelsFound, bool& matrixFound, bool& usedFound);

    // Reads the matrixSize rows of one matrix into m, row i holding the
    // i + 1 values up to the diagonal; an inline matrix (external false)
    // ends with a "}" on its last row or a later line. lineNumber counts the
    // lines read. 1, or 0 after the reports (origin
    // "Mantel::newReadmatrixData()").
    [[nodiscard]] int newReadMatrixData(std::istream& in, TriMat& m, bool external, int& lineNumber);

    // Runs the Mantel test of the project with the pairwise FST matrix fst
    // as its Y matrix, samples[0 .. nSamples - 1] naming its rows, and
    // writes it into result with nPermutations permutations per test.
    // Returns the correlation of the simple test, 0 when none ran.
    double do_mantel_test(TriMat& fst, Population** samples, int nSamples, std::ostream* result,
                          std::int64_t nPermutations);
    // Y at positions i, j: the pairwise FST there transformed as yType says,
    // or the custom matrix y. NaN where it has no value: an undefined FST,
    // or one the transform takes nowhere (the log types and "nm" at FST 0
    // or below, the Slatkin types at FST 1); "fst" and "slatkinlinearfst"
    // stay defined below 0.
    double FstMatr_funct(int i, int j, TriMat& fst) const;
    // The statistics of the simple and of the partial test. The means, sums
    // of squares, Z and sums of products always; the coefficients only when
    // they are defined (coefficients_defined).
    void compute_correlation(RectMat& y, RectMat& x1);
    void compute_correlation(RectMat& y, RectMat& x1, RectMat& x2);
    bool coefficients_defined() const { return constantMatrices.empty() && !collinearX; }
    // The permutation tests, after compute_correlation on the same
    // matrices: the rows and columns of y are permuted permutationCount
    // times, and each permuted SP(Y,X1), SP(Y,X2), rY1_2 and rY2_1 counted
    // against the observed one (nothing for 0 or less, nor when the
    // coefficients are undefined or y has no index; permutations is then 0).
    void test_correlation(RectMat& y, RectMat& x1, int const& permutationCount, Ran3Generator& gen = global_ran3());
    void test_correlation(RectMat& y, RectMat& x1, RectMat& x2, int const& permutationCount,
                          Ran3Generator& gen = global_ran3());
    // The two result blocks, laid out by matrixNumber.
    void print_correlations(std::ostream& out) const;
    void print_p_values(std::ostream& out) const;

    // Reads the Mantel subsection in the identifier-based syntax, in standing
    // after its header, up to the next "[" or the end of the file
    // (mantel_old_reader.cpp). Keys: ymatrix, matrixsize, matrixnumber,
    // ymatrixlabels, distmatmantel and usedymatrixlabels. Without
    // matrixnumber the number of matrices defined is taken. 1 when read;
    // 0 after the first error (origin "Mantel::get_settings( ifstream& ifs)").
    [[nodiscard]] int get_settings(std::ifstream& in);
    // The value of one entry whose lower-case key was just read; in stands
    // after its "=". 1, or 0 after a report.
    [[nodiscard]] int read_id_content(std::ifstream& in, my_string const& key);
    // The rows of y, x1 or x2 in the older syntax: the lower triangle with
    // its diagonal, possibly in column blocks, the first block matrixSize
    // columns wide; a row whose line ends at its diagonal position sets the
    // width of its block, and the next block starts after it. 1, or 0 after
    // a report.
    [[nodiscard]] int read_MatrixDataY(std::ifstream& in);
    [[nodiscard]] int read_MatrixData1(std::ifstream& in);
    [[nodiscard]] int read_MatrixData2(std::ifstream& in);
    // The path of an external file: name itself when it holds a slash or a
    // backslash, else the project directory of the run's settings followed
    // by name.
    void build_ext_name(my_string& path, char const* name) const;

private:
    // Why the coefficients of the last test are undefined, from "matrix" or
    // "matrices" on: "matrix X1 is constant over the rows used (sum of
    // squares 0)".
    std::string undefined_reason() const;
    void clear_coefficients();
    // The ymatrixlabels and distmatmantel entries of read_id_content.
    [[nodiscard]] int read_y_labels(std::ifstream& in);
    [[nodiscard]] int read_matrix_entry(std::ifstream& in);
};
