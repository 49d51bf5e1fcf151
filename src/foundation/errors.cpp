/*
 * Turns numeric message codes into text and writes numbered reports to a run log, with a shorter
 * copy to an optional result stream. init_log_file opens the log and points the shared stream
 * _AOS_ at it; while is_open is 0 reports are dropped, though a MEMORY report through error()
 * still throws. error() takes a tag and a counter from kind_of, looks the text up with message()
 * and writes the line, while report() puts free text straight into the log file without a number.
 * Two sets of counts run side by side: counters that number the lines across logs, and the tallies
 * reports_in_log and errors_in_log, which start afresh with each log.
 */
#include "foundation/errors.h"

#include "foundation/file_helpers.h"

#include <iomanip>
#include <iostream>

// The shared reporter that other sources call as E. Its destructor runs at program end and still
// reads _AOS_, which is fine because a plain pointer has no destructor of its own.
Errors E;
std::ostream* _AOS_ = nullptr;

namespace {

// The message table: code = index.
constexpr char const* messages[Errors::message_count] = {
    "not enough memory",  // 0
    "array out of bounds",  // 1
    "ill-defined genetic structure",  // 2
    "too many elements to permute distance matrix",  // 3
    "missing file (Var A null distribution)",  // 4
    "missing file (Var B null distribution)",  // 5
    "missing file (Var C null distribution)",  // 6
    "missing file (Var D null distribution)",  // 7
    "missing file (BNumMat)",  // 8
    "invalid stream",  // 9
    "invalid BNumMat file",  // 10
    "missing haplotype label(s)",  // 11
    "error while reading haplotype labels",  // 12
    "error while reading distance matrix",  // 13
    "no value assigned to \"MatrixSize\"",  // 14
    "invalid value assigned to \"MatrixSize\"",  // 15
    "invalid value assigned to \"LabelPosition\"",  // 16
    "reading distance matrix in external file",  // 17
    "error while reading distance matrix in external file",  // 18
    "unexpected keyword after \"MatrixData\"",  // 19
    "missing file name for external distance matrix",  // 20
    "error while reading distance matrix data",  // 21
    "\"MatrixData\" section not found",  // 22
    "unexpected keyword in [DistanceMatrix] section",  // 23
    "error while reading distance matrix",  // 24
    "invalid RFLP data",  // 25
    "invalid DNA data",  // 26
    "invalid MICROSAT data",  // 27
    "haplotype defined in distance matrix is not found in samples",  // 28
    "warning, no labels defined for distance matrix",  // 29
    "invalid distance matrix size",  // 30
    "haplotype already defined",  // 31
    "missing haplotype data",  // 32
    "unable to read haplotype data",  // 33
    "bad value assigned to \"HaplListName\"",  // 34
    "reading haplotype list in external file",  // 35
    "unable to open external haplotype file",  // 36
    "error while reading external haplotype file",  // 37
    "invalid keyword assigned to \"HaplList\"",  // 38
    "missing braces after HaplList",  // 39
    "error while reading haplotype list",  // 40
    "invalid keyword in section [HaplotypeDefinition]",  // 41
    "unable to open matrix file",  // 42
    "error while reading matrix",  // 43
    "attempt to operate on two matrices of different size",  // 44
    "unable to open external structure file",  // 45
    "invalid value assigned to \"StructureName\"",  // 46
    "invalid value assigned to \"NbGroups\"",  // 47
    "invalid value assigned to \"DistMatLabel\"",  // 48
    "unknown number of groups",  // 49
    "missing opening brace for group definition",  // 50
    "unknown sample name",  // 51
    "missing closing brace for group definition",  // 52
    "too many groups defined in [Structure]",  // 53
    "invalid keyword in section [Structure]",  // 54
    "invalid value assigned to keyword",  // 55
    "invalid value assigned to \"StructureName\"",  // 56
    "invalid value assigned to \"DistMatLabel\"",  // 57
    "unable to build haplotype table",  // 58
    "invalid data or output",  // 59
    "invalid index in contingency table",  // 60
    "section [Samples] must begin with \"SampleName\"",  // 61
    "invalid value assigned to \"SampleName\"",  // 62
    "unable to read sample data",  // 63
    "missing closing brace in sample definition",  // 64
    "two samples have the same name: renaming second sample",  // 65
    "invalid value assigned to \"SampleSize\"",  // 66
    "invalid keyword in section [Samples]",  // 67
    "a population has no defined data",  // 68
    "phenotypes have different number of loci",  // 69
    "haplotypes have different number of loci",  // 70
    "samples do not have the same number of loci",  // 71
    "no degrees of freedom left",  // 72
    "missing value for \"GenotypicData\": setting to default",  // 73
    "invalid value assigned to \"GenotypicData: setting to default\"",  // 74
    "invalid value assigned to \"DataType\": setting to default",  // 75
    "missing loci labels",  // 76
    "missing value for \"UsedHaplList\": setting to default",  // 77
    "missing value for \"MissingData\": setting to default",  // 78
    "missing value for \"LocusListing\": setting to default",  // 79
    "invalid value for \"LocusListing\": setting to default",  // 80
    "invalid value for \"NbLoci\": setting to default",  // 81
    "invalid value for \"LocusSeparator\": setting to default",  // 82
    "missing value for \"IndividualLevel\"",  // 83
    "invalid value for \"IndividualLevel\": setting to default",  // 84
    "missing value for \"Interleave\": setting to default",  // 85
    "invalid value for \"Interleave\": setting to default",  // 86
    "invalid value for \"Frequency\": setting to default",  // 87
    "missing value for \"GameticPhase\": setting to default",  // 88
    "invalid value for \"GameticPhase\": setting to default",  // 89
    "invalid recessive allele, switching off recessive data",  // 90
    "invalid frequency threshold value, restoring default (1e-5)",  // 91
    "invalid epsilon value, restoring default (1e-7)",  // 92
    "unable to read project \"Title\"",  // 93
    "missing value for \"NbSamples\"",  // 94
    "invalid value for \"NbSamples\"",  // 95
    "missing value for \"NbGroups\"",  // 96
    "invalid value for \"NbGroups\"",  // 97
    "invalid keyword in section [Profile]",  // 98
    "unable to open Tavimoro ini file",  // 99
    "invalid character in input file",  // 100
    "unable to read a character in input file",  // 101
    "unable to find section in profile",  // 102
    "unable to open Tavimoro input file",  // 103
    "unable to read subsection id",  // 104
    "numerical error",  // 105
    "haplotype frequencies are not absolute frequencies",  // 106
    "allele index exceeds vector size",  // 107
    "haplotype list is empty",  // 108
    "number of haplotype is zero",  // 109
    "sum of haplotype frequencies do not Add up to specified number",  // 110
    "number of haplotypes does not correspond to initial value",  // 111
    "invalid character while reading phenotype",  // 112
    "invalid data type",  // 113
    "too many heterozygous loci",  // 114
    "attempt to do computation on non-selected alleles",  // 115
    "unable to find specified allele",  // 116
    "a phenotype has zero probability",  // 117
    "invalid number of selected loci",  // 118
    "number of alleles changed after permutation",  // 119
    "number of phenotypes changed after DB expansion",  // 120
    "microsatellite allele not coded as an integer value",  // 121
    "distance matrix does not exist",  // 122
    "no samples have been defined",  // 123
    "no group(s) have been defined",  // 124
    "invalid structure: only one population per group",  // 125
    "unable to open project file",  // 126
    "unable to read Profile Settings",  // 127
    "no subsections found",  // 128
    "distance matrix in project file is ignored",  // 129
    "specified haplotype list was found empty",  // 130
    "too many sub-sections found (max=4)",  // 131
    "unable to write distance matrix output file",  // 132
    "unable to write project back-up file",  // 133
    "project contains invalid data after check",  // 134
    "haplotype list incompatible with distance matrix",  // 135
    "distance matrix could not be computed",  // 136
    "haplotype distance matrix cannot be computed on genotypic data",  // 137
    "incompatibility between known gametic phase and recessive data",  // 138
    "RFLP haplotypes have different length",  // 139
    "sample size is zero",  // 140
    "sum of haplotype frequencies do not match specified sample size : adjusting sample size",  // 141
    "unable to read haplotype id",  // 142
    "haplotype cannot be inserted into database",  // 143
    "unable to read haplotype frequency",  // 144
    "missing haplotype definition",  // 145
    "data already defined",  // 146
    "error while reading haplotypic data",  // 147
    "sum of genotype frequencies do not match specified sample size : adjusting sample size",  // 148
    "unable to read genotype frequency",  // 149
    "unable to read genotype data",  // 150
    "error while reading genotypic data",  // 151
    "phenotype data base is empty",  // 152
    "recessive allele inserted at unspecified position in DB",  // 153
    "invalid number of batches",  // 154
    "unable to build contingency table",  // 155
    "haplotype DB is not empty: flushing DB",  // 156
    "suspicious haplotype DB transfer",  // 157
    "sum of allele frequencies is zero",  // 158
    "missing haplotype definition",  // 159
    "allele not found in DB",  // 160
    "DNA sequences have different lengths",  // 161
    "sequences too divergent for Jukes and Cantor correction",  // 162
    "sequences too divergent for Kimura-2P correction",  // 163
    "a nucleotide is not found, impossible to apply Tajima-Nei correction ",  // 164
    "sequences too divergent for Tajima-Nei correction",  // 165
    "mismatch vector not available",  // 166
    "linkage disequilibrium cannot be computed on a single locus",  // 167
    "invalid number of pairwise linkage disequilibrium values",  // 168
    "sum of haplotype frequencies do not match specified sample size",  // 169
    "sum of haplotype frequencies is zero",  // 170
    "nucleotide composition too unbalanced for Tamura correction",  // 171
    "unable to read \"Structure\" section, no samples are defined",  // 172
    "unable to associate Haplotype with a valid matrix LABEL",  // 173
    "Sum of elements should be equal to 1",  // 174
    "attempting to compute log(0)",  // 175
    "nucleotide composition too unbalanced for Tamura-Nei correction",  // 176
    "hits vector has a bad size ",  // 177
    "negative S value, Fs cannot be computed ",  // 178
    "too many alleles, or too large sample ",  // 179
    "attempt to compute negative sqrt ",  // 180
    "given seed is too large, initializing ran3 with random seed ",  // 181
    "singular Jacobian",  // 182
    "r singular in broydn",  // 183
    "equation solving did not converge, too many iterations",  // 184
    "Roundoff problem in lnsrch.",  // 185
    "Unable to read specified number of Mantel Matrices",  // 186
    "No molecular diversity within a sample while performing Fu's test",  // 187
    "missing '=' sign in keyword definition in project file",  // 188
    "missing keyword in project file",  // 189
    "bad value assigned to keyword in project file",  // 190
    "reading sample data in external file",  // 191
    "unable to open external sample data file",  // 192
    "error while reading external sample data file",  // 193
    "missing closing brace in Sampledata definition",  // 194
    "External definition of the \"Genetic Structure\" is not supported anymore in ver 3",  // 195
    "unable to read \"Mantel\" section, no samples are defined",  // 196
    "unable to read value in \"Mantel\" section",  // 197
    "no value assigned to \"MatrixNumber\"",  // 198
    "invalid value assigned to \"MatrixNumber\"",  // 199
    "unable to read external distance matrix file",  // 200
    "problem in reading labels in UsedYmatrixLabels section",  // 201
    "unable to compute Genetic Structure with current settings",  // 202
    "missing required keywords definition in project file",  // 203
    "unable to make connections in minimum spanning tree",  // 204
    "group does not contain any population sample",  // 205
    "sample included twice in a group",  // 206
    "\"SampleName\" keyword not found",  // 207
    "A population does not contain any data for a given locus",  // 208
    "Attempting to read a too long string ",  // 209
    "Too many mutations during simulations",  // 210
};

// How one kind of report is shown. The counter is held by pointer so that error() advances the
// shared count itself and not a copy of it.
struct Kind {
    char const* tag;
    int* counter;
};

// Process-wide counters: a new log does not reset them, so the numbering of
// a batch runs on from one project's log to the next.
int mess_count = 1;
// A counter holds the number that the next report of its kind will get, hence the start at 1:
// error() prints the value and then moves it on.
int warning_count = 1;
int error_count = 1;
int memory_count = 1;
int info_count = 1;

// Maps a report type to its tag and counter. DEBUG shares error_count with ERROR, so the reports
// ERROR, DEBUG, ERROR on fresh counters come out as ERROR # 1, DEBUG # 2, ERROR # 3, and a gap in
// the ERROR numbers can mean a DEBUG line between them.
Kind kind_of(ErrorType type)
{
    switch (static_cast<unsigned>(type)) {
    case WARNING: return {" #[WARNING # ", &warning_count};
    case MEMORY: return {" #[MEMORY # ", &memory_count};
    case INFO: return {" #[INFO # ", &info_count};
    case DEBUG: return {" #[DEBUG # ", &error_count};
    default: return {" #[ERROR # ", &error_count};   // ERROR and unknown kinds
    }
}

}  // namespace

Errors::Errors() = default;

Errors::~Errors()
{
    // _AOS_ may have been pointed at another stream in the meantime, so it is cleared only when it
    // still refers to the log about to be deleted; otherwise it would be left dangling.
    if (_AOS_ == log_file) _AOS_ = nullptr;
    delete log_file;
}

// Replaces the current log by a new one. The Errors object owns the OutputFile, and _AOS_ merely
// borrows it. The tallies return to 0 here, but the line numbers run on.
void Errors::init_log_file(const my_string& name, bool append)
{
    if (log_file) {
        log_file->close();
        // Must come before the delete, for code that writes through _AOS_ tests it for null and
        // would otherwise use a freed stream.
        if (_AOS_ == log_file) _AOS_ = nullptr;
        delete log_file;
    }
    log_file = new OutputFile(open_own_file(name.text(), append));
    // A failed opening is not reported to the caller: it shows only as is_open 0, which makes
    // error() and report() drop what they are given.
    is_open = log_file->is_open() ? 1 : 0;
    // The name is recorded whether or not the file could be opened.
    log_file_name = name;
    reports_in_log = errors_in_log = 0;
    // Set even when the opening failed, so a non-null _AOS_ does not prove that the log is open;
    // is_open tells that. Any stream that _AOS_ pointed at before is replaced.
    _AOS_ = log_file;
}

// Closes the file but keeps the object, so a borrowed _AOS_ still points at an existing stream.
// The memory is released by the next init_log_file or by the destructor.
void Errors::CloseLog_file()
{
    if (log_file) log_file->close();
}

// The text of a code, or an empty text for a code outside the table, so that a wrong code yields a
// line without an explanation instead of a read past the array. The table and message_count must
// change together: entries missing at its end would be null pointers, not empty texts.
char const* Errors::message(int code) const
{
    return code >= 0 && code < message_count ? messages[code] : "";
}

// Writes a free text to the log file itself, even when _AOS_ points elsewhere. The line carries no
// number and moves none of the numbering counters; only the tallies change.
void Errors::report(ErrorType type, std::string_view text)
{
    // Both tests are needed: is_open covers a log whose opening failed, the pointer covers the
    // absence of a log object.
    if (!is_open || log_file == nullptr) return;
    *log_file << (type == WARNING ? "WARNING: " : "ERROR: ") << text << '\n' << std::flush;
    ++reports_in_log;
    // Whatever is not a WARNING is labelled ERROR and counted as one here, INFO and DEBUG
    // included, unlike in error(). A MEMORY report does not throw from this method.
    if (type != WARNING) ++errors_in_log;
}

// Writes one numbered report, where naming the function it comes from and code choosing the
// message. For DEBUG, where is the message itself and code is not looked up. The call returns
// normally except for MEMORY, which ends in a throw of OutOfMemory.
void Errors::error(ErrorType type, my_string where, int code)
{
    if (!is_open) {
        // Without a log nothing is written or counted, but running out of
        // memory still ends the run.
        if (type == MEMORY) throw OutOfMemory;
        return;
    }
    // Code -1 is a command, not a message: it sets all five numbering counters back to 1 and
    // writes nothing, whatever the type. It stands after the is_open test, so it has no effect
    // without an open log, and it leaves the tallies of the log alone.
    if (code == -1) {
        mess_count = warning_count = error_count = memory_count = info_count = 1;
        return;
    }
    Kind kind = kind_of(type);
    // INFO and DEBUG reports are numbered and written but stay out of the tallies. So does an
    // unknown type, although kind_of shows it as ERROR.
    if (type == WARNING || type == ERROR || type == MEMORY) ++reports_in_log;
    if (type == ERROR || type == MEMORY) ++errors_in_log;
    // Two numbers are drawn for a report: its place among reports of every kind, and its place
    // within its own kind. Both are taken even when _AOS_ is null and no log line is written, so
    // the numbering can skip.
    int number = mess_count++;
    int count = (*kind.counter)++;
    bool debug = static_cast<unsigned>(type) == DEBUG;
    if (_AOS_) {
        std::ostream& log = *_AOS_;
        // The fill is set anew because the stream is shared and another writer may have changed
        // it. The overall number is padded to four places: report 7, the third warning, begins
        // with three blanks and then 7 #[WARNING # 3]. A number of five digits is written in full
        // and shifts the line.
        log << std::setfill(' ') << std::setw(4) << number << std::setw(0)
            << kind.tag << count << "] ";
        if (debug)
            log << where;
        else
            log << "from function \"" << where << "\" : " << message(code);
        // Flushed line by line so that the report has left the program's buffer should the run
        // stop right after it, as it may with the throw below.
        log << '\n' << std::flush;
    }
    // The result stream gets the kind, its count and the message, without the overall number or
    // the function name. It does not depend on _AOS_, and DEBUG is kept out because its text lies
    // in where, which is not written here.
    if (!debug && result_file)
        *result_file << kind.tag << count << "] : " << message(code) << '\n' << std::flush;
    // Thrown last, so that the report is already written, flushed and counted when control leaves
    // for the caller's handler.
    if (type == MEMORY) throw OutOfMemory;
}
