// Runs every project of the user's manual (docs/*.md) through tavicore, so
// that the manual cannot drift from what the project reader accepts.
//
// A fenced block whose info string starts with "tvp" is a whole project file;
// its second word, when given, is the file name ("```tvp woodmouse.tvp"),
// else "snippet.tvp". The first "tvs" block after it, before the next "tvp"
// block, is its settings file; without one the project runs with
// "TaskNumber=1". A "tvs" block that follows no project is a settings file
// shown on its own: it runs with a small DNA project, so that its keys are
// checked too. A block "```extern NAME" before a project is a file that the
// project names (external sample data, a haplotype list): it is written
// beside the project. Each run must end without a WARNING or an ERROR in its
// log and without a word on standard error: the manual shows projects and
// settings as they should be written. The manual's scripts that convert
// data of other programs are run on its examples and must write the
// projects it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/manual_blocks.h"
#include "app/tavicore_fixture.h"

namespace {

using manual_blocks::Fence;
using manual_blocks::fences_of;
using manual_blocks::named_block;
using manual_blocks::words_of;

struct Snippet {
    std::string where;   // "file.md line N" of the project's fence
    std::string name;    // file name of the project
    std::string project;
    std::string settings;
    std::vector<std::pair<std::string, std::string>> externs;   // file name, text
    bool from_manual = true;   // false: the small DNA project run with a settings block
};

// Names a snippet by its place in the manual in the test's messages.
void PrintTo(Snippet const& s, std::ostream* os) { *os << s.where; }

std::vector<Snippet> manual_snippets()
{
    std::vector<std::filesystem::path> files;
    for (auto const& entry : std::filesystem::directory_iterator(TAVICORE_DOCS))
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::vector<Snippet> snippets;
    for (auto const& file : files) {
        std::vector<std::pair<std::string, std::string>> externs;
        bool settings_taken = true;
        for (Fence const& fence : fences_of(file)) {
            std::vector<std::string> const info = words_of(fence.info);
            if (info.empty()) continue;
            if (info[0] == "extern" && info.size() > 1) {
                externs.emplace_back(info[1], fence.text);
            } else if (info[0] == "tvp") {
                std::string const where = file.filename().string() + " line " + std::to_string(fence.line);
                snippets.push_back({where, info.size() > 1 ? info[1] : "snippet.tvp", fence.text, "", externs});
                externs.clear();
                settings_taken = false;
            } else if (info[0] == "tvs" && !settings_taken) {
                snippets.back().settings = fence.text;
                settings_taken = true;
            } else if (info[0] == "tvs") {
                std::string const where = file.filename().string() + " line " + std::to_string(fence.line);
                snippets.push_back({where, "snippet.tvp", tavi_test::four_sample_project_text, fence.text, {}, false});
            }
        }
    }
    return snippets;
}

class ManualSnippet : public TavicoreTest, public ::testing::WithParamInterface<Snippet> {};

TEST_P(ManualSnippet, RunsWithoutError)
{
    Snippet const& s = GetParam();
    SCOPED_TRACE(s.where);
    for (auto const& [name, text] : s.externs) write_file(name, text);
    write_file(s.name, s.project);
    write_file("snippet.tvs", s.settings.empty() ? "TaskNumber=1\nXMLOutput=0\n" : s.settings);

    TavicoreRun const r = tavicore({s.name, "snippet.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::string const stem = s.name.substr(0, s.name.rfind('.'));
    std::string const log = read_file(stem + ".res/Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "Successful run of " + s.name)) << log;
    EXPECT_EQ(log.find("#[ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

std::string test_name(::testing::TestParamInfo<Snippet> const& info)
{
    std::string name;
    for (char c : info.param.where) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Docs, ManualSnippet, ::testing::ValuesIn(manual_snippets()), test_name);

// The conversion scripts of the manual, run on the manual's input, write
// the project that the manual shows next (and that the snippet test runs).
struct Conversion {
    char const* script;
    char const* inputs;    // the blocks written as files and passed first, in order
    char const* args;      // after the inputs
    char const* project;   // the block holding what the script must write
    char const* after = "";   // after the output file
};

void PrintTo(Conversion const& c, std::ostream* os) { *os << c.script; }

class ManualConversion : public ScratchDirTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ManualConversion, WritesTheProjectShown)
{
    Conversion const& c = GetParam();
    std::string const script = named_block(c.script);
    std::string const project = named_block(c.project);
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(project.empty());
    write_file(c.script, script);
    std::string command = std::string("sh ") + c.script;
    for (std::string const& input : words_of(c.inputs)) {
        std::string const text = named_block(input);
        ASSERT_FALSE(text.empty()) << input;
        write_file(input, text);
        command += " " + input;
    }
    command += std::string(" ") + c.args + " written.tvp " + c.after;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(read_file("written.tvp"), project);
}

INSTANTIATE_TEST_SUITE_P(Docs, ManualConversion,
                         ::testing::Values(Conversion{"fasta2tvp.sh", "mice.fas", "mice", "mice.tvp"},
                                           Conversion{"fastapops2tvp.sh", "mice.fas pops.txt", "", "pops.tvp"},
                                           Conversion{"table2tvp.sh", "genotypes.txt", "", "genotypes.tvp"},
                                           Conversion{"plinkraw2table.sh", "snps.raw", "", "snps.txt"},
                                           Conversion{"table2tvp.sh", "snps.txt", "", "snps.tvp", "STANDARD"}));

// The sequences of a FASTA text, upper-cased and joined over their lines.
std::vector<std::pair<std::string, std::string>> fasta_records(std::string const& text)
{
    std::vector<std::pair<std::string, std::string>> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind('>', 0) == 0) {
            records.emplace_back(line.substr(1), "");
        } else if (!records.empty()) {
            for (char ch : line) records.back().second += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
    }
    return records;
}

// How many gene copies of each sequence the samples of a project hold, by
// sample: the entries "name count sequence" of its SampleData blocks, where
// an entry "name count" stands for the sequence given earlier to that name.
std::map<std::string, std::map<std::string, int>> copies_by_sample(std::string const& project)
{
    std::map<std::string, std::map<std::string, int>> copies;
    std::map<std::string, std::string> sequence_of;
    std::istringstream in(project);
    std::string sample;
    bool in_data = false;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> const w = words_of(line);
        if (line.find("SampleName=") != std::string::npos) {
            sample = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
        } else if (line.find("SampleData={") != std::string::npos) {
            in_data = true;
        } else if (line == "}") {
            in_data = false;
        } else if (in_data && w.size() >= 2) {
            if (w.size() == 3) sequence_of[w[0]] = w[2];
            copies[sample][sequence_of.at(w[0])] += std::stoi(w[1]);
        }
    }
    return copies;
}

// A FASTA file with repeated sequences gives the haplotype counts of the
// data, counted here straight from the FASTA and the population map: the
// FASTA recipes must merge identical sequences, one haplotype each.
TEST(ManualFastaRecipes, HaplotypeCountsAreThoseOfTheData)
{
    auto const records = fasta_records(named_block("mice.fas"));
    ASSERT_EQ(records.size(), 6u);
    std::map<std::string, std::string> population;
    std::istringstream map(named_block("pops.txt"));
    for (std::string id, pop, group; map >> id >> pop >> group;) population[id] = pop;

    std::map<std::string, std::map<std::string, int>> expected_pooled, expected_by_pop;
    for (auto const& [id, seq] : records) {
        ++expected_pooled["mice"][seq];
        ++expected_by_pop[population.at(id)][seq];
    }
    EXPECT_EQ(expected_pooled["mice"].size(), 3u);   // six sequences, three distinct
    EXPECT_EQ(copies_by_sample(named_block("mice.tvp")), expected_pooled);
    EXPECT_EQ(copies_by_sample(named_block("pops.tvp")), expected_by_pop);
}

// The recipes on inputs as users have them: names with blanks in a map
// written with tabs, a table saved with CR LF line ends, a map that lacks a
// sequence, lines the recipe cannot read, files named like an awk
// assignment (mice=2024.fas), empty inputs, sample names with backslashes
// or a quote. A conversion that succeeds gives
// a project that runs with the samples of the data; one that fails says
// why on standard error, exits non-zero and leaves what stood at the
// project's name as it was.
struct RecipeCase {
    char const* name;
    char const* script;
    std::vector<std::pair<std::string, std::string>> inputs;   // file name, text; passed in order
    char const* message;   // on standard error, "" for a conversion that succeeds
    std::vector<std::string> samples;   // SampleName lines of the project written
    char const* args = "";   // after the inputs, as the shell reads them
    char const* after = "";  // after the output file
};

void PrintTo(RecipeCase const& c, std::ostream* os) { *os << c.name; }

class ManualRecipeInputs : public TavicoreTest, public ::testing::WithParamInterface<RecipeCase> {};

TEST_P(ManualRecipeInputs, KeepEveryPopulationOrStop)
{
    RecipeCase const& c = GetParam();
    write_file(c.script, named_block(c.script));
    std::string command = std::string("sh ") + c.script;
    for (auto const& [name, text] : c.inputs) {
        write_file(name, text);
        command += " '" + name + "'";
    }
    command += std::string(" ") + c.args;
    write_file("out.tvp", "an older project\n");
    command += std::string(" out.tvp ") + c.after + " 2> err.txt";
    int const status = std::system(command.c_str());
    std::string const err = read_file("err.txt");
    if (*c.message != '\0') {
        EXPECT_NE(status, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(read_file("out.tvp"), "an older project\n");
        EXPECT_FALSE(exists("out.tvp.part"));
        return;
    }
    ASSERT_EQ(status, 0) << err;
    std::string const project = read_file("out.tvp");
    std::vector<std::string> samples;
    std::istringstream in(project);
    for (std::string line; std::getline(in, line);)
        if (line.find("SampleName=") != std::string::npos) samples.push_back(line);
    EXPECT_EQ(samples, c.samples) << project;
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\nAllowedLevelOfMissingData=0.5\n");
    TavicoreRun const r = tavicore({"out.tvp", "s.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

std::string const lakes_fasta = ">a1\nACGTACGTAC\n>a2\nACGTACGTAC\n>a3\nACGTACGTAT\n>b1\nACCTACGAAT\n>b2\nACCTACGTAT\n";
std::string const crlf_table =
    "ind\tpop\tLoc1\tLoc2\r\nF01\tlake\t152/154\tNA\r\nF02\tlake\t154/154\t201/?\r\n"
    "R01\triver\t156/158\t207/NA\r\nR02\triver\t156/156\t205/207\r\n";

INSTANTIATE_TEST_SUITE_P(
    Docs, ManualRecipeInputs,
    ::testing::Values(
        RecipeCase{"names_with_blanks", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta},
                    {"map.txt", "a1\tLake Geneva\na2\tLake Geneva\na3\t\"Lake Geneva\"\nb1\tLake Constance\n"
                                "b2\tLake Constance\n"}},
                   "",
                   {"  SampleName=\"Lake Geneva\"", "  SampleName=\"Lake Constance\""}},
        RecipeCase{"names_with_blanks_crlf_and_groups", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta},
                    {"map.txt", "a1\tLake Geneva\tAlps\r\na2\tLake Geneva\tAlps\r\na3\tLake Geneva\tAlps\r\n"
                                "b1\tLake Constance\tAlps\r\nb2\tLake Constance\tAlps\r\n"}},
                   "",
                   {"  SampleName=\"Lake Geneva\"", "  SampleName=\"Lake Constance\""}},
        RecipeCase{"blank_separated_map", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta}, {"map.txt", "a1 geneva\na2 geneva\na3 geneva\nb1 constance\nb2 constance\n"}},
                   "",
                   {"  SampleName=\"geneva\"", "  SampleName=\"constance\""}},
        RecipeCase{"blanks_without_tabs", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta},
                    {"map.txt", "a1 geneva\na2 geneva\na3 geneva\nb1 Lake Constance North\nb2 constance\n"}},
                   "map.txt line 4: 4 fields, at most 3 (name, population, group): separate them with tabs",
                   {}},
        RecipeCase{"map_lacks_a_sequence", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta}, {"map.txt", "a1\tgeneva\na2\tgeneva\na3\tgeneva\nb1\tconstance\n"}},
                   "no population for b2",
                   {}},
        RecipeCase{"crlf_table", "table2tvp.sh", {{"genotypes.txt", crlf_table}}, "",
                   {"  SampleName=\"lake\"", "  SampleName=\"river\""}},
        RecipeCase{"ragged_table", "table2tvp.sh",
                   {{"genotypes.txt", "ind\tpop\tLoc1\tLoc2\nF01\tlake\t152/154\nF02\tlake\t154/154\t201/205\n"}},
                   "genotypes.txt line 2: 3 fields where the header has 4",
                   {}},
        // awk takes an operand NAME=VALUE for an assignment: such files
        // are read all the same.
        RecipeCase{"fasta_named_like_an_assignment", "fasta2tvp.sh", {{"mice=2024.fas", lakes_fasta}}, "",
                   {"  SampleName=\"mice\""}, "mice"},
        RecipeCase{"fasta_and_map_named_like_assignments", "fastapops2tvp.sh",
                   {{"mice=2024.fas", lakes_fasta}, {"map=1.txt", "a1\tgeneva\na2\tgeneva\na3\tgeneva\nb1\tconstance\n"
                                                                "b2\tconstance\n"}},
                   "",
                   {"  SampleName=\"geneva\"", "  SampleName=\"constance\""}},
        RecipeCase{"table_named_like_an_assignment", "table2tvp.sh", {{"run=2.txt", crlf_table}}, "",
                   {"  SampleName=\"lake\"", "  SampleName=\"river\""}},
        // An input without data writes no project.
        RecipeCase{"empty_fasta", "fasta2tvp.sh", {{"empty.fas", ""}}, "empty.fas: no sequence", {}, "mice"},
        RecipeCase{"empty_fasta_with_a_map", "fastapops2tvp.sh", {{"empty.fas", ""}, {"map.txt", "a1\tgeneva\n"}},
                   "empty.fas: no sequence", {}},
        RecipeCase{"empty_map", "fastapops2tvp.sh", {{"lakes.fas", lakes_fasta}, {"map.txt", ""}},
                   "no population for a1", {}},
        RecipeCase{"empty_table", "table2tvp.sh", {{"empty.txt", ""}},
                   "empty.txt: no row of genotypes under a header row", {}},
        RecipeCase{"table_of_a_header_alone", "table2tvp.sh", {{"head.txt", "ind\tpop\tLoc1\n"}},
                   "head.txt: no row of genotypes under a header row", {}},
        // A sample name is written as typed: awk -v would read its
        // backslashes as escapes. One a project cannot hold is refused.
        RecipeCase{"sample_name_with_backslashes", "fasta2tvp.sh", {{"mice.fas", lakes_fasta}}, "",
                   {"  SampleName=\"C:\\temp\\north\\new\""}, "'C:\\temp\\north\\new'"},
        RecipeCase{"sample_name_with_a_quote", "fasta2tvp.sh", {{"mice.fas", lakes_fasta}},
                   "the sample name holds a double quote or a line break, which a project cannot hold", {},
                   "'x\"\\n  NbSamples=3\\n#'"},
        // A quote inside a population's name would end its SampleName
        // early (the sample named `Lake `): the name is refused, named.
        RecipeCase{"population_name_with_a_quote", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta},
                    {"map.txt", "a1\tLake \"North\"\na2\tLake \"North\"\na3\tgeneva\nb1\triver\nb2\triver\n"}},
                   "map.txt line 1: population Lake \"North\" holds a double quote, which a sample name cannot hold",
                   {}},
        // FASTA headers as GenBank-style files write them, with a blank
        // after '>' and a description after the name: the name is the first
        // word. A header without a name, or a sequence before the first
        // header, is refused, named.
        RecipeCase{"headers_with_a_blank_after_the_mark", "fasta2tvp.sh",
                   {{"flu.fas", "> GQ1 A/California/04/2009\nACGTAC\n>\tGQ2\nACGTAT\n"}}, "",
                   {"  SampleName=\"flu\""}, "flu"},
        RecipeCase{"headers_with_a_blank_after_the_mark_and_a_map", "fastapops2tvp.sh",
                   {{"flu.fas", "> GQ1 A/California/04/2009\nACGTAC\n>  GQ2\nACGTAT\n"},
                    {"map.txt", "GQ1\tlake\nGQ2\triver\n"}},
                   "",
                   {"  SampleName=\"lake\"", "  SampleName=\"river\""}},
        RecipeCase{"header_without_a_name", "fasta2tvp.sh", {{"flu.fas", ">a1\nACGTAC\n> \nACGTAT\n"}},
                   "flu.fas line 3: a header without a name after >", {}, "flu"},
        RecipeCase{"header_without_a_name_with_a_map", "fastapops2tvp.sh",
                   {{"flu.fas", ">a1\nACGTAC\n>\nACGTAT\n"}, {"map.txt", "a1\tlake\n"}},
                   "flu.fas line 3: a header without a name after >", {}},
        RecipeCase{"sequence_before_the_first_header", "fasta2tvp.sh", {{"flu.fas", "ACGTAC\n>a1\nACGTAT\n"}},
                   "flu.fas: a sequence before the first header", {}, "flu"},
        // The switch that keeps the end gaps of an alignment is the only
        // fourth argument.
        RecipeCase{"fasta_with_an_unknown_switch", "fasta2tvp.sh", {{"mice.fas", lakes_fasta}},
                   "--keep: the fourth argument is --keep-end-gaps or nothing", {}, "mice", "--keep"},
        RecipeCase{"fasta_and_map_with_an_unknown_switch", "fastapops2tvp.sh",
                   {{"lakes.fas", lakes_fasta}, {"map.txt", "a1\tgeneva\na2\tgeneva\na3\tgeneva\nb1\tx\nb2\tx\n"}},
                   "-k: the fourth argument is --keep-end-gaps or nothing", {}, "", "-k"},
        // SNPs coded 1/2 as STANDARD data; no other data type is written.
        RecipeCase{"snp_table_as_standard_data", "table2tvp.sh", {{"snps.txt", "ind\tpop\trs1\nA1\teast\t1/2\n"}}, "",
                   {"  SampleName=\"east\""}, "", "STANDARD"},
        RecipeCase{"table_with_an_unknown_data_type", "table2tvp.sh", {{"snps.txt", "ind\tpop\trs1\nA1\teast\t1/2\n"}},
                   "data type DNA: MICROSAT or STANDARD", {}, "", "DNA"},
        RecipeCase{"plink_file_without_its_header", "plinkraw2table.sh", {{"snps.raw", "east e1 0 0 1 -9 0 1 2\n"}},
                   "snps.raw: no header FID IID PAT MAT SEX PHENOTYPE followed by SNPs, as PLINK --recode A writes it",
                   {}},
        RecipeCase{"plink_count_out_of_range", "plinkraw2table.sh",
                   {{"snps.raw", "FID IID PAT MAT SEX PHENOTYPE rs1_A\neast e1 0 0 1 -9 3\n"}},
                   "snps.raw line 2: count 3 where 0, 1, 2 or NA stands", {}},
        RecipeCase{"table_population_with_a_quote", "table2tvp.sh",
                   {{"genotypes.txt", "ind\tpop\tLoc1\nF01\tlake\t152/154\nR01\tLake \"North\"\t156/158\n"}},
                   "genotypes.txt line 3: population Lake \"North\" holds a double quote, which a sample name cannot hold",
                   {}},
        // An individual's name with a blank would end at the blank (the
        // rest read as its count), one with a '#' would make the rest of
        // its line a comment: both are refused, named (as poppr's
        // P. ramorum and a collection number write them).
        RecipeCase{"table_individual_with_a_blank", "table2tvp.sh",
                   {{"genotypes.txt", "ind\tpop\tLoc1\nF01\tlake\t152/154\nPr 519- LTR1.2\tlake\t156/158\n"}},
                   "genotypes.txt line 3: individual Pr 519- LTR1.2 holds a blank or a #, which an individual name "
                   "cannot hold",
                   {}},
        RecipeCase{"table_individual_with_a_hash", "table2tvp.sh",
                   {{"genotypes.txt", "ind\tpop\tLoc1\n#4177\tlake\t152/154\nF02\tlake\t156/158\n"}},
                   "genotypes.txt line 2: individual #4177 holds a blank or a #, which an individual name cannot hold",
                   {}}),
    [](::testing::TestParamInfo<RecipeCase> const& info) { return std::string(info.param.name); });

// A FASTA file that cannot be read leaves the project named as it was.
TEST_F(ScratchDirTest, ManualFastaRecipeOnAFileThatCannotBeRead)
{
    write_file("fasta2tvp.sh", named_block("fasta2tvp.sh"));
    write_file("out.tvp", "an older project\n");
    EXPECT_NE(std::system("sh fasta2tvp.sh absent.fas mice out.tvp 2> err.txt"), 0);
    EXPECT_EQ(read_file("out.tvp"), "an older project\n");
    EXPECT_FALSE(std::filesystem::exists("out.tvp.part"));
}

// A table cell of one allele without a '/' (as adegenet writes a genotype of
// which one allele is known) becomes that allele and a missing one, as the
// manual says: F01's 280 at Loc2 is 280/?, not the homozygote 280/280.
TEST_F(ScratchDirTest, ManualTableRecipeReadsACellOfOneAlleleAsOneKnownAllele)
{
    write_file("table2tvp.sh", named_block("table2tvp.sh"));
    write_file("g.txt", "ind\tpop\tLoc1\tLoc2\nF01\tlake\t152/154\t280\nF02\tlake\t154/154\t280/284\n");
    ASSERT_EQ(std::system("sh table2tvp.sh g.txt g.tvp 2> err.txt"), 0) << read_file("err.txt");
    std::string const project = read_file("g.tvp");
    EXPECT_NE(project.find("    F01 1 152 280\n          154 ?\n"), std::string::npos) << project;
    EXPECT_NE(project.find("    F02 1 154 280\n          154 284\n"), std::string::npos) << project;
}

// The name of a haplotype is the first word after '>' however the header
// spaces it: GQ3 has GQ1's sequence.
TEST_F(ScratchDirTest, ManualFastaRecipeNamesEntriesByTheFirstWordOfTheirHeader)
{
    write_file("fasta2tvp.sh", named_block("fasta2tvp.sh"));
    write_file("flu.fas", "> GQ1 A/California/04/2009\nacgtac\n>GQ2\nACGTAT\n>\t GQ3 segment 4\nACGTAC\n");
    ASSERT_EQ(std::system("sh fasta2tvp.sh flu.fas flu flu.tvp 2> err.txt"), 0) << read_file("err.txt");
    std::string const project = read_file("flu.tvp");
    EXPECT_NE(project.find("  SampleData={\n    GQ1 2 ACGTAC\n    GQ2 1 ACGTAT\n}\n"), std::string::npos) << project;
}

// A table the size of a SNP panel converts whole: 1,000 individuals of two
// populations at 4,000 SNPs, every cell written where it belongs. (Its time
// is measured by bench/recipes_bench.cpp.)
TEST_F(ScratchDirTest, ManualTableRecipeConvertsAPanelWhole)
{
    int const rows = 1000;
    int const loci = 4000;
    // Individual r at locus l carries alleles 1 + (r + l) % 2 and 1 + (r * l) % 2,
    // missing where (r + 3 * l) % 997 == 0.
    auto first = [](int r, int l) { return (r + 3 * l) % 997 == 0 ? '?' : static_cast<char>('1' + (r + l) % 2); };
    auto second = [](int r, int l) { return (r + 3 * l) % 997 == 0 ? '?' : static_cast<char>('1' + (r * l) % 2); };
    {
        std::ofstream table("panel.txt");
        table << "ind\tpop";
        for (int l = 0; l < loci; ++l) table << "\tL" << l;
        table << "\n";
        for (int r = 0; r < rows; ++r) {
            table << "i" << r << (r % 2 ? "\twest" : "\teast");
            for (int l = 0; l < loci; ++l) {
                if (first(r, l) == '?')
                    table << "\tNA";
                else
                    table << "\t" << first(r, l) << "/" << second(r, l);
            }
            table << "\n";
        }
    }
    write_file("table2tvp.sh", named_block("table2tvp.sh"));
    ASSERT_EQ(std::system("sh table2tvp.sh panel.txt panel.tvp STANDARD 2> err.txt"), 0) << read_file("err.txt");

    // The entries of each sample in the order of the table's rows.
    std::map<std::string, std::vector<std::string>> expected;
    for (int r = 0; r < rows; ++r) {
        std::string const id = "i" + std::to_string(r);
        std::string a = "    " + id + " 1";
        std::string b = std::string(id.size() + 6, ' ');
        for (int l = 0; l < loci; ++l) {
            (a += ' ') += first(r, l);
            (b += ' ') += second(r, l);
        }
        auto& lines = expected[r % 2 ? "west" : "east"];
        lines.push_back(a);
        lines.push_back(b);
    }
    std::map<std::string, std::vector<std::string>> written;
    std::ifstream in("panel.tvp");
    std::string sample;
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  SampleName=\"", 0) == 0) sample = line.substr(14, line.size() - 15);
        else if (line == "  SampleData={") data = true;
        else if (line == "}") data = false;
        else if (data) written[sample].push_back(line);
    }
    EXPECT_TRUE(written == expected) << "the entries written differ from the table's rows";
    EXPECT_NE(read_file("panel.tvp").find("  DataType=STANDARD\n"), std::string::npos);
}

// The manual shows one whole project of every data type, so an empty or
// misread docs/ folder cannot pass for a manual whose projects all run.
TEST(ManualSnippets, CoverEveryDataType)
{
    std::vector<Snippet> const snippets = manual_snippets();
    for (char const* type : {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"}) {
        bool const shown = std::any_of(snippets.begin(), snippets.end(), [type](Snippet const& s) {
            return s.from_manual && s.project.find(std::string("DataType=") + type + "\n") != std::string::npos;
        });
        EXPECT_TRUE(shown) << type;
    }
}

class ManualMissingLevel : public TavicoreTest {};

// The manual's project of a locus over AllowedLevelOfMissingData: locus 2
// is missing in 2 of 8 individuals (25 % of the gene copies, above 5 %).
// The level leaves it out of the count of usable loci, while the
// per-locus table keeps it with its 12 known gene copies and the
// Hardy-Weinberg test tests it on its 6 complete individuals, as the
// manual says.
TEST_F(ManualMissingLevel, CountsOfUsableLociFollowTheLevelAndTheHardyWeinbergTestDoesNot)
{
    std::string const project = named_block("missing_level.tvp");
    std::string const settings = named_block("missing_level.tvs");
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(settings.empty());
    write_file("missing_level.tvp", project);
    write_file("missing_level.tvs", settings);
    ASSERT_EQ(tavicore({"missing_level.tvp", "missing_level.tvs", "run_silent"}).status, 0);
    std::string const doc = read_file("missing_level.res/missing_level.htm");
    EXPECT_NE(doc.find("No. of usable loci       : 1 loci with less than  5.00 % missing data"), std::string::npos)
        << doc;
    EXPECT_NE(doc.find("\n     2        12         2 "), std::string::npos) << doc;   // per-locus table
    std::size_t const hw = doc.find("Hardy-Weinberg equilibrium");
    ASSERT_NE(hw, std::string::npos) << doc;
    EXPECT_NE(doc.find("\n    2       6 ", hw), std::string::npos) << doc;   // locus 2, 6 genotypes tested
}

// The section of a result document headed "== title", up to the next
// heading; empty when there is none.
std::string section_of(std::string const& doc, std::string const& title)
{
    std::size_t const from = doc.find("\n== " + title + "\n");
    if (from == std::string::npos) return "";
    std::size_t const to = doc.find("\n== ", from + 1);
    return doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

class ManualGapSites : public TavicoreTest {};

// The manual's project of a site that is a gap in every sequence of sample
// A and in one of B. Worked out by hand from the sequences: A, sites 1-2
// and 4-10 (9), pairs a1-a2 1, a1-a3 1, a1-a4 1 (the gap of site 8),
// a2-a3 2, a2-a4 2, a3-a4 2: 9/6 = 1.5 differences, 1.5/9 = 0.166667 per
// site; B, 10 sites, b2 differs from the 3 others at site 3: 3/6 = 0.5 and
// 0.5/10 = 0.05.
TEST_F(ManualGapSites, AColumnOfGapsIsNoSiteOfItsSample)
{
    write_file("gap_sites.tvp", named_block("gap_sites.tvp"));
    write_file("gap_sites.tvs", named_block("gap_sites.tvs"));
    write_file("glbstreams.txt", "molecular diversity\n_MOLECULAR_DIVERSITY_\n");
    ASSERT_EQ(tavicore({"gap_sites.tvp", "gap_sites.tvs", "run_silent"}).status, 0);
    std::string const doc = read_file("gap_sites.res/gap_sites.htm");
    // #nucl_s and #usa_loci of mold_div.sum: its 12th and 13th columns.
    std::map<std::string, std::pair<std::string, std::string>> summary_sites;
    std::istringstream summary(read_file("mold_div.sum"));
    for (std::string line; std::getline(summary, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        if (fields.size() > 12 && fields[0] == "\"gap_sites.res/gap_sites.tvp\"")
            summary_sites[fields[1]] = {fields[11], fields[12]};
    }
    EXPECT_EQ(summary_sites["\"A\""], std::make_pair(std::string("9"), std::string("9")));
    EXPECT_EQ(summary_sites["\"B\""], std::make_pair(std::string("10"), std::string("10")));
    struct Expected {
        char const* sample;
        char const* sites;
        char const* pairwise;
        char const* diversity;
        char const* usable_loci;
    };
    for (Expected const& e :
         {Expected{"A", "9", "1.500000", "0.166667", "9"}, Expected{"B", "10", "0.500000", "0.050000", "10"}}) {
        SCOPED_TRACE(e.sample);
        std::string const molecular = section_of(doc, std::string("Molecular diversity indices : (") + e.sample + ")");
        std::string const standard = section_of(doc, std::string("Standard diversity indices : (") + e.sample + ")");
        ASSERT_FALSE(molecular.empty()) << doc;
        ASSERT_FALSE(standard.empty()) << doc;
        EXPECT_TRUE(has_line(molecular, std::string("Number of observed nucleotide sites          : ") + e.sites));
        EXPECT_TRUE(has_line(molecular, std::string("Number of usable nucleotide sites            : ") + e.sites));
        EXPECT_NE(molecular.find(std::string("Mean number of pairwise differences          :     ") + e.pairwise),
                  std::string::npos)
            << molecular;
        EXPECT_NE(molecular.find(std::string("Nucleotide diversity (average over loci)     :     ") + e.diversity),
                  std::string::npos)
            << molecular;
        EXPECT_TRUE(has_line(standard, "No. of loci              : 10"));
        EXPECT_TRUE(has_line(standard, std::string("No. of usable loci       : ") + e.usable_loci +
                                           " loci with less than  5.00 % missing data"));
    }
}

class ManualUnknownBase : public TavicoreTest {};

// The manual's project missing_n.tvp with the unknown base of h5 at site 8
// written N, ? and R. Pairwise differences counted by hand (N differs from
// nothing; ? drops site 8 from all pairs, 1 of 6 copies being over 5 %; R
// differs from T): 31, 27 and 35 over 15 pairs. Tajima's D from Tajima
// (1989) with n = 6 (python3): S = 5, pi = 31/15: -0.31466; S = 4,
// pi = 27/15: 0.14908; S = 5, pi = 35/15: 0.36689.
TEST_F(ManualUnknownBase, NQuestionMarkAndRGiveTheFiguresQuoted)
{
    std::string const project = named_block("missing_n.tvp");
    std::string settings = named_block("missing_n.tvs");
    ASSERT_NE(project.find("GCGTACGNAC"), std::string::npos);
    settings.replace(settings.find("NumSimulFuTest=100"), 18, "NumSimulFuTest=0");
    write_file("missing_n.tvs", settings);
    struct Case {
        char code;
        char const* usable;
        char const* polymorphic;
        char const* pairwise;
        char const* tajima;
    };
    for (Case const& c : {Case{'N', "10", "5", "2.066667", "-0.31466"}, Case{'?', "9", "4", "1.800000", " 0.14908"},
                          Case{'R', "10", "5", "2.333333", " 0.36689"}}) {
        SCOPED_TRACE(c.code);
        std::string text = project;
        text.replace(text.find("GCGTACGNAC") + 7, 1, 1, c.code);
        write_file("missing_n.tvp", text);
        ASSERT_EQ(tavicore({"missing_n.tvp", "missing_n.tvs", "run_silent"}).status, 0);
        std::string const doc = read_file("missing_n.res/missing_n.htm");
        EXPECT_TRUE(has_line(doc, std::string("Number of usable nucleotide sites            : ") + c.usable)) << doc;
        EXPECT_TRUE(has_line(doc, std::string("Number of polymorphic sites                  : ") + c.polymorphic));
        EXPECT_NE(doc.find(std::string("Mean number of pairwise differences          :     ") + c.pairwise),
                  std::string::npos);
        EXPECT_TRUE(has_line(doc, std::string("Tajima's D                            : ") + c.tajima)) << doc;
    }
}

class ManualRecessiveLimit : public TavicoreTest {};

// The manual's recessive project widened to 33 loci: the EM with
// RecessiveAllelesEM=1 enumerates every individual over all its loci, at
// most 32, so each individual is refused with an ERROR and nothing is
// estimated.
TEST_F(ManualRecessiveLimit, MoreThan32LociAreRefusedForEachIndividual)
{
    std::string project = named_block("recessive.tvp");
    std::string const settings = named_block("recessive.tvs");
    ASSERT_NE(settings.find("RecessiveAllelesEM=1"), std::string::npos);
    // Each line of SampleData ends in its locus 2; 31 loci more after it.
    std::string extra;
    for (int locus = 3; locus <= 33; ++locus) extra += " C";
    std::string wide;
    std::istringstream in(project);
    bool in_data = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "}") in_data = false;
        wide += line + (in_data ? extra : "") + "\n";
        if (line.find("SampleData={") != std::string::npos) in_data = true;
    }
    write_file("recessive.tvp", wide);
    write_file("recessive.tvs", settings);
    TavicoreRun const r = tavicore({"recessive.tvp", "recessive.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string const log = read_file("recessive.res/Tavimoro_log.txt");
    std::size_t refusals = 0;
    for (std::size_t at = 0; (at = log.find(": too many heterozygous loci", at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, 5u) << log;   // r1 .. r5
    std::string const doc = read_file("recessive.res/recessive.htm");
    EXPECT_TRUE(has_line(doc, "LogLHood  : not estimated (the estimation stopped with an ERROR: see the log)")) << doc;
    EXPECT_TRUE(has_line(doc, "No. of gene copies used                     : 0")) << doc;
}

// Two individuals homozygous-looking at 28 loci: with RecessiveAllelesEM=1
// each enumerates 2^28 phase assignments, 2^29 = 536870912 together, more
// than the 2^28 that the EM holds: the sample is refused at once with an
// ERROR that names it and what to do, and nothing is estimated.
TEST_F(ManualRecessiveLimit, ASampleOfMoreThan2To28AssignmentsIsRefused)
{
    std::string a;
    std::string b;
    for (int locus = 0; locus < 28; ++locus) {
        a += " A";
        b += " B";
    }
    write_file("r.tvp", "[Profile]\n  NbSamples=1\n  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n"
                        "  RecessiveData=1\n  RecessiveAllele=\"null\"\n  LocusSeparator=WHITESPACE\n"
                        "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"two\"\n  SampleSize=2\n"
                        "  SampleData={\n    r1 1" + a + "\n        " + a + "\n    r2 1" + b + "\n        " + b + "\n}\n");
    write_file("r.tvs", named_block("recessive.tvs"));
    ASSERT_EQ(tavicore({"r.tvp", "r.tvs", "run_silent"}).status, 0);
    std::string const log = read_file("r.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("ERROR: the EM estimation of haplotype frequencies with recessive alleles of sample \"two\" "
                       "would enumerate 536870912 phase assignments of its individuals, more than the 268435456 it "
                       "can hold: its haplotype frequencies are not estimated; estimate them on fewer loci"),
              std::string::npos)
        << log;
    EXPECT_TRUE(has_line(read_file("r.res/r.htm"),
                         "LogLHood  : not estimated (the estimation stopped with an ERROR: see the log)"));
}

class ManualRandomNumbers : public TavicoreTest {};

// Four runs of the manual's project missing_n.tvp, as the manual quotes
// them: each draws its own seed from the clock, names it on the log's third
// line and in randseed.txt, and gives a P value of Tajima's D near 0.441:
// the share of simulated D at most D_obs = -0.31466 among simulated samples
// with a segregating site, n = 6, S = 5, pi = 31/15, theta = S / a1 =
// 2.18978, from an independent infinite-sites coalescent simulation of
// 120,000 samples (s.e. 0.0015; a second run of 40,000 gave 0.442). With
// 96 to 100 simulated samples the binomial s.d. is about 0.05: the bounds
// are 4 s.d. wide.
TEST_F(ManualRandomNumbers, EachRunDrawsItsSeedAndItsPValueVariesWithinItsSpread)
{
    write_file("missing_n.tvp", named_block("missing_n.tvp"));
    write_file("missing_n.tvs", named_block("missing_n.tvs"));
    std::string const seed_line = "Random number generator initialized with lidum=";
    std::string const p_line = "P(D simul &lt; D obs)                    :";
    std::set<std::string> seeds;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(tavicore({"missing_n.tvp", "missing_n.tvs", "run_silent"}).status, 0);
        std::istringstream log(read_file("missing_n.res/Tavimoro_log.txt"));
        std::string third;
        for (int line = 0; line < 3; ++line) std::getline(log, third);
        EXPECT_EQ(third.rfind(seed_line, 0), 0u) << third;
        EXPECT_EQ(read_file("randseed.txt"), third + "\n");
        seeds.insert(third);
        std::string const doc = read_file("missing_n.res/missing_n.htm");
        std::size_t const at = doc.find(p_line);
        ASSERT_NE(at, std::string::npos) << doc;
        double const p = std::stod(doc.substr(at + p_line.size()));
        EXPECT_GT(p, 0.441 - 0.2);
        EXPECT_LT(p, 0.441 + 0.2);
    }
    EXPECT_EQ(seeds.size(), 4u);
}

class ManualMissingDataInTheEm : public TavicoreTest {};

// The manual's figure of the EM with missing data: 9 complete individuals
// of 10 give frequencies in 18ths. Each complete individual here is
// heterozygous at one locus at most, so its phase is known and the
// frequencies are counts of the 18 gene copies used (by hand): A-C 6, A-D,
// B-C and B-D 4 each; i10, missing at locus 2, is left out.
TEST_F(ManualMissingDataInTheEm, FrequenciesAreThoseOfTheGeneCopiesUsed)
{
    write_file("em.tvp", R"([Profile]
  Title="One individual missing at locus 2"
  NbSamples=1
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S"
  SampleSize=10
  SampleData={
    i1 1 A C
         A C
    i2 1 A C
         B C
    i3 1 A D
         A D
    i4 1 B D
         B D
    i5 1 B C
         B D
    i6 1 A C
         A C
    i7 1 B D
         A D
    i8 1 A C
         A D
    i9 1 B C
         B C
    i10 1 A ?
          B ?
}
)");
    write_file("em.tvs", "TaskNumber=8\nXMLOutput=0\nEMEstimHaplFreqs=1\nInitialConditionsEM=5\n");
    ASSERT_EQ(tavicore({"em.tvp", "em.tvs", "run_silent"}).status, 0);
    std::string const doc = read_file("em.res/em.htm");
    EXPECT_TRUE(has_line(doc, "No. of gene copies used                     : 18")) << doc;
    EXPECT_TRUE(has_line(doc, "1 individual with missing data at the loci estimated was left out")) << doc;
    for (char const* line :
         {"    1     UNKNOWN  0.333333    0.000000\tA C ", "    2     UNKNOWN  0.222222    0.000000\tA D ",
          "    3     UNKNOWN  0.222222    0.000000\tB C ", "    4     UNKNOWN  0.222222    0.000000\tB D "})
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
}

// The text of a result document without its markup, its entities read.
std::string plain_text(std::string const& doc)
{
    std::string text;
    bool in_tag = false;
    for (char c : doc) {
        if (c == '<') in_tag = true;
        else if (c == '>') in_tag = false;
        else if (!in_tag) text += c;
    }
    for (std::size_t at; (at = text.find("&lt;")) != std::string::npos;) text.replace(at, 4, "<");
    return text;
}

class ManualRules : public TavicoreTest {};

// The figures that the manual quotes for the rules of Tajima's test, the
// Garza-Williamson statistic, Theta(Hom) and genotype assignment, each
// worked out independently (python3, from the published formulas):
// - Tajima's D (Tajima 1989) for n = 4, S = 2, pi = 1: -0.709896 (with
//   site 1 left out, S = 1, pi = 2/3: 1.632993);
// - M = k / (r + 1): 5 alleles over 150..158, 5/9 = 0.555556; over 75..79,
//   5/5 = 1;
// - Theta(Hom) for counts 50, 9, 1 of 60: f = 1 - 60/59 (1 - sum p^2) =
//   0.712429, the root of theta (1 + 2 (1 + theta)/((2 + theta)(3 + theta)))
//   = 1/f - 1 = 0.403648 by bisection: 0.300655;
// - the floor frequency of a sample of 10 individuals, 1 - 0.95^(1/20) =
//   0.00256138, so 2 ln q = -11.934419 for a homozygote of an allele the
//   sample lacks;
// - the two s.d.s of pi for n = 6, pi = 8/15 (mice.tvp): (3 n (n + 1) pi +
//   2 (n^2 + n + 3) pi^2) / (11 n^2 - 7 n + 6) gives s.d. 0.507718, (n + 1)
//   pi / (3 (n - 1)) + 2 (n^2 + n + 3) pi^2 / (9 n (n - 1)) gives 0.586262;
// - Tamura-Nei on bases A 0.30, G 0.03 with 6 A-G differences in 100 sites:
//   kR = 2 x 0.30 x 0.03 / 0.33 = 0.0545 < P1 = 0.06, no distance for the
//   pair, so no matrix; Kimura 2P has one.
// - Kimura 2P on four sequences of 20 sites (pairs of 1 transition and 1
//   transversion, one pair of 2 and 2, one identical pair): -1/2 ln(1 - 2P
//   - Q) - 1/4 ln(1 - 2Q) gives 0.107599 and 0.234124 per site, mean
//   0.110754, times 20 sites 2.215072; times 20 the pairs are 2.152 (x4),
//   4.682 and 0, whose whole parts 2, 4, 0 average 2.000;
// - 15 differences in 22 sites as a proportion: 15 / 22 * 22 is
//   14.999999999999998 in doubles, still class 15, as with the number of
//   differences; the three pairs of copies (two at 15, one at 0) average
//   30/3 = 10.000;
// - the population-specific FSTs of two samples of 4 and 3 sequences with
//   pairwise differences 2, 2, 0, 4, 2, 2 (SSD_s = 12/4 = 3) and 4, 3, 5
//   (SSD_t = 12/3 = 4): with N = 7, P = 2, SSD_among = 52/7 - 7 = 3/7,
//   n = (7 - 25/7) = 24/7, MSD_within = 7/5, VTotal = (3/7 - 7/5) / (24/7)
//   + 7/5 = 1.116667: (3/7 - 7 x 3 / 5 / 4) /
//   (24/7 x 1.116667) = -0.162313 and (3/7 - 7 x 4 / 5 / 3) / (...) =
//   -0.375622, FST = (4 x -0.162313 + 3 x -0.375622) / 7 = -0.253731;
// - three sequences of 10 sites whose last column holds '-', '?' and '-':
//   '?' differs from a gap by nothing, so with AllowedLevelOfMissingData
//   0.5 (1 copy of 3 missing, kept) the column is no site, 9 observed and
//   9 usable sites; with 0.05 it is left out for missing data, 10 observed
//   and 9 usable.
// - Theta(H) of microsatellites at a locus monomorphic in sample A (10 10
//   at locus 1; 20 22 at locus 2) and polymorphic in B (12 12 14 10; 20 22
//   20 22): H = n/(n-1) (1 - sum p^2) gives A 0 and 2/3, B 5/6 and 2/3.
//   Under the stepwise model, 0.5 (1/(1-H)^2 - 1): A N.A. (as the manual
//   says) and 4, B 17.5 and 4, so locus 1 reads Mean 17.5 (B alone);
//   Theta from the mean H, A 1/3 and B 3/4: 0.625 and 7.5, their mean
//   4.0625, s.d. (with n - 1) 6.875 / sqrt(2) = 4.86136. Under the
//   infinite-allele model, H / (1 - H): A 0, B 5, Mean 2.5, s.d. 5 /
//   sqrt(2) = 3.53553;
// - five gene copies, 10 10 12 12 ? and 20 20 20 20 22: 4 differing pairs
//   of 10 at each locus, 0.8 pairwise differences, 0.8 / 2 = 0.4 average
//   gene diversity, where the expected heterozygosities are 4/3 (1 - 1/2)
//   = 0.66667 over the 4 known copies and 5/4 (1 - 0.68) = 0.4, mean
//   0.53333.
TEST_F(ManualRules, FiguresQuotedAreTheBinarys)
{
    auto microsat = [](int divisor) {
        std::string data;
        int const counts[] = {8, 12, 10, 6, 4};
        for (int k = 0; k < 5; ++k)
            data += "    a" + std::to_string(k + 1) + " " + std::to_string(counts[k]) + " " +
                    std::to_string((150 + 2 * k) / divisor) + "\n";
        return "[Profile]\n  NbSamples=1\n  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n"
               "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"lake\"\n  SampleSize=40\n  SampleData={\n" +
               data + "}\n";
    };
    std::string assignment =
        "[Profile]\n  NbSamples=2\n  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n"
        "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (char const* sample : {"A", "B"}) {
        assignment += std::string("  SampleName=\"") + sample + "\"\n  SampleSize=10\n  SampleData={\n";
        for (int i = 1; i <= 10; ++i) {
            bool const a = sample[0] == 'A';
            assignment += std::string("    ") + sample + std::to_string(i) + " 1 " + (a ? "100" : "102") + "\n      " +
                          (i <= 5 ? (a ? "100" : "102") : "104") + "\n";
        }
        assignment += "}\n";
    }
    // 32 A, 1 G, 30 C, 37 T; the second sequence has G at 6 of the A
    // sites, the third T at 3 of the C sites.
    std::string const a = std::string(32, 'A') + "G" + std::string(30, 'C') + std::string(37, 'T');
    std::string b = a, c = a;
    b.replace(0, 6, "GGGGGG");
    c.replace(33, 3, "TTT");
    std::string const rare_g = "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                               "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=3\n"
                               "  SampleData={\n    a 1 " + a + "\n    b 1 " + b + "\n    c 1 " + c + "\n}\n";
    std::string const dna_head = "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                                 "  MissingData='?'\n[Data]\n[[Samples]]\n";
    std::string const four_sequences = "  SampleName=\"s\"\n  SampleSize=4\n  SampleData={\n"
                                       "    h1 1 ACGTACGTACGTACGTACGT\n    h2 1 GCGTACGTACGTACGTACGA\n"
                                       "    h3 1 ACGCACGTACTTACGTACGT\n    h4 1 ACGTACGTACGTACGTACGT\n}\n";
    std::string const four_of_20 = dna_head + four_sequences;
    // Two copies of one sequence and one 15 differences from it, of 22 sites.
    std::string const fifteen_of_22 = dna_head + "  SampleName=\"s\"\n  SampleSize=3\n  SampleData={\n    a 2 " +
                                      std::string(22, 'A') + "\n    b 1 " + std::string(15, 'C') +
                                      std::string(7, 'A') + "\n}\n";
    std::string two_samples = four_of_20 + "  SampleName=\"t\"\n  SampleSize=3\n  SampleData={\n"
                                           "    h5 1 ACGTACGTACGTACGTTCGT\n    h6 1 GCGTACGTACGAACGTACGA\n"
                                           "    h7 1 ACGCACGTACTTACGTACGT\n}\n"
                                           "[[Structure]]\n  StructureName=\"one\"\n  NbGroups=1\n"
                                           "  Group={\n   \"s\"\n   \"t\"\n  }\n";
    two_samples.replace(two_samples.find("NbSamples=1"), 11, "NbSamples=2");
    std::string const gap_and_missing_column = dna_head + "  SampleName=\"s\"\n  SampleSize=3\n  SampleData={\n"
                                                          "    a 1 ACGTACGTA-\n    b 1 GCGTACGTA?\n"
                                                          "    c 1 ACGTACGTT-\n}\n";
    // Samples A and B at two loci, locus 1 monomorphic in A.
    auto theta_h = [](char const* type) {
        return std::string("[Profile]\n  NbSamples=2\n  DataType=") + type +
               "\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n"
               "  SampleName=\"A\"\n  SampleSize=4\n  SampleData={\n    a1 2 10 20\n    a2 2 10 22\n}\n"
               "  SampleName=\"B\"\n  SampleSize=4\n  SampleData={\n    b1 2 12 20\n    b2 1 14 22\n    b3 1 10 22\n}\n";
    };
    struct Case {
        char const* what;
        std::string project;
        char const* settings;
        std::vector<char const*> lines;   // as the document shows them, markup left out
    };
    std::vector<Case> const cases = {
        {"Tajima's gap rule",
         "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n"
         "[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=4\n  SampleData={\n    h1 1 ACGTAC\n"
         "    h2 1 GCGTAC\n    h3 1 -CGAAC\n    h4 1 ACGAAC\n}\n",
         "TaskNumber=64\nXMLOutput=0\nNumSimulFuTest=0\n",
         {"No. of sites with substitutions (S)   :        2", "Mean No. of pairwise differences (Pi) :  1.00000",
          "Tajima's D                            : -0.70990"}},
        {"G-W in base pairs", microsat(1), "TaskNumber=1\nXMLOutput=0\n", {"0.55556"}},
        {"G-W in repeats", microsat(2), "TaskNumber=1\nXMLOutput=0\n", {"1.00000"}},
        {"Theta(Hom)",
         "[Profile]\n  NbSamples=1\n  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n"
         "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"P01\"\n  SampleSize=60\n  SampleData={\n"
         "    a100 50 100\n    a098 9 098\n    a090 1 090\n}\n",
         "TaskNumber=2\nXMLOutput=0\nComputeTheta=1\n", {"Theta(Hom) :", "0.300655"}},
        {"assignment of an absent allele", assignment, "TaskNumber=32768\nXMLOutput=0\n", {"-11.934"}},
        {"the two s.d.s of pi",
         "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n"
         "[Data]\n[[Samples]]\n  SampleName=\"mice\"\n  SampleSize=6\n  SampleData={\n"
         "    No305 1 NTTCGAAAAACACACCCACT\n    No306 3 ATTCGAAAAACACACCCACT\n    No308 2 ATTCGAAAAACACACCCACA\n}\n",
         "TaskNumber=2\nXMLOutput=0\nComputeTheta=8\n",
         {"Mean number of pairwise differences          :     0.533333 +/-     0.507718",
          "S.D. Theta(Pi) :     0.586262"}},
        {"Tamura-Nei without a matrix", rare_g, "TaskNumber=2\nXMLOutput=0\nDistanceMethod=6\n",
         {"distance matrix could not be computed"}},
        {"Kimura 2P on the same", rare_g, "TaskNumber=2\nXMLOutput=0\nDistanceMethod=2\n",
         {"Mean number of pairwise differences          :"}},
        {"a per-site distance per sequence and in the mismatch classes", four_of_20,
         "TaskNumber=6\nXMLOutput=0\nDistanceMethod=2\nPrintHaplDistMat=1\nMismatchDistanceMethod=2\nMismatchDemogExp=1\nNumBootExpDem=0\n",
         {"      h2  0.1076          0.1239  0.0778", "      h3  0.1076  0.2341          0.0778",
          "Nucleotide diversity (average over loci)     :     0.110754",
          "Mean number of pairwise differences          :     2.215072",
          "Mismatch observed mean              :        2.000"}},
        {"a proportion of differences in the class of its number of differences", fifteen_of_22,
         "TaskNumber=4\nXMLOutput=0\nMismatchDistanceMethod=3\nMismatchDemogExp=1\nNumBootExpDem=0\n", {"Mismatch observed mean              :       10.000"}},
        {"the numbers of differences of the same", fifteen_of_22,
         "TaskNumber=4\nXMLOutput=0\nMismatchDistanceMethod=0\nMismatchDemogExp=1\nNumBootExpDem=0\n", {"Mismatch observed mean              :       10.000"}},
        {"population-specific FST", two_samples,
         "TaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\nNumPermutationsAMOVA=0\nPopSpecificFST=1\n",
         {"Fixation Index      FST :     -0.25373", "     1         s  -0.16231", "     2         t  -0.37562"}},
        {"a column of gaps and missing data kept", gap_and_missing_column,
         "TaskNumber=2\nXMLOutput=0\nAllowedLevelOfMissingData=0.5\n",
         {"Number of observed nucleotide sites          : 9\n", "Number of usable nucleotide sites            : 9\n"}},
        {"Theta(H) of a monomorphic locus under the stepwise model", theta_h("MICROSAT"),
         "TaskNumber=1\nXMLOutput=0\n",
         {"     1        N.A.    17.50000    17.50000        N.A.\n",
          "Mean H     0.62500     7.50000     4.06250     4.86136\n"}},
        {"Theta(H) of the same under the infinite-allele model", theta_h("STANDARD"),
         "TaskNumber=1\nXMLOutput=0\n", {"     1     0.00000     5.00000     2.50000     3.53553\n"}},
        {"average gene diversity with a missing copy",
         "[Profile]\n  NbSamples=1\n  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n"
         "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=5\n  SampleData={\n"
         "    h1 2 10 20\n    h2 2 12 20\n    h3 1 ?  22\n}\n",
         "TaskNumber=3\nXMLOutput=0\nAllowedLevelOfMissingData=0.5\n",
         {"Average gene diversity over loci    :     0.400000 +/-", "     1     0.66667     0.66667        N.A.",
          "  Mean     0.53333     0.53333        N.A.     0.53333\n"}},
        {"a column of gaps and missing data over the level", gap_and_missing_column,
         "TaskNumber=2\nXMLOutput=0\nAllowedLevelOfMissingData=0.05\n",
         {"Number of observed nucleotide sites          : 10\n", "Number of usable nucleotide sites            : 9\n"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("rule.tvp", c.project);
        write_file("rule.tvs", c.settings);
        std::filesystem::remove_all("rule.res");
        ASSERT_EQ(tavicore({"rule.tvp", "rule.tvs", "run_silent"}).status, 0);
        std::string const doc = plain_text(read_file("rule.res/rule.htm"));
        for (char const* line : c.lines) EXPECT_NE(doc.find(line), std::string::npos) << line << "\n" << doc;
    }
}

class ManualEndPadding : public TavicoreTest {};

// The manual's padded alignment through both FASTA recipes (the map puts
// the four sequences in one population, so both write the same sample).
// The '-' that begin or end a sequence become '?', standard error counts
// them (4 + 2 + 2 + 2 = 10), and --keep-end-gaps keeps them. Mean pairwise
// differences by hand, with every site kept (AllowedLevelOfMissingData=1):
// with '?' a pair counts only the sites both sequence, where d alone
// differs, at site 8, from a, b and c: 3 / 6 = 0.5; with the gaps as
// deletions the pairs a-b 2, a-c 6, a-d 7, b-c 4, b-d 5, c-d 1: 25 / 6 =
// 4.166667.
TEST_F(ManualEndPadding, RecipesWriteTheEndGapsOfAnAlignmentAsMissing)
{
    std::string const padded = named_block("padded.fas");
    ASSERT_FALSE(padded.empty());
    write_file("padded.fas", padded);
    write_file("map.txt", "a\tnorth\nb\tnorth\nc\tnorth\nd\tnorth\n");
    write_file("s.tvs", "TaskNumber=2\nXMLOutput=0\nAllowedLevelOfMissingData=1\n");
    std::string const told = "padded.fas: 10 \"-\" at the ends of 4 sequences written as \"?\" (alignment padding, "
                             "not sequenced); --keep-end-gaps keeps them as deletions\n";
    struct Case {
        char const* script;
        char const* arguments;   // between the FASTA file and the project
        char const* keep;        // after the project
        char const* first;       // the entries of a and d
        char const* last;
        std::string err;
        char const* mean;
    };
    for (Case const& c : {Case{"fasta2tvp.sh", "north", "", "    a 1 ????ACGTACGTAC\n", "    d 1 ACGTACGAACGT??\n", told,
                               "0.500000"},
                          Case{"fastapops2tvp.sh", "map.txt", "", "    a 1 ????ACGTACGTAC\n",
                               "    d 1 ACGTACGAACGT??\n", told, "0.500000"},
                          Case{"fasta2tvp.sh", "north", "--keep-end-gaps", "    a 1 ----ACGTACGTAC\n",
                               "    d 1 ACGTACGAACGT--\n", "", "4.166667"},
                          Case{"fastapops2tvp.sh", "map.txt", "--keep-end-gaps", "    a 1 ----ACGTACGTAC\n",
                               "    d 1 ACGTACGAACGT--\n", "", "4.166667"}}) {
        SCOPED_TRACE(std::string(c.script) + " " + c.keep);
        write_file(c.script, named_block(c.script));
        std::string const command =
            std::string("sh ") + c.script + " padded.fas " + c.arguments + " north.tvp " + c.keep + " 2> err.txt";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file("err.txt");
        EXPECT_EQ(read_file("err.txt"), c.err);
        std::string const project = read_file("north.tvp");
        EXPECT_NE(project.find(c.first), std::string::npos) << project;
        EXPECT_NE(project.find(c.last), std::string::npos) << project;
        std::filesystem::remove_all("north.res");
        TavicoreRun const r = tavicore({"north.tvp", "s.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string const doc = plain_text(read_file("north.res/north.htm"));
        EXPECT_NE(doc.find(std::string("Mean number of pairwise differences          :     ") + c.mean),
                  std::string::npos)
            << doc;
    }
}

class ManualLinkageTies : public TavicoreTest {};

// The linkage test of genotypes of unknown phase counts the permutations
// whose statistic ties with the observed one (reading-results.md). Exact
// shares, counted by hand over the arrangements of the first locus's
// alleles: two individuals A/B C/D keep A/B in each individual (a tie) in
// 4 of the 6 ways of giving the first two copies, 2/3, the others having
// statistic 0; four individuals A/A C/C twice and B/B D/D twice tie only
// when the four A fill two individuals, 2 of C(8,4) = 70. Counting only
// larger statistics would give 0 for both. Tolerance: 4 binomial s.d. of a
// share of 1023 permutations (0.0147 and 0.0052), the seed being drawn.
TEST_F(ManualLinkageTies, PermutationsThatTieWithTheDataCount)
{
    struct Case {
        char const* size;
        char const* individuals;
        double share;
        double tolerance;
    };
    for (Case const& c : {Case{"2", "    i1 1 A C\n         B D\n    i2 1 A C\n         B D\n", 2.0 / 3.0, 0.06},
                          Case{"4", "    i1 1 A C\n         A C\n    i2 1 A C\n         A C\n"
                               "    i3 1 B D\n         B D\n    i4 1 B D\n         B D\n",
                               2.0 / 70.0, 0.021}}) {
        SCOPED_TRACE(c.share);
        write_file("ld.tvp", std::string("[Profile]\n  NbSamples=1\n  DataType=STANDARD\n  GenotypicData=1\n"
                                         "  GameticPhase=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n"
                                         "[[Samples]]\n  SampleName=\"S\"\n  SampleSize=") +
                                 c.size + "\n  SampleData={\n" + c.individuals + "}\n");
        write_file("ld.tvs", "TaskNumber=16\nXMLOutput=0\nMakeExactTestLD=1\nMarkovChainStepsLD=1000\n");
        std::filesystem::remove_all("ld.res");
        ASSERT_EQ(tavicore({"ld.tvp", "ld.tvs", "run_silent"}).status, 0);
        std::string const doc = plain_text(read_file("ld.res/ld.htm"));
        std::size_t const at = doc.find("Exact P=");
        ASSERT_NE(at, std::string::npos) << doc;
        EXPECT_NEAR(std::stod(doc.substr(at + 8)), c.share, c.tolerance) << doc.substr(at, 80);
        EXPECT_NE(doc.find("(1023 permutations done)", at), std::string::npos) << doc.substr(at, 80);
    }
}

}  // namespace

// A DNA project of one sample: `identical` copies of the first sequence
// (one entry), then each other sequence once.
std::string one_sample_dna(char const* title, int identical, std::vector<std::string> const& sequences)
{
    std::string rows = "    h0 " + std::to_string(identical) + " " + sequences[0] + "\n";
    for (std::size_t i = 1; i < sequences.size(); ++i)
        rows += "    h" + std::to_string(i) + " 1 " + sequences[i] + "\n";
    return std::string("[Profile]\n  Title=\"") + title +
           "\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n"
           "[Data]\n[[Samples]]\n  SampleName=\"S\"\n  SampleSize=" +
           std::to_string(identical + static_cast<int>(sequences.size()) - 1) + "\n  SampleData={\n" + rows + "}\n";
}

class ManualSuddenBound : public TavicoreTest {};

// The manual's note of a sudden-expansion fit that ends on theta0 = theta1,
// its bound. Twelve copies of one sequence of 100 sites and eight that
// differ from it at 60 random sites: the mismatch has a peak at 0 and one
// near 70, which a decline fits and an expansion does not; the fit ends at
// theta0 = theta1 and the result prints the manual's note under Theta1.
// Seven copies of one sequence of 40 sites and eight with 10 random changes
// fit an expansion (theta0 0): no note.
TEST_F(ManualSuddenBound, TheResultSaysWhenTheFitEndsOnItsBound)
{
    std::string note;
    for (Fence const& fence : fences_of(std::filesystem::path(TAVICORE_DOCS) / "reading-results.md"))
        if (fence.text.rfind("The fit ends on its bound", 0) == 0) note = fence.text;
    ASSERT_FALSE(note.empty());
    struct Case {
        char const* name;
        int identical;
        std::vector<std::string> sequences;
        bool onBound;
    } const cases[] = {
        {"bound", 12,
         {"CGATTCAAATGACGGCAGCAGGCCGGGAGTCCCTGAGAGGCTTGTTCCGGAAATGTGCCATCTGCGTGCGAACGCAGCGTAAGAGGAGGGCTAGCTGCGT",
          "CACTATACATGATACTGGCTCTCCGCCCTTCGCCGAGTGGCGAGTGGTGGCAGCCTAGATAGCCCGTTGTTCTCCACCGATGTAAACGCGTCTCGTTCGC",
          "CTAGATCGACAACACCACCCAGCTTAATAACGGTAAGATTCTCGATTCTGCATTGTACTACGAGCGGTCGGGGGCGTGCTAAGTGATGTCGCTTGACATC",
          "CGTTTCAAAGTTTGATACGGCGGAGCGAGTTTCTGATAACCGCTGCTAGGCTAAACACGATCTCCAGCCTTCCATACGACCGTCTAGCGCGGAACTGATT",
          "GCACGGATTAAAAGAGCCCTCCACTTCTGTCCTTTATAAGTATATTGCTGGATAGATCCAGGTGTGGGCGTTTCATAACTGCTTGCATTGCGCGGTTCGT",
          "AAGTGCAACCGTCTACTCGAATACGACCTTTGGTGTCACTATTCAGTCATTCCTGCGGAAATTTTCTGCGATTCCAGTGATCGCGACGGTCTTAAGGAGT",
          "CAATACCGATGTTAACAAGCACAGACGGTTATCCAAGCGCCCTTTGGTGCTTCTCGACCCGTTTCGTGGCTAAGCTTCTAAAGAGAGTCGACCTCATCGC",
          "TGTAACTATGAACAGTATATCATCGAAAGTACCAGAGAGTCAAGCTAGCGCTGTGAACCTCATATGTGAACGTACATCTCTTGCCGTGGTTATAGCTCGG",
          "AGCATTGAATTTTCCCACGGTACACGGAATAGCATAGACAATGGTCTCGGAGATATGTTATGTCCCAAGAAGAGATGAACTGAAGTACATGAAGAGGTCC"},
         true},
        {"inside", 8,
         {"GGATCACAGTCTACACTGCTCACTCCAACCCCGGCCCCTG", "GTATGACAGGTTACACGGCCCCCGCCCACCCCGGCCCGTG",
          "GGACCACAGTCCACACCGCAGACTCCAACCTCGGTTGCAG", "CGGTCACTGTCCCCATAGCTCAGTCCAATGCCGGCCCCTG",
          "GGATCTCAGCCTAAACTACTCGCCCCATCTCCTGCCACTG", "GGCGCGCAGGGTACATTGCCCACACAAACCGCGGCCCCTG",
          "GGATCATACTACAGACTGCTCCCTCCGTCCCAGGCCACTG", "GGATCACGGCCTTCACTCGTAACTCAAACCTTGGCCCATG",
          "GGGTTACAGTCTACACTTCGCAGGCCCACCCCCGCGCATG"},
         false},
    };
    for (Case const& c : cases) {
        write_file(std::string(c.name) + ".tvp", one_sample_dna(c.name, c.identical, c.sequences));
        write_file("s.tvs", "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=1\nNumBootExpDem=0\n");
        ASSERT_EQ(tavicore({std::string(c.name) + ".tvp", "s.tvs", "run_silent"}).status, 0) << c.name;
        std::string const doc = plain_text(read_file(std::string(c.name) + ".res/" + c.name + ".htm"));
        std::size_t const theta1 = doc.find("\nTheta1 ");
        ASSERT_NE(theta1, std::string::npos) << doc;
        std::size_t const theta0 = doc.rfind("\nTheta0 ", theta1);
        ASSERT_NE(theta0, std::string::npos) << doc;
        std::string const value0 = doc.substr(doc.find(':', theta0), doc.find('\n', theta0 + 1) - doc.find(':', theta0));
        std::string const value1 = doc.substr(doc.find(':', theta1), doc.find('\n', theta1 + 1) - doc.find(':', theta1));
        EXPECT_EQ(value0 == value1, c.onBound) << c.name << value0 << value1;
        EXPECT_EQ(doc.find(note) != std::string::npos, c.onBound) << c.name << "\n" << doc;
    }
}

class ManualPartialRepeats : public TavicoreTest {};

// The manual's partial repeats written in base pairs: six people at TH01
// (alleles 6, 7, 8, 9, 9.3 and 10 repeats of 4 bases, written 24, 28, 32,
// 36, 39 and 40) and CSF1PO. Both loci are usable, nothing is refused, and
// TH01 holds six alleles over 24..40: by hand, counts 2, 1, 2, 1, 5, 1 of
// 12 copies, expected heterozygosity 12/11 (1 - 36/144) = 0.81818, five
// heterozygotes of six (0.83333), range 16, M = 6/17 = 0.35294.
TEST_F(ManualPartialRepeats, AlleleSizesInBasePairsKeepTheMicrovariants)
{
    write_file("th01.tvp", "[Profile]\n  Title=\"TH01 and CSF1PO in base pairs\"\n  NbSamples=1\n  DataType=MICROSAT\n"
                           "  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
                           "[Data]\n[[Samples]]\n  SampleName=\"US\"\n  SampleSize=6\n  SampleData={\n"
                           "    p1 1 24 40\n         39 48\n    p2 1 39 44\n         39 48\n"
                           "    p3 1 28 40\n         32 44\n    p4 1 24 44\n         39 44\n"
                           "    p5 1 32 48\n         36 48\n    p6 1 39 40\n         40 52\n}\n");
    write_file("th01.tvs", "TaskNumber=1\nXMLOutput=0\nAllowedLevelOfMissingData=0.05\n");
    ASSERT_EQ(tavicore({"th01.tvp", "th01.tvs", "run_silent"}).status, 0);
    std::string const log = read_file("th01.res/Tavimoro_log.txt");
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    std::string const doc = plain_text(read_file("th01.res/th01.htm"));
    EXPECT_NE(doc.find("No. of usable loci       : 2 loci with less than  5.00 % missing data"), std::string::npos)
        << doc;
    EXPECT_TRUE(has_line(doc, "     1        12         6   0.83333   0.81818        16     0.35294")) << doc;
}
