#include "project/input/project_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_input.h"
#include "foundation/source_lines.h"
#include "foundation/text_lines.h"
#include "popstats/allele_tables.h"
#include "project/input/size_spellings.h"
#include "project/project.h"

namespace {

// Message codes of the project reader.
constexpr int not_enough_memory = 0;
constexpr int invalid_matrix_size = 15;      // "invalid value assigned to "MatrixSize""
constexpr int invalid_label_position = 16;   // "invalid value assigned to "LabelPosition""
constexpr int external_matrix = 17;          // "reading distance matrix in external file"
constexpr int unreadable_matrix_name = 24;   // "error while reading distance matrix"
constexpr int bad_list_name = 34;            // "bad value assigned to "HaplListName""
constexpr int invalid_genotypic_data = 74;
constexpr int invalid_data_type = 75;
constexpr int invalid_missing_data = 78;
constexpr int invalid_locus_separator = 82;
constexpr int invalid_frequency = 87;
constexpr int invalid_gametic_phase = 89;
constexpr int invalid_recessive_allele = 90;
constexpr int invalid_nb_samples = 95;
constexpr int unopened_project = 126;        // "unable to open project file"
constexpr int structure_without_samples = 172;
constexpr int mantel_without_samples = 196;
constexpr int unopened_external_file = 200;  // "unable to read external distance matrix file"
constexpr int missing_keywords = 203;        // "missing required keywords definition in project file"

// Message codes of the haplotype-list reader.
constexpr int duplicate_haplotype = 31;      // "haplotype already defined"
constexpr int unreadable_haplotype = 33;     // "unable to read haplotype data"
constexpr int unreadable_list = 40;          // "error while reading haplotype list"
constexpr int unequal_loci = 70;             // "haplotypes have different number of loci"
constexpr int missing_list_braces = 39;   // "missing braces after HaplList"

// The reader takes the first 499,999 lines of a project file.
constexpr int most_lines = 499999;

char const* const origin = "Project::newOpen()";
char const* const list_origin = "Haplo_DB::NewReadHaplotypeList()";

// Plain log output: a text as it is, or a line with a line end added.
template <class... Parts>
void log_text(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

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

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// ---- haplotype list ------------------------------------------------------

// A line that starts the next block ends a haplotype list.
bool ends_list(my_string const& upper)
{
    return upper.contains("DISTANCEMATRIX") || upper.contains("[SAMPLES]") ||
           upper.contains("[STRUCTURE]") || upper.contains("[MANTEL]");
}

// The pieces of a definition line between blanks and tabs, cut as
// read_to_delim cuts them: two separators side by side give an empty piece.
std::vector<my_string> split_tokens(my_string const& line)
{
    std::istringstream in(line.text());
    std::vector<my_string> tokens;
    my_string token;
    while (in.peek() != std::char_traits<char>::eof()) {
        token.read_to_delim(in);
        tokens.push_back(token);
    }
    return tokens;
}

// The allelic content of a definition line and its number of loci.
struct Content {
    my_string text;
    int loci = 0;
};

// The spelling of a piece as it enters a definition: a microsatellite size
// as project::alleles_are_sizes and popstats::size_spelling say (a size
// written with leading zeros is the size without them), any other piece as
// written. The spelling is the end of the piece, so its text ends it too.
char const* entered_piece(my_string const& piece, bool sizes, char missing)
{
    if (!sizes) return piece.text();
    std::size_t const length = popstats::size_spelling(piece.text(), missing).size();
    return piece.text() + (static_cast<std::size_t>(piece.length()) - length);
}

// Joins the pieces after the identifier: every non-empty piece is one locus,
// preceded by the class-wide locus separator; an empty piece adds the
// separator once a locus has been met. Without a separator every character
// is a locus. Sizes enter as entered_piece says.
Content assemble_content(std::vector<my_string> const& tokens, char missing)
{
    char const separator = ProfileSettings::LocusSeparator;
    bool const sizes = project::alleles_are_sizes();
    Content content;
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        bool const empty = tokens[k].is_null();
        if (!empty) ++content.loci;
        if (separator != '\0' && (!empty || content.loci != 0)) content.text += separator;
        content.text += entered_piece(tokens[k], sizes, missing);
    }
    if (separator == '\0') content.loci = content.text.length();
    return content;
}

// What the reading of one list keeps from line to line.
struct ListState {
    int loci = -1;   // loci of the list; undefined until the first definition
};

// Counts each size of the definition on tokens written with leading zeros
// into the reading's tally (project::note_padded_size).
void note_list_sizes(Haplo_DB const& list, std::vector<my_string> const& tokens, char missing, int lineNumber)
{
    if (!project::alleles_are_sizes()) return;
    int locus = 0;
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        if (tokens[k].is_null()) continue;
        std::string_view const allele(tokens[k].text(), static_cast<std::size_t>(tokens[k].length()));
        project::note_padded_size(allele, popstats::size_spelling(allele, missing),
                                  {++locus, "haplotype", tokens[0].text(), "haplotype list", list.name.text(),
                                   lineNumber});
    }
}

bool holds_id(Haplo_DB& list, my_string const& id)
{
    for (long k = 0; k < list.haplotypes.count(); ++k)
        if (std::string(list.haplotypes[k]->id.text()) == id.text()) return true;
    return false;
}

// Adds the definition of one line; false after the report that ends the
// list's reading.
bool add_definition(Haplo_DB& list, std::vector<my_string> const& tokens, ProfileSettings& profile,
                    ListState& state, int lineNumber)
{
    my_string const& id = tokens[0];
    if (holds_id(list, id)) {
        list.haplotypes.Flush();
        log_line("\tHaplotype \"", id, "\" listed on line ", source_lines::user_line(lineNumber),
                 " is already defined previously, aborting reading procedure...", source_lines::place(lineNumber));
        E.error(ERROR, list_origin, duplicate_haplotype);
        return false;
    }
    Content content = assemble_content(tokens, profile.MissingData);
    if (state.loci != -1 && content.loci != state.loci) {
        log_line("\tNumber of loci for haplotype \"", id, "\" is different (", content.loci,
                 ") from that previously defined (", state.loci, ") on line ", source_lines::user_line(lineNumber),
                 source_lines::place(lineNumber));
        E.error(ERROR, list_origin, unequal_loci);
        return false;
    }
    note_list_sizes(list, tokens, profile.MissingData, lineNumber);
    auto def = std::make_unique<HaploDef>();
    def->id = id;
    if (!def->read_data(content.text, profile)) {
        list.haplotypes.Flush();
        log_line("\tUnable to read haplotype definition on line ", source_lines::user_line(lineNumber),
                 ", aborting reading procedure", source_lines::place(lineNumber));
        E.error(ERROR, list_origin, unreadable_haplotype);
        return false;
    }
    if (!list.haplotypes.Add(def.release())) return false;   // reported by the list
    state.loci = content.loci;
    return true;
}

// ---- project file --------------------------------------------------------

// Presence marks of one reading: the keywords and blocks met so far.
struct Marks {
    bool profile = false, nbSamples = false, dataType = false, genotypicData = false;
    bool locusSeparator = false, gameticPhase = false, recessiveAllele = false, missingData = false;
    bool data = false, haplotypeSection = false, haplList = false;
    bool matrixSection = false, matrixSize = false, matrixData = false;
    bool samples = false, structure = false, mantel = false;
    // Set by the samples reader.
    bool sampleName = false, sampleSize = false, sampleData = false;
    // Set by the structure reader.
    bool structureName = false, nbGroups = false, individualLevel = false, group = false;
    // Set by the Mantel reader.
    bool mantelSize = false, yMatrix = false, matrixNumber = false;
    bool yMatrixLabels = false, distMatMantel = false, usedYMatrixLabels = false;
};

// One reading of a project file into a project.
class ProjectFileReader {
public:
    ProjectFileReader(Project& project, std::ifstream& in) : p_(project), in_(in) {}

    // Reads the file to its end (or to the line limit), names the sizes
    // written with leading zeros once for the whole file and checks what
    // was found: 1, or 0 after the reports.
    int read();

private:
    using Action = bool (ProjectFileReader::*)();

    // One row of the dispatch: the first row whose keyword the upper-cased
    // line contains (and whose exclusion it does not) handles the line.
    struct Row {
        char const* keyword;
        char const* unless;
        Action action;
    };
    static Row const rows_[];

    Project& p_;
    std::ifstream& in_;
    my_string line_;    // the line as read, comment cut
    my_string upper_;   // its upper-cased copy
    int lineNumber_ = 0;
    bool anyText_ = false;   // a line other than a blank or comment line was read
    Marks m_;
    int matrixRows_ = 0;       // rows announced by MatrixSize, sized at the data block
    int matrixSizeLine_ = 0;   // the line of that MatrixSize
    bool missing_ = false;
    project::PaddedSizes padded_;   // the sizes written with leading zeros, named once at the end

    bool dispatch();
    bool read_late_sections();
    void remake_upper();
    bool has_equal_sign(char const* key) const;
    void check_end_of_file(std::clock_t start);
    void require(bool present, char const* text);

    bool read_title();
    bool read_nb_samples();
    bool read_data_type();
    bool read_genotypic_data();
    bool read_locus_separator();
    bool read_gametic_phase();
    bool read_recessive_data();
    bool read_recessive_allele();
    bool read_missing_data();
    bool read_frequency();
    bool note_comp_dist_matrix();
    bool read_frequency_threshold();
    bool read_epsilon_value();
    bool note_data();
    bool start_haplotype_section();
    bool read_list_name();
    bool read_haplotype_list();
    bool start_matrix_section();
    bool read_matrix_name();
    bool read_matrix_size();
    bool read_label_position();
    bool read_matrix_data();
    bool size_matrix_for(std::istream& in);
    bool read_samples();
    bool read_structure();
    bool read_mantel();

    bool open_external(char const* key, LineFile& file, my_string& name);
    bool refuse_without_samples(char const* section, int code);
    int read_flag(char const* key, int fallback, int invalid);
    my_string quoted_value(char const* key);
    static bool single_character(my_string const& value, char& character);
};

ProjectFileReader::Row const ProjectFileReader::rows_[] = {
    {"TITLE", nullptr, &ProjectFileReader::read_title},
    {"NBSAMPLES", nullptr, &ProjectFileReader::read_nb_samples},
    {"DATATYPE", nullptr, &ProjectFileReader::read_data_type},
    {"GENOTYPICDATA", nullptr, &ProjectFileReader::read_genotypic_data},
    {"LOCUSSEPARATOR", nullptr, &ProjectFileReader::read_locus_separator},
    {"GAMETICPHASE", nullptr, &ProjectFileReader::read_gametic_phase},
    {"RECESSIVEDATA", nullptr, &ProjectFileReader::read_recessive_data},
    {"RECESSIVEALLELE", nullptr, &ProjectFileReader::read_recessive_allele},
    {"MISSINGDATA", nullptr, &ProjectFileReader::read_missing_data},
    {"FREQUENCY", "FREQUENCYTHRESHOLD", &ProjectFileReader::read_frequency},
    {"COMPDISTMATRIX", nullptr, &ProjectFileReader::note_comp_dist_matrix},
    {"FREQUENCYTHRESHOLD", nullptr, &ProjectFileReader::read_frequency_threshold},
    {"EPSILONVALUE", nullptr, &ProjectFileReader::read_epsilon_value},
    {"[DATA]", nullptr, &ProjectFileReader::note_data},
    {"HAPLOTYPEDEFINITION", nullptr, &ProjectFileReader::start_haplotype_section},
    {"HAPLLISTNAME", nullptr, &ProjectFileReader::read_list_name},
    {"HAPLLIST", "USEDHAPLLIST", &ProjectFileReader::read_haplotype_list},
    {"DISTANCEMATRIX", nullptr, &ProjectFileReader::start_matrix_section},
    {"MATRIXNAME", nullptr, &ProjectFileReader::read_matrix_name},
    {"MATRIXSIZE", nullptr, &ProjectFileReader::read_matrix_size},
    {"LABELPOSITION", nullptr, &ProjectFileReader::read_label_position},
    {"MATRIXDATA", nullptr, &ProjectFileReader::read_matrix_data},
    {"[SAMPLES]", nullptr, &ProjectFileReader::read_samples},
};

int ProjectFileReader::read()
{
    log_line("Reading input file ...");
    std::clock_t const start = std::clock();
    while (!in_.fail()) {
        if (++lineNumber_ > most_lines) {
            if (in_.peek() != std::char_traits<char>::eof())
                log_line("\tProject file: only the first ", most_lines, " lines are read; line ",
                         source_lines::user_line(lineNumber_), " and the following ones are ignored.",
                         source_lines::place(lineNumber_));
            break;
        }
        line_.read_line(in_);
        if (in_.bad()) return 0;   // named by the caller: the rest of the file is not known
        if (in_.fail() && !in_.eof()) {
            // read_line cut the line at the longest a string can count (and
            // reported it): whatever follows can no longer be read, so the
            // project is not.
            log_line("\tProject file, Line #", source_lines::user_line(lineNumber_), " : line longer than ",
                     my_string::longest_line, " characters. Aborting reading project.",
                     source_lines::place(lineNumber_));
            return 0;
        }
        if (line_.is_null()) continue;
        anyText_ = true;
        upper_ = upper_case(line_);
        clearLineAfterPoundSign(line_);
        clearLineAfterPoundSign(upper_);
        if (upper_.contains("[PROFILE]")) m_.profile = true;
        if (!dispatch() || !read_late_sections()) return 0;
    }
    padded_.report(origin);
    check_end_of_file(start);
    if (missing_) {
        E.error(ERROR, origin, missing_keywords);
        return 0;
    }
    return 1;
}

bool ProjectFileReader::dispatch()
{
    for (Row const& row : rows_) {
        if (!upper_.contains(row.keyword)) continue;
        if (row.unless && upper_.contains(row.unless)) continue;
        return (this->*row.action)();
    }
    return true;
}

// The genetic structure and the Mantel subsection may follow any line: the
// line that ended the samples (or the structure) is tested too. Nothing is
// tested once the Mantel subsection, which runs to the end, has been read.
bool ProjectFileReader::read_late_sections()
{
    if (m_.mantel) return true;
    if (upper_.contains("[STRUCTURE]") && !read_structure()) return false;
    if (upper_.contains("[MANTEL]") && !read_mantel()) return false;
    return true;
}

void ProjectFileReader::remake_upper()
{
    upper_ = upper_case(line_);
    clearLineAfterPoundSign(upper_);
}

bool ProjectFileReader::has_equal_sign(char const* key) const
{
    return checkForPresenceOfEqualSign(line_, key, lineNumber_) != 0;
}

// The quoted value of the line; after a quote report, the text that
// getQuotedString was left with.
my_string ProjectFileReader::quoted_value(char const* key)
{
    my_string value;
    (void)getQuotedString(line_, value, key, lineNumber_);
    return value;
}

// True, with the character, when value is one character.
bool ProjectFileReader::single_character(my_string const& value, char& character)
{
    if (value.length() != 1) return false;
    character = value.text()[0];
    return true;
}

// A 0-or-1 value: the integer part of a number, or fallback after WARNING
// invalid for anything else.
int ProjectFileReader::read_flag(char const* key, int fallback, int invalid)
{
    double value = 0.0;
    if (getValue(line_, value, key, lineNumber_)) {
        int const flag = project::truncated(value);
        if (flag == 0 || flag == 1) return flag;
    }
    E.error(WARNING, origin, invalid);
    return fallback;
}

// ---- profile keywords ----------------------------------------------------

bool ProjectFileReader::read_title()
{
    if (!has_equal_sign("Title")) return true;
    my_string value;
    p_.Profile.Title = getQuotedString(line_, value, "Title", lineNumber_) ? value : my_string("");
    return true;
}

bool ProjectFileReader::read_nb_samples()
{
    m_.nbSamples = true;
    if (!has_equal_sign("NbSamples")) return true;
    double value = 0.0;
    // A count beyond the range of int is no more a number of samples than
    // a text is.
    if (!getValue(line_, value, "NbSamples", lineNumber_) || std::fabs(value) >= 2147483648.0) {
        stop_reading(in_);
        E.error(ERROR, origin, invalid_nb_samples);
        return false;
    }
    p_.Profile.NbSamples = project::truncated(value);
    return true;
}

bool ProjectFileReader::read_data_type()
{
    static char const* const names[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};
    m_.dataType = true;
    if (!has_equal_sign("DataType")) return true;
    my_string const value = upper_case(line_.extract_after('='));
    for (int type = DNA; type <= FREQUENCY; ++type)
        if (value.contains(names[type])) {
            ProfileSettings::DataType = static_cast<TDataType>(type);
            return true;
        }
    ProfileSettings::DataType = DataTypeDefault;
    E.error(WARNING, origin, invalid_data_type);
    return true;
}

bool ProjectFileReader::read_genotypic_data()
{
    m_.genotypicData = true;
    if (has_equal_sign("GenotypicData"))
        p_.Profile.GenotypicData = read_flag("GenotypicData", GenotypicDataDefault, invalid_genotypic_data);
    return true;
}

bool ProjectFileReader::read_locus_separator()
{
    m_.locusSeparator = true;
    if (!has_equal_sign("LocusSeparator")) return true;
    char& separator = ProfileSettings::LocusSeparator;
    if (upper_.contains("TAB")) {
        separator = '\t';
    } else if (upper_.contains("WHITESPACE")) {
        separator = ' ';
    } else if (upper_.contains("NONE") || upper_.contains("\\0")) {
        separator = '\0';
    } else {
        my_string value = quoted_value("LocusSeparator");
        value.remove_blanks();
        if (!single_character(value, separator)) {
            E.error(WARNING, origin, invalid_locus_separator);
            separator = LocusSeparatorDefault;
            log_line("\tProject file, Line #", source_lines::user_line(lineNumber_), " : Invalid value ('", value,
                     "\") assigned to keyword \"LocusSeparator\"", source_lines::place(lineNumber_));
        }
    }
    return true;
}

bool ProjectFileReader::read_gametic_phase()
{
    m_.gameticPhase = true;
    if (has_equal_sign("GameticPhase"))
        p_.Profile.GameticPhase = read_flag("GameticPhase", GameticPhaseDefault, invalid_gametic_phase);
    return true;
}

bool ProjectFileReader::read_recessive_data()
{
    if (!has_equal_sign("RecessiveData")) return true;
    double value = 0.0;
    (void)getValue(line_, value, "RecessiveData", lineNumber_);   // a bad number still counts
    p_.Profile.RecessiveData = project::truncated(value);
    return true;
}

bool ProjectFileReader::read_recessive_allele()
{
    m_.recessiveAllele = true;
    if (!has_equal_sign("RecessiveAllele")) return true;
    my_string const value = quoted_value("RecessiveAllele");
    if (!value.contains(' ')) {
        p_.Profile.RecessiveAllele = value;
        return true;
    }
    p_.Profile.RecessiveAllele = RecessiveAlleleDefault;
    p_.Profile.RecessiveData = 0;
    E.error(WARNING, origin, invalid_recessive_allele);
    log_line("\tProject file, Line #", source_lines::user_line(lineNumber_), " : Invalid value (\"", value,
             "\") assigned to keyword \"RecessiveAllele\"", source_lines::place(lineNumber_));
    return true;
}

bool ProjectFileReader::read_missing_data()
{
    m_.missingData = true;
    if (!has_equal_sign("MissingData")) return true;
    my_string value = quoted_value("MissingData");
    value.remove_blanks();
    if (single_character(value, p_.Profile.MissingData)) return true;
    log_line("\tProject file, Line #", source_lines::user_line(lineNumber_), " : Invalid value (\"", value,
             "\") assigned to keyword \"MissingData\"", source_lines::place(lineNumber_));
    p_.Profile.MissingData = MissingDataDefault;
    E.error(WARNING, origin, invalid_missing_data);
    return true;
}

bool ProjectFileReader::read_frequency()
{
    if (!has_equal_sign("Frequency")) return true;
    my_string const value = line_.extract_after('=');
    if (value.contains("ABS")) {
        p_.Profile.Frequency = 0;
    } else if (value.contains("REL")) {
        p_.Profile.Frequency = 1;
    } else {
        log_text("\tProject file, Line #", source_lines::user_line(lineNumber_), " : Invalid value (\"", value,
                 "\") assigned to keyword \"Frequency\"", source_lines::place(lineNumber_), "\n");
        p_.Profile.Frequency = FrequencyDefault;
        E.error(WARNING, origin, invalid_frequency);
    }
    return true;
}

bool ProjectFileReader::note_comp_dist_matrix()
{
    log_line("\tProject file, Line #", source_lines::user_line(lineNumber_),
             " : Keyword \"CompDistMatrix\" is now obsolete. Please set this parameter directly throug the "
             "interface",
             source_lines::place(lineNumber_), "\n");
    return true;
}

bool ProjectFileReader::read_frequency_threshold()
{
    if (has_equal_sign("FrequencyThreshold"))
        (void)getValue(line_, p_.Profile.FrequencyThreshold, "FrequencyThreshold", lineNumber_);
    return true;
}

bool ProjectFileReader::read_epsilon_value()
{
    if (has_equal_sign("EpsilonValue"))
        (void)getValue(line_, p_.Profile.EpsilonValue, "EpsilonValue", lineNumber_);
    return true;
}

// ---- haplotype list ------------------------------------------------------

bool ProjectFileReader::note_data()
{
    m_.data = true;
    return true;
}

bool ProjectFileReader::start_haplotype_section()
{
    if (!m_.data)
        log_line("\tProject file, Line #", source_lines::user_line(lineNumber_),
                 " : HaplotypeDefinition keyword declared before the beginning of the 'Data' section...",
                 source_lines::place(lineNumber_));
    p_.HaplotypeList.profile = p_.Profile;
    m_.haplotypeSection = true;
    if (p_.HaplotypeList.haplotypes.count() != 0) p_.HaplotypeList.haplotypes.Flush();
    return true;
}

bool ProjectFileReader::read_list_name()
{
    if (!m_.haplotypeSection)
        log_line("\tProject file, Line #", source_lines::user_line(lineNumber_),
                 " : HaplListName keyword declared before the beginning of the 'HaplotypeDefinition' section...",
                 source_lines::place(lineNumber_));
    if (!has_equal_sign("HaplListName")) return true;
    my_string value;
    if (getQuotedString(line_, value, "HaplListName", lineNumber_)) {
        p_.HaplotypeList.name = value;
        return true;
    }
    stop_reading(in_);
    E.error(WARNING, origin, bad_list_name);
    p_.HaplotypeList.name = "";
    return true;
}

bool ProjectFileReader::read_haplotype_list()
{
    if (!has_equal_sign("HaplList")) return true;
    if (!m_.haplotypeSection) {
        log_text("\tProject file, Line #", source_lines::user_line(lineNumber_),
                 " : HaplList keyword declared before the beginning of the 'HaplotypeDefinition' section...",
                 source_lines::place(lineNumber_), "\n");
        log_line("\t Stopping reading input file!");
        return false;
    }
    std::clock_t const start = std::clock();
    log_line("Reading Haplotype List ...");
    if (line_.contains("EXTERN")) {
        LineFile file;
        my_string name;
        if (!open_external("Extern haplotype list", file, name)) return false;
        log_line("\tReading haplotype list in external file \"", name, "\"");
        source_lines::ReadingFile const reading(project::external_path(name, p_.Settings.project_dir).text());
        int fileLine = 0;
        int const read = project::NewReadHaplotypeList(p_.HaplotypeList, file, p_.Profile, true, fileLine);
        if (report_if_unread(file, project::external_path(name, p_.Settings.project_dir).text()) || !read)
            return false;
    } else if (!project::NewReadHaplotypeList(p_.HaplotypeList, in_, p_.Profile, false, lineNumber_)) {
        return false;
    }
    log_line("done ! (", project::elapsed_ms(start), " ms)");
    m_.haplList = true;
    return true;
}

// Opens the file named after EXTERN on the current line; false after the
// report when it has no quoted name or cannot be opened.
bool ProjectFileReader::open_external(char const* key, LineFile& file, my_string& name)
{
    if (!getQuotedString(line_, name, key, lineNumber_)) {
        // No file name can be taken from the line (reported above): there
        // is nothing to read the block from.
        log_line("\tNo quoted file name after EXTERN on line ", source_lines::user_line(lineNumber_),
                 ". Aborting reading project", source_lines::place(lineNumber_));
        E.error(ERROR, origin, unopened_external_file);
        return false;
    }
    file.open(project::external_path(name, p_.Settings.project_dir).text());
    if (file) return true;
    int const error = errno;
    if (report_if_unopened(project::external_path(name, p_.Settings.project_dir).text(), error)) {
        E.error(ERROR, origin, unopened_external_file);
        return false;
    }
    log_line("\tWarning: External file \"", name, "\" listed on line ", source_lines::user_line(lineNumber_),
             " cannot be open. Check that it exists. Aborting reading project", source_lines::place(lineNumber_));
    E.error(ERROR, origin, unopened_external_file);
    return false;
}

// ---- distance matrix -----------------------------------------------------

bool ProjectFileReader::start_matrix_section()
{
    p_.DistanceMatrix.profile = p_.Profile;
    if (!m_.data) {
        log_line("\tProject file, Line #", source_lines::user_line(lineNumber_),
                 " : DistanceMatrix keyword declared before the beginning of the 'Data' section..., ",
                 "aborting project reading!", source_lines::place(lineNumber_));
        return false;
    }
    m_.matrixSection = true;
    return true;
}

bool ProjectFileReader::read_matrix_name()
{
    if (!has_equal_sign("MatrixName")) return true;
    my_string value;
    if (getQuotedString(line_, value, "MatrixName", lineNumber_)) {
        p_.DistanceMatrix.name = value;
        return true;
    }
    stop_reading(in_);
    log_line("\tWarning: Unable to read MatrixName on line ", source_lines::user_line(lineNumber_),
             source_lines::place(lineNumber_));
    E.error(WARNING, origin, unreadable_matrix_name);
    p_.DistanceMatrix.name = "undefined";
    return true;
}

bool ProjectFileReader::read_matrix_size()
{
    m_.matrixSize = true;
    if (!has_equal_sign("MatrixSize")) return true;
    double size = 0.0;
    if (!getValue(line_, size, "MatrixSize", lineNumber_)) {
        stop_reading(in_);
        log_line("\tWarning: Unable to read MatrixSize on line ", source_lines::user_line(lineNumber_),
                 ". Aborting project reading.", source_lines::place(lineNumber_));
        E.error(ERROR, origin, invalid_matrix_size);
        return false;
    }
    if (size <= 0) {
        log_line("\tBad size (", size, ") for distance matrix \"", p_.DistanceMatrix.name, "\". Check size (", size,
                 ") reported on line ", source_lines::user_line(lineNumber_), source_lines::place(lineNumber_));
        E.error(ERROR, origin, invalid_matrix_size);
        return false;
    }
    if (size >= 2147483648.0) {   // no matrix of that many rows can be held
        log_line("\tUnable to allocate memory for distance matrix \"", p_.DistanceMatrix.name, "\". Required size (",
                 size, ") reported on line ", source_lines::user_line(lineNumber_), " is probably too big...",
                 source_lines::place(lineNumber_));
        E.error(MEMORY, origin, not_enough_memory);
        return false;
    }
    // The matrix is sized when its data block is met: only then is it known
    // how much data the block can hold.
    matrixRows_ = project::truncated(size);
    matrixSizeLine_ = lineNumber_;
    return true;
}

// Sizes the distance matrix for the rows announced by MatrixSize, once the
// data block in is known. Every row takes a line of its own, however short
// (missing cells are 0), and the LINE layout adds the line of labels: a
// size that the lines left cannot hold is refused before anything is
// allocated, so that a mistyped MatrixSize cannot take the machine's memory.
bool ProjectFileReader::size_matrix_for(std::istream& in)
{
    int const n = matrixRows_;
    if (n <= 0) return true;
    std::int64_t const left = filled_lines_left(in);
    std::int64_t const lines = p_.DistanceMatrix.data_lines(n);
    if (lines > left) {
        log_line("\tMatrixSize (", n, ") of distance matrix \"", p_.DistanceMatrix.name, "\" on line ",
                 source_lines::user_line(matrixSizeLine_),
                 " is larger than its data can be: ", static_cast<long long>(left), " lines follow for ",
                 static_cast<long long>(lines), " lines of labels and rows. Check MatrixSize.",
                 source_lines::place(matrixSizeLine_));
        E.error(ERROR, origin, invalid_matrix_size);
        return false;
    }
    auto too_big = [&] {
        log_line("\tUnable to allocate memory for distance matrix \"", p_.DistanceMatrix.name, "\". Required size (", n,
                 ") reported on line ", source_lines::user_line(matrixSizeLine_), " is probably too big...",
                 source_lines::place(matrixSizeLine_));
    };
    try {
        p_.DistanceMatrix.initializeMatrixAndArrays(n);
    } catch (std::bad_alloc const&) {
        too_big();
        E.error(MEMORY, origin, not_enough_memory);
        return false;
    } catch (std::length_error const&) {
        too_big();
        E.error(MEMORY, origin, not_enough_memory);
        return false;
    } catch (ExceptionType) {
        too_big();   // the matrix has reported MEMORY itself
        throw;
    }
    return true;
}

bool ProjectFileReader::read_label_position()
{
    if (!has_equal_sign("LabelPosition")) return true;
    if (upper_.contains("LINE")) {
        p_.DistanceMatrix.labelPosition = DistMat::LINE;
    } else if (upper_.contains("COLUMN")) {
        p_.DistanceMatrix.labelPosition = DistMat::COLUMN;
    } else {
        log_line("\tInvalid keyword for LabelPosition on line", source_lines::user_line(lineNumber_),
                 ". Aborting reading project.", source_lines::place(lineNumber_));
        E.error(ERROR, origin, invalid_label_position);
        return false;
    }
    return true;
}

bool ProjectFileReader::read_matrix_data()
{
    if (!has_equal_sign("MatrixData")) return true;
    LineFile file;
    std::optional<source_lines::ReadingFile> reading;
    my_string path;
    bool const external = line_.contains("EXTERN") != 0;
    if (external) {
        my_string name;
        if (!open_external("Extern Distance Matrix ", file, name)) return false;
        path = project::external_path(name, p_.Settings.project_dir);
        reading.emplace(path.text());
        log_line("\tReading Distance Matrix in external file \"", name, "\"");
        E.error(WARNING, origin, external_matrix);
    }
    if (!size_matrix_for(external ? static_cast<std::istream&>(file) : in_)) {
        stop_reading(in_);
        return false;
    }
    std::clock_t const start = std::clock();
    log_line("\tReading distance matrix ...");
    int fileLine = 0;
    int const read = external ? p_.DistanceMatrix.ReadDistanceMatrix(file, true, fileLine)
                              : p_.DistanceMatrix.ReadDistanceMatrix(in_, false, lineNumber_);
    if (external && report_if_unread(file, path.text())) return false;
    if (!read) {
        log_line("\t\tProblems in reading DistanceMatrix section... aborting reading  project file.\n");
        return false;
    }
    log_text("\tdone ! (", project::elapsed_ms(start), " ms)\n", "\n");
    m_.matrixData = true;
    return true;
}

// ---- samples, structure, Mantel ------------------------------------------

bool ProjectFileReader::read_samples()
{
    std::clock_t const start = std::clock();
    log_line("\tReading Samples section ...");
    if (!p_.SampleSet->NewReadSamples(in_, p_.Profile, p_.HaplotypeList, lineNumber_, line_, m_.sampleName,
                                      m_.sampleSize, m_.sampleData)) {
        log_line("\tProblems in reading Samples section... aborting reading  project file.\n");
        return false;
    }
    remake_upper();
    log_text("\tdone reading Samples section! (", project::elapsed_ms(start), " ms)", "\n");
    m_.samples = true;
    return true;
}

// The structure and the Mantel subsection list samples: both need some.
bool ProjectFileReader::refuse_without_samples(char const* section, int code)
{
    if (!m_.samples)
        log_line(section, " section defined before the [SAMPLES] section. Aborting reading project");
    else if (p_.SampleSet->count() == 0)
        log_line("No samples were defined before the ", section, " section. Aborting reading project");
    else
        return false;
    E.error(ERROR, origin, code);
    return true;
}

bool ProjectFileReader::read_structure()
{
    if (refuse_without_samples("[STRUCTURE]", structure_without_samples)) return false;
    std::clock_t const start = std::clock();
    log_line("\tReading genetic structure ...");
    if (!p_.GeneticStructure->NewReadStructure(in_, p_.Profile, *p_.SampleSet, lineNumber_, line_,
                                               m_.structureName, m_.nbGroups, m_.individualLevel, m_.group))
        return false;
    log_text("\tdone reading genetic structure! (", project::elapsed_ms(start), " ms)", "\n");
    remake_upper();
    m_.structure = true;
    return true;
}

bool ProjectFileReader::read_mantel()
{
    if (refuse_without_samples("[MANTEL]", mantel_without_samples)) return false;
    std::clock_t const start = std::clock();
    log_line("\tReading mantel section ...");
    if (!p_.MantelData.NewOpenMantel(in_, p_.Profile, lineNumber_, line_, m_.mantelSize, m_.yMatrix,
                                     m_.matrixNumber, m_.yMatrixLabels, m_.distMatMantel,
                                     m_.usedYMatrixLabels))
        return false;
    log_text("\tdone ! (", project::elapsed_ms(start), " ms)", "\n");
    m_.mantel = true;
    return true;
}

// ---- end of file ---------------------------------------------------------

// Logs text (and a line end) when a required item is absent, which fails
// the project.
void ProjectFileReader::require(bool present, char const* text)
{
    if (present) return;
    log_line(text);
    missing_ = true;
}

void ProjectFileReader::check_end_of_file(std::clock_t start)
{
    ProfileSettings const& profile = p_.Profile;
    bool const frequencies = ProfileSettings::DataType == FREQUENCY;
    // The messages below each name one missing item; an empty file lacks
    // them all, which one line says first.
    if (!anyText_)
        log_line("\tThe project file is empty: it holds no line other than blank lines and comments.");
    require(m_.profile, "\t[PROFILE] section not defined. Check your project file.\n");
    require(m_.nbSamples,
            "\tKeyword \"NbSamples\" not found. Undefined number of samples to read. Check your project file.\n");
    require(m_.dataType, "\tKeyword \"DataType\" not found. Undefined data type. Check your project file.\n");
    require(m_.genotypicData,
            "\tKeyword \"GenotypicData\" not found. Undefined data type. Check your project file.\n");
    require(m_.locusSeparator || frequencies, "\tKeyword \"LocusSeparator\" not found. Check your project file.\n");
    require(m_.gameticPhase || profile.GenotypicData == 0,
            "\tKeyword \"GameticPhase\" not found. Undefined gametic phase for genotypic data. Check your project "
            "file.\n");
    if (!m_.recessiveAllele && profile.RecessiveData != 0)
        log_line("\tKeyword \"RecessiveAllele\" not found. Undefined recessive allele for recessive data. ",
                 "\t\tUsing default value (", profile.RecessiveAllele, "). Check your project file.\n");
    if (!m_.missingData && !frequencies)
        log_line("\tKeyword \"MissingData\" not found. Using default value (\"", profile.MissingData,
                 "\"). Check your project file.\n");
    require(m_.data, "\t[DATA] section not defined. Check your project file.\n");
    require(m_.haplList || !m_.haplotypeSection,
            "\tKeyword \"HaplList\" not found in Haplotype section. Haplotype list not found. Check your project "
            "file.\n");
    require(m_.matrixSize || !m_.matrixSection,
            "\tKeyword \"MatrixSize\" not found in Distance Matrix section.Check your project file.\n");
    require(m_.matrixData || !m_.matrixSection,
            "\tKeyword \"MatrixData\" not found in Distance Matrix section. Distance matrix is undefined. Check "
            "your project file.\n");
    if (m_.samples && !m_.sampleSize)
        log_line("\tKeyword \"SampleSize\" not found in Samples section. Sample size is undefined.\n",
                 profile.GenotypicData != 0 ? "\t\tUsing sum of genotype frequencies. Check your project file.\n"
                                            : "\t\tUsing sum of haplotype frequencies. Check your project file.\n");
    require(m_.sampleData || !m_.samples,
            "\tKeyword \"SampleData\" not found in Samples section. Sample data is undefined. Check your project "
            "file.\n");
    require(m_.samples,
            "\tSection \"Samples\" not found in project. At least one sample needs to be defined. Check your "
            "project file.\n");
    require(m_.nbGroups || !m_.structure,
            "\tKeyword \"NbGroups\" not found in Structure section. Unknown number of groups to read. Check your "
            "project file.\n");
    require(m_.group || !m_.structure,
            "\tKeyword \"Group\" not found in Structure section. No groups definition could be read. Check your "
            "project file.\n");
    require(m_.mantelSize || !m_.mantel,
            "\tKeyword \"MatrixSize\" not found in Mantel section. Undefined size of matrices to be read. Check "
            "your project file.\n");
    require(m_.matrixNumber || !m_.mantel,
            "\tKeyword \"MatrixNumber\" not found in Mantel section. Undefined number of matrices to be read. "
            "Check your project file.\n");
    require(m_.yMatrixLabels || !m_.mantel,
            "\tKeyword \"YMatrixLabels\" not found in Mantel section. Undefined matrix labels. Check your project "
            "file.\n");
    require(m_.distMatMantel || !m_.mantel,
            "\tKeyword \"DistMatMantel\" not found in Mantel section. Undefined matrix data. Check your project "
            "file.\n");
    require(m_.usedYMatrixLabels || !m_.mantel,
            "\tKeyword \"UsedYMatrixLabels\" not found in Mantel section. Undefined matrix labels to be used for "
            "Mantel test. Check your project file.\n");
    log_line("done ! (", project::elapsed_ms(start), " ms)");
}

}  // namespace

namespace project {

int NewReadHaplotypeList(Haplo_DB& list, std::istream& in, ProfileSettings& profile, bool external,
                         int& lineNumber)
{
    if (in.fail()) {
        log_line("\tUnable to read haplotype list, aborting reading procedure");
        E.error(ERROR, list_origin, unreadable_list);
        return 0;
    }
    int const openingLine = lineNumber;   // the line of "HaplList"
    ListState state;
    bool closing = false;
    bool sectionMet = false;   // the list ends at the line of a section
    my_string line;
    while (!in.fail()) {
        if (closing) return 1;
        while (is_blank(in.peek())) in.get();
        ++lineNumber;
        line.read_line(in);
        clearLineAfterPoundSign(line);
        if (ends_list(upper_case(line))) {
            sectionMet = true;
            break;
        }
        int const brace = line.find_first_of('}');
        if (brace >= 0) {
            closing = true;
            if (brace == 0) continue;
        }
        std::vector<my_string> const tokens = split_tokens(line);
        if (tokens.empty()) continue;
        if (!add_definition(list, tokens, profile, state, lineNumber)) return 0;
    }
    if (!external && !closing) {
        if (sectionMet)
            log_line("\tMissing closing brace in Haplotype definition list, aborting reading procedure: the "
                     "section on line ", source_lines::user_line(lineNumber), " begins before it",
                     source_lines::place(lineNumber));
        else
            log_line("\tMissing closing brace in Haplotype definition list, aborting reading procedure: the "
                     "list opened on line ", source_lines::user_line(openingLine), " runs to the end of the file",
                     source_lines::place(openingLine));
        E.error(ERROR, list_origin, missing_list_braces);
        return 0;
    }
    return 1;
}

long elapsed_ms(std::clock_t start)
{
    return static_cast<long>(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC * 1000.0);
}

int truncated(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

my_string external_path(my_string const& name, my_string const& dir)
{
    return detectFullPathInFileName(name) ? name : dir + name;
}

}  // namespace project

int Project::newOpen()
{
    LineFile in(settings::input_file.text());
    if (!in) {
        (void)report_if_unopened(settings::input_file.text(), errno);
        E.error(WARNING, origin, unopened_project);
        return 0;
    }
    // The batch reuses one project: a file starts from the default label
    // position, which emptying the matrix between runs does not restore.
    DistanceMatrix.labelPosition = DistMat::LINE;
    source_lines::ReadingFile const reading(settings::input_file.text());
    int const read = ProjectFileReader(*this, in).read();
    // A read error is no end of the file: what follows it is not known.
    if (report_if_unread(in, settings::input_file.text())) return 0;
    return read;
}
