#include "structure_tests/mantel.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ctime>
#include <sstream>
#include <string>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_lines.h"
#include "foundation/text_input.h"
#include "foundation/source_lines.h"
#include "project/input/project_reader.h"
#include "config/settings.h"

namespace {

// Message codes of the Mantel subsection readers.
constexpr int bad_labels = 12;              // "error while reading haplotype labels"
constexpr int bad_distances = 13;           // "error while reading distance matrix"
constexpr int unreadable_size = 14;         // "no value assigned to "MatrixSize""
constexpr int invalid_size = 15;            // "invalid value assigned to "MatrixSize""
constexpr int external_matrix = 17;         // "reading distance matrix in external file"
constexpr int no_closing_brace = 21;        // "error while reading distance matrix data"
constexpr int too_few_used_labels = 30;     // "invalid distance matrix size"
constexpr int invalid_type = 59;            // "invalid data or output"
constexpr int wrong_matrix_count = 186;     // "Unable to read specified number of Mantel Matrices"
constexpr int unreadable_value = 197;       // "unable to read value in "Mantel" section"
constexpr int unreadable_number = 198;      // "no value assigned to "MatrixNumber""
constexpr int invalid_number = 199;         // "invalid value assigned to "MatrixNumber""
constexpr int unopened_file = 200;          // "unable to read external distance matrix file"
constexpr int unknown_used_label = 201;     // "problem in reading labels in UsedYmatrixLabels section"

// The Mantel test needs at least three rows.
constexpr int fewest_rows = 3;

char const* const section_origin = "Mantel::NewReadMantel()";
char const* const matrix_origin = "Mantel::newReadmatrixData()";
char const* const project_origin = "Project::newOpen()";

template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts) << '\n';
}

my_string upper_case(my_string text)
{
    text.Upper();
    return text;
}

my_string lower_case(my_string text)
{
    text.Lower();
    return text;
}

bool same(my_string const& a, my_string const& b) { return std::string(a.text()) == b.text(); }

// The text of line after position pos.
my_string text_after(my_string const& line, int pos) { return my_string(line.text() + pos + 1); }

// Reads the next line into line, counts it and cuts its comment. False when
// the input has no further line.
bool read_next(std::istream& in, my_string& line, int& lineNumber)
{
    if (in.fail()) return false;
    line.read_line(in);
    if (in.fail() && line.is_null()) return false;
    ++lineNumber;
    clearLineAfterPoundSign(line);
    return true;
}

// Walks one matrix row: numbers separated by blanks and tabs.
class RowCursor {
public:
    explicit RowCursor(my_string const& line) : text_(line.text()), length_(line.length()) {}

    bool at_end() const { return pos_ >= length_; }
    void skip_blanks()
    {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // The characters up to the next blank, tab or the end of the line.
    my_string token()
    {
        my_string word;
        while (!at_end() && text_[pos_] != ' ' && text_[pos_] != '\t') word += text_[pos_++];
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

// Reads row i of a matrix from line (cut at its "}"). A row may stop after
// any number, its remaining cells keeping their zeros; numbers after the
// diagonal are warned about and ignored.
bool read_row(my_string const& line, TriMat& m, int i, int lineNumber)
{
    RowCursor cursor(line);
    for (int j = 0; j <= i; ++j) {
        // An empty row line is refused like a row that ends in blanks: taken
        // as a row of zeros it would shift every later row up by one.
        if (j > 0 && cursor.at_end()) return true;
        cursor.skip_blanks();
        my_string const token = cursor.token();
        double value = 0.0;
        if (token.is_null()) {
            log_line("\tUnable to read distance #", j + 1, " on line ", source_lines::user_line(lineNumber),
                     ". Aborting reading distance matrix.", source_lines::place(lineNumber));
        } else if (!parse_distance(token, value)) {
            log_line("\tBad value (\"", token, "\") for distance #", j + 1, " on line ",
                     source_lines::user_line(lineNumber), ". Aborting reading distance matrix.",
                     source_lines::place(lineNumber));
        } else {
            m(i, j) = value;
            continue;
        }
        E.error(ERROR, matrix_origin, bad_distances);
        return false;
    }
    cursor.skip_blanks();
    if (!cursor.at_end()) {
        log_line("\tWarning:  Too many distances are defined on line ", source_lines::user_line(lineNumber), "(", i + 2,
                 " instead of ", i + 1, ")", source_lines::place(lineNumber));
        E.error(WARNING, matrix_origin, invalid_size);
    }
    return true;
}

// The six found-marks of the project reader.
struct MantelMarks {
    bool& size;
    bool& yMatrix;
    bool& number;
    bool& labels;
    bool& matrix;
    bool& used;
};

// One reading of a Mantel subsection into a Mantel object.
class SectionReader {
public:
    SectionReader(Mantel& mantel, std::ifstream& in, ProfileSettings& profile, int& lineNumber, my_string& line,
                  MantelMarks marks)
        : m_(mantel), in_(in), profile_(profile), lineNumber_(lineNumber), line_(line), marks_(marks)
    {
    }

    int read();

private:
    Mantel& m_;
    std::ifstream& in_;
    ProfileSettings& profile_;
    int& lineNumber_;
    my_string& line_;
    my_string upper_;
    MantelMarks marks_;

    bool dispatch();
    bool read_y_matrix();
    bool read_matrix_size();
    bool rows_fit(std::istream& in, char const* path);
    bool read_matrix_number();
    bool read_y_labels();
    bool read_matrix();
    bool read_used_labels();
    bool read_label_list(bool used, int& count);
    bool take_labels(my_string text, bool used, bool keywordLine, int& count);
    bool fail(int code, ErrorType type = ERROR, char const* where = section_origin);
};

int SectionReader::read()
{
    while (!in_.eof() && !in_.fail()) {
        if (!read_next(in_, line_, lineNumber_)) break;
        upper_ = upper_case(line_);
        if (!dispatch()) return 0;
    }
    if (!marks_.used && !m_.yLabels.empty()) {
        log_line("\tWarning: Section UsedYMatrixLabels not found. We shall assume that all ",
                 "labels previously defined in section YMatrixLabels are valid");
        for (my_string const& label : m_.yLabels) m_.usedLabels.Add(label);
    }
    if (m_.matricesDefined != m_.matrixNumber) {
        log_line("\tUnexpected number of matrices defined (", m_.matricesDefined, " instead of ", m_.matrixNumber,
                 "). Aborting reading project.");
        return fail(wrong_matrix_count);
    }
    m_.profile = profile_;
    return 1;
}

// Reports code and gives false, the end of the reading.
bool SectionReader::fail(int code, ErrorType type, char const* where)
{
    E.error(type, where, code);
    return false;
}

bool SectionReader::dispatch()
{
    if (upper_.contains("YMATRIX") && !upper_.contains("YMATRIXLABELS")) return read_y_matrix();
    if (upper_.contains("MATRIXSIZE")) return read_matrix_size();
    if (upper_.contains("MATRIXNUMBER")) return read_matrix_number();
    if (upper_.contains("YMATRIXLABELS") && !upper_.contains("USEDYMATRIXLABELS")) return read_y_labels();
    if (upper_.contains("DISTMATMANTEL")) return read_matrix();
    if (upper_.contains("USEDYMATRIXLABELS")) return read_used_labels();
    return true;
}

bool SectionReader::read_y_matrix()
{
    marks_.yMatrix = true;
    if (!checkForPresenceOfEqualSign(line_, "YMatrix", lineNumber_)) {
        log_line("\tMissing '=' sign after keyword \"YMatrix\" on line ", source_lines::user_line(lineNumber_),
                 ". Aborting reading project.", source_lines::place(lineNumber_));
        return fail(unreadable_value);
    }
    my_string value;
    if (!getQuotedString(line_, value, "YMatrix", lineNumber_) || value.is_null()) {
        log_line("\tProject file, Line #", source_lines::user_line(lineNumber_), " : Invalid value ('", value,
                 "\") assigned to keyword \"YMatrix\"", source_lines::place(lineNumber_));
        return fail(unreadable_value);
    }
    my_string const type = lower_case(value);
    for (my_string const& name : m_.yTypeNames) {
        if (!same(name, type)) continue;
        m_.yType = name;
        bool const custom = same(name, "custom");
        m_.matricesDefined = custom ? 0 : 1;
        if (!custom && profile_.RunSettings) profile_.RunSettings->ComputeDistanceMatrixAMOVA = 1;
        return true;
    }
    log_line("\tInvalid YMatrix type (\"", value, "\")defined on line ", source_lines::user_line(lineNumber_),
             ". Aborting reading project.", source_lines::place(lineNumber_));
    return fail(invalid_type);
}

bool SectionReader::read_matrix_size()
{
    marks_.size = true;
    if (!checkForPresenceOfEqualSign(line_, "MatrixSize", lineNumber_)) {
        log_line("\tMissing '=' sign after keyword \"MatrixSize\" on line ", source_lines::user_line(lineNumber_),
                 ". Aborting reading project.", source_lines::place(lineNumber_));
        return fail(unreadable_value);
    }
    double size = 0.0;
    if (!getValue(line_, size, "MatrixSize", lineNumber_)) {
        log_line("Bad value (\"", size, "\") assigned to MatrixSize on line ", source_lines::user_line(lineNumber_),
                 ". Aborting reading project.", source_lines::place(lineNumber_));
        return fail(unreadable_size);
    }
    if (size < fewest_rows) {
        log_line("\tInvalid value assigned to MatrixSize on line ", source_lines::user_line(lineNumber_),
                 ". Value of MatrixSize needs to be at least 3. Aborting reading project.",
                 source_lines::place(lineNumber_));
        return fail(invalid_size);
    }
    // The matrices are sized when the first of them is read, and the labels
    // grow as they are read: only the data confirm a size.
    m_.matrixSize = project::truncated(size);
    // A label table read under a larger earlier MatrixSize loses the labels
    // past the new size.
    if (m_.yLabels.size() > static_cast<std::size_t>(m_.matrixSize))
        m_.yLabels.resize(static_cast<std::size_t>(m_.matrixSize));
    return true;
}

// True when the matrixSize rows of a matrix, one line each however short,
// can stand in the lines left in in; otherwise reports the size as larger
// than its data can be, or, when in could not be read to its end, the file
// at path as unread (path is null for the project's copy).
bool SectionReader::rows_fit(std::istream& in, char const* path)
{
    std::int64_t const left = filled_lines_left(in);
    // A read error cut the count short: the file is not all read, and the
    // size is not to blame. The project's own copy is named by its reader.
    if (in.bad()) {
        if (path != nullptr) (void)report_if_unread(in, path);
        return false;
    }
    if (m_.matrixSize <= left) return true;
    log_line("\tMatrixSize (", m_.matrixSize, ") of the Mantel section is larger than its data can be: ", left,
             " lines follow for ", m_.matrixSize, " rows. Check MatrixSize. Aborting reading project.");
    return fail(invalid_size);
}

bool SectionReader::read_matrix_number()
{
    marks_.number = true;
    if (!checkForPresenceOfEqualSign(line_, "MatrixNumber", lineNumber_)) return fail(invalid_number);
    double value = 0.0;
    if (!getValue(line_, value, "MatrixNumber", lineNumber_)) {
        log_line("Bad value (\"", value, "\") assigned to MatrixNumber on line ", source_lines::user_line(lineNumber_),
                 ". Aborting reading project.", source_lines::place(lineNumber_));
        return fail(unreadable_number);
    }
    int const number = project::truncated(value);
    if (number < 2 || number > 3) {
        log_line("Invalid value (", number, ") assigned to MatrixNumber on line ", source_lines::user_line(lineNumber_),
                 ". Value needs to be either 2 or 3. Aborting reading project.", source_lines::place(lineNumber_));
        return fail(invalid_number);
    }
    m_.matrixNumber = number;
    return true;
}

bool SectionReader::read_y_labels()
{
    marks_.labels = true;
    if (m_.matrixSize == 0) {
        log_line("\tKeyword YMatrixLabels found on line ", source_lines::user_line(lineNumber_),
                 " before MatrixSize has been defined. Abort reading matrix.", source_lines::place(lineNumber_));
        return fail(unreadable_value);
    }
    m_.yLabels.clear();
    if (!checkForPresenceOfEqualSign(line_, "YMatrixLabels", lineNumber_)) return true;
    int count = 0;
    if (!read_label_list(false, count)) return false;
    if (count < m_.matrixSize) {
        log_line("\tInsufficient number of labels defined in YMatrixLabels section (", count, " instead of ",
                 m_.matrixSize, "). Aborting reading project");
        return fail(bad_labels);
    }
    return true;
}

bool SectionReader::read_used_labels()
{
    marks_.used = true;
    m_.usedLabels.set_count(0);
    if (m_.matrixSize == 0) {
        log_line("\tKeyword UsedYMatrixLabels found on line ", source_lines::user_line(lineNumber_),
                 " before MatrixSize has been defined. Abort reading matrix.", source_lines::place(lineNumber_));
        return fail(unreadable_value);
    }
    int count = 0;
    if (checkForPresenceOfEqualSign(line_, "UsedYMatrixLabels", lineNumber_) && !read_label_list(true, count))
        return false;
    if (count < fewest_rows) {
        log_line("\tToo few labels (", count,
                 ") defined in UsedYMatrixLabels section. At least 2 labels need to be defined. Aborting reading "
                 "project.");
        // The bound is three: a correlation between two matrices needs
        // more than one pair of rows.
        log_line("\tA Mantel test needs at least ", fewest_rows,
                 " labels in UsedYMatrixLabels (with two there is one pair of samples, which gives no correlation).");
        return fail(too_few_used_labels);
    }
    return true;
}

// Reads a brace list that starts on the keyword line into the Y labels or
// the used labels; count receives the number of labels read.
bool SectionReader::read_label_list(bool used, int& count)
{
    char const* const name = used ? "UsedYMatrixLabels" : "YMatrixLabels";
    bool opened = false;
    bool closed = line_.contains('}') != 0;
    int const open = line_.find_first_of('{');
    if (open >= 0) {
        opened = true;
        if (!take_labels(text_after(line_, open), used, true, count)) return false;
    }
    while (!closed) {
        if (!read_next(in_, line_, lineNumber_)) {
            if (!used && count < m_.matrixSize)
                log_line("\tInsufficient number of labels defined in YMatrixLabels section (", count, " instead of ",
                         m_.matrixSize, "). Aborting reading project");
            log_line("\tMissing closing brace in ", name, " definition. Aborting reading project.");
            return fail(bad_labels);
        }
        closed = line_.contains('}') != 0;
        my_string const upper = upper_case(line_);
        if (!used && !closed && (upper.contains("DISTMATMANTEL") || upper.contains("USEDYMATRIXLABELS"))) {
            log_line("\tMissing closing brace in YMatrixLabels definition. Aborting reading project.");
            return fail(bad_labels);
        }
        int const brace = line_.find_first_of('{');
        my_string text;
        if (brace >= 0) {
            opened = true;
            text = text_after(line_, brace);
        } else if (opened) {
            text = line_;
        } else if (closed) {
            if (!used) log_line("\tMissing opening brace in YMatrixLabels definition. Aborting reading project");
            return fail(bad_labels);
        } else {
            continue;
        }
        if (!take_labels(text, used, false, count)) return false;
    }
    return true;
}

// Reads the labels of text up to its "}": quoted texts, one-character
// quoted texts or bare words. A used label read after the keyword line must
// be one of the Y labels.
bool SectionReader::take_labels(my_string text, bool used, bool keywordLine, int& count)
{
    int const brace = text.find_first_of('}');
    if (brace >= 0) text.set_length(brace);
    std::istringstream in(text.text());
    my_string label;
    for (in >> std::ws; in.peek() != std::char_traits<char>::eof(); in >> std::ws) {
        if (!get_qstring(in, label)) {
            // A label that cannot be read would be dropped without a trace.
            log_line("\tUnable to read a label on line ", source_lines::user_line(lineNumber_), ". Check ",
                     used ? "UsedYMatrixLabels" : "YMatrixLabels", " definition. Abort reading project.",
                     source_lines::place(lineNumber_));
            return fail(bad_labels);
        }
        if (count >= m_.matrixSize) {
            log_line("\tToo many labels found on line ", source_lines::user_line(lineNumber_), ". Check ",
                     used ? "UsedYMatrixLabels" : "YMatrixLabels", " definition. Abort reading project.",
                     source_lines::place(lineNumber_));
            return fail(bad_labels);
        }
        if (!used) {
            m_.yLabels.push_back(label);
            ++count;
            continue;
        }
        bool known = keywordLine;
        for (my_string const& y : m_.yLabels) known = known || same(y, label);
        if (!known) {
            log_line("\tLabel \"", label, "\" defined on line ", source_lines::user_line(lineNumber_),
                     " has not been defined previously in YMatrixLabels section. Aborting reading project.",
                     source_lines::place(lineNumber_));
            return fail(unknown_used_label);
        }
        m_.usedLabels.Add(label);
        ++count;
    }
    return true;
}

bool SectionReader::read_matrix()
{
    marks_.matrix = true;
    ++m_.matricesDefined;
    LineFile file;
    std::optional<source_lines::ReadingFile> reading;
    my_string path;
    bool const external = line_.contains("EXTERN") != 0;
    if (external) {
        my_string name;
        if (!getQuotedString(line_, name, "Extern Distance Matrix ", lineNumber_)) {
            // No file name can be taken from the line (reported above).
            log_line("\tNo quoted file name after EXTERN on line ", source_lines::user_line(lineNumber_),
                     ". Aborting reading project", source_lines::place(lineNumber_));
            return fail(unopened_file, ERROR, project_origin);
        }
        my_string const dir = profile_.RunSettings ? profile_.RunSettings->project_dir : my_string("");
        path = project::external_path(name, dir);
        file.open(path.text());
        int const error = errno;
        reading.emplace(path.text());
        if (!file && report_if_unopened(path.text(), error))
            return fail(unopened_file, ERROR, project_origin);
        if (!file) {
            log_line("\tWarning: External file \"", name, "\" listed on line ", source_lines::user_line(lineNumber_),
                     " cannot be open. Check that it exists. Aborting reading project",
                     source_lines::place(lineNumber_));
            return fail(unopened_file, ERROR, project_origin);
        }
        log_line("\tReading Distance Matrix in external file \"", name, "\"");
        E.error(WARNING, section_origin, external_matrix);
    }
    std::clock_t const start = std::clock();
    log_line("\t\tReading Mantel distance matrix ...");
    TriMat* const targets[] = {&m_.y, &m_.x1, &m_.x2};
    if (m_.matricesDefined >= 1 && m_.matricesDefined <= 3) {
        TriMat& target = *targets[m_.matricesDefined - 1];
        if (target.dim != m_.matrixSize) {
            if (!(external ? rows_fit(file, path.text()) : rows_fit(in_, nullptr))) return false;
            for (TriMat* matrix : targets)
                if (matrix->dim != m_.matrixSize) matrix->create(m_.matrixSize);
        }
        int fileLine = 0;
        int read = external ? m_.newReadMatrixData(file, target, true, fileLine)
                            : m_.newReadMatrixData(in_, target, false, lineNumber_);
        if (external && report_if_unread(file, path.text())) return false;
        if (!read) {
            log_line("\t\tProblems in reading DisMatMantel section... aborting reading  project file.\n");
            return false;
        }
    }
    log_line("\t\tdone ! (", project::elapsed_ms(start), " ms)\n");
    return true;
}

}  // namespace

void Mantel::reset()
{
    matrixSize = 0;
    yType = "fst";
    yLabels.clear();
    x1.initialize();
    x2.initialize();
    y.initialize();
    matrixNumber = 0;
    matricesDefined = 0;
    usedLabels.set_count(0);
    permutations = 0;
    constantMatrices.clear();
    collinearX = false;
    yLinearInX1 = yLinearInX2 = false;
}

int Mantel::NewOpenMantel(std::ifstream& in, ProfileSettings& projectProfile, int& lineNumber, my_string& line,
                          bool& sizeFound, bool& yMatrixFound, bool& numberFound, bool& labelsFound,
                          bool& matrixFound, bool& usedFound)
{
    MantelMarks const marks{sizeFound, yMatrixFound, numberFound, labelsFound, matrixFound, usedFound};
    return SectionReader(*this, in, projectProfile, lineNumber, line, marks).read();
}

int Mantel::newReadMatrixData(std::istream& in, TriMat& m, bool external, int& lineNumber)
{
    while (in.peek() == ' ' || in.peek() == '\t') in.get();
    bool closing = false;
    my_string line;
    for (int i = 0; i < matrixSize; ++i) {
        if (!read_next(in, line, lineNumber)) {
            log_line("\tInvalid dimension for distance matrix: ", matrixSize, " rows were expected, but only ", i,
                     " were found. Aborting reading project.");
            E.error(ERROR, matrix_origin, bad_distances);
            return 0;
        }
        int const brace = line.find_first_of('}');
        if (brace >= 0) {
            line.set_length(brace);
            closing = true;
        }
        if (!read_row(line, m, i, lineNumber)) return 0;
    }
    while (!external && !closing) {
        if (!read_next(in, line, lineNumber)) {
            log_line("\tNo closing brace in distance matrix definition up to line ",
                     source_lines::user_line(lineNumber), ". Aborting reading project.",
                     source_lines::place(lineNumber));
            E.error(ERROR, matrix_origin, no_closing_brace);
            return 0;
        }
        closing = line.contains('}') != 0;
    }
    return 1;
}

