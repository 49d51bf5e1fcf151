// The numbers of a run's results, by key, for tests that run one data set
// written in several ways and compare what each run printed: the result
// document's numbers keyed by section heading, table title, row label and
// occurrence, and the numbers of the batch summary files and spectrum files
// keyed by file, row and column.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace result_numbers {

inline std::string trimmed(std::string const& s)
{
    std::size_t const from = s.find_first_not_of(" \t\r");
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

// The text of a result document, its tags removed.
inline std::string without_tags(std::string const& htm)
{
    std::string text;
    for (bool tag = false; char c : htm) {
        if (c == '<') tag = true;
        if (!tag) text += c;
        if (c == '>') tag = false;
    }
    return text;
}

inline std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A number as printed: "0.25", "25.93%"; anything else is no number.
inline bool is_number(std::string const& token, double& value)
{
    char const* const text = token.c_str();
    char* stop = nullptr;
    value = std::strtod(text, &stop);
    return stop != text && (*stop == '\0' || std::string(stop) == "%") && std::isfinite(value);
}

// One printed value: its text tells the precision it was printed with. A
// summary-file cell that is no number ("NA") has the value NaN and its
// column's name.
struct Printed {
    double value = 0.0;
    std::string text;
    std::string column;
    std::string table;   // of a summary file: the title line above the rows ("PXY P value : ..."), if any
};

using Numbers = std::map<std::string, std::vector<Printed>>;

// Two printed values agree when they differ by at most one unit of the
// last decimal printed (a sum taken in another order may round the other
// way); texts that are no numbers agree when they are equal.
inline bool agree(Printed const& a, Printed const& b)
{
    if (std::isnan(a.value) || std::isnan(b.value)) return a.text == b.text;
    std::size_t const point = a.text.find('.');
    int decimals = 0;
    if (point != std::string::npos)
        while (point + 1 + static_cast<std::size_t>(decimals) < a.text.size() &&
               std::isdigit(static_cast<unsigned char>(a.text[point + 1 + static_cast<std::size_t>(decimals)])))
            ++decimals;
    return std::fabs(a.value - b.value) <= 1.01 * std::pow(10.0, -decimals);
}

// Labels (as printed, blanks collapsed, without the colon) whose values are
// deterministic, by the section heading they appear under.
struct Wanted {
    char const* section;   // start of the "== " heading
    std::set<std::string> labels;
};

inline std::vector<Wanted> const& deterministic_labels()
{
    static std::vector<Wanted> const wanted = {
        {"== Standard diversity indices",
         {"No. of gene copies", "No. of sequences", "No. haplotypes", "No. of loci", "No. of usable loci",
          "No. of polymorphic sites", "Sum of square freqs.", "Gene diversity"}},
        {"== Molecular diversity indices",
         {"Sample size", "No. of haplotypes", "Number of observed transitions", "Number of observed transversions",
          "Number of substitutions", "Number of observed indels", "Number of polymorphic sites",
          "Number of observed sites with transitions", "Number of observed sites with transversions",
          "Number of observed sites with substitutions", "Number of observed sites with indels",
          "Number of observed nucleotide sites", "Number of usable nucleotide sites",
          "Mean number of pairwise differences", "Nucleotide diversity (average over loci)",
          "Average gene diversity over loci", "Theta(Hom)", "S.D. Theta(Hom)", "Theta(S)", "S.D. Theta(S)",
          "Theta(Pi)", "S.D. Theta(Pi)", "Theta(k)", "C", "T", "A", "G"}},
        {"== Mismatch distribution", {"Mismatch observed mean", "Mismatch observed variance"}},
        {"== Tajima's test",
         {"Sample size", "No. of sites with substitutions (S)", "No. of segregating sites",
          "Mean No. of pairwise differences (Pi)", "Tajima's D", "Obs. Theta(S)"}},
        {"== Fu's Fs test", {"Original No. of alleles(k)", "Theta(Pi)", "Exp. No. of alleles", "Fs"}},
        {"== Ewens-Watterson", {"Observed F value", "Observed Homozygosity", "Number of alleles"}},
        {"== Summary of computations",
         {"No. of gene copies", "No. of loci", "No. of usable loci", "No. of polym. loci", "No. of transitions",
          "No. of transversions", "No. of substitutions", "No. of indels", "No. of ts. sites", "No. of tv. sites",
          "No. of subst. sites", "No. private subst. sites", "No. of indel sites", "Pi", "Theta_H",
          "s.d. Theta_H", "Theta_S", "s.d. Theta_S", "Theta_pi", "s.d. Theta_pi", "Theta_k", "Theta_k_lower",
          "Theta_k_upper", "Sample size", "S", "Tajima's D", "No. of alleles(unchecked)", "Real no. of alleles",
          "Orig. no. of alleles", "Exp. no. of alleles", "FS", "Tau", "Theta0", "Theta1", "Theta", "M", "SSD",
          "Raggedness index"}},
        {"== GENETIC STRUCTURE ANALYSIS", {"Number of usable loci for distance computation", "Fixation Index FST",
                                           "Fixation Index FSC", "Fixation Index FCT", "Fixation Index FIS",
                                           "Fixation Index FIT"}},
    };
    return wanted;
}

inline bool is_dash_line(std::string const& line)
{
    std::string const t = trimmed(line);
    return t.size() >= 3 && t.find_first_not_of('-') == std::string::npos;
}

enum class Which { deterministic, every };

// The numbers of a result document by key: the section heading, the table
// title (the last line without a number above a dash line, or the head of
// a frequency table), the row's label and its occurrence there. With
// Which::deterministic only the values that do not depend on the random
// stream: the labels above, rows of per-locus tables, of the AMOVA table,
// of the pairwise FST matrices and of the frequency tables, and of the
// mismatch tables the class and its observed count; with Which::every all
// of them.
inline Numbers document_numbers(std::string const& htm, Which which = Which::deterministic)
{
    std::vector<std::string> const lines = lines_of(without_tags(htm));
    Numbers values;
    std::map<std::string, int> seen;
    std::string section;
    std::string table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const line = trimmed(lines[i]);
        // The spectra are written within the summary of computations,
        // before its tables of the mismatch and neutrality tests.
        if (line.starts_with("== ") && !line.starts_with("== Site Frequency Spectrum")) {
            section = line;
            table.clear();
            continue;
        }
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        std::string label;
        std::vector<Printed> numbers;
        bool in_label = true;
        for (std::string const& t : tokens) {
            double v = 0.0;
            if (in_label && t != ":" && !is_number(t, v)) {
                bool const ends = t.back() == ':';
                label += (label.empty() ? "" : " ") + (ends ? t.substr(0, t.size() - 1) : t);
                if (ends) in_label = false;
                continue;
            }
            in_label = false;
            if (is_number(t, v)) numbers.push_back({v, t, "", ""});
        }
        bool const dash_below = i + 1 < lines.size() && is_dash_line(lines[i + 1]);
        bool const per_locus = table.starts_with("Locus#") || table.starts_with("#Diff");
        bool const frequencies = table.starts_with("No. Freq.");
        if (line.empty() && (per_locus || frequencies)) table.clear();   // these tables hold no empty line
        if (numbers.empty()) {
            if (label.starts_with("No. Freq. s.d.")) table = label;
            if (dash_below && !line.empty() && !is_dash_line(line)) table = label;
            continue;
        }
        static std::set<std::string> const amova_rows = {"populations", "groups", "individuals", "Total"};
        bool keep = which == Which::every || per_locus || frequencies ||
                    (table.starts_with("variation d.f.") && amova_rows.count(label)) ||
                    (table == "Population pairwise FSTs" && label.empty());
        if (frequencies && label.empty() && tokens.size() >= 4 && numbers.size() >= 3) {
            // A haplotype or allele by its content or name (which may read
            // as a number: 1101), not by its place in the list.
            label.clear();
            for (std::size_t k = 3; k < tokens.size(); ++k) label += tokens[k] + " ";
            numbers = {numbers[1], numbers[2]};
        }
        if (which == Which::deterministic && table.starts_with("#Diff")) {
            // A class by its number, with its observed count, once per
            // sample; how many empty classes follow the last observed one,
            // and which tables of bounds are printed, depend on the
            // simulated ones.
            if (numbers.size() < 2 || numbers[1].value == 0.0) continue;
            label = "class " + numbers[0].text;
            numbers = {numbers[1]};
            table = "#Diff Observed";
            if (seen[section + " | " + table + " | " + label] > 0) continue;
        }
        for (Wanted const& w : deterministic_labels())
            if (section.starts_with(w.section) && w.labels.count(label)) keep = true;
        keep = keep && !(which == Which::deterministic && table == "Spatial expansion");   // fitted from random starts
        if (!keep) continue;
        std::string const key = section + " | " + table + " | " + label;
        values[key + " #" + std::to_string(seen[key]++)] = numbers;
    }
    return values;
}

// The numbers of the batch summary files (*.sum, *.xl) of a directory and
// of the spectrum files (*.obs) of a result folder, by key: the file name,
// the title of the table the row is in (a line of one text, such as
// "PXY P value : No of permutations : 12", up to the next line of column
// names), the texts that identify the row (a sample's name, a locus label,
// the number in a "locus" column; the project's path left out) and the
// row's occurrence. Each value carries the name of its column, from the
// last line above it that holds no number ("#k" past its names), and the
// title of its table.
inline Numbers summary_numbers(std::filesystem::path const& dir)
{
    Numbers values;
    std::vector<std::filesystem::path> files;
    for (auto const& entry : std::filesystem::directory_iterator(dir)) {
        std::string const ext = entry.path().extension().string();
        if (ext == ".sum" || ext == ".xl" || ext == ".obs") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (auto const& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string const name = file.filename().string();
        std::vector<std::string> header;
        std::string title;
        std::string prefix;   // the sample of the rows below a line that names it
        std::map<std::string, int> seen;
        for (std::string const& line : lines_of(buffer.str())) {
            if (trimmed(line).empty()) continue;
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string f; std::getline(cells, f, '\t');) fields.push_back(trimmed(f));
            std::string row;
            std::vector<Printed> numbers;
            bool path = false;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                double v = 0.0;
                std::string const column = k < header.size() ? header[k] : "#" + std::to_string(k);
                bool const path_field = fields[k].find(".tvp") != std::string::npos;
                path = path || path_field;
                if (column == "locus")
                    row += "locus " + fields[k] + " ";
                else if (is_number(fields[k], v))
                    numbers.push_back({v, fields[k], column, title});
                else if (fields[k] == "NA" || fields[k] == "N.A." || fields[k] == "-1.#IND")
                    numbers.push_back({std::nan(""), fields[k], column, title});
                else if (!path_field && numbers.empty())
                    row += fields[k] + " ";
            }
            if (numbers.empty()) {
                if (path) {
                    prefix = row;
                } else if (!row.empty()) {
                    header = fields;
                    title = fields.size() == 1 ? fields[0] : "";
                }
                continue;
            }
            std::string const key = name + " | " + (title.empty() ? "" : title + " | ") + prefix + row;
            values[key + "#" + std::to_string(seen[key]++)] = numbers;
        }
    }
    return values;
}

// Each table's numbers as one sorted list, for data written in another
// order of samples, loci or sites: the rows and columns of a table then
// come in another order, and their occurrence numbers with them. A table
// is known by its section and the words of its title in sorted order
// (titles list the samples), a spectrum file by its name without the
// sample numbers. With renumbered, the first number of each row of a
// per-locus table, the locus's number, is left out: it follows the order
// of the loci.
inline Numbers pooled(Numbers const& numbers, bool renumbered)
{
    auto words_sorted = [](std::string const& title) {
        std::istringstream in(title);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        std::sort(words.begin(), words.end());
        std::string out;
        for (std::string const& w : words) out += w + " ";
        return out;
    };
    Numbers pooled;
    for (auto const& [key, values] : numbers) {
        std::string const row = key.substr(0, key.rfind('#'));
        std::string head = row.substr(0, row.rfind(" | "));
        std::size_t const bar = head.find(" | ");
        std::string const table = bar == std::string::npos ? "" : head.substr(bar + 3);
        if (bar != std::string::npos) head = head.substr(0, bar) + " | " + words_sorted(table);
        if (head.find(".obs") != std::string::npos)
            head.erase(std::remove_if(head.begin(), head.end(), [](char c) { return std::isdigit(c); }), head.end());
        bool const locus_row = renumbered && table.starts_with("Locus#") && row.ends_with(" |  ");
        auto& list = pooled[head];
        list.insert(list.end(), values.begin() + (locus_row && !values.empty() ? 1 : 0), values.end());
    }
    for (auto& [key, values] : pooled)
        std::sort(values.begin(), values.end(), [](Printed const& a, Printed const& b) {
            if (std::isnan(a.value) || std::isnan(b.value)) return std::isnan(a.value) < std::isnan(b.value);
            return a.value < b.value;
        });
    return pooled;
}

}  // namespace result_numbers
