// The Mantel subsection in the older identifier-based syntax, read by the
// older project reader of translate mode: "key = value" entries (ymatrix,
// matrixsize, matrixnumber, ymatrixlabels, distmatmantel,
// usedymatrixlabels) up to the next "[" or the end of the file, with the
// matrices given as lower triangles that may be split into column blocks.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/text_input.h"
#include "foundation/file_helpers.h"
#include "foundation/text_lines.h"
#include "config/settings.h"
#include "structure_tests/mantel.h"

namespace {

constexpr int missing_labels = 11;
constexpr int bad_labels = 12;
constexpr int bad_matrix = 13;
constexpr int missing_size = 14;
constexpr int invalid_size = 15;
constexpr int external_matrix = 17;
constexpr int bad_external_matrix = 18;
constexpr int missing_file_name = 19;
constexpr int not_extern = 20;
constexpr int bad_matrix_data = 21;
constexpr int unknown_key = 22;
constexpr int unexpected_key = 23;
constexpr int bad_entry = 24;
constexpr int missing_brace = 50;
constexpr int invalid_data = 59;
constexpr int wrong_matrix_count = 186;
constexpr int missing_number = 198;
constexpr int invalid_number = 199;

char const* const settings_origin = "Mantel::get_settings( ifstream& ifs)";
char const* const content_origin = "Mantel::read_id_content()";
char const* const data_origin = "Mantel::read_MatrixData()";

bool is_digit(int c) { return c != EOF && std::isdigit(c) != 0; }

int report(ErrorType type, char const* origin, int code)
{
    E.error(type, origin, code);
    return 0;
}

my_string cell_origin(char const* format, int row, int column)
{
    char text[128];
    std::snprintf(text, sizeof text, format, row, column);
    return text;
}

// The rows of one matrix of dimension n, in column blocks (see the class
// comment of read_MatrixDataY). The matrix is sized here, once the lines
// left in in can hold its n rows (the first block has a line for each), so
// that a mistyped size allocates nothing. 1 when read; 0 after a report.
int read_rows(std::ifstream& in, TriMat& m, int n)
{
    if (n <= 0) {
        in.get();
        return 1;
    }
    if (m.dim != n) {
        if (filled_lines_left(in) < n) return report(ERROR, content_origin, invalid_size);
        m.create(n);
    }
    for (int first = 0, width = n; first < n; first += width, width = n - width) {
        for (int i = first; i < n; ++i) {
            // A row that begins with a character that starts no value (a
            // minus sign) has been reported and that character taken.
            if (!skip_comments(in) && !in.eof())
                return report(ERROR, cell_origin("Mantel::read_MatrixData()->line %d, column %d", i + 1, first + 1).text(),
                              bad_matrix);
            int given = 0;
            bool complete = false;
            for (int j = first; given < width && !complete; ++j) {
                while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r') in.get();
                int const c = in.peek();
                if (c == '\n' || c == EOF) {
                    // A row that gives no value at all would leave a block
                    // of no width: the matrix could never be completed.
                    if (j != i || given == 0) return report(ERROR, data_origin, bad_matrix);
                    width = given;
                    complete = true;
                    continue;
                }
                if (!is_digit(c))
                    return report(ERROR, cell_origin("Mantel::read_MatrixData()->line %d, column %d", i + 1, j + 1).text(),
                                  bad_matrix);
                my_string word;
                while (in.peek() != EOF && !std::isspace(in.peek())) word += static_cast<char>(in.get());
                double const value = my_atof(word.text());
                if (in.bad() || !(std::fabs(value) <= std::numeric_limits<double>::max()))
                    return report(ERROR, cell_origin("Mantel::read_MatrixData() (line %d, column %d)", i + 1, j + 1).text(),
                                  bad_matrix);
                m(i, j) = value;
                ++given;
                complete = j == i;
            }
            if (!complete && !test_end_of_line(in)) return 0;
        }
    }
    in.get();
    return 1;
}

}  // namespace

void Mantel::build_ext_name(my_string& path, char const* name) const
{
    my_string const text(name);
    if (text.contains('/') || text.contains('\\')) {
        path = text;
        return;
    }
    if (profile.RunSettings == nullptr) {
        if (_AOS_) *_AOS_ << "Pointer to project dir is not initialized. ERROR";
        path = text;
        return;
    }
    path = profile.RunSettings->project_dir + text;
}

int Mantel::read_MatrixDataY(std::ifstream& in) { return read_rows(in, y, matrixSize); }
int Mantel::read_MatrixData1(std::ifstream& in) { return read_rows(in, x1, matrixSize); }
int Mantel::read_MatrixData2(std::ifstream& in) { return read_rows(in, x2, matrixSize); }

int Mantel::read_id_content(std::ifstream& in, my_string const& key)
{
    std::string const k = key.text();
    if (k == "ymatrix") {
        my_string type;
        if (!get_qstring(in, type)) return 0;
        type.Lower();
        for (my_string const& name : yTypeNames)
            if (std::string(name.text()) == type.text()) {
                yType = type;
                matricesDefined = std::string(type.text()) == "custom" ? 0 : 1;
                return 1;
            }
        return report(ERROR, content_origin, invalid_data);
    }
    if (k == "matrixsize") {
        int n = 0;
        if (!(in >> n)) return report(ERROR, content_origin, missing_size);
        if (n <= 2) return report(ERROR, content_origin, invalid_size);
        // Each matrix is sized when its rows are read.
        matrixSize = n;
        return 1;
    }
    if (k == "matrixnumber") {
        int n = 0;
        if (!(in >> n)) return report(ERROR, content_origin, missing_number);
        if (n != 2 && n != 3) return report(ERROR, content_origin, invalid_number);
        matrixNumber = n;
        return 1;
    }
    if (k == "ymatrixlabels") return read_y_labels(in);
    if (k == "distmatmantel") return read_matrix_entry(in);
    if (k == "usedymatrixlabels") {
        in.ignore(std::numeric_limits<std::streamsize>::max(), '{');
        if (!in) return report(ERROR, content_origin, missing_brace);
        for (my_string label; get_qstring(in, label);) usedLabels.Add(label);
        in.clear(in.rdstate() & ~std::ios::failbit);
        return 1;
    }
    return report(ERROR, content_origin, unknown_key);
}

int Mantel::read_y_labels(std::ifstream& in)
{
    // The table grows label by label, so that its size is what was read.
    yLabels.clear();
    skip_comments(in);
    for (int k = 0; k < matrixSize; ++k) {
        my_string label;
        if (!label.GetNextQuota(in)) return report(ERROR, data_origin, missing_labels);
        yLabels.push_back(label);
    }
    // Only blanks, or a comment, may follow the labels on their line.
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '\n') return 1;
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return 1;
        }
        if (std::isalnum(c) || c == '}') return report(ERROR, data_origin, bad_labels);
    }
    return 1;
}

int Mantel::read_matrix_entry(std::ifstream& in)
{
    ++matricesDefined;
    if (matricesDefined < 1 || matricesDefined > 3) return 1;
    if (matrixSize == 0) return report(ERROR, content_origin, missing_size);
    int (Mantel::*const readers[])(std::ifstream&) = {&Mantel::read_MatrixDataY, &Mantel::read_MatrixData1,
                                                      &Mantel::read_MatrixData2};
    auto const read = readers[matricesDefined - 1];
    int c = in.get();
    for (; c != EOF && !std::isgraph(c); c = in.get()) {
    }
    while (c == '#') {
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        for (c = in.get(); c != EOF && !std::isgraph(c); c = in.get()) {
        }
    }
    if (c == EOF) return 0;
    if (c == '{') {
        if (!(this->*read)(in)) return 0;
        if (in.get() == '}') return 1;
        return report(ERROR, content_origin, bad_labels);
    }
    if (!std::isalnum(c)) return report(ERROR, content_origin, bad_matrix_data);
    in.putback(static_cast<char>(c));
    my_string word;
    if (!get_qstring(in, word)) return report(ERROR, content_origin, not_extern);
    word.Upper();
    if (std::string(word.text()) != "EXTERN") return report(ERROR, content_origin, not_extern);
    my_string name;
    if (!get_qstring(in, name)) return report(ERROR, content_origin, missing_file_name);
    if (name.contains('"') && name.length() >= 2) name = my_string(std::string(name.text() + 1, name.length() - 2).c_str());
    E.error(INFO, content_origin, external_matrix);
    my_string path;
    build_ext_name(path, name.text());
    TextFile file(path.text());
    int const done = file && (this->*read)(file);
    if (report_if_unread(file, path.text())) return 0;
    if (!done) return report(ERROR, content_origin, bad_external_matrix);
    return 1;
}

int Mantel::get_settings(std::ifstream& in)
{
    my_string key;
    while (get_next_ident(in, key)) {
        if (!is_identifier(key)) {
            E.error(WARNING, settings_origin, unexpected_key);
            return 0;
        }
        if (!read_id_content(in, key)) {
            E.error(ERROR, settings_origin, bad_entry);
            return 0;
        }
    }
    if (matrixNumber == 0) {
        matrixNumber = matricesDefined;
        return 1;
    }
    if (matrixNumber == matricesDefined) return 1;
    return report(ERROR, settings_origin, wrong_matrix_count);
}
