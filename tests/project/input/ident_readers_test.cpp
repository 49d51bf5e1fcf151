// Tests of the readers of the identifier-based project syntax: the data
// blocks of haplotypic and genotypic samples, the samples subsection, the
// genetic-structure subsection, and a whole project read by Project::open.
// Error paths are tables of rows {input, report kind, origin, message,
// result}: result 1 means that the reading goes on. Messages are those of
// the message table; counts and sizes are worked out by hand beside each
// fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popul_dna.h"
#include "datatypes/popul_standard.h"
#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/population.h"
#include "project/project.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

char const* const gametic = "Population::read_gametic_data()";
char const* const genotypic = "Population::read_genotypic_data()";
char const* const samples_origin = "Samples::Read()";
char const* const open_origin = "Structure::open()";
char const* const content_origin = "Structure::read_id_content()";

// An expected numbered report; an empty kind means that none is expected.
struct Report {
    std::string kind;
    std::string origin;
    std::string text;
};

struct Row {
    std::string input;
    Report report;
    int result;
};

class OldReadersTest : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
        use(DNA, '\0');
    }
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        settings::input_file = "";
        LogDirTest::TearDown();
    }

    static void use(TDataType type, char separator)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
    }

    // Restarts the log, so that the next row is checked alone.
    void fresh_log() { E.init_log_file((dir / "Tavimoro_log.txt").c_str(), false); }

    int reports(Report const& r) { return count_reports(log_lines(), r.kind, r.origin, r.text); }

    // The expected report is there once; none at all when none is expected.
    void expect_report(Report const& r)
    {
        if (r.kind.empty())
            EXPECT_EQ(count_all_reports(log_lines()), 0);
        else
            EXPECT_EQ(reports(r), 1);
    }

    int logged(std::string const& text)
    {
        int n = 0;
        for (std::string const& l : log_lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Opens text, written to a file of the test directory, for reading.
    std::ifstream open(std::string const& text, std::string const& name = "input.txt")
    {
        return std::ifstream(write_file(name, text));
    }

    // A list holding h1 = ACGT, as a haplotype-list subsection leaves it.
    void define_h1()
    {
        auto def = std::make_unique<HaploDef>();
        def->id = "h1";
        def->content = "ACGT";
        list.haplotypes.Add(def.release());
    }

    // "id:count" of every entry, in order.
    static std::vector<std::string> entries(Population const& p)
    {
        std::vector<std::string> out;
        for (long i = 0; i < p.haplotypeEntries.count(); ++i)
            out.push_back(std::string(p.haplotypeEntries[i]->def->id.text()) + ":" +
                          std::to_string(p.haplotypeEntries[i]->count));
        return out;
    }

    // The text of a file of the test directory; empty when there is none.
    std::string file_text(std::string const& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    HaploDef const* definition(char const* id) const
    {
        for (long i = 0; i < list.haplotypes.count(); ++i)
            if (std::string(list.haplotypes[i]->id.text()) == id) return list.haplotypes[i];
        return nullptr;
    }

    Haplo_DB list;

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

// ---- haplotypic data blocks --------------------------------------------------

// h1 is in the list; h2 is new with its content; h3 is new with count 0,
// so it is defined but makes no entry. Counts 3 + 2 = 5 = SampleSize: no
// warning, copyWeight 1/5.
TEST_F(OldReadersTest, HaplotypicBlockEntersNewDefinitionsAndLeavesTheBrace)
{
    define_h1();
    Population p;
    p.name = "pop1";
    p.sampleSize = 5;
    std::istringstream in("\n  h1 3   # known haplotype\n\n  h2\t2\tACGA\n  h3 0 ACCA\n  }\nnext");
    ASSERT_EQ(p.read_gametic_data(in, list, 0), 1);
    expect_report({});
    EXPECT_EQ(entries(p), (std::vector<std::string>{"h1:3", "h2:2"}));
    EXPECT_EQ(p.numEntries, 2);
    EXPECT_EQ(p.sampleSize, 5.0);
    EXPECT_DOUBLE_EQ(p.copyWeight, 0.2);
    ASSERT_EQ(list.haplotypes.count(), 3);
    EXPECT_STREQ(definition("h2")->content.text(), "ACGA");
    EXPECT_STREQ(definition("h3")->content.text(), "ACCA");
    EXPECT_EQ(definition("h1")->totalCount, 3);
    EXPECT_EQ(definition("h3")->totalCount, 0);
    EXPECT_EQ(in.peek(), '}');   // for the caller
}

// Each row is one block; its sample has SampleSize 10.
TEST_F(OldReadersTest, HaplotypicBlockSizesAndWarnings)
{
    struct Case {
        std::string block;
        int frequency;   // 0 ABS, 1 REL
        int from_file;
        Report report;
        double size;     // sampleSize afterwards
        std::vector<std::string> entries;
    };
    std::vector<Case> const cases = {
        // REL 0.5 and 0.4 of 10: int(5.5) = 5 and int(4.5) = 4; the sum 0.9 is
        // warned about.
        {"h1 0.5\nh2 0.4 ACGA\n}", 1, 0,
         {"WARNING", "Population::read_gametic_data() sum of Relative frequencies=0.900000",
          "Sum of elements should be equal to 1"},
         9, {"h1:5", "h2:4"}},
        // REL 0.25 and 0.75 of 10: int(3.0) = 3 and int(8.0) = 8, size 11; the
        // relative sum is 1, and REL sizes are not compared.
        {"h1 0.25\nh2 .75 ACGA\n}", 1, 0, {}, 11, {"h1:3", "h2:8"}},
        {"h1 3\nh2 2 ACGA\n}", 0, 0,
         {"WARNING", "Population::read_gametic_data() (SampleSize=10; Sum. Freq.=5)",
          "sum of haplotype frequencies do not match specified sample size : adjusting sample size"},
         5, {"h1:3", "h2:2"}},
        // An external file needs no closing brace, nor a last line end.
        {"h1 4\nh2 6 ACGA", 0, 1, {}, 10, {"h1:4", "h2:6"}},
        // The content given again, equal to the known one.
        {"h1 10 ACGT\n}", 0, 0, {"WARNING", "Population::read_gametic_data(),  h1 : ", "data already defined"}, 10,
         {"h1:10"}},
        // An identifier given again is one haplotype: 3 + 1 copies of h1.
        {"h1 3\nh2 6 ACGA\nh1 1\n}", 0, 0, {}, 10, {"h1:4", "h2:6"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.block);
        fresh_log();
        list.haplotypes.Flush();
        define_h1();
        Population p;
        p.sampleSize = 10;
        p.profile.Frequency = c.frequency;
        std::istringstream in(c.block);
        ASSERT_EQ(p.read_gametic_data(in, list, c.from_file), 1);
        expect_report(c.report);
        EXPECT_EQ(p.sampleSize, c.size);
        EXPECT_EQ(entries(p), c.entries);
    }
}

TEST_F(OldReadersTest, HaplotypicBlockRefusals)
{
    std::vector<Row> const rows = {
        {"h9 3\n}", {"ERROR", "Population::read_gametic_data() (Hapl h9)", "missing haplotype definition"}, 0},
        {"h1\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        {"h1 # no count\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        // A sign or a letter is no count: it is not passed over.
        {"h1 -3\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        {"h1 3x\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        {"h1 1.0e999\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        // Beyond what an entry's int count holds.
        {"h1 3000000000\n}", {"ERROR", gametic, "unable to read haplotype frequency"}, 0},
        {"h1 3 }\n", {"ERROR", gametic, "invalid character in input file"}, 0},
        {"h1 3 ACGA\n}", {"ERROR", gametic, "haplotype already defined"}, 0},
        {"h9 3 AC%T\n}", {"ERROR", "HaploDef::read_data()", "invalid DNA data"}, 0},
        {"h1 3\n", {"ERROR", gametic, "missing closing brace in sample definition"}, 0},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.input);
        fresh_log();
        list.haplotypes.Flush();
        define_h1();
        Population p;
        p.name = "pop1";
        p.sampleSize = 3;
        std::istringstream in("h1 1\n" + r.input);
        EXPECT_EQ(p.read_gametic_data(in, list, 0), r.result);
        expect_report(r.report);
    }
    // A different content drops the entries read before it.
    Population p;
    std::istringstream in("h1 1\nh1 3 ACGA\n}");
    EXPECT_EQ(p.read_gametic_data(in, list, 0), 0);
    EXPECT_EQ(p.haplotypeEntries.count(), 0);
}

// FREQUENCY data read nothing after the count: every identifier becomes a
// definition without content.
TEST_F(OldReadersTest, FrequencyDataNeedNoContent)
{
    use(FREQUENCY, ' ');
    Population p;
    p.sampleSize = 5;
    std::istringstream in("a 3\nb 2 ignored\n}");
    ASSERT_EQ(p.read_gametic_data(in, list, 0), 1);
    expect_report({});
    EXPECT_EQ(entries(p), (std::vector<std::string>{"a:3", "b:2"}));
    EXPECT_TRUE(definition("b")->content.is_null());
}

// ---- genotypic data blocks ---------------------------------------------------

// Three individuals (1 + 2), SampleSize 3: six gene copies; the second
// gene copy keeps neither its indentation nor its comment.
TEST_F(OldReadersTest, GenotypicBlockReadsTwoLinesPerIndividual)
{
    use(MICROSAT, ' ');
    Population p;
    p.name = "pop1";
    p.sampleSize = 3;
    p.profile.GenotypicData = 1;
    std::istringstream in("  ind1 1 154 98  # first\n      156 98  \n\n  ind2 2\t150 98\n\t150 100 # second\n}");
    ASSERT_EQ(p.read_genotypic_data(in, 0), 1);
    expect_report({});
    ASSERT_EQ(p.phenotypes.phenotypes.count(), 2);
    TPhenotype const& first = *p.phenotypes.phenotypes[0];
    EXPECT_STREQ(first.name.text(), "ind1");
    EXPECT_EQ(first.count, 1.0);
    EXPECT_STREQ(first.alleles1.text(), "154 98");
    EXPECT_STREQ(first.alleles2.text(), "156 98");
    TPhenotype const& second = *p.phenotypes.phenotypes[1];
    EXPECT_EQ(second.count, 2.0);
    EXPECT_STREQ(second.alleles1.text(), "150 98");
    EXPECT_STREQ(second.alleles2.text(), "150 100");
    EXPECT_EQ(p.sampleSize, 6.0);
    EXPECT_EQ(p.numEntries, 4);
    EXPECT_DOUBLE_EQ(p.copyWeight, 1.0 / 6.0);
    EXPECT_EQ(in.peek(), '}');
}

// REL 0.5 and 0.4 of SampleSize 10: counts 5 and 4, 18 gene copies, and
// the sum 0.9 is warned about. ABS counts 3 against SampleSize 10: 6 gene
// copies.
TEST_F(OldReadersTest, GenotypicBlockSizes)
{
    struct Case {
        std::string block;
        int frequency;
        Report report;
        double size;
    };
    std::vector<Case> const cases = {
        {"a 0.5 AC\nAC\nb 0.4 AA\nAC\n}", 1,
         {"WARNING", "Population::read_genotypic_data() sum of Relative frequencies=0.900000",
          "Sum of elements should be equal to 1"},
         18},
        {"a 3 AC\nAC\n}", 0,
         {"WARNING", "Population::read_genotypic_data() (SampleSize=10; Sum. Freq.=3)",
          "sum of genotype frequencies do not match specified sample size : adjusting sample size"},
         6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.block);
        fresh_log();
        Population p;
        p.sampleSize = 10;
        p.profile.GenotypicData = 1;
        p.profile.Frequency = c.frequency;
        std::istringstream in(c.block);
        ASSERT_EQ(p.read_genotypic_data(in, 0), 1);
        expect_report(c.report);
        EXPECT_EQ(p.sampleSize, c.size);
    }
}

TEST_F(OldReadersTest, GenotypicBlockRefusals)
{
    std::vector<Row> const rows = {
        {"a 0 AC\nAC\n}", {"ERROR", genotypic, "unable to read genotype frequency"}, 0},
        {"a x AC\nAC\n}", {"ERROR", genotypic, "unable to read genotype frequency"}, 0},
        {"a\nAC\n}", {"ERROR", genotypic, "unable to read genotype frequency"}, 0},
        {"a 1   \nAC\n}", {"ERROR", genotypic, "unable to read genotype data"}, 0},
        // The block closes before the second gene copy: the brace is not
        // taken as data.
        {"a 1 AC\n  }\n", {"ERROR", genotypic, "unable to read genotype data"}, 0},
        {"a 1 AC", {"ERROR", genotypic, "error while reading genotypic data"}, 0},
        {"a 1 AC\nAC\n", {"ERROR", genotypic, "missing closing brace in sample definition"}, 0},
        {"a 1 AC }\nAC\n}", {"ERROR", genotypic, "invalid character in input file"}, 0},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.input);
        fresh_log();
        Population p;
        p.sampleSize = 1;
        p.profile.GenotypicData = 1;
        std::istringstream in(r.input);
        EXPECT_EQ(p.read_genotypic_data(in, 0), r.result);
        expect_report(r.report);
    }
}

// Entry counts beyond the ten million entries a sample may count (a
// mistyped 1e9, which the translator's writers would expand into a line
// per gene copy) are refused with the sample and the count named, whether
// in one entry or summed over several: the bound of the project reader.
TEST_F(OldReadersTest, SampleSizeBeyondTheBoundIsRefused)
{
    struct Case {
        char const* data;
        bool genotypic;
        int read;
    } const cases[] = {
        {"h1 10000000 ACGT\n}", false, 1},
        {"h1 10000001 ACGT\n}", false, 0},
        {"h1 1000000000 ACGT\n}", false, 0},
        {"h1 6000000 ACGT\nh2 6000000 ACGA\n}", false, 0},
        {"i1 10000000 AC\nAC\n}", true, 1},
        {"i1 1000000000 AC\nAC\n}", true, 0},
        {"i1 6000000 AC\nAC\ni2 6000000 AC\nAA\n}", true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.data);
        fresh_log();
        list.haplotypes.Flush();
        Population p;
        p.name = "big";
        p.sampleSize = 0;
        p.profile.GenotypicData = c.genotypic ? 1 : 0;
        std::istringstream in(c.data);
        EXPECT_EQ(c.genotypic ? p.read_genotypic_data(in, 0) : p.read_gametic_data(in, list, 0), c.read);
        if (c.read == 1) continue;
        EXPECT_EQ(logged("ERROR: sample \"big\": the count "), 1);
        expect_report(c.genotypic ? Report{"ERROR", genotypic, "unable to read genotype frequency"}
                                  : Report{"ERROR", gametic, "unable to read haplotype frequency"});
    }
}

// ---- samples subsection ------------------------------------------------------

class OldSamplesTest : public OldReadersTest {
protected:
    void SetUp() override
    {
        OldReadersTest::SetUp();
        run.project_dir = (dir.string() + "/").c_str();
        profile.RunSettings = &run;
        profile.NbSamples = 1;
    }

    int read(std::string const& text)
    {
        std::ifstream in = open(text, "samples.txt");
        return samples.Read(in, profile, list);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (long i = 0; i < samples.count(); ++i) out.push_back(samples.Populations[i]->name.text());
        return out;
    }

    Samples samples;
    ::settings run;
    ProfileSettings profile;
};

// Three samples of DNA data: inline, external (a name inside the project
// directory) and inline again. The second block turns the data genotypic
// for the samples after it, and its DataType makes it and the third
// STANDARD objects at once.
TEST_F(OldSamplesTest, ReadsDeclaredSamplesWithTheirOwnProfiles)
{
    profile.NbSamples = 3;
    write_file("pop2.txt", "h1 2\nh2 1 ACGA\n");
    std::string const text =
        "SampleName=\"pop 1\"\n SampleSize=3\n SampleLocation = (1.5, -2)\n SampleData={\n  h1 3 ACGT\n }\n"
        "SampleName=pop2\n SampleSize=3\n GenotypicData=1\n DataType=STANDARD\n LocusSeparator=WHITESPACE\n"
        " SampleData=EXTERN \"pop2.txt\"\n"
        "SampleName=\"pop3\"\n SampleSize=1\n SampleData= # comment\n {\n  i1 1 154 98\n  156 98\n }\n"
        "[[Structure]]\n";
    std::ifstream in = open(text, "samples.txt");
    ASSERT_EQ(samples.Read(in, profile, list), 1);
    EXPECT_EQ(count_reports(log_lines(), "INFO", samples_origin, "reading sample data in external file"), 1);
    EXPECT_EQ(count_all_reports(log_lines()), 1);
    EXPECT_EQ(logged("\tReading pop 1 ... "), 1);
    EXPECT_EQ(logged("\tReading pop2"), 0);   // no progress line for external data
    ASSERT_EQ(names(), (std::vector<std::string>{"pop 1", "pop2", "pop3"}));

    Population const& first = *samples.Populations[0];
    EXPECT_NE(dynamic_cast<PopulDNA const*>(&first), nullptr);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(entries(first), (std::vector<std::string>{"h1:3"}));
    EXPECT_EQ(first.locationX, 1.5);
    EXPECT_EQ(first.locationY, -2.0);

    Population const& second = *samples.Populations[1];
    EXPECT_NE(dynamic_cast<PopulStandard const*>(&second), nullptr);
    EXPECT_EQ(second.profile.GenotypicData, 0);   // its copy was made before the key
    EXPECT_EQ(entries(second), (std::vector<std::string>{"h1:2", "h2:1"}));
    EXPECT_EQ(second.sampleSize, 3.0);

    Population const& third = *samples.Populations[2];
    EXPECT_EQ(third.profile.GenotypicData, 1);
    EXPECT_EQ(third.index, 2);
    ASSERT_EQ(third.phenotypes.phenotypes.count(), 1);
    EXPECT_EQ(third.sampleSize, 2.0);

    EXPECT_EQ(samples.Profile.GenotypicData, 1);
    EXPECT_EQ(profile.GenotypicData, 0);   // the project's profile is not touched
    EXPECT_EQ(in.peek(), '[');             // the next subsection is left to the caller
}

TEST_F(OldSamplesTest, NoDeclaredSampleReadsNothing)
{
    profile.NbSamples = 0;
    std::ifstream in = open("SampleName=\"a\"\nSampleData={\n h1 1 A\n}\n", "samples.txt");
    ASSERT_EQ(samples.Read(in, profile, list), 1);
    EXPECT_EQ(samples.count(), 0);
    EXPECT_EQ(in.tellg(), 0);
    expect_report({});
}

TEST_F(OldSamplesTest, SecondSampleOfTheSameNameIsRenamed)
{
    profile.NbSamples = 2;
    ASSERT_EQ(read("SampleName=\"pop\"\nSampleData={\n h1 1 ACGT\n}\nSampleName=\"pop\"\nSampleData={\n h1 1\n}\n"), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"pop", "pop0"}));
    EXPECT_EQ(count_reports(log_lines(), "WARNING", samples_origin,
                            "two samples have the same name: renaming second sample"),
              1);
}

// More sample blocks than declared: the rest is not read, with a warning.
TEST_F(OldSamplesTest, UndeclaredSamplesAreWarnedAbout)
{
    ASSERT_EQ(read("SampleName=\"a\"\nSampleData={\n h1 1 ACGT\n}\n# more\nSampleName=\"b\"\nSampleData={\n h1 1\n}\n"),
              1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(count_reports(log_lines(), "WARNING", samples_origin, "invalid value for \"NbSamples\""), 1);
    EXPECT_EQ(logged("sample \"b\" and the samples after it are not read"), 1);
}

// One declared sample per row.
TEST_F(OldSamplesTest, Refusals)
{
    std::string const data = "SampleData={\n h1 1 ACGT\n}\n";
    std::vector<Row> const rows = {
        {"", {"ERROR", samples_origin, "invalid value assigned to \"SampleName\""}, 0},
        {"SampleSize=3\n" + data, {"ERROR", samples_origin, "section [Samples] must begin with \"SampleName\""}, 0},
        {"SampleName=\n[[Structure]]\n", {"ERROR", samples_origin, "invalid value assigned to \"SampleName\""}, 0},
        {"SampleName=\"a\"\nFoo=1\n" + data, {"ERROR", samples_origin, "invalid keyword in section [Samples]"}, 0},
        {"SampleName=\"a\"\nTitle=\"t\"\n" + data, {"ERROR", samples_origin, "invalid keyword in section [Samples]"}, 0},
        {"SampleName=\"a\"\nSampleSize=x\n" + data, {"ERROR", samples_origin, "invalid value assigned to \"SampleSize\""},
         0},
        {"SampleName=\"a\"\nSampleSize=-2\n" + data,
         {"ERROR", samples_origin, "invalid value assigned to \"SampleSize\""}, 1},
        {"SampleName=\"a\"\nGameticPhase=\n" + data,
         {"WARNING", "ProfileSettings::read_GameticPhase()", "missing value for \"GameticPhase\": setting to default"},
         0},
        {"SampleName=\"a\"\nSampleData={\n h9 1\n}\n", {"ERROR", samples_origin, "unable to read sample data"}, 0},
        {"SampleName=\"a\"\nSampleSize=1\n[[Structure]]\n", {"ERROR", samples_origin, "unable to read sample data"}, 0},
        {"SampleName=\"a\"\nSampleData=(\n", {"ERROR", samples_origin, "unable to read sample data"}, 0},
        {"SampleName=\"a\"\nSampleData=FILE \"x\"\n", {"ERROR", samples_origin, "invalid value assigned to keyword"}, 0},
        {"SampleName=\"a\"\nSampleData=EXTERN \"gone.txt\"\n",
         {"ERROR", samples_origin, "unable to open external sample data file"}, 0},
        {"SampleName=\"a\"\nSampleData=EXTERN \"bad.txt\"\n", {"ERROR", samples_origin, "unable to read sample data"}, 0},
        // No file name: the sample stays without data, with a log line.
        {"SampleName=\"a\"\nSampleData=EXTERN\n[[Structure]]\n", {}, 1},
        // The stream ends where the data should begin.
        {"SampleName=\"a\"\nSampleData=", {}, 0},
    };
    write_file("bad.txt", "h9 1\n");
    for (Row const& r : rows) {
        SCOPED_TRACE(r.input);
        fresh_log();
        list.haplotypes.Flush();
        EXPECT_EQ(read(r.input), r.result);
        expect_report(r.report);
    }
}

// A name with a directory stays as it is; any other lies in the project
// directory of the run, or stays as it is, after a log line, when the
// profile points to no run.
TEST_F(OldSamplesTest, ExternalFileNames)
{
    run.project_dir = "/data/project/";
    struct Case {
        char const* name;
        bool with_run;
        char const* path;
    };
    for (Case const& c : {Case{"sub/pop1.txt", true, "sub/pop1.txt"}, Case{"sub\\pop1.txt", true, "sub\\pop1.txt"},
                          Case{"pop1.txt", true, "/data/project/pop1.txt"}, Case{"pop1.txt", false, "pop1.txt"}}) {
        SCOPED_TRACE(std::string(c.name) + (c.with_run ? " with run" : " without run"));
        fresh_log();
        samples.Profile.RunSettings = c.with_run ? &run : nullptr;
        my_string path;
        samples.build_ext_name(path, c.name);
        EXPECT_STREQ(path.text(), c.path);
        EXPECT_EQ(logged("Pointer to project dir is not initialized. ERROR"), c.with_run ? 0 : 1);
    }
}

// The explore scan writes "samples.txt" into the current directory: here
// the test's own directory.
class OldSamplesExploreTest : public OldSamplesTest {
protected:
    void SetUp() override
    {
        OldSamplesTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        OldSamplesTest::TearDown();
    }

private:
    std::filesystem::path previous_;
};

// Rows: the declared number of samples, "samples.txt" afterwards, the
// result and the report. The names are those of three SampleName lines in
// three letter cases, quoted, quoted before a comment and unquoted; with
// none declared nothing is scanned; with four declared the stream ends
// after three, which stay in the file.
TEST_F(OldSamplesExploreTest, ExploreListsTheNamesAfterTheirNumber)
{
    struct Case {
        int declared;
        std::string listed;
        int result;
        Report report;
    };
    std::string const text = "  SampleName=\"Pop 1\"\n  SampleData={\n    h1 3\n  }\n"
                             "  samplename = \"pop2\" # second\n  SampleData={\n    h1 3\n  }\n"
                             "  SAMPLENAME=pop3\n  SampleData={\n    h1 3\n  }\n";
    std::vector<Case> const cases = {
        {0, "0\n", 1, {}},
        {3, "3\nPop 1\npop2\npop3\n", 1, {}},
        {4, "4\nPop 1\npop2\npop3\n", 0,
         {"WARNING", "Samples::explore(): Unable to extract all population names",
          "invalid value assigned to \"SampleName\""}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.declared);
        fresh_log();
        write_file("samples.txt", "earlier scan\n");
        profile.NbSamples = c.declared;
        std::ifstream in = open(text, "project.txt");
        EXPECT_EQ(samples.explore(in, profile), c.result);
        EXPECT_EQ(file_text("samples.txt"), c.listed);
        expect_report(c.report);
    }
}

// ---- structure subsection ----------------------------------------------------

class OldStructureTest : public OldReadersTest {
protected:
    void SetUp() override
    {
        OldReadersTest::SetUp();
        for (char const* name : {"p1", "p2", "p3"}) {
            auto p = std::make_unique<PopulDNA>();
            p->name = name;
            samples.Populations.Add(p.release());
        }
    }

    int read(std::string const& text)
    {
        std::ifstream in = open(text, "structure.txt");
        return structure.open(in, profile, samples);
    }

    // The names of group g, in order.
    std::vector<std::string> group(std::size_t g) const
    {
        std::vector<std::string> out;
        for (long k = 0; k < structure.Groups[g]->count(); ++k) out.push_back((*structure.Groups[g])[k]->name.text());
        return out;
    }

    Samples samples;
    Structure structure;
    ProfileSettings profile;
};

// The same sample may stand in two groups in this syntax.
TEST_F(OldStructureTest, ReadsGroupsOfTheProjectsSamples)
{
    profile.Title = "project";
    ASSERT_EQ(read("StructureName=\"two groups\"\nDistMatLabel=\"m1\"\nNbGroups=2\n"
                   "IndividualLevel=1\nGroup={ \"p1\" p2 }\nGroup={\n  p3 # last\n  \"p1\"}\n[[Mantel]]\n"),
              1);
    expect_report({});
    EXPECT_STREQ(structure.StructureName.text(), "two groups");
    EXPECT_EQ(structure.NbGroups, 2);
    ASSERT_EQ(structure.Groups.size(), 2u);
    EXPECT_EQ(group(0), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(group(1), (std::vector<std::string>{"p3", "p1"}));
    EXPECT_EQ(structure.GroupSizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(structure.NbPopulations, 4);
    EXPECT_EQ((*structure.Groups[0])[0], samples.Populations[0]);   // the very objects
    EXPECT_STREQ(structure.Profile.DistMatLabel.text(), "m1");
    EXPECT_EQ(structure.Profile.IndividualLevel, 1);
    EXPECT_STREQ(structure.Profile.Title.text(), "project");
    EXPECT_EQ(profile.IndividualLevel, 0);
}

// An external structure file must open; its name is kept and it is not read.
TEST_F(OldStructureTest, ExternalStructureFileIsOnlyNamed)
{
    std::string const file = write_file("groups.str", "not read\n").string();
    ASSERT_EQ(read("StructureName=EXTERN \"" + file + "\"\n"), 1);
    EXPECT_STREQ(structure.StructureName.text(), file.c_str());
    EXPECT_EQ(logged("\t\tMust read External AMOVA Group file..."), 1);
}

TEST_F(OldStructureTest, Refusals)
{
    struct Case {
        Row row;
        bool reset;   // the structure is left without groups
    };
    std::string const gone = (dir / "gone.str").string();
    std::vector<Case> const cases = {
        {{"NbGroups=2\nGroup={ p1 }\n", {"ERROR", open_origin, "invalid value assigned to \"NbGroups\""}, 0}, false},
        {{"Groups=1\n", {"ERROR", open_origin, "invalid keyword in section [Structure]"}, 0}, true},
        {{"StructureName=\n[[Mantel]]\n", {"ERROR", content_origin, "invalid value assigned to \"StructureName\""}, 0},
         true},
        {{"StructureName=EXTERN \"" + gone + "\"\n",
          {"ERROR", content_origin, "unable to open external structure file"}, 0},
         true},
        {{"NbGroups=x\n", {"ERROR", content_origin, "invalid value assigned to \"NbGroups\""}, 0}, true},
        // Out of range: refused, but the reading goes on.
        {{"NbGroups=1001\n", {"ERROR", content_origin, "invalid value assigned to \"NbGroups\""}, 1}, true},
        {{"NbGroups=-1\n", {"ERROR", content_origin, "invalid value assigned to \"NbGroups\""}, 1}, true},
        {{"DistMatLabel=\n[[Mantel]]\n", {"ERROR", content_origin, "invalid value assigned to \"DistMatLabel\""}, 0},
         true},
        {{"NbGroups=0\nGroup={ p1 }\n", {"ERROR", content_origin, "unknown number of groups"}, 0}, true},
        {{"NbGroups=1\nGroup={ p1 }\nGroup={ p2 }\n", {"ERROR", content_origin, "too many groups defined in [Structure]"},
          0},
         true},
        {{"NbGroups=1\nGroup= p1 p2\n",
          {"ERROR", "Structure::read_id_content() (group#1)", "missing opening brace for group definition"}, 0},
         true},
        {{"NbGroups=1\nGroup={ p1 pX }\n", {"ERROR", "Structure::read_id_content() (\"pX\")", "unknown sample name"}, 0},
         true},
        {{"NbGroups=2\nGroup={ p1 }\nGroup={ p2 ,p3 }\n",
          {"ERROR", "Structure::read_id_content() (group#2)", "missing closing brace for group definition"}, 0},
         true},
        // The group lists are made for the number in force at the first group.
        {{"NbGroups=1\nGroup={ p1 }\nNbGroups=2\nGroup={ p2 }\n",
          {"ERROR", content_origin, "invalid value assigned to \"NbGroups\""}, 0},
         true},
        {{"GameticPhase=\n", {"ERROR", content_origin, "invalid keyword in section [Structure]"}, 0}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.row.input);
        fresh_log();
        structure.reset();
        EXPECT_EQ(read(c.row.input), c.row.result);
        expect_report(c.row.report);
        // A refused value ends with the report of its identifier.
        bool const refused_value = c.row.result == 0 && c.row.report.origin.rfind(content_origin, 0) == 0;
        EXPECT_EQ(logged("from function \"Structure::open() (\"") > 0, refused_value);
        EXPECT_EQ(structure.Groups.empty(), c.reset);
    }
}

// Rows: the subsection, the report, the result and the groups file
// afterwards. Names are written as they stand, without being looked up; a
// group count out of range is refused and not written, and the scan goes
// on.
TEST_F(OldStructureTest, ExploreWritesTheGroupsAsTheyStand)
{
    char const* const explore_origin = "Structure::explore(ifstream& ifs)";
    char const* const scan_origin = "Structure::explore_content()";
    struct Case {
        Row row;
        std::string groups;
    };
    std::vector<Case> const cases = {
        {{"StructureName=\"s\"\nDistMatLabel=\"m\"\nNbGroups=2\nGroup={ p1 \"not a sample\" }\nGroup={\n  pX\n}\n",
          {}, 1},
         "2\n{\np1\nnot a sample\n}\n{\npX\n}\n"},
        {{"NbGroups=1001\nNbGroups=1\nGroup={ p1 }\n", {"ERROR", scan_origin, "invalid value assigned to \"NbGroups\""}, 1},
         "1\n{\np1\n}\n"},
        {{"NbGroups=x\n", {"ERROR", scan_origin, "invalid value assigned to \"NbGroups\""}, 0}, ""},
        {{"StructureName=\n[[Mantel]]\n", {"ERROR", scan_origin, "invalid value assigned to \"StructureName\""}, 0}, ""},
        {{"DistMatLabel=\n[[Mantel]]\n", {"ERROR", scan_origin, "invalid value assigned to \"DistMatLabel\""}, 0}, ""},
        {{"NbGroups=1\nGroup= p1 }\n",
          {"ERROR", "Structure::explore_content() (group#1)", "missing opening brace for group definition"}, 0},
         "1\n{\n"},
        {{"GameticPhase=\n", {"ERROR", scan_origin, "invalid keyword in section [Structure]"}, 0}, ""},
    };
    std::string const groups = (dir / "groups.txt").string();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.row.input);
        fresh_log();
        write_file("groups.txt", "0\n");
        structure.NbGroups = 0;
        std::ifstream in = open(c.row.input, "structure.txt");
        EXPECT_EQ(structure.explore(in, groups.c_str()), c.row.result);
        expect_report(c.row.report);
        // A refused value ends with the report of its identifier.
        bool const refused_value = c.row.result == 0 && c.row.report.origin.rfind(scan_origin, 0) == 0;
        EXPECT_EQ(logged(std::string("from function \"") + explore_origin + " (\"") > 0, refused_value);
        EXPECT_EQ(file_text("groups.txt"), c.groups);
        EXPECT_TRUE(structure.Groups.empty());   // the scan keeps no group
    }
}

// ---- a whole project ---------------------------------------------------------

// The example project of the file format in the identifier-based syntax: a
// haplotype list, two samples (the second defines h3 and reads its data
// from a file) and one group of both.
TEST_F(OldReadersTest, ProjectOpenReadsAWholeProject)
{
    write_file("pop2.txt", "h1 1\nh3 3 ACCTACGA\n}\n");
    std::string const text =
        "# older syntax\n[Profile]\n  Title=\"Two samples\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n"
        "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n"
        "[[HaplotypeDefinition]]\n  HaplListName=\"list1\"\n  HaplList={\n    h1 ACGTACGT\n    h2 ACGTACGA\n  }\n"
        "[[Samples]]\n  SampleName=\"pop1\"\n  SampleSize=5\n  SampleData={\n    h1 3\n    h2 2\n  }\n"
        "  SampleName=\"pop2\"\n  SampleSize=4\n  SampleData=EXTERN \"pop2.txt\"\n"
        "[[Structure]]\n  StructureName=\"one group\"\n  NbGroups=1\n  Group={ \"pop1\" \"pop2\" }\n";
    Project p;
    p.Settings.project_dir = (dir.string() + "/").c_str();
    p.Profile.RunSettings = &p.Settings;
    settings::input_file = write_file("p.tvp", text).c_str();
    ASSERT_EQ(p.open(), 1);
    EXPECT_EQ(count_all_reports(log_lines()), 1);   // INFO: external sample data

    EXPECT_STREQ(p.Profile.Title.text(), "Two samples");
    EXPECT_EQ(p.Profile.NbSamples, 2);
    EXPECT_EQ(ProfileSettings::DataType, DNA);
    ASSERT_EQ(p.HaplotypeList.haplotypes.count(), 3);
    EXPECT_STREQ(p.HaplotypeList.haplotypes[2]->id.text(), "h3");
    EXPECT_STREQ(p.HaplotypeList.haplotypes[2]->content.text(), "ACCTACGA");
    EXPECT_EQ(p.HaplotypeList.haplotypes[0]->totalCount, 4);

    Samples const& s = *p.SampleSet;
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(entries(*s.Populations[0]), (std::vector<std::string>{"h1:3", "h2:2"}));
    EXPECT_EQ(entries(*s.Populations[1]), (std::vector<std::string>{"h1:1", "h3:3"}));
    EXPECT_NE(dynamic_cast<PopulDNA const*>(s.Populations[1]), nullptr);

    Structure const& g = *p.GeneticStructure;
    EXPECT_STREQ(g.StructureName.text(), "one group");
    ASSERT_EQ(g.Groups.size(), 1u);
    ASSERT_EQ(g.Groups[0]->count(), 2);
    EXPECT_EQ((*g.Groups[0])[1], s.Populations[1]);

    // A group that names no sample of the project fails the reading.
    fresh_log();
    settings::input_file = write_file("q.tvp", text.substr(0, text.find("Group={")) + "  Group={ \"pop9\" }\n").c_str();
    EXPECT_EQ(p.open(), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Structure::read_id_content() (\"pop9\")", "unknown sample name"), 1);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Structure::open() (\"group\")", "invalid value assigned to keyword"), 1);
}

}  // namespace
