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
// subsection has been read without error. get_settings reads the same
// subsection in the older identifier-based syntax, for translate mode.
#pragma once

#include <fstream>
#include <istream>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/tri_mat.h"
#include "foundation/value_array.h"
#include "project/profile_settings.h"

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
    std::vector<my_string> yLabels;                  // matrixSize row labels, none until read
    MY_TArrayAsVector<my_string> usedLabels{10, 10};   // labels of the rows tested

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
    // The ymatrixlabels and distmatmantel entries of read_id_content.
    [[nodiscard]] int read_y_labels(std::ifstream& in);
    [[nodiscard]] int read_matrix_entry(std::ifstream& in);
};
