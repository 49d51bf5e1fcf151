// imp_exp: the format translator of translate mode.
//
// A translation converts one data file between the project format and the
// foreign formats GenePop, PHYLIP, MEGA, BIOSYS and Veltrano. It always goes
// through an intermediate project file: the reader of the input format
// writes it (import_data), the translator loads it into the driver's one
// Project with the older identifier-based reader and prepares the samples
// (allele references, pseudo-haplotypes of genotypes), and the writer of
// the output format reads the loaded objects (export_data). The readers of
// foreign formats never stop a translation: problems in the input become
// comment lines or error lines of the intermediate file, or log lines. An
// intermediate file that cannot be loaded gives no output at all: it would
// lack what could not be read.
//
// Paths are held in growable strings, so a path of any length is used as
// given. Lines of the foreign files are read whole, whatever their length.
// The readers and writers of the foreign formats live in one file per
// format (genepop.cpp, phylip.cpp, mega.cpp, biosys.cpp, veltrano.cpp).
#pragma once

#include <fstream>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/my_string.h"
#include "foundation/text_lines.h"

class Project;

class imp_exp {
public:
    imp_exp() = default;
    imp_exp(imp_exp const&) = delete;
    imp_exp& operator=(imp_exp const&) = delete;

    // Reads input_path in the format of code and writes the intermediate
    // project file to out (intermediate_path names it).
    void import_data(int code, char const* input_path, char const* intermediate_path, std::ostream* out);
    // Loads the intermediate file into project, prepares it and writes it in
    // the format of code to the file output_path, then empties the project.
    // Returns the empty text when the output was written; otherwise why not:
    // an intermediate project that cannot be loaded writes no output (it
    // would lack what could not be read), nor does one whose reading,
    // loading or preparation logged an ERROR since import_data began (its
    // data would be damaged; ERRORs of the Mantel section, which no format
    // holds, are left out); an output file that cannot be created is
    // named, and so is one whose writing failed.
    [[nodiscard]] std::string export_data(int code, char const* intermediate_path, char const* output_path);

    // The two comment lines (and an empty line) that open an intermediate
    // file made from a foreign format.
    void create_header();
    // Own-format input: a cleaned copy of the project file. Own-format
    // output: the intermediate file, copied line by line.
    void read_tavimoro();
    void write_tavimoro();

    // Readers (to out_stream, from input_name) and writers (of project, to
    // out_stream) of the foreign formats.
    void read_gen_pop();
    void write_gen_pop();
    void read_phylip();
    void write_phylip();
    void read_mega();
    void write_mega();
    void read_biosys();
    void write_biosys();
    void read_veltrano();
    void write_veltrano();

    // The loaded samples prepared for the writers: allele vectors, and for
    // genotypic data the pseudo-haplotypes of each phenotype.
    void prepare_samples();
    // Writes the loaded project in the format of code to output_name;
    // returns why it could not, or the empty text.
    std::string write_output(int code);

    // 1 when the line is empty or holds only blanks and tabs (left as it
    // is); otherwise 0, after removing its trailing blanks and tabs.
    static int is_line_blank_rm(std::string& line);

    my_string input_name;          // the file that the current step reads
    my_string working_directory;   // the run's working directory, ending in a separator
    my_string output_name;         // the file that the current step writes
    std::ostream* out_stream = nullptr;   // borrowed
    int format = 0;
    Project* project = nullptr;    // borrowed: the driver's one project
    my_string pop_directory;       // Veltrano input: prefix of the population files
    my_string matrix_file;         // Veltrano input: the distance-matrix file
    int genepop_genotypic = 0;     // GenePop input: the file holds genotypes
    my_string source_name;         // the input file of the translation, kept by import_data
    int errors_before_reading = 0;   // ERROR reports in the log when import_data began
    // The first input file that a reader could not read to its end, or that
    // is no file (a directory, a named pipe, a device), with the reason
    // ("<path> (<reason>)"); empty when none. What was read of it is not all
    // of it, so the translation writes nothing.
    std::string unread_file;

    // An input file of the translation, opened for reading once when made
    // and read only as a regular file (a named pipe at its name does not
    // hold the translation up). When
    // it ends, one that did not open, or whose reading failed, is noted in
    // unread_file (the first such file, with the reason), so that nothing
    // is written: what was read of it is not all of it.
    class Input : public LineFile {
    public:
        Input(imp_exp& translator, std::string path);
        ~Input() override;
        Input(Input const&) = delete;
        Input& operator=(Input const&) = delete;

    private:
        imp_exp& translator_;
        std::string path_;
        int open_error_ = 0;
    };

private:
    // Notes the file at path in unread_file when the reading of in failed.
    void note_if_unread(std::istream& in, std::string const& path);
    // Notes the file at path in unread_file with the error of its open.
    void note_unopened(std::string const& path, int error);
    // Why no output is written after errors in the data read.
    std::string reading_errors_failure() const;
};

namespace convert {

// The label of a format in the intermediate file's header ("\"GenePop\" "
// ...); empty for a code without one.
char const* format_label(int code);

// Reads one line of any length without its line end (a line feed, a
// carriage return and a line feed, or a carriage return alone:
// foundation/text_lines.h). False at the end of the stream when nothing
// was read.
bool read_line(std::istream& in, std::string& line);

// Writes text and an end of line (a line feed) into the stream's buffer:
// a translation of a million individuals is a few thousand writes, not
// two million. The file's writer checks the stream once it is closed.
void write_line(std::ostream& out, std::string const& text);

// Visits every gene copy of the project's samples in order, as the writers
// that merge all samples into one set of sequences name them: for
// haplotypic data each copy j of each entry (identifier, j, no suffix, the
// definition's content); for genotypic data each individual j of each
// phenotype (integer part of its count plus 0.1), its first copy (name, j,
// suffix "0", first allelic text) then its second (suffix "1").
void for_each_gene_copy(Project& project,
                        std::function<void(std::string const& id, long copy, char const* suffix,
                                           std::string const& content)> const& visit);

}  // namespace convert
