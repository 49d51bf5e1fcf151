// BIOSYS files: a title line; a problem line of keyword=value pairs (NOTU,
// the number of populations, and NLOC, the number of loci, among others);
// a free locus listing up to a line holding "STEP DATA"; a data-type line
// (DATYP=n); a FORTRAN-like format in parentheses that describes the data
// lines; then the populations, each introduced by a name line. Data type 1
// gives one individual per line (a name and two alleles per locus); data
// types 2 and 3 give, per locus, groups of a genotype followed by the
// number of its carriers (2) or by its relative frequency, with the
// population's size on a line of its own (3).
//
// The reader makes an intermediate project of genotypic STANDARD data of
// unknown phase; the format and the problem line become comment lines. The
// writer writes data type 1, with alleles as wide as the longest allele
// name, so that no allele is cut. A format of several records ('/') takes
// one further line per further record: for data type 1 the fields of record
// k of an individual come from its k-th line, for data types 2 and 3 the
// groups of a locus continue on the following lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "convert/imp_exp.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/phenotype.h"
#include "project/population.h"
#include "project/project.h"

namespace {

constexpr std::size_t pair_scan_limit = 100;   // pairs must begin within the first 100 characters
constexpr std::size_t value_length = 10;
constexpr int max_records = 9;
constexpr char format_error[] = " ***** ERROR *****";
// Individuals of the whole translation of data types 2 and 3: a count field
// (or a frequency times a size) can claim billions, which would exhaust the
// memory and the disk; a file claiming more is refused before they are
// made.
constexpr long max_individuals = 1000000;
constexpr int too_large_sample = 179;   // "too many alleles, or too large sample "

struct Pair {
    std::size_t at;
    std::string key;
    std::string value;
};

// The key=value pairs of a problem or data-type line: a key runs to the
// next '=', its value to the next ',' (at most 10 characters; the rest is
// scanned as the next key), then one ',' and one blank or tab are passed.
std::vector<Pair> pairs_of(std::string const& line)
{
    std::vector<Pair> pairs;
    std::size_t at = 0;
    while (at < line.size() && at < pair_scan_limit) {
        std::size_t const eq = line.find('=', at);
        if (eq == std::string::npos) break;
        std::size_t end = line.find(',', eq + 1);
        if (end == std::string::npos) end = line.size();
        end = std::min(end, eq + 1 + value_length);
        pairs.push_back({at, line.substr(at, eq - at), line.substr(eq + 1, end - eq - 1)});
        at = end;
        if (at < line.size() && line[at] == ',') ++at;
        if (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    }
    return pairs;
}

struct Record {
    int loci = 0;
    int skip = 0;
    int first_width = 0;
    int second_width = 0;
    int count_width = 0;
};

struct Format {
    int name_width = 0;
    int leading_blanks = 0;
    std::vector<Record> records;
    bool error = false;
    int loci() const
    {
        int n = 0;
        for (Record const& r : records) n += r.loci;
        return n;
    }
    // Data types 2 and 3: a genotype field of no width gives no allele.
    bool has_empty_allele() const
    {
        return std::any_of(records.begin(), records.end(),
                           [](Record const& r) { return r.first_width == 0 || r.second_width == 0; });
    }
    // A field of negative width would move the column backwards: groups of
    // no advance would be read from one place for ever.
    bool has_negative_width() const
    {
        if (name_width < 0 || leading_blanks < 0) return true;
        return std::any_of(records.begin(), records.end(), [](Record const& r) {
            return r.skip < 0 || r.first_width < 0 || r.second_width < 0 || r.count_width < 0;
        });
    }
};

// Ends the reading of the data lines: the error line and its reason in the
// intermediate file, and the reason in the log.
void refuse(std::ostream& out, std::string const& reason)
{
    convert::write_line(out, format_error);
    convert::write_line(out, "# " + reason + ": the reading stops here");
    if (_AOS_) *_AOS_ << "\t\tBIOSYS input: " << reason << "; the translation has no data after it\n";
}

// Ends the reading at a group of sample `name` whose count would bring the
// translation, which has made `made` individuals so far, beyond
// max_individuals: an ERROR, so that no output is written.
void refuse_individuals(std::ostream& out, std::string const& name, long count, long made)
{
    E.error(ERROR, "imp_exp::read_biosys()", too_large_sample);
    refuse(out, "a genotype of sample \"" + name + "\" counts " + std::to_string(count) +
                    " individuals, which would bring the translation from " + std::to_string(made) +
                    " to more than the " + std::to_string(max_individuals) + " individuals it can make");
}

// Ends the reading at a group of sample `name` (data type 3) whose
// frequency would bring the individuals of the sample's first locus to
// `count`, more than its size: its frequencies add up to more than 1, and
// the individuals made from them are none of the sample's. Checked before
// they are made: a few bytes of such frequencies make up to a million.
void refuse_frequencies(std::ostream& out, std::string const& name, long count, long size)
{
    E.error(ERROR, "imp_exp::read_biosys()", too_large_sample);
    refuse(out, "the frequencies of sample \"" + name + "\" add up to more than 1: they give " +
                    std::to_string(count) + " individuals, and the sample has " + std::to_string(size));
}

// Reads the format text left to right.
class FormatCursor {
public:
    explicit FormatCursor(std::string text) : text_(std::move(text)) {}
    bool skip(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    // The text up to the delimiter, which is passed.
    std::string item(char delimiter)
    {
        std::size_t end = text_.find(delimiter, at_);
        if (end == std::string::npos) end = text_.size();
        std::string const item = text_.substr(at_, end - at_);
        at_ = std::min(end + 1, text_.size());
        return item;
    }
    // A number up to the delimiter, after the letters A, I and F that
    // introduce a width.
    int number(char delimiter)
    {
        while (peek() == 'A' || peek() == 'I' || peek() == 'F') ++at_;
        return my_atoi(item(delimiter).substr(0, value_length).c_str());
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

// The three parsers: type 1 opens with the name field (A) and the blanks
// after it; types 2 and 3 with the leading blanks, and each group ends
// with "1X" and the count field (I for type 2, F with decimals for type 3).
Format parse_format(std::string line, int type, std::ostream& out)
{
    Format f;
    std::string text;
    for (char c : line)
        if (c != ' ') text += c;
    int const records = 1 + static_cast<int>(std::count(text.begin(), text.end(), '/'));
    auto const fail = [&] {
        convert::write_line(out, format_error);
        f.error = true;
        return f;
    };
    if (records > max_records) return fail();
    FormatCursor cur(text);
    cur.skip('(');
    if (type == 1) {
        if (cur.peek() != 'A') return fail();
        f.name_width = cur.number(',');
    }
    f.leading_blanks = cur.number('X');
    cur.skip(',');
    cur.skip('(');
    for (int r = 0; r < records; ++r) {
        Record rec;
        rec.loci = cur.number('(');
        rec.skip = cur.number('X');
        cur.skip(',');
        rec.first_width = cur.number(',');
        if (type == 1) {
            rec.second_width = cur.number(')');
        } else {
            rec.second_width = cur.number(',');
            if (cur.item(',') != "1X") {
                f.records.push_back(rec);
                return fail();
            }
            rec.count_width = cur.number(type == 2 ? ')' : '.');
            if (type == 3) (void)cur.item(')');
        }
        f.records.push_back(rec);
        if (!cur.skip('/')) break;
    }
    return f;
}

void write_description(std::ostream& out, Format const& f, int type, int nloc)
{
    convert::write_line(out, "#Number of lines=" + std::to_string(f.records.size()));
    std::string const lead = type == 3 ? "#Name field has lenght " : "#Name field has length ";
    convert::write_line(out, lead + std::to_string(f.name_width) + (type == 1 ? " followed by " : " then ") +
                                 std::to_string(f.leading_blanks) + " blanks");
    convert::write_line(out, (type == 1 ? "#There are " : "#We have ") + std::to_string(nloc) + " loci, ");
    for (std::size_t l = 0; l < f.records.size(); ++l) {
        Record const& r = f.records[l];
        std::string text = "#\tformat of line number " + std::to_string(l) + " : " + std::to_string(r.loci) +
                           " loci, (" + std::to_string(r.skip) + "X, A" + std::to_string(r.first_width) + ", A" +
                           std::to_string(r.second_width);
        if (type != 1) text += ", 1X, I" + std::to_string(r.count_width);
        convert::write_line(out, text + ")");
    }
    bool const compatible = f.loci() == nloc;
    switch (type) {
    case 1:
        convert::write_line(out, compatible ? "#The given number of loci is compatible with the actual number of loci"
                                            : "#!!!#The given number of loci is not compatible with the actual number of loci!!!");
        break;
    case 2:
        convert::write_line(out, compatible ? "#Nb of Loci is compatible" : "#!!!!Nb of Loci is not compatible!!!");
        break;
    default:
        convert::write_line(out, compatible ? "#Nb of Loci are compatible" : "#!!!!Nb of Loci are not compatible!!!");
        break;
    }
    convert::write_line(out, "");
    convert::write_line(out, "");
    convert::write_line(out, "[Data]");
    convert::write_line(out, "\t [[Samples]]");
}

std::string field(std::string const& line, std::size_t at, int width)
{
    return at < line.size() ? line.substr(at, static_cast<std::size_t>(width)) : "";
}

// Data type 1: one individual per line (and per further record, one more
// line), until a line "NEXT".
void read_individuals(std::istream& in, std::ostream& out, Format const& f, int samples)
{
    // A NOTU beyond the samples of the file ends at the end of the input.
    for (int s = 0; s < samples && in; ++s) {
        std::string name_line;
        (void)convert::read_line(in, name_line);
        convert::write_line(out, "\t\t SampleName=\"" + name_line + "\"");
        convert::write_line(out, "\t\t SampleSize= 100  #Wrong on purpose,  but it does not matter here ");
        convert::write_line(out, "\t\t SampleData={");
        std::string line;
        while (convert::read_line(in, line)) {
            if (line == "NEXT") {
                convert::write_line(out, "}");
                break;
            }
            std::string const name = line.substr(0, static_cast<std::size_t>(f.name_width));
            std::string first, second;
            std::size_t column = static_cast<std::size_t>(f.name_width) + static_cast<std::size_t>(f.leading_blanks);
            for (std::size_t r = 0; r < f.records.size(); ++r) {
                if (r > 0) {
                    if (!convert::read_line(in, line)) break;
                    column = 0;
                }
                Record const& rec = f.records[r];
                // Fields past the line's end are empty: the texts end there.
                for (int l = 0; l < rec.loci && column < line.size(); ++l) {
                    column += static_cast<std::size_t>(rec.skip);
                    first += field(line, column, rec.first_width) + " ";
                    column += static_cast<std::size_t>(rec.first_width);
                    second += field(line, column, rec.second_width) + " ";
                    column += static_cast<std::size_t>(rec.second_width);
                    if (rec.skip == 0 && rec.first_width == 0 && rec.second_width == 0)
                        break;   // every further field is empty
                }
            }
            convert::write_line(out, name + " 1 " + first);
            if (!f.records.empty() && f.records[0].second_width != 0) convert::write_line(out, "\t\t " + second);
        }
    }
}

// The groups of one data line of types 2 and 3: the genotype and the number
// of its carriers.
struct Group {
    std::string first;
    std::string second;
    long count = 0;
};

// Takes the groups of one data line. False, with the field in bad_field,
// when a frequency field holds no frequency: its digits, with the decimal
// point implied after the first, give a value from 0 to below 10, and
// anything else came from a sign or an exponent (a value such as 0 x 10^big,
// which is not a number, or 9 x 10^30, which no count can hold).
bool groups_of(std::string const& line, Format const& f, Record const& rec, int type, long size,
               std::vector<Group>& groups, std::string& bad_field)
{
    groups.clear();
    std::size_t column = static_cast<std::size_t>(f.leading_blanks);
    while (column < line.size()) {
        Group g;
        column += static_cast<std::size_t>(rec.skip);
        g.first = field(line, column, rec.first_width);
        column += static_cast<std::size_t>(rec.first_width);
        g.second = field(line, column, rec.second_width);
        column += static_cast<std::size_t>(rec.second_width) + 1;
        std::string const count = field(line, column, rec.count_width);
        column += static_cast<std::size_t>(std::max(rec.count_width, 1));
        if (type == 2) {
            g.count = my_atoi(count.c_str());
        } else {
            // A frequency with its decimal point after the first digit;
            // blanks count as 0.
            std::string digits = count;
            for (char& c : digits)
                if (c == ' ') c = '0';
            std::string const value = digits.empty() ? "0" : digits.substr(0, 1) + "." + digits.substr(1);
            double const frequency = my_atof(value.c_str());
            if (!(frequency >= 0 && frequency < 10)) {
                bad_field = count;
                return false;
            }
            g.count = static_cast<long>(frequency * static_cast<double>(size));
        }
        groups.push_back(g);
    }
    return true;
}

// Data types 2 and 3: per sample, its name line (type 3: then its size),
// then the lines of each locus. A field that holds no frequency ends the
// reading.
void read_genotype_counts(std::istream& in, std::ostream& out, Format const& f, int type, int samples, int nloc)
{
    std::vector<Group> groups;
    std::string bad_field;
    long made = 0;   // individuals of the samples so far
    for (int s = 0; s < samples && in; ++s) {
        std::string name;
        (void)convert::read_line(in, name);
        if (name == "NEXT") (void)convert::read_line(in, name);
        convert::write_line(out, "\t\t SampleName=\"" + name + "\"");
        long size = 0;
        if (type == 3) {
            std::string line;
            (void)convert::read_line(in, line);
            size = line.size() > 8 ? my_atoi(line.substr(8).c_str()) : 0;
        }
        std::vector<std::string> first, second;
        long in_sample = 0;   // individuals of the sample's first locus
        for (int locus = 0; locus < std::max(nloc, 1) && in; ++locus) {
            std::size_t index = 0;
            for (Record const& rec : f.records) {
                std::string line;
                if (!convert::read_line(in, line)) break;
                if (!groups_of(line, f, rec, type, size, groups, bad_field)) {
                    refuse(out, "the frequency field \"" + bad_field + "\" of sample \"" + name +
                                    "\" holds no frequency");
                    return;
                }
                for (Group const& g : groups) {
                    long count = g.count;
                    if (locus == 0 && count > max_individuals - made) {
                        refuse_individuals(out, name, count, made);
                        return;
                    }
                    if (locus == 0 && type == 3 && count > size - in_sample) {
                        refuse_frequencies(out, name, in_sample + count, size);
                        return;
                    }
                    if (locus == 0) {
                        made += std::max(0L, count);
                        in_sample += std::max(0L, count);
                    }
                    // Later loci only add to the individuals of the first.
                    if (locus > 0) count = std::min(count, static_cast<long>(first.size() - index));
                    for (long k = 0; k < count; ++k) {
                        if (locus == 0) {
                            first.push_back(g.first);
                            second.push_back(g.second);
                        } else {
                            first[index] += " " + g.first;
                            second[index] += " " + g.second;
                            ++index;
                        }
                    }
                }
            }
        }
        long const written_size = type == 3 ? size : static_cast<long>(first.size());
        convert::write_line(out, "\t\t SampleSize=" + std::to_string(written_size));
        convert::write_line(out, "\t\t SampleData={");
        for (std::size_t k = 0; k < first.size(); ++k) {
            convert::write_line(out, "ind" + std::to_string(k + 1) + "   1   " + first[k]);
            convert::write_line(out, "      " "       " + second[k]);
        }
        out << "}" << "\n\n";
    }
}

}  // namespace

void imp_exp::read_biosys()
{
    std::ostream& out = *out_stream;
    Input in(*this, input_name.text());
    std::string title;
    while (convert::read_line(in, title) && title.empty()) {
    }
    convert::write_line(out, "[Profile]");
    convert::write_line(out, "\t Title= \" " + title + " \"");
    std::string line;
    (void)convert::read_line(in, line);
    int samples = 0;
    int nloc = 0;
    for (Pair const& p : pairs_of(line)) {
        if (p.key == "NOTU") samples = my_atoi(p.value.c_str());
        if (p.key == "NLOC") nloc = my_atoi(p.value.c_str());
    }
    out << "\t NbSamples=" << samples << "\n"
        << "\t GenotypicData=1\n"
        << "\t GameticPhase=0\n"
        << "\t DataType=STANDARD\n"
        << "\t MissingData=\"?\"\n"
        << "\t LocusSeparator=WHITESPACE\n\n";
    convert::write_line(out, "#The locus listing of Mega has been commented out");
    while (convert::read_line(in, line)) {
        convert::write_line(out, "#" + line);
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("STEP DATA") != std::string::npos) break;
    }
    convert::write_line(out, "#");
    convert::write_line(out, "#");
    (void)convert::read_line(in, line);
    std::vector<Pair> const type_pairs = pairs_of(line);
    int const type = !type_pairs.empty() && type_pairs[0].at == 0 && type_pairs[0].key == "DATYP"
                         ? my_atoi(type_pairs[0].value.c_str())
                         : 0;
    if (type < 1 || type > 3) return;
    std::string format;
    (void)convert::read_line(in, format);
    Format const f = parse_format(format, type, out);
    if (f.has_negative_width()) {
        refuse(out, "a field of the format \"" + format + "\" has a negative width");
        return;
    }
    if (type != 1 && f.has_empty_allele()) {
        // Every genotype would lack an allele, which no project can hold:
        // refused before a count makes up to a million of them.
        refuse(out, "an allele field of the format \"" + format + "\" has no width");
        return;
    }
    write_description(out, f, type, nloc);
    if (type == 1)
        read_individuals(in, out, f, samples);
    else
        read_genotype_counts(in, out, f, type, samples, nloc);
}

namespace {

// The text padded with blanks to width, or cut to it.
std::string fitted(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

std::string allele_name(TPopHaplotype const* h, long locus)
{
    return h != nullptr && locus < h->alleles.count() && h->alleles[locus] != nullptr ? h->alleles[locus]->name.text()
                                                                                      : "";
}

}  // namespace

void imp_exp::write_biosys()
{
    std::ostream& out = *out_stream;
    Project& p = *project;
    if (p.Profile.GenotypicData == 0) {
        convert::write_line(out, "  It is not possible to translate Haplotypic data into the\n  BIOSYS format.");
        return;
    }
    Samples& samples = *p.SampleSet;
    TAlleleDB const& db = p.AlleleDatabase;
    long const notu = samples.count();
    long nloc = 0;
    long nall = 0;
    std::size_t width = 0;
    if (notu > 0) {
        nloc = db.loci.count();
        for (long l = 0; l < nloc; ++l) {
            TLocus const& locus = *db.loci[l];
            if (locus.alleles.count() >= 2) nall += locus.alleles.count() - 1;
            for (long a = 0; a < locus.alleles.count(); ++a)
                width = std::max(width, static_cast<std::size_t>(locus.alleles[a]->name.length()));
        }
        nall *= notu;
    }
    convert::write_line(out, p.Profile.Title.text());
    convert::write_line(out, "NOTU=" + std::to_string(notu) + ", NLOC=" + std::to_string(nloc) +
                                 ", NALL=" + std::to_string(nall) + ", CRT;");
    convert::write_line(out, std::string("(").append(std::to_string(nloc)).append("(1X,A7))"));
    for (long i = 0; i < nloc; ++i) out << (i < 10 ? "LOCI0" : "LOCI") << i << ' ';
    out << "\n\n" << "STEP DATA:\n";
    convert::write_line(out, "DATYP=1,ALPHA");
    convert::write_line(out, "(A7,3X," + std::to_string(nloc) + "(1X,A" + std::to_string(width) + ",A" +
                                 std::to_string(width) + "))");
    for (long s = 0; s < notu; ++s) {
        Population const& sample = *samples.Populations[s];
        convert::write_line(out, fitted(std::to_string(s), 4) + fitted(sample.name.text(), 16));
        for (long f = 0; f < sample.phenotypes.phenotypes.count(); ++f) {
            TPhenotype const& ph = *sample.phenotypes.phenotypes[f];
            std::string line = fitted(ph.name.text(), 7) + "   ";
            for (long l = 0; l < nloc; ++l)
                line.append(" ")
                    .append(fitted(allele_name(ph.pseudoHapl1.get(), l), width))
                    .append(fitted(allele_name(ph.pseudoHapl2.get(), l), width));
            long const copies = model::whole_count(ph.count + 0.1);
            for (long k = 0; k < copies; ++k) convert::write_line(out, line);
        }
        convert::write_line(out, "NEXT");
    }
    convert::write_line(out, "END;");
}
