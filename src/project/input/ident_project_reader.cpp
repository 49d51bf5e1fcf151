#include "project/input/ident_project_reader.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_input.h"
#include "foundation/text_lines.h"
#include "project/input/profile_reader.h"
#include "project/project.h"
#include "config/settings.h"

namespace {

// Message codes of the matrix reader.
constexpr int not_enough_memory = 0;
constexpr int missing_labels = 11;          // "missing haplotype label(s)"
constexpr int bad_labels = 12;              // "error while reading haplotype labels"
constexpr int bad_distances = 13;           // "error while reading distance matrix"
constexpr int missing_matrix_size = 14;     // "no value assigned to "MatrixSize""
constexpr int invalid_matrix_size = 15;     // "invalid value assigned to "MatrixSize""
constexpr int invalid_label_position = 16;  // "invalid value assigned to "LabelPosition""
constexpr int bad_external_matrix = 18;     // "error while reading distance matrix in external file"
constexpr int unexpected_data_word = 19;    // "unexpected keyword after "MatrixData""
constexpr int missing_matrix_file = 20;     // "missing file name for external distance matrix"
constexpr int bad_matrix_data = 21;         // "error while reading distance matrix data"
constexpr int no_matrix_data = 22;          // ""MatrixData" section not found"
constexpr int unexpected_matrix_key = 23;   // "unexpected keyword in [DistanceMatrix] section"
constexpr int bad_matrix_entry = 24;        // "error while reading distance matrix"

// Message codes of the haplotype-list reader.
constexpr int duplicate_haplotype = 31;     // "haplotype already defined"
constexpr int missing_haplotype_data = 32;  // "missing haplotype data"
constexpr int bad_haplotype_data = 33;      // "unable to read haplotype data"
constexpr int bad_list_name = 34;           // "bad value assigned to "HaplListName""
constexpr int external_list = 35;           // "reading haplotype list in external file"
constexpr int unopened_list_file = 36;      // "unable to open external haplotype file"
constexpr int bad_list_file = 37;           // "error while reading external haplotype file"
constexpr int bad_list_word = 38;           // "invalid keyword assigned to "HaplList""
constexpr int missing_list_brace = 39;      // "missing braces after HaplList"
constexpr int bad_list = 40;                // "error while reading haplotype list"
constexpr int bad_list_entry = 41;          // "invalid keyword in section [HaplotypeDefinition]"

// Message codes of the project reader and the explore scan.
constexpr int unopened_project = 126;       // "unable to open project file"
constexpr int unreadable_profile = 127;     // "unable to read Profile Settings"
constexpr int no_subsections = 128;        // "no subsections found"
constexpr int empty_haplotype_list = 130;   // "specified haplotype list was found empty"
constexpr int too_many_subsections = 131;   // "too many sub-sections found (max=4)"
constexpr int no_samples_defined = 172;     // "unable to read "Structure" section, no samples are defined"

// Subsection codes of get_next_subsection.
constexpr int distance_matrix_code = 1;
constexpr int haplotype_list_code = 2;
constexpr int samples_code = 3;
constexpr int structure_code = 4;

// A file holds at most four subsections: the fifth one read fails it.
constexpr int subsection_passes = 5;

// Largest cell value: the largest single-precision number.
constexpr double largest_cell = 3.4028235e38;

char const* const matrix_settings_origin = "DistMat::get_settings( ifstream& ifs)";
char const* const matrix_content_origin = "DistMat::read_id_content()";
char const* const matrix_data_origin = "DistMat::read_MatrixData()";
char const* const list_content_origin = "Haplo_DB::read_id_content()";
char const* const list_settings_origin = "Haplo_DB::get_settings(ifstream& ifs)";

// Writes plain text to the log, when there is one.
template <class... Parts>
void log(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

long elapsed_ms(std::clock_t start)
{
    return static_cast<long>(static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
}

// The completion of a progress line: "done ! (", the milliseconds since
// start and " ms)", after the given lead.
void log_done(char const* lead, std::clock_t start)
{
    log(lead, "done ! (", elapsed_ms(start), " ms)\n");
}

bool same(my_string const& a, char const* b) { return std::strcmp(a.text(), b) == 0; }
bool is_alnum(int c) { return c != EOF && std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_digit(int c) { return c != EOF && std::isdigit(static_cast<unsigned char>(c)) != 0; }

my_string upper(my_string text)
{
    text.Upper();
    return text;
}

// Reads past white space and comment lines; c is the first visible
// character. False at the end of the stream.
bool next_visible(std::istream& in, char& c)
{
    while (in.get(c)) {
        if (c == '#')
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        else if (std::isgraph(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// Passes over blanks, tabs and carriage returns on the current line.
void skip_blanks(std::istream& in)
{
    while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r') in.get();
}

// Reads the characters up to the next white space or comment, which stays
// in the stream.
my_string read_word(std::istream& in)
{
    my_string word;
    for (int c = in.peek(); c != EOF && !std::isspace(c) && c != '#'; c = in.peek()) word += static_cast<char>(in.get());
    return word;
}

// A text made by printf from format and two numbers.
my_string formatted(char const* format, int a, int b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// ---- haplotype list ------------------------------------------------------

bool holds_id(Haplo_DB& list, my_string const& id)
{
    for (long k = 0; k < list.haplotypes.count(); ++k)
        if (same(list.haplotypes[k]->id, id.text())) return true;
    return false;
}

// Reads one definition per line, an identifier and its content, until no
// further identifier stands (a '}' or the end of the stream). A repeated
// identifier or a refused content empties the list.
int read_haplotypes(std::ifstream& in, Haplo_DB& list)
{
    for (;;) {
        skip_comments(in);
        my_string id;
        if (!get_qstring(in, id)) return 1;
        my_string const origin = my_string("Haplo_DB::read_haplotype() (\"") + id + "\")";
        if (holds_id(list, id)) {
            list.haplotypes.Flush();
            E.error(ERROR, origin, duplicate_haplotype);
            return 0;
        }
        if (test_end_of_line(in)) {
            E.error(ERROR, origin, missing_haplotype_data);
            return 0;
        }
        auto def = std::make_unique<HaploDef>();
        def->id = id;
        if (!def->read_data(in, list.profile)) {
            list.haplotypes.Flush();
            E.error(ERROR, "Haplo_DB::read_haplotype()", bad_haplotype_data);
            return 0;
        }
        list.haplotypes.Add(def.release());
    }
}

// Reads the definitions of a list file named after EXTERN.
int read_external_haplotypes(std::ifstream& in, Haplo_DB& list)
{
    my_string name;
    (void)get_qstring(in, name);   // a missing name fails to open below
    E.error(INFO, list_content_origin, external_list);
    my_string path;
    list.build_ext_name(path, name.text());
    TextFile file(path.text());
    if (!file) {
        E.error(ERROR, list_content_origin, unopened_list_file);
        return 0;
    }
    int const read = read_haplotypes(file, list);
    if (report_if_unread(file, path.text())) return 0;
    if (!read) {
        E.error(ERROR, list_content_origin, bad_list_file);
        return 0;
    }
    return 1;
}

// The value of "hapllist": an inline list between braces or EXTERN and the
// name of a list file.
int read_hapl_list_value(std::ifstream& in, Haplo_DB& list)
{
    char c = '\0';
    bool const visible = next_visible(in, c);
    if (visible && c == '{') {
        if (!read_haplotypes(in, list)) {
            E.error(ERROR, list_content_origin, bad_list);
            return 0;
        }
        in.get(c);   // the closing brace
        return 1;
    }
    if (!visible || !is_alnum(static_cast<unsigned char>(c))) {
        E.error(ERROR, list_content_origin, missing_list_brace);
        return 0;
    }
    in.putback(c);
    my_string word;
    if (!get_qstring(in, word) || !same(upper(word), "EXTERN")) {
        E.error(ERROR, list_content_origin, bad_list_word);
        return 0;
    }
    return read_external_haplotypes(in, list);
}

int read_hapl_id_content(std::ifstream& in, Haplo_DB& list, my_string const& id)
{
    if (same(id, "hapllistname")) {
        my_string name;
        if (!get_qstring(in, name)) {
            E.error(ERROR, list_content_origin, bad_list_name);
            return 0;
        }
        list.name = name;
        return 1;
    }
    if (same(id, "hapllist")) return read_hapl_list_value(in, list);
    if (project::read_profile_id_content(in, list.profile, id)) return 1;
    E.error(WARNING, list_content_origin, bad_list_entry);
    return 0;
}

// ---- distance matrix -----------------------------------------------------

// The path of an external matrix file: name itself when it holds a
// directory, else the name inside the result directory of the run.
my_string matrix_file_path(DistMat const& m, my_string const& name)
{
    if (name.contains('/') || name.contains('\\')) return name;
    if (!m.profile.RunSettings) {
        log("Pointer to project dir is not initialized. ERROR\n");
        return name;
    }
    return m.profile.RunSettings->result_dir + name;
}

// Passes over white space and comments before a label line or a row. A
// character that may start no token (a minus sign, a point) has been
// reported and taken from the stream by skip_comments: the row would be
// read without it, so the reading stops. The end of the stream is left to
// the row reader.
bool next_token(std::ifstream& in)
{
    return skip_comments(in) || in.fail();
}

// The label line of the LINE layout: n labels, each beginning with a letter
// or digit, then the rest of the line up to its end.
int read_label_line(std::ifstream& in, DistMat& m)
{
    for (int k = 0; k < m.numLabels; ++k) {
        skip_blanks(in);
        my_string label;
        if (!is_alnum(in.peek()) || !get_qstring(in, label)) {
            E.error(ERROR, matrix_data_origin, missing_labels);
            return 0;
        }
        m.labels[k] = label;
    }
    char c = '\0';
    while (in.get(c) && c != '\n') {
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return 1;
        }
        if (c == '}') break;
    }
    if (c == '\n' && in) return 1;
    E.error(ERROR, matrix_data_origin, bad_labels);
    return 0;
}

// Row i: the cells of columns 0 .. i - 1, then the diagonal cell, which may
// be left out. Cells are kept in single precision.
int read_matrix_row(std::ifstream& in, DistMat& m, int i)
{
    for (int j = 0; j <= i; ++j) {
        skip_blanks(in);
        int const c = in.peek();
        if (c == EOF || c == '\n' || c == '#') {
            if (j == i) return 1;
            E.error(ERROR, formatted("DistMat::read_MatrixData()->Line %d contains more than %d distances.", i, i),
                    bad_distances);
            return 0;
        }
        if (!is_digit(c)) {
            E.error(ERROR, formatted("DistMat::read_MatrixData()->line %d, column %d", i + 1, j + 1), bad_distances);
            return 0;
        }
        double const value = my_atof(read_word(in).text());
        if (in.bad() || !(std::fabs(value) <= largest_cell)) {
            E.error(ERROR, formatted("DistMat::read_MatrixData() (line %d, column %d)", i + 1, j + 1), bad_distances);
            return 0;
        }
        m(i, j) = static_cast<float>(value);
    }
    return 1;
}

// Makes m an n x n matrix of zeros with n empty labels, once the lines left
// in in, whose block is about to be read, can hold its rows: a size that
// they cannot hold gets ERROR 15 and allocates nothing.
int size_matrix_for(std::ifstream& in, DistMat& m, int n)
{
    if (m.data_lines(n) > filled_lines_left(in)) {
        E.error(ERROR, matrix_content_origin, invalid_matrix_size);
        return 0;
    }
    try {
        m.initializeMatrixAndArrays(n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, matrix_content_origin, not_enough_memory);
        return 0;
    }
    return 1;
}

// The body of a matrix of n rows, sized here: with LINE the label line
// first; with COLUMN each row begins with its label.
int read_matrix_data(std::ifstream& in, DistMat& m, int n)
{
    if (!size_matrix_for(in, m, n)) return 0;
    if (!next_token(in)) return 0;
    if (m.labelPosition == DistMat::LINE && !read_label_line(in, m)) return 0;
    for (int i = 0; i < m.numLabels; ++i) {
        if (!next_token(in)) return 0;
        if (m.labelPosition == DistMat::COLUMN) {
            skip_blanks(in);
            my_string const label = read_word(in);
            if (label.is_null()) {
                E.error(ERROR, matrix_data_origin, missing_labels);
                return 0;
            }
            m.labels[i] = label;
        }
        if (!read_matrix_row(in, m, i)) return 0;
    }
    in.get();   // the end of the last row
    return 1;
}

// The value of "matrixdata" given as EXTERN and a file name, for a matrix
// of n rows.
int read_external_matrix(std::ifstream& in, DistMat& m, int n)
{
    my_string word;
    if (!get_qstring(in, word)) {
        E.error(ERROR, matrix_content_origin, bad_matrix_data);
        return 0;
    }
    if (!same(upper(word), "EXTERN")) {
        E.error(ERROR, matrix_content_origin, unexpected_data_word);
        return 0;
    }
    my_string name;
    if (!get_qstring(in, name)) {
        E.error(ERROR, matrix_content_origin, missing_matrix_file);
        return 0;
    }
    my_string const path = matrix_file_path(m, name);
    TextFile file(path.text());
    if (!file) (void)report_if_unopened(path.text(), errno);
    int const read = file && read_matrix_data(file, m, n);
    if (report_if_unread(file, path.text())) return 0;
    if (!read) {
        E.error(ERROR, matrix_content_origin, bad_external_matrix);
        return 0;
    }
    m.name = path;
    return 1;
}

// "matrixdata" for the n rows announced by "matrixsize": the matrix and
// its labels are made anew when the stream of its block is known.
int read_matrix_data_value(std::ifstream& in, DistMat& m, int n)
{
    if (n == 0) {
        E.error(ERROR, matrix_content_origin, missing_matrix_size);
        return 0;
    }
    char c = '\0';
    bool const visible = next_visible(in, c);
    if (visible && c == '{') {
        if (!read_matrix_data(in, m, n)) return 0;
        if (next_visible(in, c) && c == '}') return 1;
        E.error(ERROR, matrix_content_origin, bad_labels);
        return 0;
    }
    if (visible && is_alnum(static_cast<unsigned char>(c))) {
        in.putback(c);
        return read_external_matrix(in, m, n);
    }
    E.error(ERROR, matrix_content_origin, bad_matrix_data);
    return 0;
}

// "matrixsize": the order n of the matrix. The matrix read so far is
// dropped; the new one is made when its data are met, since only they
// confirm the size.
int read_matrix_size(std::ifstream& in, DistMat& m, int& n)
{
    n = 0;
    in >> n;
    if (in.fail()) {
        E.error(ERROR, matrix_content_origin, missing_matrix_size);
        return 0;
    }
    if (n < 0) {
        E.error(ERROR, matrix_content_origin, invalid_matrix_size);
        return 0;
    }
    m.initializeMatrixAndArrays(0);
    return 1;
}

// "hapllabels": n words between braces; the closing brace must stand apart
// from the last label. They name the rows of a matrix already read with n
// rows; before the data they are read only, as the data bring their own.
int read_matrix_labels(std::ifstream& in, DistMat& m, int n)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '{');
    bool const kept = m.labels && m.numLabels == n;
    for (int k = 0; k < n; ++k) {
        my_string label;
        label.read_token(in);
        int const brace = label.find_first_of('}');
        if (label.is_null() || brace >= 0) {
            if (brace >= 0) label.set_length(brace);
            E.error(ERROR, matrix_content_origin, missing_labels);
            return 0;
        }
        if (kept) m.labels[k] = label;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '}');
    return 1;
}

int read_label_position(std::ifstream& in, DistMat& m)
{
    my_string word;
    (void)get_qstring(in, word);   // nothing read is refused below
    word.Upper();
    if (same(word, "LINE")) {
        m.labelPosition = DistMat::LINE;
        return 1;
    }
    if (same(word, "COLUMN")) {
        m.labelPosition = DistMat::COLUMN;
        return 1;
    }
    E.error(ERROR, matrix_content_origin, invalid_label_position);
    return 0;
}

// One entry of the subsection; n is the order given by "matrixsize".
int read_matrix_id_content(std::ifstream& in, DistMat& m, my_string const& id, int& n)
{
    if (same(id, "matrixname")) return get_qstring(in, m.name);
    if (same(id, "matrixsize")) return read_matrix_size(in, m, n);
    if (same(id, "labelposition")) return read_label_position(in, m);
    if (same(id, "hapllabels")) return read_matrix_labels(in, m, n);
    if (same(id, "matrixdata")) return read_matrix_data_value(in, m, n);
    E.error(ERROR, matrix_content_origin, no_matrix_data);
    return 0;
}

// ---- project -------------------------------------------------------------

// Reads the subsections of the [Data] section, each by read_one(code), until
// none follows. 1 when one to four were read; 0 after read_one failed, or
// after ERROR 128 (none) or 131 (a fifth one) from origin.
template <class ReadOne>
int walk_subsections(std::ifstream& in, char const* origin, ReadOne read_one)
{
    for (int pass = 0; pass < subsection_passes; ++pass) {
        skip_comments(in);
        my_string name;
        int const code = get_next_subsection(in, name);
        if (code == 0) {
            if (pass > 0) return 1;
            E.error(ERROR, origin, no_subsections);
            return 0;
        }
        if (!read_one(code)) return 0;
    }
    E.error(ERROR, origin, too_many_subsections);
    return 0;
}

// The structure and the Mantel section list samples: they need some.
bool samples_read(Project& p)
{
    if (p.SampleSet->count() > 0) return true;
    E.error(ERROR, "Project::open()", no_samples_defined);
    return false;
}

int read_samples(Project& p, std::ifstream& in, std::clock_t start)
{
    log("\tReading sample data ...");
    if (!p.SampleSet->Read(in, p.Profile, p.HaplotypeList)) {
        log("\n\tUnable to read the specified number of populations.\n", '\n');
        return 0;
    }
    log_done("\t", start);
    if (!same(p.Profile.UsedHaplList, "NONE") && p.HaplotypeList.haplotypes.count() == 0)
        E.error(WARNING, "Project::open()", empty_haplotype_list);
    return 1;
}

// Reads the Mantel section, counting the ERROR reports logged meanwhile:
// a translation, which uses nothing of this section, goes on after them.
int read_mantel_section(Project& p, std::ifstream& in)
{
    int const errors_before = E.errors_in_log;
    int const read = p.MantelData.get_settings(in);
    p.MantelReadingErrors += E.errors_in_log - errors_before;
    return read;
}

// Reads one subsection for Project::open.
int read_subsection(Project& p, std::ifstream& in, int code)
{
    std::clock_t const start = std::clock();
    switch (code) {
    case distance_matrix_code:
        log("\tReading distance matrix ...");
        p.DistanceMatrix.profile = p.Profile;
        if (!project::read_distance_matrix(in, p.DistanceMatrix)) return 0;
        break;
    case haplotype_list_code:
        log("\tReading haplotype list ...");
        if (!project::read_haplotype_list(in, p.HaplotypeList, p.Profile)) return 0;
        break;
    case samples_code:
        return read_samples(p, in, start);
    case structure_code:
        if (!samples_read(p)) return 0;
        log("\tReading genetic structure ...");
        if (!p.GeneticStructure->open(in, p.Profile, *p.SampleSet)) return 0;
        break;
    default:   // the Mantel section
        if (!samples_read(p)) return 0;
        log("\tReading mantel section ...");
        p.MantelData.profile = p.Profile;
        if (!read_mantel_section(p, in)) return 0;
        break;
    }
    log_done("\t", start);
    return 1;
}

// Scans one subsection for Project::explore; the haplotype list and the
// Mantel section are passed over.
int explore_subsection(Project& p, std::ifstream& in, int code)
{
    switch (code) {
    case distance_matrix_code:
        log("\tReading distance matrix ...\n");
        project::get_mat_name(in, p.DistanceMatrix);
        break;
    case samples_code:
        log("\tExploring Samples...\n");
        if (!p.SampleSet->explore(in, p.Profile)) return 0;
        break;
    case structure_code:
        log("\tExploring genetic structure...\n");
        if (!p.GeneticStructure->explore(in, "groups.txt")) return 0;
        break;
    default:
        return 1;
    }
    log("\tdone ! \n");
    return 1;
}

void write_locus_separator(std::ostream& out)
{
    switch (char const separator = ProfileSettings::LocusSeparator) {
    case '\0': out << "NONE"; break;
    case ' ': out << "WHITESPACE"; break;
    case '\t': out << "TAB"; break;
    default: out << separator; break;
    }
    out << "=LocusSeparator;\n";
}

// The profile values for a calling program, one "value=Key;" line each.
void write_profile_values(std::ostream& out, ProfileSettings const& profile)
{
    static char const* const type_names[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};
    out << profile.Title << "=Title;\n";
    out << profile.NbSamples << "=NbSamples;\n";
    out << profile.NbGroups << "=NbGroups; \n";
    out << profile.GenotypicData << "=GenotypicData;\n";
    out << profile.GameticPhase << "=GameticPhase;\n";
    int const type = ProfileSettings::DataType;
    if (type >= DNA && type <= FREQUENCY) out << type_names[type] << "=DataType;\n";
    write_locus_separator(out);
    out << profile.MissingData << "=MissingData;\n";
    out << profile.DistMatLabel << "=DistMatLabel;\n";
    out << profile.UsedHaplList << "=UsedHaplList; \n";
    out << profile.ExtHaplFile << "=ExtHaplFile; \n";
    out << profile.Interleave << "=Interleave; \n";
    out << profile.IndividualLevel << "=IndividualLevel;\n";
    out << profile.Frequency << "=Frequency; \n";
    out << profile.RecessiveData << "=RecessiveData; \n";
    out << profile.RecessiveAllele << "=RecessiveAllele;\n";
    out << profile.GivenDistMat << "=GivenDistMat; \n";
    out << profile.EpsilonValue << "=EpsilonValue;\n";
    out << profile.FrequencyThreshold << "=FrequencyThreshold;\n";
}

}  // namespace

namespace project {

int read_haplotype_list(std::ifstream& ifs, Haplo_DB& list, ProfileSettings const& profile)
{
    list.profile = profile;
    list.haplotypes.Flush();
    my_string id;
    while (get_next_ident(ifs, id)) {
        if (!is_identifier(id)) {
            E.error(WARNING, list_settings_origin, bad_list_entry);
            return 0;
        }
        if (!read_hapl_id_content(ifs, list, id)) {
            list.haplotypes.Flush();
            E.error(WARNING, list_settings_origin, bad_list_entry);
            return 0;
        }
    }
    return 1;
}

int read_distance_matrix(std::ifstream& ifs, DistMat& m)
{
    my_string id;
    int n = 0;   // the order announced by "matrixsize"
    while (get_next_ident(ifs, id)) {
        if (!is_identifier(id)) {
            E.error(WARNING, matrix_settings_origin, unexpected_matrix_key);
            return 0;
        }
        if (!read_matrix_id_content(ifs, m, id, n)) {
            E.error(ERROR, matrix_settings_origin, bad_matrix_entry);
            return 0;
        }
    }
    return 1;
}

void get_mat_name(std::ifstream& ifs, DistMat& m)
{
    m.name = "none";
    my_string id;
    while (get_next_ident(ifs, id)) {
        if (!is_identifier(id)) {
            E.error(WARNING, matrix_settings_origin, unexpected_matrix_key);
            return;
        }
        my_string value;
        bool const read = get_qstring(ifs, value);
        if (!same(id, "matrixdata")) continue;
        m.name = "Defined In project file";
        my_string file;
        if (read && same(upper(value), "EXTERN") && get_qstring(ifs, file)) m.name = file;
        return;
    }
}

}  // namespace project

int Project::open()
{
    char const* const origin = "Project::open()";
    MantelReadingErrors = 0;
    TextFile in(settings::input_file.text());
    if (!in) {
        E.error(WARNING, origin, unopened_project);
        return 0;
    }
    log("Reading general settings in input file ...");
    std::clock_t start = std::clock();
    if (!project::get_profile_settings(in, Profile)) {
        if (!report_if_unread(in, settings::input_file.text())) E.error(ERROR, origin, unreadable_profile);
        return 0;
    }
    log_done("", start);

    log("Reading data section in input file ...\n");
    start = std::clock();
    (void)go_to_section(in, "data");   // without it no subsection is found below
    int const walked = walk_subsections(in, origin, [&](int code) { return read_subsection(*this, in, code); });
    // A read error is no end of the file: what follows it is not known.
    if (report_if_unread(in, settings::input_file.text()) || !walked) return 0;
    log_done("", start);
    return 1;
}

int Project::explore(char const* working_dir)
{
    char const* const origin = "Project::explore()";
    open_for_writing("groups.txt", std::ios::trunc) << "0\n";
    TextFile in(settings::input_file.text());
    if (!in) {
        E.error(ERROR, origin, unopened_project);
        return 0;
    }
    log("Reading general settings in input file ...\n");
    if (!project::get_profile_settings(in, Profile)) {
        E.error(ERROR, origin, unreadable_profile);
        return 0;
    }
    log("done ! \n");

    (void)go_to_section(in, "data");   // without it no subsection is found below
    int const walked = walk_subsections(in, origin, [&](int code) { return explore_subsection(*this, in, code); });
    if (report_if_unread(in, settings::input_file.text()) || !walked) return 0;
    log("done ! \n");
    OutputFile values = open_for_writing((my_string(working_dir) + "tav_pro.txt").text(), std::ios::trunc);
    write_profile_values(values, Profile);
    return 1;
}
