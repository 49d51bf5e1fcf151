// GenePop files: a title line (which may be empty), the locus names (one per line or all on one
// line), then the populations, each introduced by a line whose keyword is
// "Pop" (in any letter case), each individual as a name, a comma and one
// genotype token per locus, two or three digits per allele ("0102",
// "001002"; 0 is a missing allele). Individuals may continue on further
// lines without a comma.
//
// The reader turns the file into an intermediate project of STANDARD data
// (haplotypic or genotypic as the run file says) with one sample per
// population, named "Population1", "Population2", ...; every individual
// becomes an entry named after it and its number within the population.
// Haplotypic input keeps the first allele of each genotype token; a WARNING
// in the log counts the genotypes whose second allele was left out.
// The writer numbers the alleles of each locus by their position in the
// allele database, with two digits per allele, or three when some locus has
// more than 99 alleles.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "convert/imp_exp.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/phenotype.h"
#include "project/population.h"
#include "project/project.h"

namespace {

constexpr std::size_t max_tokens = 10000;   // genotype tokens of one individual
constexpr std::size_t max_token_length = 30;
constexpr int entry_field = 35;
constexpr int error_in_genotypic_data = 151;   // "error while reading genotypic data"

// True when the line's keyword is "Pop" in any letter case: its first word
// (up to a blank, tab or comma) and no comma on the line, which would make it
// an individual.
bool is_pop_line(std::string const& line)
{
    if (line.find(',') != std::string::npos) return false;
    std::size_t const start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    std::size_t const end = line.find_first_of(" \t", start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word == "POP";
}

struct Genotype {
    int first = 0;
    int second = 0;
};

// The genotype tokens of an individual, parsed from `from` on in line. A
// token of a length other than 4 or 6 is reported in the intermediate file
// and counts as two missing alleles.
void parse_tokens(std::string const& line, std::size_t from, std::vector<Genotype>& alleles, std::ostream& out)
{
    std::size_t at = from;
    while (alleles.size() < max_tokens) {
        bool comma = false;
        while (at < line.size() && (line[at] == ',' || line[at] == ' ' || line[at] == '\t')) comma |= line[at++] == ',';
        if (at >= line.size() && !comma) return;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && end - at < max_token_length) ++end;
        std::string const token = line.substr(at, end - at);
        at = end;
        Genotype g;
        if (token.size() == 4 || token.size() == 6) {
            std::size_t const half = token.size() / 2;
            g.first = my_atoi(token.substr(0, half).c_str());
            g.second = my_atoi(token.substr(half).c_str());
        } else {
            convert::write_line(out, "# error in definition of allele " + token);
        }
        alleles.push_back(g);
        if (at >= line.size()) return;
    }
    if (line.find_first_not_of(", \t", at) != std::string::npos)
        convert::write_line(out, "# more than " + std::to_string(max_tokens) +
                                     " genotype tokens for one individual: the rest are left out");
}

// The next line that is not blank, without its trailing blanks and tabs;
// false at the end of the input.
bool next_filled_line(std::istream& in, std::string& line)
{
    while (convert::read_line(in, line))
        if (!imp_exp::is_line_blank_rm(line)) return true;
    return false;
}

void write_alleles(std::ostream& out, std::vector<Genotype> const& alleles, int Genotype::*which)
{
    for (Genotype const& g : alleles) {
        if (g.*which == 0)
            out << "? ";
        else
            out << g.*which << ' ';
    }
}

// Second alleles that haploid input (the run file's GenePop flag at 0)
// leaves out: a file of diploid genotypes read with that flag loses them.
struct DroppedAlleles {
    long read = 0;        // genotypes read
    long genotypes = 0;   // of them, those whose second allele is not missing
    long different = 0;   // of them, those whose second allele differs from the first
    void count(std::vector<Genotype> const& alleles)
    {
        for (Genotype const& g : alleles) {
            ++read;
            if (g.second == 0) continue;
            ++genotypes;
            if (g.second != g.first) ++different;
        }
    }
    // A WARNING in the log when some were dropped.
    void report(char const* file) const
    {
        if (genotypes == 0) return;
        E.error(WARNING, "imp_exp::read_gen_pop()", error_in_genotypic_data);
        if (_AOS_)
            *_AOS_ << "\t\tGenePop input: " << genotypes << " of the " << read << " genotypes of " << file
                   << " have a second allele, which was dropped (" << different
                   << " of them differ from the first allele): the GenePop flag of the run file is 0 "
                      "(haploid data); it is 1 for diploid data\n";
    }
};

// The number of individuals of every sample of a GenePop file, in file
// order: an individual begins at the first filled line after a "Pop" line
// and at every later line holding a comma, as the translation reads them.
std::vector<int> individuals_per_sample(std::istream& in)
{
    std::string line;
    std::vector<int> counts;
    (void)convert::read_line(in, line);   // the title is never a population
    bool afterPop = false;
    while (next_filled_line(in, line)) {
        if (is_pop_line(line)) {
            counts.push_back(0);
            afterPop = true;
            continue;
        }
        if (!counts.empty() && (afterPop || line.find(',') != std::string::npos)) ++counts.back();
        afterPop = false;
    }
    return counts;
}

// The head of sample `number` (counted from 1) with the number of
// individuals read for it as its size.
void write_sample_head(std::ostream& out, int number, std::vector<int> const& sizes)
{
    std::size_t const index = static_cast<std::size_t>(number - 1);
    int const size = index < sizes.size() ? sizes[index] : 0;
    convert::write_line(out, "\t\t SampleName= \"Population" + std::to_string(number) + "\"");
    convert::write_line(out, "\t\t SampleSize=" + std::to_string(size));
    convert::write_line(out, "\t\t SampleData={");
}

}  // namespace

void imp_exp::read_gen_pop()
{
    std::ostream& out = *out_stream;
    std::vector<int> sizes;
    {
        Input in(*this, input_name.text());
        sizes = individuals_per_sample(in);
    }
    int const samples = static_cast<int>(sizes.size());

    Input in(*this, input_name.text());
    std::string line;
    // The first line is the title, empty or not: a file without a title
    // would otherwise lose its first locus name to it.
    std::string title;
    if (convert::read_line(in, title)) {
        if (is_line_blank_rm(title)) title.clear();
        std::replace(title.begin(), title.end(), '"', ' ');
    }
    out << "[Profile]\n";
    convert::write_line(out, "");
    out << "\t Title=\"" << title << "\"\n"
        << "\t NbSamples=" << samples << "\n"
        << (genepop_genotypic != 0 ? "\t GenotypicData=1\n" : "\t GenotypicData=0\n")
        << "\t GameticPhase=0\n"
        << "\t DataType=STANDARD\n"
        << "\t LocusSeparator=WHITESPACE\n"
        << "\t MissingData=\"?\"\n";

    bool more = convert::read_line(in, line);
    convert::write_line(out, "# The names of the loci taken from the GenePop file are listed below as comments");
    while (more && !is_pop_line(line)) {
        out << "# " << line << "\n";
        more = convert::read_line(in, line);
    }
    convert::write_line(out, "");
    convert::write_line(out, "");
    convert::write_line(out, "[Data]");
    convert::write_line(out, "\t [[Samples]]");
    write_sample_head(out, 1, sizes);

    int sample = 1;
    int number = 1;
    DroppedAlleles dropped;
    more = next_filled_line(in, line);
    // A sample without individuals: its "Pop" line is followed by another.
    while (more && is_pop_line(line)) {
        convert::write_line(out, "     }\n");
        write_sample_head(out, ++sample, sizes);
        more = next_filled_line(in, line);
    }
    while (more) {
        std::size_t const comma = line.find(',');
        std::string name;
        for (std::size_t k = 0; k < std::min(comma, line.size()); ++k)
            if (line[k] != ' ' && line[k] != '\t') name += line[k];
        std::vector<Genotype> alleles;
        if (comma != std::string::npos) parse_tokens(line, comma + 1, alleles, out);
        for (;;) {
            more = next_filled_line(in, line);
            if (!more || is_pop_line(line) || line.find(',') != std::string::npos) break;
            parse_tokens(line, 0, alleles, out);
        }
        out << std::setw(entry_field) << name + "_" + std::to_string(number++) + "   1  ";
        write_alleles(out, alleles, &Genotype::first);
        convert::write_line(out, "");
        if (genepop_genotypic != 0) {
            out << std::string(entry_field, ' ');
            write_alleles(out, alleles, &Genotype::second);
            convert::write_line(out, "");
        } else {
            dropped.count(alleles);
        }
        while (more && is_pop_line(line)) {
            convert::write_line(out, "     }\n");
            write_sample_head(out, ++sample, sizes);
            number = 1;
            more = next_filled_line(in, line);
        }
    }
    convert::write_line(out, "     }\n");
    dropped.report(input_name.text());
}

namespace {

// Digits per allele code: three when some locus has more than 99 alleles,
// two otherwise.
int code_width(TAlleleDB const& db)
{
    for (long i = 0; i < db.loci.count(); ++i)
        if (db.loci[i]->alleles.count() > 99) return 3;
    return 2;
}

// The code of an allele: zeros for the missing-data allele (or an allele
// not found), else its position in the locus counted from 1, zero-padded.
std::string allele_code(TAlleleDB const& db, long locus, TAllele const* allele, char missing, int width)
{
    std::ostringstream code;
    int position = 0;
    if (!model::is_missing(allele, missing) && locus < db.loci.count())
        position = db.loci[locus]->get_allele_index(allele) + 1;
    code << std::setw(width) << std::setfill('0') << position;
    return code.str();
}

TAllele const* allele_at(TPopHaplotype const* h, long locus)
{
    return h != nullptr && locus < h->alleles.count() ? h->alleles[locus] : nullptr;
}

}  // namespace

void imp_exp::write_gen_pop()
{
    std::ostream& out = *out_stream;
    Project& p = *project;
    convert::write_line(out, std::string("Title line:\"") + p.Profile.Title.text() + "\"");
    Samples& samples = *p.SampleSet;
    if (samples.count() == 0) return;
    TAlleleDB const& db = p.AlleleDatabase;
    long const loci = db.loci.count();
    for (long i = 0; i < loci; ++i) convert::write_line(out, "Locus_" + std::to_string(i + 1));
    int const width = code_width(db);
    char const missing = p.Profile.MissingData;
    std::string const haploid_partner(static_cast<std::size_t>(width), '0');
    for (long s = 0; s < samples.count(); ++s) {
        Population const& sample = *samples.Populations[s];
        convert::write_line(out, "POP");
        if (p.Profile.GenotypicData == 0) {
            for (long e = 0; e < sample.haplotypeEntries.count(); ++e) {
                PHaploDef const& entry = *sample.haplotypeEntries[e];
                std::string text = std::string(entry.def->id.text()) + " , ";
                for (long l = 0; l < loci; ++l) {
                    TAllele const* a = l < entry.def->alleles.count() ? entry.def->alleles[l] : nullptr;
                    text += allele_code(db, l, a, missing, width) + haploid_partner + " ";
                }
                for (int k = 0; k < entry.count; ++k) convert::write_line(out, text);
            }
        } else {
            for (long f = 0; f < sample.phenotypes.phenotypes.count(); ++f) {
                TPhenotype const& ph = *sample.phenotypes.phenotypes[f];
                std::string text = std::string(ph.name.text()) + ", ";
                for (long l = 0; l < loci; ++l)
                    text += allele_code(db, l, allele_at(ph.pseudoHapl1.get(), l), missing, width) +
                            allele_code(db, l, allele_at(ph.pseudoHapl2.get(), l), missing, width) + " ";
                long const copies = model::whole_count(ph.count + 0.1);
                for (long k = 0; k < copies; ++k) convert::write_line(out, text);
            }
        }
    }
}
