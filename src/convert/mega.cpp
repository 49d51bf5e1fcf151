// MEGA files: a first line such as "#mega", a title line ("TITLE: ..."),
// free lines, then one line per sequence that begins with '#' and the
// sequence name (a line without '#' right after continues the sequence, and
// a later line with a name already met appends to it: interleaved blocks),
// optionally followed by a lower-triangular distance matrix without its
// diagonal. Texts between double quotes are comments; blanks inside the
// sequences are for reading only.
//
// The reader makes an intermediate project of one haplotypic STANDARD
// sample, one entry per sequence, and a distance matrix when the file
// carries one. The writer writes every sample into one set of sequences, one
// per gene copy, each under its own name, and the project's distance
// matrix.
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/imp_exp.h"
#include "model/phenotype.h"
#include "project/population.h"
#include "project/project.h"

namespace {

constexpr std::size_t title_key_length = 5;   // "TITLE" or "Title" before the title text

bool blank(std::string const& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The text with every part between double quotes removed, quotes included,
// and with its blanks and tabs removed.
std::string sequence_text(std::string const& text)
{
    std::string out;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c != ' ' && c != '\t')
            out += c;
    }
    return out;
}

struct Sequences {
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::size_t> index;

    // Appends text to the sequence of name, which is added when new.
    void add(std::string const& name, std::string const& text)
    {
        auto const [at, added] = index.try_emplace(name, names.size());
        if (added) {
            names.push_back(name);
            texts.push_back(text);
        } else {
            texts[at->second] += text;
        }
    }
};

}  // namespace

void imp_exp::read_mega()
{
    std::ostream& out = *out_stream;
    Input in(*this, input_name.text());
    std::string line;
    (void)convert::read_line(in, line);
    convert::write_line(out, "# A data file tranlated from " + line);
    convert::write_line(out, "[Profile]");
    std::string title;
    if (convert::read_line(in, title)) title = title.size() > title_key_length ? title.substr(title_key_length) : "";
    convert::write_line(out, "\t Title= \" " + title + " \"");

    bool more = false;
    while ((more = convert::read_line(in, line)) && (line.empty() || line[0] != '#'))
        if (!line.empty()) convert::write_line(out, "#" + line);

    // The sequence block, up to two blank lines in a row, a line after a
    // blank line that does not begin with '#', or the end of the input.
    Sequences sequences;
    std::string current;   // name of the sequence that a line without '#' continues
    bool continuable = false;
    std::string held;      // the line that ended the block
    while (more) {
        if (line[0] == '#') {
            std::size_t const end = line.find_first_of(" \t", 1);
            current = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            sequences.add(current, end == std::string::npos ? "" : sequence_text(line.substr(end)));
            continuable = true;
        } else if (continuable) {
            sequences.add(current, sequence_text(line));
        }
        more = convert::read_line(in, line);
        if (more && blank(line)) {
            more = convert::read_line(in, line);
            continuable = false;
            if (more && (line.empty() || line[0] != '#')) {
                held = line;
                break;
            }
        }
    }

    out << "\t NbSamples=1\n"
        << "\t GenotypicData=0\n"
        << "\t DataType=STANDARD\n"
        << "\t MissingData=\"?\"\n"
        << "\t LocusSeparator=NONE\n\n"
        << "[Data]\n"
        << "\t [[Samples]]\n"
        << "\t\t SampleName=\"Population1\"\n";
    convert::write_line(out, "\t\t SampleSize=" + std::to_string(sequences.names.size()));
    out << "\t\t SampleData={\n";
    for (std::size_t k = 0; k < sequences.names.size(); ++k)
        out << sequences.names[k] << " 1 " << sequences.texts[k] << "\n";
    convert::write_line(out, "       }\n");

    // The distance matrix: its first row is the line that ended the block,
    // or else the next line that is not blank.
    if (held.empty() || blank(held)) {
        if (!convert::read_line(in, held)) return;
        if (blank(held) && !convert::read_line(in, held)) return;
    }
    convert::write_line(out, "\t\t[[DistanceMatrix]] ");
    convert::write_line(out, "\t\t     MatrixName=\"Generic Distmat\"");
    convert::write_line(out, "\t\t     MatrixSize=" + std::to_string(sequences.names.size()));
    convert::write_line(out, "\t\t     LabelPosition=LINE ");
    convert::write_line(out, "\t\t     MatrixData={ ");
    for (std::string const& name : sequences.names) out << name << ' ';
    convert::write_line(out, "");
    convert::write_line(out, "0.0");
    do {
        convert::write_line(out, held + " 0.0");
    } while (convert::read_line(in, held));
    convert::write_line(out, "}");
}

void imp_exp::write_mega()
{
    std::ostream& out = *out_stream;
    Project& p = *project;
    if (ProfileSettings::LocusSeparator != '\0') {
        convert::write_line(out, "  Impossible to write this data into MEGA format, because each");
        convert::write_line(out, "  character is supposed to be a single allele.");
        return;
    }
    Samples& samples = *p.SampleSet;
    bool const genotypic = p.Profile.GenotypicData != 0;
    convert::write_line(out, "#mega");
    convert::write_line(out, std::string("TITLE:") + p.Profile.Title.text());
    if (samples.count() > 1)
        convert::write_line(out, "  As it is not possible to convert files containing more than one population\n"
                                 "  into MEGA format, original population samples have been merged into \n"
                                 "  a single population.");
    if (genotypic)
        convert::write_line(out, "  The original data was of genotypic type and MEGA accepts only\n"
                                 "  haplotypic data. We have therefore made two dummy haplotypes with each\n"
                                 "  genotype.");
    convert::write_line(out, "");
    // A name met twice would read back as one sequence continued in a later
    // block: a repeated name gets "_" and a running number.
    std::set<std::string> used;
    long serial = 0;
    auto const unique = [&](std::string name) {
        std::string const base = name;
        while (!used.insert(name).second) name = base + "_" + std::to_string(++serial);
        return name;
    };
    convert::for_each_gene_copy(p, [&](std::string const& id, long copy, char const* suffix, std::string const& content) {
        convert::write_line(out, std::string("#").append(unique(id + std::to_string(copy) + suffix)).append("  ").append(content));
    });
    out << "\n\n";
    DistMat const& m = p.DistanceMatrix;
    if (m.numLabels < 1) return;
    convert::write_line(out, "");
    std::ostringstream rows;
    rows << std::fixed << std::showpoint << std::setprecision(3) << std::right;
    for (int i = 1; i < m.numLabels; ++i) {
        for (int j = 0; j < i; ++j) rows << std::setw(5) << m(i, j) << "  ";
        rows << '\n';
    }
    out << rows.str() << std::flush;
}
