#include "project/dist_mat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/source_lines.h"
#include "config/settings.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int missing_labels = 11;          // "missing haplotype label(s)"
constexpr int bad_labels = 12;              // "error while reading haplotype labels"
constexpr int bad_distances = 13;           // "error while reading distance matrix"
constexpr int bad_matrix_size = 15;         // "invalid value assigned to "MatrixSize""
constexpr int no_closing_brace = 21;        // "error while reading distance matrix data"

char const* const read_origin = "DistMat::ReadDistanceMatrix()";
char const* const aborting = ". Aborting reading distance matrix.";

// Writes one plain line to the log, when there is one.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts) << '\n';
}

// Reads the next line, counts it and cuts its comment. False, with an
// empty line and the counter unchanged, at the end of the input.
bool next_line(std::istream& in, my_string& line, int& lineNumber)
{
    line = "";
    if (in.fail() || in.peek() == std::char_traits<char>::eof()) return false;
    line.read_line(in);
    ++lineNumber;
    clearLineAfterPoundSign(line);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Walks one line token by token; tokens are separated by blanks and tabs.
class LineCursor {
public:
    explicit LineCursor(my_string const& line) : text_(line.text()), length_(line.length()) {}

    bool at_end() const { return pos_ >= length_; }
    void skip_blanks()
    {
        while (!at_end() && is_blank(text_[pos_])) ++pos_;
    }
    void skip_one()
    {
        if (!at_end()) ++pos_;
    }
    // The characters up to the next blank, tab or the end of the line;
    // empty when the cursor stands on one of them.
    my_string token()
    {
        my_string word;
        while (!at_end() && !is_blank(text_[pos_])) word += text_[pos_++];
        return word;
    }

private:
    char const* text_;
    int length_;
    int pos_ = 0;
};

// The value of a distance token: the whole token must be a finite number.
bool parse_distance(my_string const& token, double& value)
{
    char* end = nullptr;
    value = std::strtod(token.text(), &end);
    return end != token.text() && *end == '\0' && std::isfinite(value);
}

}  // namespace

DistMat::DistMat() : TriMat(0)
{
}

DistMat& DistMat::operator=(DistMat const& other)
{
    if (&other == this) return *this;
    reset();
    profile = other.profile;
    name = other.name;
    labelPosition = other.labelPosition;
    numLabels = other.numLabels;
    if (other.labels) {   // a matrix without labels is copied without them
        labels = std::make_unique<my_string[]>(static_cast<std::size_t>(std::max(numLabels, 0)));
        for (int k = 0; k < numLabels; ++k) labels[k] = other.labels[k];
    }
    delete_matrix();
    dim = other.dim;
    allocate_matrix();
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j <= i; ++j) (*this)(i, j) = other(i, j);
    return *this;
}

void DistMat::initializeMatrixAndArrays(int const& n)
{
    // Nothing is changed until both allocations have succeeded, so that a
    // failure leaves no labels without rows.
    auto fresh = std::make_unique<my_string[]>(static_cast<std::size_t>(n));
    numLabels = 0;
    labels.reset();
    create(n);
    labels = std::move(fresh);
    numLabels = n;
}

std::int64_t DistMat::data_lines(int n) const
{
    return static_cast<std::int64_t>(n) + (labelPosition == LINE);
}

void DistMat::reset()
{
    numLabels = 0;
    name = "";
    labels.reset();
    initialize();
    unit_mode = 0;
}

namespace {

// Reads the labels of the LINE layout from the label line.
bool read_label_line(DistMat& m, my_string const& line, int n, int lineNumber)
{
    LineCursor cursor(line);
    for (int k = 0; k < n; ++k) {
        cursor.skip_blanks();
        my_string label = cursor.token();
        if (label.is_null()) {
            log_line("\tMissing labels on line ", source_lines::user_line(lineNumber), ". Only ", k,
                     " labels were found while ", n, " were expected. Last correctly read label was \"",
                     k > 0 ? m.labels[k - 1] : my_string(), "\". Aborting reading Distance Matrix",
                     source_lines::place(lineNumber));
            E.error(ERROR, read_origin, bad_labels);
            return false;
        }
        m.labels[k] = label;
    }
    if (cursor.at_end()) return true;
    // Only the one blank or tab that ended the last label is passed over.
    if (n > 0) cursor.skip_one();
    if (!cursor.token().is_null()) {
        log_line("\tWarning: More labels than anticipated (", m.numLabels, ") are declared on line ",
                 source_lines::user_line(lineNumber), source_lines::place(lineNumber));
        E.error(WARNING, read_origin, bad_matrix_size);
    }
    return true;
}

// Reads the values of row i into cells (i, 0) .. (i, i). A row may stop
// right after any value (or right after its label, when `after_item` says
// one was read): its remaining cells keep their zeros.
bool read_row_values(DistMat& m, LineCursor& cursor, int i, bool after_item, int lineNumber)
{
    for (int col = 0; col <= i; ++col) {
        if (after_item && cursor.at_end()) return true;
        cursor.skip_blanks();
        my_string token = cursor.token();
        if (token.is_null()) {
            log_line("\tUnable to read distance #", col + 1, " on line ", source_lines::user_line(lineNumber), aborting,
                     source_lines::place(lineNumber));
            E.error(ERROR, read_origin, bad_distances);
            return false;
        }
        double value = 0.0;
        if (!parse_distance(token, value)) {
            log_line("\tBad value (\"", token, "\") for distance #", col + 1, " on line ",
                     source_lines::user_line(lineNumber), aborting, source_lines::place(lineNumber));
            E.error(ERROR, read_origin, bad_distances);
            return false;
        }
        m(i, col) = value;
        after_item = true;
    }
    cursor.skip_blanks();
    if (!cursor.at_end()) {
        log_line("\tWarning:  Too many distances are defined on line ", source_lines::user_line(lineNumber), "(", i + 2,
                 " instead of ", i + 1, ")", source_lines::place(lineNumber));
        E.error(WARNING, read_origin, bad_matrix_size);
    }
    return true;
}

}  // namespace

int DistMat::ReadDistanceMatrix(std::istream& in, bool external, int& lineNumber)
{
    // The rows read are those the labels were sized for; a matrix without
    // labels (never sized, or reset) reads none.
    int const n = labels ? numLabels : 0;
    my_string line;

    while (is_blank(static_cast<char>(in.peek()))) in.get();

    if (labelPosition == LINE) {
        next_line(in, line, lineNumber);   // at the end of the input the label line is empty
        if (line.contains('}')) {
            log_line("\tUnexpected closing brace found on line ", source_lines::user_line(lineNumber), aborting,
                     source_lines::place(lineNumber));
            E.error(ERROR, read_origin, bad_labels);
            return 0;
        }
        if (!read_label_line(*this, line, n, lineNumber)) return 0;
    }

    bool closed = false;
    int rows = 0;
    for (; rows < n; ++rows) {
        if (!next_line(in, line, lineNumber)) break;
        int const brace = line.find_first_of('}');
        if (brace >= 0) {
            line.set_length(brace);
            closed = true;
        }
        LineCursor cursor(line);
        if (labelPosition == COLUMN) {
            cursor.skip_blanks();
            my_string label = cursor.token();
            if (label.is_null()) {
                log_line("\tUnable to read label #", rows + 1, " on line ", source_lines::user_line(lineNumber),
                         ". Aborting reading Distance Matrix", source_lines::place(lineNumber));
                E.error(ERROR, read_origin, bad_labels);
                return 0;
            }
            labels[rows] = label;
        }
        if (!read_row_values(*this, cursor, rows, labelPosition == COLUMN, lineNumber)) return 0;
    }
    if (rows < n) {
        log_line("\tInvalid dimension for distance matrix: ", n, " rows were expected, but only ", rows,
                 " were found. Aborting reading project.");
        E.error(ERROR, read_origin, bad_distances);
        return 0;
    }

    if (closed || external) return 1;
    while (next_line(in, line, lineNumber)) {
        if (line.contains('}')) return 1;
        my_string upper(line);
        upper.to_upper();
        if (upper.contains("[SAMPLES]") || upper.contains("[STRUCTURE]") || upper.contains("[MANTEL]")) break;
    }
    log_line("\tNo closing brace in Matrix Data \"", name, "\"definition. Aborting reading project.");
    E.error(ERROR, read_origin, no_closing_brace);
    return 0;
}

std::ostream& operator<<(std::ostream& os, DistMat& m)
{
    if (m.numLabels == 0) return os;
    os << "\t[[DistanceMatrix]]\n\n";
    os << "\t\tMatrixName= \"" << escape_markup(m.name) << "\"\n";
    os << "\t\tMatrixSize= " << m.numLabels << "\n";
    os << "\t\tLabelPosition=LINE\n";
    os << "\t\tMatrixData={\n";
    if (!m.labels) E.error(INFO, "operator <<(ostream& os, DistMat& DM)", missing_labels);
    os << '\n';
    if (m.labels)
        for (int k = 0; k < m.numLabels; ++k) os << escape_markup(m.labels[k]) << ' ';
    os << '\n';
    if (m.unit_mode) {
        os << "\nConventional FST Matrix: Dij=1 if i!=j and O else:\n" << '\n';
    } else {
        bool const xml = xmlOutput;
        TXmlTag const tag("hapDistMatrix");
        if (xml) os << tag.open() << "\n";
        m.print_data(os);
        if (xml) os << tag.close() << "\n";
    }
    os << "\n\t\t}" << '\n';
    return os;
}
