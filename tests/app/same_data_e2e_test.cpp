// One data set, one answer: a project written in another way that holds
// the same data gives the same numbers (the metamorphic test).
//
// Every example project of examples/ and the fixtures below run with every
// analysis and every batch summary file on, then once for each way of
// writing them in the table `transformations`, in the same random stream
// (the clock that seeds it is fixed). Each run's numbers are compared with
// the project's as written: those of the result document (by section, table
// and label) and of every summary and spectrum file (by file, row and
// column). Where the rewriting keeps the random stream as it was (line ends,
// folder, case of the bases) every number must be the same; otherwise only
// the deterministic ones (Monte-Carlo values are drawn in another order).
// Where samples, loci or sites come in another order the rows and columns
// of a table follow them, and each table is compared as a sorted list of
// its numbers. Then each analysis runs alone and prints every deterministic
// number it shares with the run of all analyses exactly as that run does,
// and each section of its document reads as in that run: the same lines,
// numbers drawn from the random stream in the same format.
//
// The outputs that must depend on a rewriting are named with the reason in
// the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

using namespace result_numbers;
namespace fs = std::filesystem;

// ------------------------------------------------------------ projects

// A project's lines by what they hold: the data lines of a haplotype list
// ("id data"), the first line of a sample entry ("id count data") and the
// second line of a genotype ("data").
enum class Role { other, list, first, second };

struct Line {
    Role role = Role::other;
    std::string text;
};

struct Sample {
    std::vector<Line> head;                  // SampleName=... up to SampleData={
    std::vector<std::vector<Line>> entries;  // one line, or two for a genotype
    std::string close = "}";
};

struct Project {
    std::vector<Line> head;   // the profile and the haplotype list, up to [[Samples]]
    std::vector<Sample> samples;
    std::vector<Line> tail;   // [[Structure]] and what follows
    bool genotypic = false;
    bool unphased = false;
    bool whitespace = false;   // loci separated by blanks, else one character per site
    bool dna = false;

    std::string text() const
    {
        std::string out;
        auto put = [&out](std::vector<Line> const& lines) {
            for (Line const& l : lines) out += l.text + "\n";
        };
        put(head);
        for (Sample const& s : samples) {
            put(s.head);
            for (auto const& entry : s.entries) put(entry);
            out += s.close + "\n";
        }
        put(tail);
        return out;
    }
};

bool has(std::string const& text, std::string const& what)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ') squeezed += c;
    return squeezed.find(what) != std::string::npos;
}

Project parse(std::string const& text)
{
    Project p;
    p.genotypic = has(text, "GenotypicData=1");
    p.unphased = p.genotypic && !has(text, "GameticPhase=1");
    p.whitespace = has(text, "LocusSeparator=WHITESPACE");
    p.dna = has(text, "DataType=DNA");
    enum { head, list, samples, data, tail } at = head;
    int inEntry = 0;
    for (std::string const& raw : lines_of(text)) {
        std::string const t = trimmed(raw);
        Line line{Role::other, raw};
        if (at == head && t.starts_with("[[Samples]]")) {
            p.head.push_back(line);
            at = samples;
        } else if (at == head || at == list) {
            if (at == list && t.starts_with("}")) at = head;
            else if (at == list && !t.empty() && t[0] != '#') line.role = Role::list;
            if (t.starts_with("HaplList")) at = list;
            p.head.push_back(line);
        } else if (at == samples && t.starts_with("[[")) {
            at = tail;
            p.tail.push_back(line);
        } else if (at == samples) {
            if (t.starts_with("SampleName")) p.samples.emplace_back();
            if (p.samples.empty()) {
                p.head.push_back(line);
                continue;
            }
            p.samples.back().head.push_back(line);
            if (t.starts_with("SampleData")) at = data;
        } else if (at == data) {
            if (t.starts_with("}")) {
                p.samples.back().close = raw;
                at = samples;
            } else if (!t.empty()) {
                bool const second = p.genotypic && inEntry == 1;
                line.role = second ? Role::second : Role::first;
                if (second)
                    p.samples.back().entries.back().push_back(line);
                else
                    p.samples.back().entries.push_back({line});
                inEntry = p.genotypic ? 1 - inEntry : 0;
            }
        } else {
            p.tail.push_back(line);
        }
    }
    return p;
}

std::vector<std::string> tokens_of(std::string const& text)
{
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string t; in >> t && t[0] != '#';) tokens.push_back(t);
    return tokens;
}

// The number of tokens before the data of a line of this role.
std::size_t data_from(Role role)
{
    return role == Role::first ? 2 : role == Role::list ? 1 : 0;
}

// Rewrites the data of every data line: f gets the loci of the line (each
// whitespace-separated token, or each character of a sequence) and the
// role of the line.
void map_loci(Project& p, std::function<void(std::vector<std::string>&, Role)> const& f)
{
    auto rewrite = [&](Line& line) {
        if (line.role == Role::other) return;
        std::vector<std::string> tokens = tokens_of(line.text);
        std::size_t const from = data_from(line.role);
        if (tokens.size() <= from) return;   // an identifier given again, or a haplotype of the list
        std::vector<std::string> loci;
        if (p.whitespace)
            loci.assign(tokens.begin() + static_cast<long>(from), tokens.end());
        else
            for (std::size_t k = from; k < tokens.size(); ++k)
                for (char c : tokens[k]) loci.emplace_back(1, c);
        f(loci, line.role);
        std::string out = "    ";
        for (std::size_t k = 0; k < from; ++k) out += tokens[k] + " ";
        for (std::size_t k = 0; k < loci.size(); ++k) out += (p.whitespace && k > 0 ? " " : "") + loci[k];
        line.text = out;
    };
    for (Line& l : p.head) rewrite(l);
    for (Sample& s : p.samples)
        for (auto& entry : s.entries)
            for (Line& l : entry) rewrite(l);
}

// ------------------------------------------------------------ rewritings

using Rewrite = std::function<std::string(std::string const&)>;

Rewrite on_project(std::function<void(Project&)> f)
{
    return [f](std::string const& text) {
        Project p = parse(text);
        f(p);
        return p.text();
    };
}

void reverse_entries(Project& p)
{
    for (Sample& s : p.samples) std::reverse(s.entries.begin(), s.entries.end());
}

void shuffle_entries(Project& p)
{
    std::mt19937 generator(73);
    for (Sample& s : p.samples) std::shuffle(s.entries.begin(), s.entries.end(), generator);
}

void reverse_samples(Project& p)
{
    std::reverse(p.samples.begin(), p.samples.end());
}

// The groups of the structure in reverse order.
void reverse_groups(Project& p)
{
    std::vector<std::vector<Line>> groups;
    std::vector<Line> before;
    std::vector<Line> after;
    for (Line const& l : p.tail) {
        std::string const t = trimmed(l.text);
        bool const open = !groups.empty() && groups.back().back().text.find('}') == std::string::npos;
        if (t.starts_with("Group=") || t.starts_with("Group ="))
            groups.push_back({l});
        else if (open)
            groups.back().push_back(l);
        else
            (groups.empty() ? before : after).push_back(l);
    }
    std::reverse(groups.begin(), groups.end());
    p.tail = before;
    for (auto const& g : groups) p.tail.insert(p.tail.end(), g.begin(), g.end());
    p.tail.insert(p.tail.end(), after.begin(), after.end());
}

void reverse_loci(Project& p)
{
    map_loci(p, [](std::vector<std::string>& loci, Role) { std::reverse(loci.begin(), loci.end()); });
}

// Two blanks wherever one stands between the loci of a data line: a run of
// separators reads as one separator.
void blanks_doubled(Project& p)
{
    if (!p.whitespace) return;
    map_loci(p, [](std::vector<std::string>& loci, Role) {
        for (std::size_t k = 1; k < loci.size(); ++k) loci[k] = " " + loci[k];
    });
}

// The first entry of each sample with a count of 2 or more given as two
// lines: the entry with its count less one, then its identifier with 1.
void split_count(Project& p)
{
    if (p.genotypic) return;
    for (Sample& s : p.samples)
        for (std::size_t e = 0; e < s.entries.size(); ++e) {
            std::vector<std::string> tokens = tokens_of(s.entries[e][0].text);
            double count = 0;
            if (tokens.size() < 2 || !is_number(tokens[1], count) || count < 2) continue;
            std::string first = "    " + tokens[0] + " " + std::to_string(static_cast<int>(count) - 1);
            for (std::size_t k = 2; k < tokens.size(); ++k) first += " " + tokens[k];
            s.entries[e][0].text = first;
            s.entries.insert(s.entries.begin() + static_cast<long>(e) + 1,
                             {Line{Role::first, "    " + tokens[0] + " 1"}});
            break;
        }
}

// The two alleles of every individual of unknown phase swapped at the loci
// of even index.
void swap_alleles(Project& p)
{
    if (!p.unphased) return;
    for (Sample& s : p.samples)
        for (auto& entry : s.entries) {
            if (entry.size() != 2) continue;
            std::vector<std::string> a = tokens_of(entry[0].text);
            std::vector<std::string> b = tokens_of(entry[1].text);
            if (!p.whitespace || a.size() != b.size() + 2) continue;
            for (std::size_t l = 0; l < b.size(); l += 2) std::swap(a[l + 2], b[l]);
            auto join = [](std::vector<std::string> const& t) {
                std::string out = "   ";
                for (std::string const& x : t) out += " " + x;
                return out;
            };
            entry[0].text = join(a);
            entry[1].text = join(b);
        }
}

void lower_case_bases(Project& p)
{
    if (!p.dna) return;
    map_loci(p, [](std::vector<std::string>& loci, Role) {
        for (std::string& l : loci)
            for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
}

// The bases an ambiguity code or N allows, one bit per base A, C, G, T;
// 0 for every other character.
int allowed_bases(char c)
{
    static std::string const characters = "ACGTRYMKSWBDHVN";
    static int const bases[] = {1, 2, 4, 8, 1 | 4, 2 | 8, 1 | 2, 4 | 8, 2 | 4, 1 | 8, 14, 13, 11, 7, 15};
    std::size_t const at = characters.find(c);
    return at == std::string::npos ? 0 : bases[at];
}

// At every site where the sequences hold one base and, besides it, only N
// or codes that allow that base (G with N or R), those are written as the
// base: the site holds the one base either way. A sequence shorter than
// the others, or a site with another character, is left as it is.
void ambiguity_at_one_base_sites_resolved(Project& p)
{
    if (!p.dna || p.whitespace) return;
    std::vector<int> bases;       // per site: the bases met (bits)
    std::vector<int> allowed;     // per site: the bases every character allows
    map_loci(p, [&](std::vector<std::string>& loci, Role) {
        if (loci.size() > bases.size()) {
            bases.resize(loci.size(), 0);
            allowed.resize(loci.size(), 15);
        }
        for (std::size_t k = 0; k < loci.size(); ++k) {
            char const c = loci[k][0];
            int const b = allowed_bases(c);
            if (c == 'A' || c == 'C' || c == 'G' || c == 'T') bases[k] |= b;
            allowed[k] &= b;
        }
    });
    map_loci(p, [&](std::vector<std::string>& loci, Role) {
        for (std::size_t k = 0; k < loci.size(); ++k) {
            int const base = bases[k];
            bool const one_base = base != 0 && (base & (base - 1)) == 0 && (allowed[k] & base) != 0;
            if (one_base && allowed_bases(loci[k][0]) != base) loci[k] = std::string(1, "ACGT"[std::countr_zero(static_cast<unsigned>(base))]);
        }
    });
}

std::string crlf(std::string const& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// How two runs are compared.
enum class Stream {
    same,    // the rewriting draws the same random numbers: every number is compared
    other    // only the deterministic numbers
};

struct Transformation {
    char const* name;
    Rewrite rewrite;
    Stream stream;
    bool reordered;          // samples, loci or sites in another order: each table as a sorted list
    char const* folder;      // the folder the project is run in (a fresh one in the test's directory)
    std::set<std::string> depends;   // outputs (files, or sections) that must change, with why below
};

std::vector<Transformation> const& transformations()
{
    static std::vector<Transformation> const table = {
        // l_d_val.sum writes for each pair of loci the values of its last
        // allele pair (D and R change sign with it), and the alleles are
        // listed in the order they are first met.
        {"entries reversed", on_project(reverse_entries), Stream::other, false, "reversed", {"l_d_val.sum"}},
        {"entries shuffled", on_project(shuffle_entries), Stream::other, false, "shuffled", {"l_d_val.sum"}},
        {"samples reversed", on_project(reverse_samples), Stream::other, true, "samples", {"l_d_val.sum"}},
        {"groups reversed", on_project(reverse_groups), Stream::other, true, "groups", {}},
        // Likewise for l_d_val.sum; the per-locus tables and l_d_pro.sum
        // number the loci in their order (pooled() leaves the numbers of
        // the document's tables out).
        {"loci or sites reversed", on_project(reverse_loci), Stream::other, true, "loci",
         {"l_d_val.sum", "l_d_pro.sum"}},
        {"a count split over two lines", on_project(split_count), Stream::other, false, "split", {}},
        {"alleles of unknown phase swapped", on_project(swap_alleles), Stream::other, false, "swapped", {}},
        {"lower-case bases", on_project(lower_case_bases), Stream::same, false, "lower", {}},
        {"two blanks between loci", on_project(blanks_doubled), Stream::same, false, "blanks", {}},
        // The nucleotide composition counts the bases, and an N or a code
        // is none (nucl_comp.sum and the composition of each sample of the
        // alignment fixture, the one project with such sites); the tables
        // of estimated haplotype frequencies name each haplotype by its
        // sequence.
        {"N or a code at a site of one base written as that base", on_project(ambiguity_at_one_base_sites_resolved),
         Stream::other, false, "resolved",
         {"nucl_comp.sum", "== Haplotypes frequency estimation", "== Molecular diversity indices : (first) |  | A ",
          "== Molecular diversity indices : (first) |  | C ", "== Molecular diversity indices : (first) |  | G ",
          "== Molecular diversity indices : (first) |  | T ", "== Molecular diversity indices : (second) |  | A ",
          "== Molecular diversity indices : (second) |  | C ", "== Molecular diversity indices : (second) |  | G ",
          "== Molecular diversity indices : (second) |  | T ", "== Molecular diversity indices : (third) |  | A ",
          "== Molecular diversity indices : (third) |  | C ", "== Molecular diversity indices : (third) |  | G ",
          "== Molecular diversity indices : (third) |  | T "}},
        {"CR LF line ends, in a folder with blanks and dots", crlf, Stream::same, false, "a folder. with blanks..",
         {}},
    };
    return table;
}

// ------------------------------------------------------------ runs

// Every analysis (bit 2048, 4096 and 32768 have no section of their own or
// want a run alone; 65536 a Mantel section) with small counts.
constexpr long all_analyses = 1 | 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 8192 | 16384;

std::string settings_for(long tasks)
{
    return "TaskNumber=" + std::to_string(tasks) +
           "\nXMLOutput=0\nComputeTheta=15\nComputeStandardDiversityIndices=1\nMismatchDemogExp=1\n"
           "MismatchSpatialExp=1\nMismatchSpatialExpNumParams=3\nNumBootExpDem=2\nComputeAllHaplotypesEM=1\n"
           "InitialConditionsEM=2\nMakeExactTestLD=1\nMarkovChainStepsLD=20\nMarkovChainDememorisationStepsLD=10\n"
           "ComputeDvalues=1\nMakeHWExactTest=1\nMarkovChainStepsHW=200\nMarkovChainDememorisationStepsHW=20\n"
           "NumSimulFuTest=10\nNumIterationsNeutralityTests=10\nHaplAMOVA=1\nLocByLocAMOVA=1\n"
           "NumPermutationsAMOVA=10\nComputePairwiseFST=1\nPrintFstVals=1\nTestSignificancePairewiseFST=1\n"
           "NumPermutationsFST=10\nPrintConcestryCoeff=1\nPrintSlatkinsDist=1\nPrintMissIntermatchs=1\n"
           "NumPermutPopDiff=100\nNumDememoPopDiff=10\nComputePopSFS=1\nComputeJointSFS=1\n";
}

char const* const every_summary_file =
    "all summary files\n_GENE_DIVERSITY_\n_NUCLEOTIDE_COMPOSITION_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n_THETA_\n"
    "_LINKAGE_DISEQUILIBRIUM_\n_HARDY_WEINBERG_\n_TAJIMA_\n_FU_FS_\n_EWENS_WATTERSON_\n_CHAKRABORTY_\n"
    "_PAIRWISE_DIST_\n_AMOVA_RES_\n_ALLELE_FREQS_\n";

struct Results {
    Numbers document;      // every number of the document
    Numbers deterministic; // its deterministic numbers
    Numbers files;         // the summary and spectrum files
    std::string htm;       // the document as written
    std::string folder;    // the folder the run was in
};

// Summary-file columns whose values come from the random stream: P values
// of permutations and simulations (in pairdist.sum and pairdiff.sum the
// triangles below the titles "p-Values matrix : ...", "PXY P value : ..."
// and "Corrected PXY P value : ..."; the distance and difference triangles
// above them are deterministic), expected values from simulations, the
// spatial expansion fit (started at random) and the counts of significant
// pairs of loci.
bool monte_carlo(std::string const& file, Printed const& value)
{
    static std::set<std::string> const columns = {
        "ewens.sum exp_F", "ewens.sum p_Ewens_Watt", "ewens.sum p_exact_Slatkin", "fu_fs.sum Prob(sim_Fs <=obs_Fs)",
        "fu_fs.sum P( Fs <= 0", "tajima.sum P-value simul.", "tajima.sum Prob(Simulated D <= 0)",
        "l_d_pro.sum l_d_proba", "l_d_pro.sum s.d.", "l_d_proIBD.sum P_Chi2_resamp", "hw.sum HWEPval",
        "hw.sum deltaPval", "amovares.sum P(Va)", "amovares.sum P(Vb)", "amovares.sum P(Vc)", "amovares.sum P(Vd)",
        "mismatch_sp3.sum theta0", "mismatch_sp3.sum tau", "mismatch_sp3.sum theta", "mismatch_sp3.sum M",
        "mismatch_sp3.sum converged", "mismatch_sp4.sum theta0", "mismatch_sp4.sum tau", "mismatch_sp4.sum theta",
        "mismatch_sp4.sum M", "mismatch_sp4.sum converged"};
    bool const p_matrix = (file == "pairdist.sum" || file == "pairdiff.sum") &&
                          (value.table.starts_with("p-Values matrix") || value.table.starts_with("PXY P value") ||
                           value.table.starts_with("Corrected PXY P value"));
    return columns.count(file + " " + value.column) > 0 || p_matrix || file == "link_dis.sum" ||
           file == "ld_dis.xl";
}

Numbers deterministic_files(Numbers const& files)
{
    Numbers kept;
    for (auto const& [key, values] : files) {
        std::string const file = key.substr(0, key.find(" | "));
        std::vector<Printed> const& all = values;
        std::vector<Printed> some;
        for (Printed const& v : all)
            if (!monte_carlo(file, v)) some.push_back(v);
        kept[key] = some;
    }
    return kept;
}

class SameData : public TavicoreTest, public ::testing::WithParamInterface<char const*> {
protected:
    // Runs the project text as name.tvp in folder with the settings.
    Results run(std::string const& folder, std::string const& name, std::string const& project,
                std::string const& settings)
    {
        fs::path const at = fs::path(dir) / folder;
        fs::create_directories(at);
        write_file((at / (name + ".tvp")).string(), project);
        write_file((at / (name + ".tvs")).string(), settings);
        write_file((at / "glbstreams.txt").string(), every_summary_file);
        TavicoreRun const r =
            run_tavicore(at, {name + ".tvp", name + ".tvs", "run_silent"}, RLIM_INFINITY, fixed_seed_environment());
        EXPECT_EQ(r.status, 0) << folder << "/" << name << "\n" << r.out << r.err;
        std::string const htm = read_file((at / (name + ".res") / (name + ".htm")).string());
        Numbers files = summary_numbers(at);
        Numbers const spectra = summary_numbers(at / (name + ".res"));
        files.insert(spectra.begin(), spectra.end());
        return {document_numbers(htm, Which::every), document_numbers(htm), files, htm, at.string()};
    }
};

// The differences of other from base: every value of base that other
// lacks or prints otherwise (exact: the same text), and the keys of other
// that base lacks.
std::vector<std::string> differences(Numbers const& base, Numbers const& other, bool exact,
                                     std::set<std::string> const& depends)
{
    auto left_out = [&depends](std::string const& key) {
        for (std::string const& d : depends)
            if (key.starts_with(d)) return true;
        return false;
    };
    auto show = [](std::vector<Printed> const& v) {
        std::string s;
        for (Printed const& p : v) s += " " + p.text;
        return s.size() > 200 ? s.substr(0, 200) + " ..." : s;
    };
    std::vector<std::string> found;
    for (auto const& [key, numbers] : base) {
        if (left_out(key)) continue;
        auto const at = other.find(key);
        if (at == other.end()) {
            found.push_back("no value for " + key + " (was" + show(numbers) + ")");
            continue;
        }
        bool same = at->second.size() == numbers.size();
        for (std::size_t k = 0; same && k < numbers.size(); ++k)
            same = exact ? numbers[k].text == at->second[k].text : agree(numbers[k], at->second[k]);
        if (!same) found.push_back(key + ":" + show(numbers) + " became" + show(at->second));
    }
    for (auto const& [key, numbers] : other)
        if (!left_out(key) && !base.count(key)) found.push_back("new value " + key + ":" + show(numbers));
    return found;
}

// ------------------------------------------------------------ section texts

// A line cut at its numbers: texts at the even places, numbers (as
// printed) at the odd ones.
std::vector<std::string> pieces_of(std::string const& line)
{
    static std::regex const number(R"(-?[0-9]+(\.[0-9]*)?(e[-+][0-9]+)?)");
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (auto m = std::sregex_iterator(line.begin(), line.end(), number); m != std::sregex_iterator(); ++m) {
        pieces.push_back(line.substr(from, static_cast<std::size_t>(m->position()) - from));
        pieces.push_back(m->str());
        from = static_cast<std::size_t>(m->position() + m->length());
    }
    pieces.push_back(line.substr(from));
    return pieces;
}

std::string without_blanks(std::string t)
{
    std::erase_if(t, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return t;
}

bool is_rule(std::string const& line)
{
    std::string const t = trimmed(line);
    return t.find_first_not_of("=-") == std::string::npos;
}

// The result document's lines by table: a table starts at a "== "
// heading or at a title between two dash lines (the summary tables of the
// samples), and holds the lines up to the next one, keyed by heading,
// title, the text before the line's first number and its occurrence there
// (so that a line of a table that the run of all analyses makes longer,
// such as a summary table, is found by its label). Empty lines and rules
// are left out: the rule above a heading or title has its length. The
// folder of the run reads "<folder>" (the runs are made in folders of
// their own); the trailer of the run, from its line of slashes on, is left
// out (it holds the date and the computing time).
std::map<std::string, std::string> lines_by_table(Results const& r)
{
    std::string text;
    for (bool tag = false; char c : r.htm) {
        if (c == '<') tag = true;
        if (!tag) text += c;
        if (c == '>') tag = false;
    }
    for (std::size_t at = 0; (at = text.find(r.folder, at)) != std::string::npos;)
        text.replace(at, r.folder.size(), "<folder>");
    std::vector<std::string> const lines = lines_of(text);
    std::map<std::string, std::string> table;
    std::map<std::string, int> seen;
    std::string heading;
    std::string title;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const t = trimmed(lines[i]);
        if (t.starts_with("////")) heading.clear();
        // The spectra are written within the summary of computations,
        // before its tables of the mismatch and neutrality tests.
        if (t.starts_with("== Site Frequency Spectrum")) {
            title = t;
            continue;
        }
        if (t.starts_with("== ")) {
            heading = t + " #" + std::to_string(seen[t]++);
            title.clear();
            continue;
        }
        bool const titled = i > 0 && i + 1 < lines.size() && is_dash_line(lines[i - 1]) &&
                            is_dash_line(lines[i + 1]) && pieces_of(t).size() == 1 && !is_rule(t);
        if (titled) title = t;
        if (heading.empty() || t.empty() || is_rule(t)) continue;
        std::string const key = heading + " | " + title + " | " + without_blanks(pieces_of(t)[0]);
        table[key + " #" + std::to_string(seen[key]++)] = lines[i];
    }
    return table;
}

// Whether one number format prints both texts: fixed notation with the
// same decimals, the default notation without trailing zeros (any
// precision that covers both), or the default notation with a shown point
// and the same number of significant digits.
bool same_format(std::string const& a, std::string const& b)
{
    struct Shape {
        bool exponent;
        bool point;
        std::size_t decimals;   // digits after the point
        bool trimmed;           // no trailing zero after the point, no point last
        std::size_t digits;     // significant digits, zeros after the point counted
    };
    auto shape_of = [](std::string const& t) {
        std::string const mantissa = t.substr(0, t.find('e'));
        std::size_t const point = mantissa.find('.');
        Shape s{t.find('e') != std::string::npos, point != std::string::npos, 0, true, 0};
        s.decimals = s.point ? mantissa.size() - point - 1 : 0;
        s.trimmed = !s.point || (s.decimals > 0 && mantissa.back() != '0');
        std::string digits;
        for (char c : mantissa)
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        std::size_t const first = digits.find_first_not_of('0');
        s.digits = first == std::string::npos ? digits.size() : digits.size() - first;
        return s;
    };
    Shape const x = shape_of(a);
    Shape const y = shape_of(b);
    if (x.exponent == y.exponent && x.point == y.point && x.decimals == y.decimals) return true;
    if (x.trimmed && y.trimmed) return true;
    return x.point && y.point && x.digits == y.digits;
}

// Whether two lines read alike: the same text, or the same words around
// numbers of which those that differ are printed in one format. Values
// drawn from the random stream differ when an analysis runs alone, since
// it then draws from the start of the stream, and the blanks before such a
// value change with its length; so do the marks of the tables of
// significant pairs ('+' and '-', from P values of that stream). A
// deterministic value that differs is found by the comparison of the
// numbers.
bool alike(std::string const& a, std::string const& b)
{
    if (a == b) return true;
    std::vector<std::string> const x = pieces_of(a);
    std::vector<std::string> const y = pieces_of(b);
    if (x.size() != y.size()) return false;
    auto words = [](std::string const& t) {
        std::string w = without_blanks(t);
        std::replace(w.begin(), w.end(), '+', '-');
        return w;
    };
    for (std::size_t k = 0; k < x.size(); ++k) {
        bool const same = k % 2 == 0 ? words(x[k]) == words(y[k]) : x[k] == y[k] || same_format(x[k], y[k]);
        if (!same) return false;
    }
    return true;
}

// The lines of alone that the run of all analyses writes otherwise. A line
// that run does not write under the same key is left out: which tables
// the summaries hold and how they are titled, and which notes a chain
// writes, depend on the analyses run and on the random stream.
std::vector<std::string> text_differences(std::map<std::string, std::string> const& alone,
                                          std::map<std::string, std::string> const& together)
{
    std::vector<std::string> found;
    for (auto const& [key, line] : alone) {
        auto const at = together.find(key);
        if (at != together.end() && !alike(line, at->second))
            found.push_back(key + ": \"" + line + "\" became \"" + at->second + "\"");
    }
    return found;
}

// ------------------------------------------------------------ fixtures

// Three samples of a haplotype list in two groups: gaps at site 7, an N at
// site 1, ambiguity codes (R at site 3 among G, Y at site 10 among C and
// T), a site of three bases (site 5: A, C and T).
char const* const alignment = R"([Profile]
  Title="alignment with gaps, N and ambiguity codes"
  NbSamples=3
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="h"
  HaplList={
    a ACGTACGTAC
    b ACGTACATAT
    c ACGTCCGTAT
    d ACRTAC-TAC
    e NCGTTCGTGC
    f ACGTAC-CGY
}
[[Samples]]
  SampleName="first"
  SampleSize=8
  SampleData={
    d 2
    a 3
    b 2
    c 1
}
  SampleName="second"
  SampleSize=9
  SampleData={
    e 2
    f 3
    b 1
    d 3
}
  SampleName="third"
  SampleSize=7
  SampleData={
    c 2
    f 1
    e 1
    b 3
}
[[Structure]]
  StructureName="Two groups"
  NbGroups=2
  Group={
    "first"
    "second"
}
  Group={
    "third"
}
)";

// Seven Opuntia sequences (Biopython's opuntia.aln) in two samples, with
// gaps of several lengths.
char const* const opuntia = R"([Profile]
  Title="opuntia"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S1"
  SampleSize=4
  SampleData={
    AF191659 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTCAAATTTCCTTATATACCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCCATTGATTTAGTGTACCAGA
    AF191658 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATA--------ATATATTTCAAATTTCCTTATATACCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191661 1 TATACATTAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTCAAATTTCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191660 1 TATACATAAAAGAAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATA----------ATATATTTATAATTTCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
}
  SampleName="S2"
  SampleSize=3
  SampleData={
    AF191664 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATA------ATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
    AF191663 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATA------ATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTATACCAGA
    AF191665 1 TATACATTAAAGGAGGGGGATGCGGATAAATGGAAAGGCGAAAGAAAGAATATATATATATATATAATATATTTCAAATTCCCTTATATATCCAAATATAAAAATATCTAATAAATTAGATGAATATCAAAGAATCTATTGATTTAGTGTACCAGA
}
)";

// Genotypes of unknown phase with missing data ('?') in two samples of
// one group; locus 4 holds allele k alone, and the first individual misses
// it on one gene copy.
char const* const unphased = R"([Profile]
  Title="unknown phase with missing data"
  NbSamples=2
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="north"
  SampleSize=5
  SampleData={
    n1 1 A x 1 ?
         B x 2 k
    n2 1 A y ? k
         A x 1 k
    n3 1 B y 2 k
         A y 2 k
    n4 1 ? x 1 k
         ? x 2 k
    n5 1 A x 1 k
         B y 1 k
}
  SampleName="south"
  SampleSize=4
  SampleData={
    s1 1 B y 2 k
         B y 2 k
    s2 1 A y 1 k
         B x 2 k
    s3 1 B x ? k
         A y 2 k
    s4 1 A y 2 k
         B y 1 k
}
[[Structure]]
  StructureName="one group"
  NbGroups=1
  Group={
    "north"
    "south"
}
)";

// Haplotype counts known by name in two samples of two groups.
char const* const frequencies = R"([Profile]
  Title="counts by name"
  NbSamples=3
  DataType=FREQUENCY
  GenotypicData=0
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=10
  SampleData={
    x 5
    y 3
    z 2
}
  SampleName="B"
  SampleSize=8
  SampleData={
    y 4
    z 1
    w 3
}
  SampleName="C"
  SampleSize=6
  SampleData={
    x 1
    w 5
}
[[Structure]]
  StructureName="two groups"
  NbGroups=2
  Group={
    "A"
    "B"
}
  Group={
    "C"
}
)";

// Two identifiers of one sequence (h1 and h2) in sample A: two haplotypes,
// as the sample reader reads them. Each sample is a group of its own.
char const* const twins = R"([Profile]
  Title="two identifiers of one sequence"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=6
  SampleData={
    h1 2 ACGTAC
    h2 2 ACGTAC
    h3 2 ACGTTC
}
  SampleName="B"
  SampleSize=5
  SampleData={
    b1 2 ACGTTC
    b2 2 GCGTAC
    b3 1 GCGTTC
}
[[Structure]]
  StructureName="one sample per group"
  NbGroups=2
  Group={
    "A"
}
  Group={
    "B"
}
)";

// Sequences of 10,050 sites, as long as a line of a mitochondrial genome
// gets, in two samples of one group: four sequences that differ at sites
// 4, 5001, 10002 and 10041 (each sample names its own). Written with CR LF line ends, their lines are
// longer than 10,000 characters.
std::string long_sequences()
{
    std::string base;
    for (std::size_t k = 0; k < 10050; ++k) base += "ACGT"[(k * 7 + k / 3) % 4];
    auto changed = [&base](std::vector<std::size_t> const& sites) {
        std::string s = base;
        for (std::size_t site : sites) s[site] = s[site] == 'A' ? 'G' : 'A';
        return s;
    };
    return "[Profile]\n  Title=\"long sequences\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n"
           "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S1\"\n  SampleSize=6\n"
           "  SampleData={\n    h1 3 " + base + "\n    h2 2 " + changed({10001}) + "\n    h3 1 " + changed({5000, 10040}) +
           "\n}\n  SampleName=\"S2\"\n  SampleSize=6\n  SampleData={\n    g1 1 " + base + "\n    g3 2 " +
           changed({5000, 10040}) + "\n    g4 3 " + changed({3}) +
           "\n}\n[[Structure]]\n  StructureName=\"one group\"\n  NbGroups=1\n  Group={\n    \"S1\"\n    \"S2\"\n}\n";
}

std::string project_text(std::string const& name)
{
    if (name == "long_lines") return long_sequences();
    if (name == "alignment") return alignment;
    if (name == "twins") return twins;
    if (name == "opuntia") return opuntia;
    if (name == "unphased") return unphased;
    if (name == "frequencies") return frequencies;
    std::ifstream in(fs::path(TAVICORE_EXAMPLES) / (name + ".tvp"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_P(SameData, WrittenOtherwiseGivesTheSameNumbers)
{
    std::string const name = GetParam();
    std::string const text = project_text(name);
    std::string const settings = settings_for(all_analyses);
    Results const base = run("written", name, text, settings);
    EXPECT_GE(base.deterministic.size(), 10u) << name;
    EXPECT_GE(base.files.size(), 3u) << name;
    for (Transformation const& t : transformations()) {
        std::string const rewritten = t.rewrite(text);
        if (rewritten == text) continue;   // nothing to rewrite in this project
        Results const r = run(t.folder, name, rewritten, settings);
        bool const every = t.stream == Stream::same;
        auto prepare = [&](Numbers const& n) { return t.reordered ? pooled(n, true) : n; };
        std::vector<std::string> found =
            differences(prepare(every ? base.document : base.deterministic),
                        prepare(every ? r.document : r.deterministic), false, t.depends);
        for (std::string const& d : differences(prepare(every ? base.files : deterministic_files(base.files)),
                                                prepare(every ? r.files : deterministic_files(r.files)), false,
                                                t.depends))
            found.push_back(d);
        for (std::string const& d : found) ADD_FAILURE() << name << ", " << t.name << ": " << d;
    }
}

// A group of one sample is that sample. Every sample put in a group of its
// own, in the order of the samples, and the groups analysed as samples
// (ComputeSumStatsWithinGroups): the section of Group k holds the
// deterministic numbers of the section of the k-th sample, digit for digit.
// The pooling merged two identifiers of the same content, which the sample
// reader keeps apart.
std::vector<std::string> sample_names(Project const& p)
{
    std::vector<std::string> names;
    for (Sample const& s : p.samples)
        for (Line const& l : s.head)
            if (std::string const t = trimmed(l.text); t.starts_with("SampleName")) {
                std::size_t const open = t.find('"');
                names.push_back(t.substr(open + 1, t.find('"', open + 1) - open - 1));
            }
    return names;
}

// The structure of the project (in its place, before a [[Mantel]] section)
// replaced by one group per sample.
void group_per_sample(Project& p)
{
    std::vector<std::string> const names = sample_names(p);
    std::vector<Line> structure = {{Role::other, "[[Structure]]"},
                                   {Role::other, "  StructureName=\"one group per sample\""},
                                   {Role::other, "  NbGroups=" + std::to_string(names.size())}};
    for (std::string const& name : names) structure.push_back({Role::other, "  Group={ \"" + name + "\" }"});
    std::vector<Line> tail;
    bool in_structure = false;
    bool placed = false;
    for (Line const& l : p.tail) {
        std::string const t = trimmed(l.text);
        if (t.starts_with("[[")) {
            in_structure = t.starts_with("[[Structure]]");
            if (in_structure && !placed) tail.insert(tail.end(), structure.begin(), structure.end());
            placed = placed || in_structure;
        }
        if (!in_structure) tail.push_back(l);
    }
    if (!placed) tail.insert(tail.end(), structure.begin(), structure.end());
    p.tail = tail;
}

// The numbers of the sections of one sample: the section headed
// "== Sample : " and its name, and those whose heading ends with the name
// in parentheses ("== Standard diversity indices : (A)"), keyed without
// the name.
Numbers section_numbers(Numbers const& all, std::string const& name)
{
    std::string const heading = "== Sample : \t" + name;
    std::string const in_parentheses = "(" + name + ")";
    Numbers kept;
    for (auto const& [key, values] : all) {
        std::string const section = key.substr(0, key.find(" | "));
        if (section == heading)
            kept["sample" + key.substr(section.size())] = values;
        else if (section.ends_with(in_parentheses))
            kept[section.substr(0, section.size() - in_parentheses.size()) + key.substr(section.size())] = values;
    }
    return kept;
}

TEST_P(SameData, GroupOfOneSampleIsThatSample)
{
    std::string const name = GetParam();
    Project p = parse(project_text(name));
    group_per_sample(p);
    std::vector<std::string> const names = sample_names(p);
    Results const r = run("groups", name, p.text(), settings_for(all_analyses) + "ComputeSumStatsWithinGroups=1\n");
    for (std::size_t k = 0; k < names.size(); ++k) {
        Numbers const sample = section_numbers(r.deterministic, names[k]);
        EXPECT_GE(sample.size(), 3u) << name << ", " << names[k];
        for (std::string const& d :
             differences(sample, section_numbers(r.deterministic, "Group" + std::to_string(k + 1)), true, {}))
            ADD_FAILURE() << name << ", Group" << k + 1 << " against " << names[k] << ": " << d;
    }
}

// Each analysis alone prints each deterministic number that the run of all
// analyses prints, with the same digits, and each of its sections as that
// run does: what ran before it does not change a value or its format.
class EachAnalysis : public SameData {};

TEST_P(EachAnalysis, AloneAsWithTheOthers)
{
    std::string const name = GetParam();
    std::string const text = project_text(name);
    Results const together = run("together", name, text, settings_for(all_analyses));
    for (long bit = 1; bit <= all_analyses; bit <<= 1) {
        if ((all_analyses & bit) == 0) continue;
        Results const alone = run("alone" + std::to_string(bit), name, text, settings_for(bit));
        std::vector<std::string> found = differences(alone.deterministic, together.deterministic, true, {});
        for (std::string const& d :
             differences(deterministic_files(alone.files), deterministic_files(together.files), true, {}))
            found.push_back(d);
        for (std::string const& d : text_differences(lines_by_table(alone), lines_by_table(together)))
            found.push_back(d);
        for (std::string const& d : found) {
            // What the other analyses print, such as the AMOVA line of
            // amovares.sum that the locus-by-locus AMOVA alone does not
            // write: its locus lines are known by their locus number, not
            // by their place in the file.
            if (d.starts_with("new value")) continue;
            ADD_FAILURE() << name << ", bit " << bit << " alone: " << d;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, SameData,
                         ::testing::Values("example", "frequency", "microsat", "rflp", "standard", "alignment",
                                           "unphased", "frequencies", "twins", "long_lines"));

// Sequences, genotypes of unknown phase and the frequency tables that
// follow a mismatch distribution.
INSTANTIATE_TEST_SUITE_P(Projects, EachAnalysis,
                         ::testing::Values("example", "microsat", "opuntia", "frequency", "rflp", "standard",
                                           "alignment", "unphased", "frequencies"));
