// Veltrano file sets: a main file whose first line holds the number of
// groups and the title and whose next lines name the populations, one line
// per group; one frequency file per population (the population's name with
// ".pop"), whose first line holds the sample size and a label and whose
// other lines are haplotype frequencies; and a distance-matrix file between
// haplotypes.
//
// The reader makes an intermediate project of FREQUENCY data with the
// matrix as an external file and the groups as a genetic structure. The
// writer writes a project that has a genetic structure: the population
// files and the matrix file in the current directory, the main file to the
// output. Names of the written files come from the data (the first sample's
// name, the matrix's name); only their last path component is used, with
// path separators made '_', so they always stay in the current directory,
// and each is a new file of its own (open_for_writing): a link or a second
// name planted at it is replaced, never written through.
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "convert/imp_exp.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "project/population.h"
#include "project/project.h"

namespace {

constexpr char group_marker[] = "+++";
constexpr std::size_t prefix_length = 5;

std::vector<std::string> words_of(std::string const& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Opens name, or else the working directory followed by name; path is the
// name finally tried. Only a regular file is opened: a directory, a named
// pipe or a device at a name (a pipe would hold the translation up) counts
// as a file that does not open, and the first one met is put in refused
// with what it is ("<path> (<what>)").
bool open_here_or_in(LineFile& file, std::string const& name, std::string const& working_dir, std::string& path,
                     std::string& refused)
{
    for (std::string const& candidate : {name, working_dir + name}) {
        path = candidate;
        // Opened once, and read only as the regular file it was found to be.
        file.open(path.c_str());
        if (file) return true;
        InputKind const kind = file.kind();
        if ((kind == InputKind::directory || kind == InputKind::not_regular || kind == InputKind::unreadable) &&
            refused.empty())
            refused = path + " (" + why_unreadable(kind) + ")";
    }
    return false;
}

// A file name taken from the data that cannot lead out of the current
// directory: path separators become '_', and "." or ".." alone get a '_'.
std::string local_file_name(std::string name)
{
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (name == "." || name == "..") name += '_';
    return name;
}

// True when path names one of the files that the translation read (the
// input file, or the external matrix file of the project); such a file is
// never written over: the log says so and the side file is not written.
bool is_read_file(std::string const& path, std::vector<std::string> const& read)
{
    std::error_code error;
    for (std::string const& r : read)
        if (std::filesystem::equivalent(path, r, error)) {
            if (_AOS_) *_AOS_ << "\t\t" << path << " is a file this translation read: it was not written\n";
            return true;
        }
    return false;
}

}  // namespace

void imp_exp::read_veltrano()
{
    std::ostream& out = *out_stream;
    std::string const working_dir = working_directory.text();
    std::string const prefix = pop_directory.text();

    std::string matrix_path;
    int matrix_size = 0;
    {
        LineFile matrix;
        (void)open_here_or_in(matrix, matrix_file.text(), working_dir, matrix_path, unread_file);   // an absent file has size 0
        std::string line;
        if (convert::read_line(matrix, line)) matrix_size = static_cast<int>(words_of(line).size());
        note_if_unread(matrix, matrix_path);
    }

    Input main_file(*this, input_name.text());
    std::string first;
    (void)convert::read_line(main_file, first);
    int groups = 0;
    if (!first.empty() && first[0] != ' ' && first[0] != '\t')
        groups = my_atoi(first.substr(0, first.find_first_of(" \t")).c_str());
    std::string title;
    for (char c : first)
        if (c != '"') title += c;

    std::vector<std::string> names;   // population names, each group closed by the marker
    int populations = 0;
    for (std::string line; convert::read_line(main_file, line) && !line.empty();) {
        for (std::string const& w : words_of(line)) {
            names.push_back(w);
            ++populations;
        }
        names.emplace_back(group_marker);
    }

    convert::write_line(out, "[Profile]");
    convert::write_line(out, "\t Title=\"" + title + "\"");
    convert::write_line(out, "\t NbSamples=" + std::to_string(populations));
    convert::write_line(out, "\t GenotypicData=0");
    convert::write_line(out, "\t DataType=FREQUENCY");
    out << "\t LocusSeparator=NONE\n";
    convert::write_line(out, "");
    convert::write_line(out, "");
    convert::write_line(out, "[Data]");
    convert::write_line(out, "\n\t\t[[DistanceMatrix]] ");
    convert::write_line(out, "\t\t     MatrixName=\"Generic Distmat\"");
    convert::write_line(out, "\t\t     MatrixSize=" + std::to_string(matrix_size));
    convert::write_line(out, "\t\t     LabelPosition=LINE ");
    convert::write_line(out, "\t\t     MatrixData=EXTERN \"" + matrix_path + "\"");
    convert::write_line(out, "\n\t [[Samples]]");

    for (std::string const& name : names) {
        if (name == group_marker) continue;
        LineFile pop;
        std::string path;
        if (!open_here_or_in(pop, prefix + name + ".pop", working_dir, path, unread_file)) {
            convert::write_line(out, "****ERROR**** Population " + path + " not found");
            out << "}" << "\n\n";
            continue;
        }
        std::string line;
        (void)convert::read_line(pop, line);
        convert::write_line(out, "# " + line);
        std::vector<std::string> const head = words_of(line);
        int const size = head.empty() ? 0 : my_atoi(head[0].c_str());
        convert::write_line(out, "\t\t SampleName=\"" + prefix + name + "\"");
        convert::write_line(out, "\t\t SampleSize=" + std::to_string(size));
        convert::write_line(out, "\t\t SampleData={");
        while (convert::read_line(pop, line)) convert::write_line(out, line);
        note_if_unread(pop, path);
        convert::write_line(out, "");
        out << "}" << "\n\n";
    }

    convert::write_line(out, "     [[Structure]]");
    convert::write_line(out, "     \tStructureName=\"Generic structure\"");
    convert::write_line(out, "     \tNbGroups=" + std::to_string(groups));
    convert::write_line(out, "     \tIndividualLevel=0");
    convert::write_line(out, "\t\tGroup={");
    for (std::size_t k = 0; k + 1 < names.size(); ++k) {
        if (names[k] == group_marker)
            convert::write_line(out, "}\n \t\tGroup={");
        else
            convert::write_line(out, "\"" + prefix + names[k] + "\"");
    }
    out << "}" << "\n\n";
}

void imp_exp::write_veltrano()
{
    std::ostream& out = *out_stream;
    Project& p = *project;
    Structure const& structure = *p.GeneticStructure;
    Samples& samples = *p.SampleSet;
    if (structure.Groups.empty()) {
        convert::write_line(out, "\tNo genetic structure has been defined, it makes therefore no sense to");
        convert::write_line(out, " build a Veltrano file.");
        return;
    }
    std::string const prefix =
        samples.count() > 0 ? local_file_name(std::string(samples.Populations[0]->name.text()).substr(0, prefix_length))
                            : "";
    if (p.Profile.GenotypicData != 0) {
        convert::write_line(out, "    Veltrano accepts only Haplotypic data format, the");
        convert::write_line(out, "    source data file contained Genoytypic data");
        return;
    }
    DistMat const& m = p.DistanceMatrix;
    std::vector<std::string> const read = {source_name.text(), m.name.text()};
    for (long h = 0; h < samples.count(); ++h) {
        Population const& sample = *samples.Populations[h];
        std::string const pop_name = prefix + std::to_string(h + 1) + ".pop";
        if (is_read_file(pop_name, read)) continue;
        OutputFile pop = open_for_writing(pop_name.c_str(), std::ios::trunc);
        convert::write_line(pop, std::to_string(model::whole_count(sample.sampleSize + 0.1)) + " " + sample.name.text());
        for (long e = 0; e < sample.haplotypeEntries.count(); ++e) {
            PHaploDef const& entry = *sample.haplotypeEntries[e];
            convert::write_line(pop, std::string(entry.def->id.text()) + "  " + std::to_string(entry.count));
        }
    }
    std::string matrix_name = m.name.is_null() ? "dist_mat.dis" : m.name.text();
    matrix_name = local_file_name(std::filesystem::path(matrix_name).filename().string());
    if (matrix_name.empty() || matrix_name == "_") matrix_name = "dist_mat.dis";
    if (!is_read_file(matrix_name, read)) {
        OutputFile matrix = open_for_writing(matrix_name.c_str(), std::ios::trunc);
        for (int k = 0; k < m.numLabels; ++k) matrix << m.labels[k] << ' ';
        convert::write_line(matrix, "");
        m.print_data(matrix);
    }
    convert::write_line(out, std::to_string(structure.Groups.size()) + " " + p.Profile.Title.text());
    for (auto const& group : structure.Groups) {
        std::string line;
        for (long k = 0; k < group->count(); ++k)
            for (long s = 0; s < samples.count(); ++s)
                if (samples.Populations[s] == (*group)[k]) line += std::to_string(s + 1) + " ";
        convert::write_line(out, line);
    }
}
