// PHYLIP files: a header with the number of taxa and the number of
// characters, then each taxon as a name field of 10 characters followed by
// its characters. Sequential files give each taxon's characters on one
// line or wrapped over several; interleaved files give a first block of
// named lines and further blocks of unnamed lines, block after block in
// taxon order; blanks inside the characters are for reading only.
//
// The reader makes an intermediate project of one haplotypic STANDARD
// sample, one entry per taxon. When a taxon's characters without their
// blanks number exactly the declared characters, each character is a locus
// (locus separator NONE, blanks dropped); otherwise the characters keep
// their blanks and blank-separated fields are the loci (WHITESPACE).
// The writer puts all samples into one data set, one sequence per gene copy,
// named by the identifier cut to six characters and the copy number; names
// that would collide after the cut are made unique.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/imp_exp.h"
#include "foundation/conversions.h"
#include "model/allele_db.h"
#include "model/phenotype.h"
#include "project/population.h"
#include "project/project.h"

namespace {

constexpr std::size_t name_field = 10;
constexpr std::size_t identifier_cut = 6;

struct Taxon {
    std::string name;
    std::string characters;
};

std::string without_blanks(std::string const& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// The first two blank-separated words of the header.
void read_header(std::string const& line, long& taxa, long& characters)
{
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    taxa = my_atoi(first.c_str());
    characters = my_atoi(second.c_str());
}

// Taxa of an interleaved file: the first taxa lines are named, every later
// line continues the taxon of its position in its block. Empty when the
// lines do not make whole blocks that give every taxon the declared
// number of characters.
std::vector<Taxon> interleaved(std::vector<std::string> const& lines, long taxa, long characters)
{
    std::vector<Taxon> result;
    if (taxa < 1 || lines.size() <= static_cast<std::size_t>(taxa) || lines.size() % static_cast<std::size_t>(taxa) != 0)
        return result;
    result.resize(static_cast<std::size_t>(taxa));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Taxon& t = result[k % static_cast<std::size_t>(taxa)];
        if (k < static_cast<std::size_t>(taxa)) {
            t.name = lines[k].substr(0, name_field);
            t.characters = lines[k].size() > name_field ? lines[k].substr(name_field) : "";
        } else {
            t.characters += lines[k];
        }
    }
    for (Taxon const& t : result)
        if (static_cast<long>(without_blanks(t.characters).size()) != characters) return {};
    return result;
}

// Taxa of a sequential file: a line starts a taxon unless the taxon before
// it still lacks characters, which it then continues.
std::vector<Taxon> sequential(std::vector<std::string> const& lines, long characters)
{
    std::vector<Taxon> result;
    long count = 0;
    for (std::string const& line : lines) {
        if (!result.empty() && count < characters) {
            result.back().characters += line;
        } else {
            result.push_back({line.substr(0, name_field), line.size() > name_field ? line.substr(name_field) : ""});
            count = 0;
        }
        count = static_cast<long>(without_blanks(result.back().characters).size());
    }
    return result;
}

// The identifier of a taxon: its name field without trailing blanks, with
// blanks inside it made '_' so that it stays one word; "Taxon" and its
// number (from 1) for an empty name field.
std::string entry_name(std::string name, std::size_t number)
{
    std::size_t const last = name.find_last_not_of(" \t");
    name.erase(last == std::string::npos ? 0 : last + 1);
    for (char& c : name)
        if (c == ' ' || c == '\t') c = '_';
    return name.empty() ? "Taxon" + std::to_string(number) : name;
}

}  // namespace

void imp_exp::read_phylip()
{
    std::ostream& out = *out_stream;
    Input in(*this, input_name.text());
    std::string line;
    long taxa = 0;
    long characters = 0;
    while (convert::read_line(in, line))
        if (!line.empty()) {
            read_header(line, taxa, characters);
            break;
        }
    std::vector<std::string> lines;
    while (convert::read_line(in, line))
        if (!is_line_blank_rm(line)) lines.push_back(line);
    std::vector<Taxon> list = interleaved(lines, taxa, characters);
    if (list.empty()) list = sequential(lines, characters);

    bool const separated =
        !list.empty() && static_cast<long>(without_blanks(list.front().characters).size()) != characters;
    convert::write_line(out, "[Profile]");
    out << "\t Title=\"File translated from  PHYLIP\"\n"
        << "\t NbSamples=1\n"
        << "\t GenotypicData=0\n"
        << "\t MissingData=\"?\"\n"
        << "\t DataType=STANDARD\n"
        << (separated ? "\t LocusSeparator=WHITESPACE\n" : "\t LocusSeparator=NONE\n");
    convert::write_line(out, "");
    out << "[Data]\n"
        << "\t [[Samples]]\n"
        << "\t\t SampleName= \"Population1\"\n"
        << "\t\t SampleSize= " << taxa << "\n"
        << "\t\t SampleData={\n";
    for (std::size_t k = 0; k < list.size(); ++k) {
        Taxon const& t = list[k];
        std::string const data = separated ? t.characters : without_blanks(t.characters);
        convert::write_line(out, entry_name(t.name, k + 1) + " 1 " + data);
    }
    convert::write_line(out, "}");
}

namespace {

// Sequence names of at most 10 characters, padded to 10, each given once:
// the identifier cut to six characters followed by the copy number and
// suffix, cut to 10; a name met before is replaced by the identifier cut to
// fit a running number.
class NameMaker {
public:
    std::string make(std::string const& id, long copy, char const* suffix)
    {
        std::string name = (id.substr(0, identifier_cut) + std::to_string(copy) + suffix).substr(0, name_field);
        while (!used_.insert(name).second) {
            std::string const tag = std::string("_").append(std::to_string(++serial_));
            name = id.substr(0, name_field > tag.size() ? name_field - tag.size() : 0) + tag;
        }
        name.resize(name_field, ' ');
        return name;
    }

private:
    std::set<std::string> used_;
    long serial_ = 0;
};

}  // namespace

void imp_exp::write_phylip()
{
    std::ostream& out = *out_stream;
    Project& p = *project;
    Samples& samples = *p.SampleSet;
    bool const genotypic = p.Profile.GenotypicData != 0;
    if (samples.count() > 1)
        convert::write_line(out, "  As it is not possible to convert files containing more than one population\n"
                                 "  into PHYLIP format, original population samples have been merged into \n"
                                 "  a single population.");
    if (genotypic)
        convert::write_line(out, "  The original data was of genotypic type and PHYLIP accepts only\n"
                                 "  haplotypic data. We have therefore made two dummy haplotypes with each\n"
                                 "  genotype.");
    if (samples.count() == 0) {
        convert::write_line(out, "0     0");
        return;
    }
    long sequences = 0;
    convert::for_each_gene_copy(p, [&](std::string const&, long, char const*, std::string const&) { ++sequences; });
    convert::write_line(out, std::to_string(sequences) + "     " + std::to_string(p.AlleleDatabase.loci.count()));
    NameMaker names;
    convert::for_each_gene_copy(p, [&](std::string const& id, long copy, char const* suffix, std::string const& content) {
        convert::write_line(out, names.make(id, copy, suffix) + content);
    });
}
