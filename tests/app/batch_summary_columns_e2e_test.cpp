// The batch summary files read back as a script reads them: by the names
// of their header. Every row holds exactly the columns its header names, in
// order (the mismatch files: the named columns, then the distribution under
// the last name), across the data types of the examples and with the
// analyses that leave columns uncomputed (no fit, no permutation test);
// what was not computed reads NA, the one mark: no -1, "none" or empty
// field stands for it, in any file of a run with every analysis on.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::vector<std::string> split_tabs(std::string const& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    // A line ended by a tab holds an empty field after it, as a script
    // reading the file finds it.
    fields.push_back(line.substr(from));
    return fields;
}

// One table of a summary file: its header's names and its rows.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// The tables of a summary file: a header is a line starting with first;
// its rows are the lines after it up to an empty line or the next banner.
std::vector<Table> tables_of(std::string const& text, std::string const& first)
{
    std::vector<Table> tables;
    std::istringstream lines(text);
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(first, 0) == 0) {
            tables.push_back({split_tabs(line), {}});
            inTable = true;
        } else if (line.empty() || line.rfind("----", 0) == 0) {
            inTable = false;
        } else if (inTable) {
            tables.back().rows.push_back(split_tabs(line));
        }
    }
    return tables;
}

// The value of the named column in row, by the header.
std::string column(Table const& t, std::vector<std::string> const& row, std::string const& name)
{
    for (std::size_t i = 0; i < t.header.size() && i < row.size(); ++i)
        if (t.header[i] == name) return row[i];
    return "(no column " + name + ")";
}

class BatchSummaryColumns : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        for (char const* name : {"example", "rflp", "microsat", "standard", "frequency"})
            for (char const* ext : {".tvp", ".tvs"})
                std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / (std::string(name) + ext),
                                           std::string(name) + ext);
        write_file("glbstreams.txt",
                   "all summaries\n_GENE_DIVERSITY_ _NUCLEOTIDE_COMPOSITION_ _MOLECULAR_DIVERSITY_ _MISMATCH_ _THETA_\n"
                   "_LINKAGE_DISEQUILIBRIUM_ _HARDY_WEINBERG_ _TAJIMA_ _FU_FS_ _EWENS_WATTERSON_ _CHAKRABORTY_\n"
                   "_PAIRWISE_DIST_ _AMOVA_RES_ _ALLELE_FREQS_ _DETECT_SELECTION_\n");
        // The DNA example again with the allele frequencies, the
        // neutrality tests of haplotype counts, merged haplotypes, no sudden-expansion fit, no spatial
        // model chosen, and an AMOVA without permutations.
        write_file("other.tvs", "TaskNumber=17359\nXMLOutput=0\nComputeTheta=15\nComputeAllAllelesEM=1\n"
                                "InferHaplotypeDefinitionFromDistanceMatrix=1\nMismatchDemogExp=0\nHaplAMOVA=1\n"
                                "MismatchSpatialExp=1\nMismatchSpatialExpNumParams=5\nNumBootExpDem=0\n"
                                "NumPermutationsAMOVA=0\n");
        std::vector<std::vector<std::string>> const runs = {
            {"example.tvp", "example.tvs"}, {"example.tvp", "other.tvs"}, {"rflp.tvp", "rflp.tvs"},
            {"microsat.tvp", "microsat.tvs"}, {"standard.tvp", "standard.tvs"}, {"frequency.tvp", "frequency.tvs"}};
        for (auto args : runs) {
            args.push_back("run_silent");
            TavicoreRun const r = tavicore(args);
            ASSERT_EQ(r.status, 0) << args[0] << " " << args[1] << "\n" << r.out << r.err;
        }
    }
};

TEST_F(BatchSummaryColumns, EveryRowHoldsTheColumnsItsHeaderNames)
{
    // Files of one row per sample (or per run, or per pair of loci).
    for (char const* file : {"gen_div.sum", "nucl_comp.sum", "mold_div.sum", "theta.sum", "tajima.sum", "fu_fs.sum",
                             "ewens.sum", "chakra.sum", "l_d_pro.sum", "l_d_val.sum", "amovares.sum",
                             "selectionDetection.sum"}) {
        SCOPED_TRACE(file);
        std::string const first = std::string(file) == "selectionDetection.sum" ? "fileName\t" : "file_name\t";
        std::vector<Table> const tables = tables_of(read_file(file), first);
        ASSERT_FALSE(tables.empty());
        for (Table const& t : tables)
            for (auto const& row : t.rows) EXPECT_EQ(row.size(), t.header.size()) << row[0] << " " << row[1];
    }
    // The mismatch files: the named columns, then at least one count of
    // the distribution under the last name.
    // P1 .. P4 twice and North1 .. South2 in each.
    for (auto const& [file, expectedRows] : std::map<std::string, std::size_t>{
             {"mismatch.sum", 12}, {"mismatch_sp3.sum", 12}, {"mismatch_sp4.sum", 12}}) {
        SCOPED_TRACE(file);
        std::vector<Table> const tables = tables_of(read_file(file), "file_name\t");
        std::size_t rows = 0;
        for (Table const& t : tables) {
            EXPECT_EQ(t.header.back(), "Mismatch distribution starting from the zero difference class");
            EXPECT_EQ(t.header[t.header.size() - 2], "converged");
            for (auto const& row : t.rows) {
                ++rows;
                ASSERT_GE(row.size(), t.header.size()) << row[1];
                for (std::size_t i = t.header.size() - 1; i < row.size(); ++i)
                    EXPECT_EQ(row[i].find_first_not_of("0123456789"), std::string::npos) << row[1] << ": " << row[i];
            }
        }
        EXPECT_EQ(rows, expectedRows);
    }
    // theta.sum: the four estimators in their order, each value beside its
    // name; the DNA, RFLP and microsatellite samples each have a line.
    std::size_t thetaRows = 0;
    for (Table const& t : tables_of(read_file("theta.sum"), "file_name\t")) {
        EXPECT_EQ(t.header, (std::vector<std::string>{"file_name", "pop_name", "theta_Hom", "estimator_Hom", "theta_k",
                                                      "estimator_k", "theta_S", "estimator_S", "theta_Pi",
                                                      "estimator_Pi"}));
        for (auto const& row : t.rows) {
            ++thetaRows;
            for (char const* name : {"Hom", "k", "S", "Pi"})
                EXPECT_EQ(column(t, row, std::string("estimator_") + name), std::string("(") + name + ")");
        }
    }
    EXPECT_EQ(thetaRows, 4u + 4u + 4u);   // P1 .. P4 twice, North1 .. South2
    // allele_freqs.sum: the sample, then each locus's name and the
    // frequencies of its alleles.
    std::size_t frequencyRows = 0;
    for (Table const& t : tables_of(read_file("allele_freqs.sum"), "file_name\t")) {
        EXPECT_EQ(t.header[3], "Locus_1");
        for (auto const& row : t.rows) {
            ++frequencyRows;
            ASSERT_GE(row.size(), 5u) << row[0];
            EXPECT_EQ(row[2].rfind("Sample ", 0), 0u) << row[2];
            EXPECT_EQ(row[3], "Locus_1");
            int locus = 1;
            for (std::size_t i = 4; i < row.size(); ++i)
                if (row[i].rfind("Locus_", 0) == 0)
                    EXPECT_EQ(row[i], "Locus_" + std::to_string(++locus));
                else
                    EXPECT_NO_THROW((void)std::stod(row[i])) << row[i];
        }
    }
    EXPECT_EQ(frequencyRows, 4u);   // P1 .. P4 of the second run
    // hw.sum: a line per sample under the first header line, a line per
    // locus under the second.
    std::size_t loci = 0;
    for (Table const& t : tables_of(read_file("hw.sum"), "locus\t")) {
        EXPECT_EQ(t.header, (std::vector<std::string>{"locus", "HetObs", "HetExp", "HWEPval", "deltaPval"}));
        for (auto const& row : t.rows) {
            EXPECT_TRUE(row.size() == 5 || (row.size() == 2 && row[0][0] == '"')) << row[0];
            loci += row.size() == 5 ? 1 : 0;
        }
    }
    EXPECT_GT(loci, 1u);
}

TEST_F(BatchSummaryColumns, ValuesStandUnderTheirNames)
{
    // P1 of the DNA example: 36 pairs, 13 18 5 at 0 1 2 differences: mean
    // 28/36 = 0.777778, variance (38 - 28^2/36) / 35 = 0.463492.
    std::vector<Table> const mismatch = tables_of(read_file("mismatch.sum"), "file_name\t");
    ASSERT_EQ(mismatch.size(), 6u);   // one per run; microsat, standard and frequency hold no rows
    Table const& fitted = mismatch[0];
    ASSERT_EQ(fitted.rows.size(), 4u);
    EXPECT_EQ(column(fitted, fitted.rows[0], "pop_name"), "\"P1\"");
    EXPECT_EQ(column(fitted, fitted.rows[0], "mean"), "0.777778");
    EXPECT_EQ(column(fitted, fitted.rows[0], "variance"), "0.463492");
    EXPECT_EQ(column(fitted, fitted.rows[0], "Mismatch distribution starting from the zero difference class"), "13");
    EXPECT_EQ(fitted.rows[0].size(), fitted.header.size() + 2);   // 13 18 5
    // Without the fit its columns are NA; the spatial file likewise when
    // no spatial model was chosen.
    Table const& unfitted = mismatch[1];
    for (char const* name : {"theta0", "tau", "theta1", "converged"})
        EXPECT_EQ(column(unfitted, unfitted.rows[0], name), "NA") << name;
    EXPECT_EQ(column(unfitted, unfitted.rows[0], "mean"), "0.777778");
    Table const spatial = tables_of(read_file("mismatch_sp3.sum"), "file_name\t")[1];
    for (char const* name : {"theta0", "tau", "theta", "M", "converged"})
        EXPECT_EQ(column(spatial, spatial.rows[0], name), "NA");
    // The RFLP lines name the distance and the gamma shape apart.
    Table const& rflp = mismatch[2];
    EXPECT_EQ(column(rflp, rflp.rows[0], "pop_name"), "\"North1\"");
    EXPECT_EQ(column(rflp, rflp.rows[0], "Distance"), "Pairwise difference");
    EXPECT_EQ(column(rflp, rflp.rows[0], "gamma_a"), " inf");
    // A fit says whether its search converged. The sudden-expansion model
    // cannot give P1 a variance below its mean; its search converges at the
    // closest it gets (theta0 0, theta1 99999: a Poisson count). The RFLP
    // samples are marked as the document's closing note names those whose
    // fit did not converge (none: no note).
    EXPECT_EQ(column(fitted, fitted.rows[0], "converged"), "yes");
    std::string const doc = read_file("rflp.res/rflp.htm");
    std::size_t const note = doc.find("Demographic expansion: the least-squares fit did not converge for ");
    std::string const stopped =
        note == std::string::npos ? std::string() : doc.substr(note, doc.find(';', note) - note) + ",";
    for (auto const& row : rflp.rows) {
        std::string const name = column(rflp, row, "pop_name");
        bool const listed = stopped.find(" " + name.substr(1, name.size() - 2) + ",") != std::string::npos;
        EXPECT_EQ(column(rflp, row, "converged"), listed ? "no" : "yes") << name;
    }

    // theta.sum: the first run asks for no theta(k) (ComputeTheta=11), the
    // second for all four; P1's theta(k) solves sum_{i<9} t / (t + i) = 3
    // (9 copies, 3 haplotypes; python3 bisection): 1.13748.
    std::vector<Table> const theta = tables_of(read_file("theta.sum"), "file_name\t");
    EXPECT_EQ(column(theta[0], theta[0].rows[0], "theta_k"), "NA");
    EXPECT_EQ(column(theta[1], theta[1].rows[0], "theta_k"), "1.13748");

    // P1 has 9 copies of 3 haplotypes (H1 5, H2 3, H3 1), the 3 entries of
    // the project when identical haplotypes are merged; NA when they are not.
    std::vector<Table> const genDiv = tables_of(read_file("gen_div.sum"), "file_name\t");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "nb_gene_copies"), "9");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "nb_haplotypes"), "3");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "orig_nb_haplotypes"), "NA");
    EXPECT_EQ(column(genDiv[1], genDiv[1].rows[0], "orig_nb_haplotypes"), "3");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "num_loci"), "6");

    // The AMOVA of the four DNA samples in one group (4 - 1 and 39 - 4
    // degrees of freedom) with its permutation test, then without a test:
    // no P. The levels the one-group design lacks are NA, not 0.
    std::vector<Table> const amova = tables_of(read_file("amovares.sum"), "file_name\t");
    ASSERT_EQ(amova.size(), 6u);
    ASSERT_EQ(amova[1].rows.size(), 1u);
    EXPECT_EQ(column(amova[0], amova[0].rows[0], "df_1"), "3");
    EXPECT_EQ(column(amova[0], amova[0].rows[0], "df_2"), "35");
    EXPECT_NE(column(amova[0], amova[0].rows[0], "num_permutations"), "NA");
    for (char const* name : {"df_3", "df_4", "Vc", "Vd", "index_2", "index_3", "index_4", "P(Vb)", "P(Vc)", "P(Vd)"})
        EXPECT_EQ(column(amova[0], amova[0].rows[0], name), "NA") << name;
    EXPECT_EQ(column(amova[1], amova[1].rows[0], "df_2"), "35");
    for (char const* name : {"num_permutations", "P(Va)", "P(Vb)", "P(Vc)", "P(Vd)"})
        EXPECT_EQ(column(amova[1], amova[1].rows[0], name), "NA") << name;

    // The pairwise files of the RFLP run: each pair's Va and total variance
    // Va / FST on one line, the latter unknown on the diagonal (FST 0);
    // pairdist.sum holds the FST rows, then their P values.
    std::string const vcomp = read_file("VCompdist.sum");
    std::size_t const rflpLine = vcomp.find("\"rflp.res/rflp.tvp\"\t");
    ASSERT_NE(rflpLine, std::string::npos);
    std::vector<std::string> const pairs = split_tabs(vcomp.substr(rflpLine, vcomp.find('\n', rflpLine) - rflpLine));
    ASSERT_EQ(pairs.size(), 2u + 2u * 10u);   // the pass, then 4 samples: 10 pairs with the diagonal
    EXPECT_EQ(pairs[1], "samples");
    EXPECT_EQ(pairs[2], "0");
    EXPECT_EQ(pairs[3], "NA");
    EXPECT_NE(read_file("pairdist.sum").find("p-Values matrix : No of permutations : "), std::string::npos);
    // The linkage files hold nothing for genotypes of unknown phase (the
    // microsatellite example).
    for (char const* file : {"l_d_pro.sum", "l_d_val.sum"})
        EXPECT_EQ(read_file(file).find("microsat.res"), std::string::npos) << file;
}

// Every task bit (1 to 65536), each with the keys it needs, kept short;
// the locus-by-locus AMOVA; the outlier scan; the pairwise matrices with
// every print key as given.
std::string every_analysis(bool print_keys)
{
    std::string const keys = print_keys ? "1" : "0";
    return "TaskNumber=131071\nXMLOutput=0\nComputeTheta=15\nComputeStandardDiversityIndices=1\n"
           "MismatchDemogExp=1\nMismatchSpatialExp=1\nMismatchSpatialExpNumParams=2\nNumBootExpDem=5\n"
           "EMEstimHaplFreqs=1\nComputeAllAllelesEM=1\nInitialConditionsEM=2\n"
           "MaximumNumOfIterationsEM=100\nMakeExactTestLD=1\nMarkovChainStepsLD=200\n"
           "MarkovChainDememorisationStepsLD=50\nComputeDvalues=1\nMakeHWExactTest=1\n"
           "MarkovChainStepsHW=1000\nMarkovChainDememorisationStepsHW=100\nNumSimulFuTest=20\n"
           "NumIterationsNeutralityTests=100\nHaplAMOVA=1\nLocByLocAMOVA=1\nNumPermutationsAMOVA=20\n"
           "ComputePairwiseFST=1\nTestSignificancePairewiseFST=1\nNumPermutationsFST=20\nUnequalPopSizeDiv=1\n"
           "NumPermutPopDiff=1000\nNumDememoPopDiff=100\nNumPermMantel=20\n"
           "InferHaplotypeDefinitionFromDistanceMatrix=1\nDetectSelectedLoci=1\nNumberOfSimsForFDist2=50\n"
           "PrintFstVals=" + keys + "\nPrintConcestryCoeff=" + keys + "\nPrintSlatkinsDist=" + keys +
           "\nPrintMissIntermatchs=" + keys + "\n";
}

// Three samples of eight haplotypes at ten microsatellite loci (sizes 100
// to 104), enough loci for the outlier scan, in one group.
std::string ten_loci_project()
{
    std::string text = "[Profile]\n  Title=\"ten loci\"\n  NbSamples=3\n  DataType=MICROSAT\n  GenotypicData=0\n"
                       "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int s = 1; s <= 3; ++s) {
        text += "  SampleName=\"S" + std::to_string(s) + "\"\n  SampleSize=8\n  SampleData={\n";
        for (int i = 1; i <= 8; ++i) {
            text += "    s" + std::to_string(s) + "h" + std::to_string(i) + " 1";
            for (int l = 1; l <= 10; ++l) text += " " + std::to_string(100 + (i * l + s * (l % 3)) % 5);
            text += "\n";
        }
        text += "}\n";
    }
    return text + "[[Structure]]\n  StructureName=\"one group\"\n  NbGroups=1\n  Group={\n    \"S1\"\n    \"S2\"\n"
                  "    \"S3\"\n}\n";
}

// Every summary file of the examples run with every analysis and every
// table on, and of three more runs of the DNA example: under its own name
// with every pairwise print key off, and with the analyses of the samples
// pooled by group, once without its [[Structure]] (which then has no
// group) and once with two groups; and of a project of ten loci whose
// outlier scan compares the simulated samples with delta mu-square.
// Each line holds as many fields as the header it is under names (no tab
// ends a line); no field is empty where a value belongs, and none is -1,
// "none" or "nan" where a value was not computed: NA is the one mark.
class BatchSummaryEveryAnalysis : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        for (char const* name : {"example", "rflp", "microsat", "standard", "frequency"})
            std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / (std::string(name) + ".tvp"),
                                       std::string(name) + ".tvp");
        std::string const example = read_file("example.tvp");
        write_file("keysoff.tvp", example);
        write_file("nostructure.tvp", example.substr(0, example.find("[[Structure]]")));
        write_file("grouped.tvp", example.substr(0, example.find("[[Structure]]")) +
                                      "[[Structure]]\n  StructureName=\"two groups\"\n  NbGroups=2\n"
                                      "  Group={\n    \"P1\"\n    \"P2\"\n}\n  Group={\n    \"P3\"\n    \"P4\"\n}\n");
        write_file("scan.tvp", ten_loci_project());
        write_file("glbstreams.txt",
                   "every table\n_GENE_DIVERSITY_ _NUCLEOTIDE_COMPOSITION_ _MOLECULAR_DIVERSITY_ _MISMATCH_ _THETA_\n"
                   "_LINKAGE_DISEQUILIBRIUM_ _HARDY_WEINBERG_ _TAJIMA_ _FU_FS_ _EWENS_WATTERSON_ _CHAKRABORTY_\n"
                   "_PAIRWISE_DIST_ _AMOVA_RES_ _ALLELE_FREQS_ _DETECT_SELECTION_\n");
        write_file("all.tvs", every_analysis(true));
        write_file("off.tvs", every_analysis(false));
        write_file("groups.tvs", every_analysis(true) + "ComputeSumStatsWithinGroups=1\n");
        write_file("scan.tvs", "TaskNumber=1024\nXMLOutput=0\nComputePairwiseFST=1\nPrintFstVals=1\n"
                               "PrintConcestryCoeff=1\nPrintSlatkinsDist=1\nComputeDeltaMuSqr=1\nDetectSelectedLoci=1\n"
                               "NumberOfSimsForFDist2=20\n");
        std::vector<std::vector<std::string>> const runs = {
            {"example.tvp", "all.tvs"},  {"rflp.tvp", "all.tvs"},    {"microsat.tvp", "all.tvs"},
            {"standard.tvp", "all.tvs"}, {"frequency.tvp", "all.tvs"}, {"keysoff.tvp", "off.tvs"},
            {"nostructure.tvp", "groups.tvs"}, {"grouped.tvp", "groups.tvs"}, {"scan.tvp", "scan.tvs"}};
        for (auto args : runs) {
            args.push_back("run_silent");
            TavicoreRun const r = tavicore(args);
            ASSERT_EQ(r.status, 0) << args[0] << " " << args[1] << "\n" << r.out << r.err;
        }
    }
};

// A cell of a pairwise matrix: a number, inf (M where FST is 0) or NA.
bool is_cell(std::string const& v)
{
    if (v == "inf" || v == "NA") return true;
    std::size_t used = 0;
    try {
        (void)std::stod(v, &used);
    } catch (std::exception const&) {
        return false;
    }
    return used == v.size();
}

// A pass's lines in a pairwise matrix file: the quoted project path and
// the pass leading the first row, then the rows of its matrices, each
// matrix after the first opened by a title line; per matrix, the cells of
// each row.
struct MatrixBlock {
    std::string project;
    std::string pass;
    std::vector<std::vector<std::size_t>> matrices;
};

std::vector<MatrixBlock> matrix_blocks(std::string const& text)
{
    std::vector<MatrixBlock> blocks;
    bool open = false;   // a project's lines go on
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> const fields = split_tabs(line);
        if (!line.empty() && line[0] == '"') {
            blocks.push_back({fields[0], fields.size() > 1 ? fields[1] : "(no pass)", {{fields.size() - 2}}});
            open = true;
        } else if (is_cell(fields[0])) {
            if (!open) blocks.push_back({"(a row without project)", "", {{}}});
            blocks.back().matrices.back().push_back(fields.size());
            open = true;
        } else if (open && !line.empty() && fields.size() == 1) {
            blocks.back().matrices.emplace_back();   // the title of the next matrix
        } else {
            open = false;   // banner or header
        }
    }
    return blocks;
}

TEST_F(BatchSummaryEveryAnalysis, EveryLineHoldsItsHeadersFieldsAndNaForWhatWasNotComputed)
{
    // How each file lays out its lines: "named", a header naming every
    // column; "counts", named columns then a distribution under the last
    // name; "loci", a sample line and locus lines under two headers;
    // "classes", a line of locus numbers (three blank fields first) heading
    // each table of classes; "triangle", lower-triangle matrices under a
    // header "\tfile_name"; "free", rows of their own length.
    struct File {
        char const* name;
        char const* layout;
        std::size_t blankField;   // a field empty by design on every line, or npos
    };
    std::size_t const none = std::string::npos;
    std::vector<File> const files = {
        {"gen_div.sum", "named", none},       {"nucl_comp.sum", "named", none}, {"mold_div.sum", "named", none},
        {"theta.sum", "named", none},         {"tajima.sum", "named", none},    {"fu_fs.sum", "named", none},
        {"ewens.sum", "named", none},         {"chakra.sum", "named", none},    {"l_d_pro.sum", "named", none},
        {"l_d_val.sum", "named", none},       {"amovares.sum", "named", none},  {"selectionDetection.sum", "named", none},
        {"mismatch.sum", "counts", none},     {"mismatch_sp3.sum", "counts", none},
        {"mismatch_sp4.sum", "counts", none}, {"only_mismatch_sp.txt", "free", none},
        {"hw.sum", "loci", none},             {"link_dis.sum", "classes", none},
        {"allele_freqs.sum", "free", 1},      {"pairdist.sum", "triangle", none},
        {"FSTdist.sum", "triangle", none},    {"VCompdist.sum", "triangle", none},
        {"pairdiff.sum", "triangle", none},   {"tau_uneq.sum", "triangle", none},
        {"coanst_c.sum", "triangle", none},   {"slatkin.sum", "triangle", none},
        {"NM_value.sum", "triangle", none},   {"l_d_proIBD.sum", "header", none},
    };
    // Texts that stand for a value in no file: NA is the mark of what was
    // not computed ("inf" is a value: no gamma correction, or M where FST is
    // 0).
    std::vector<std::string> const standIns = {"-1", "none", "nan", "-nan", "NaN", "N.A."};
    for (File const& f : files) {
        SCOPED_TRACE(f.name);
        std::string const text = read_file(f.name);
        std::string const layout = f.layout;
        std::istringstream lines(text);
        std::size_t width = 0;   // fields of the header the line is under, 0 outside a table
        std::size_t rows = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.find('\t') == std::string::npos) {   // banner, title, separator
                width = 0;
                continue;
            }
            std::vector<std::string> const fields = split_tabs(line);
            bool const header = line.rfind("file_name\t", 0) == 0 || line.rfind("fileName\t", 0) == 0 ||
                                line.rfind("locus\t", 0) == 0 || line.rfind("alpha_lev\t", 0) == 0 ||
                                line.rfind("\tfile_name", 0) == 0 || line.rfind("\t\t\t", 0) == 0;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                std::size_t const start = fields[i].find_first_not_of(' ');
                std::string const v = start == std::string::npos ? "" : fields[i].substr(start);
                bool const blankByDesign = i == f.blankField || (header && layout == "triangle" && i == 0) ||
                                           (layout == "classes" && line.rfind("\t\t\t", 0) == 0 && i < 3) ||
                                           (f.name == std::string("l_d_proIBD.sum") && header);
                if (!blankByDesign) {
                    EXPECT_FALSE(v.empty()) << "field " << i << " of: " << line;
                }
                for (std::string const& s : standIns) {
                    EXPECT_NE(v, s) << "field " << i << " of: " << line;
                }
            }
            if (header) {
                width = fields.size();
                continue;
            }
            ++rows;
            if (layout == "named" || layout == "classes") {
                EXPECT_EQ(fields.size(), width) << line;
            } else if (layout == "counts") {
                EXPECT_GT(fields.size(), width) << line;
            } else if (layout == "loci") {
                EXPECT_TRUE(fields.size() == 5 || (fields.size() == 2 && fields[0][0] == '"')) << line;
            }
        }
        // Every file but the one no analysis writes holds lines (the last
        // project, whose batch rewrote only_mismatch_sp.txt, has no
        // mismatch distribution).
        if (layout != "header" && f.name != std::string("only_mismatch_sp.txt")) {
            EXPECT_GT(rows, 0u);
        }
    }
    // The pairwise matrix files: each matrix a lower triangle in rows of
    // 1, 2, 3, ... cells; the DNA example's four samples give 4 rows with
    // the diagonal, 3 without (P values, corrected differences, M), each
    // matrix the document prints, in its order (tau_uneq.sum then the
    // permutations behind the P values of tau, k and theta0, without the
    // diagonal); each block says the pass
    // that wrote it. With every print key off no matrix is asked for and
    // the files get no line of the project; the pass over groups of the
    // project without a structure has no sample to compare and writes
    // nothing, its pass over the samples one block; with two groups the
    // pass over groups writes its block (2 rows with the diagonal, 1
    // without) before the samples'. The outlier scan's comparisons of its
    // simulated samples write nothing: the scanned project has its one
    // block (3 samples) of the pass over its samples.
    std::map<std::string, std::vector<std::size_t>> const example_rows = {
        {"pairdist.sum", {4, 3}},          {"pairdiff.sum", {4, 3, 3, 3}}, {"tau_uneq.sum", {4, 3, 4, 3, 4, 3, 3}},
        {"coanst_c.sum", {4}},             {"slatkin.sum", {4}},           {"NM_value.sum", {3}},
    };
    // The rows of the same matrices for samples rather than 4.
    auto const rows_for = [](std::vector<std::size_t> rows, std::size_t samples) {
        for (std::size_t& r : rows) r = r == 4 ? samples : samples - 1;
        return rows;
    };
    std::string const grouped = "\"grouped.res/grouped.tvp\"";
    std::string const scan = "\"scan.res/scan.tvp\"";
    for (auto const& [file, rows] : example_rows) {
        SCOPED_TRACE(file);
        std::map<std::string, int> blocks;
        std::vector<std::string> groupedPasses;
        for (MatrixBlock const& b : matrix_blocks(read_file(file))) {
            ++blocks[b.project];
            for (auto const& matrix : b.matrices)
                for (std::size_t r = 0; r < matrix.size(); ++r) EXPECT_EQ(matrix[r], r + 1) << b.project;
            std::vector<std::size_t> counts;
            for (auto const& matrix : b.matrices) counts.push_back(matrix.size());
            if (b.project == "\"example.res/example.tvp\"" || b.project == "\"nostructure.res/nostructure.tvp\"") {
                EXPECT_EQ(counts, rows) << b.project;
            }
            if (b.project == grouped) {
                groupedPasses.push_back(b.pass);
                EXPECT_EQ(counts, rows_for(rows, b.pass == "groups" ? 2 : 4)) << b.pass;
            } else {
                EXPECT_EQ(b.pass, "samples") << b.project;
            }
            if (b.project == scan) {
                EXPECT_EQ(counts, rows_for(rows, 3));
            }
        }
        EXPECT_EQ(blocks.count("\"keysoff.res/keysoff.tvp\""), 0u);
        EXPECT_EQ(blocks["\"example.res/example.tvp\""], 1);
        EXPECT_EQ(blocks["\"nostructure.res/nostructure.tvp\""], 1);
        EXPECT_EQ(groupedPasses, (std::vector<std::string>{"groups", "samples"}));
        // pairdiff.sum and tau_uneq.sum: the scanned project asks for none
        // of their matrices.
        bool const scanned = file != "pairdiff.sum" && file != "tau_uneq.sum";
        EXPECT_EQ(blocks[scan], scanned ? 1 : 0);
        EXPECT_EQ(blocks.count("(a row without project)"), 0u);
    }
    // FSTdist.sum and VCompdist.sum: a line per pass, the path and the pass
    // leading the triangle (FST, or Va and the total variance of each
    // pair): 3 pairs with the diagonal of the groups, 10 of the samples.
    for (auto const& [file, perPair] : std::map<std::string, std::size_t>{{"FSTdist.sum", 1}, {"VCompdist.sum", 2}}) {
        SCOPED_TRACE(file);
        std::string const text = read_file(file);
        EXPECT_EQ(text.find("\"keysoff.res/"), std::string::npos);
        EXPECT_NE(text.find("\n\"nostructure.res/nostructure.tvp\"\tsamples\t"), std::string::npos);
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(grouped + "\t") || line.starts_with(scan + "\t")) lines.push_back(split_tabs(line));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0][1], "groups");
        EXPECT_EQ(lines[0].size(), 2 + 3 * perPair);
        EXPECT_EQ(lines[1][1], "samples");
        EXPECT_EQ(lines[1].size(), 2 + 10 * perPair);
        EXPECT_EQ(lines[2][0], scan);
        EXPECT_EQ(lines[2][1], "samples");
        EXPECT_EQ(lines[2].size(), 2 + 6 * perPair);
    }
    // amovares.sum: the locus-by-locus AMOVA's lines under the header of
    // the table of loci, each led by the project, the pass and the locus
    // number; the outlier scan's analyses of loci and simulated data write
    // none. With the analyses of the samples pooled by group the AMOVA of
    // the groups comes first, each line naming its pass, the lines of its
    // loci as well: one line per locus and pass.
    std::size_t loci = 0;
    std::map<std::string, std::vector<std::string>> runs;   // the passes of each project's lines
    std::map<std::string, std::vector<std::string>> locusPasses;   // the pass of each locus line, in order
    std::map<std::string, std::set<std::string>> locusLines;      // "pass locus" of each project's locus lines
    for (Table const& t : tables_of(read_file("amovares.sum"), "file_name\t")) {
        ASSERT_GT(t.header.size(), 2u);
        EXPECT_EQ(t.header[1], "pass");
        bool const locusTable = t.header[2] == "locus";
        for (auto const& row : t.rows) {
            EXPECT_TRUE(row[1] == "samples" || row[1] == "groups") << row[0] << " " << row[1];
            if (!locusTable) {
                runs[row[0]].push_back(row[1]);
                continue;
            }
            ++loci;
            EXPECT_EQ(row[2].find_first_not_of("0123456789"), std::string::npos) << row[0] << " " << row[2];
            EXPECT_TRUE(locusLines[row[0]].insert(row[1] + " " + row[2]).second) << row[0] << " " << row[1] << " "
                                                                                  << row[2];
            if (locusPasses[row[0]].empty() || locusPasses[row[0]].back() != row[1]) locusPasses[row[0]].push_back(row[1]);
        }
    }
    EXPECT_GT(loci, 0u);
    for (char const* name : {"example", "rflp", "microsat", "standard", "frequency"})
        EXPECT_EQ(runs[std::string(name) + ".res/" + name + ".tvp"], std::vector<std::string>{"samples"}) << name;
    EXPECT_EQ(runs.count("scan.res/scan.tvp"), 0u);   // no AMOVA asked for; the scan's own write none
    EXPECT_EQ(runs["grouped.res/grouped.tvp"], (std::vector<std::string>{"groups", "samples"}));
    EXPECT_EQ(locusPasses["grouped.res/grouped.tvp"], (std::vector<std::string>{"groups", "samples"}));

    // The molecular diversity of genotypes of unknown phase (the
    // microsatellite example): no mean number of pairwise differences, as
    // the document shows none; the mean gene diversity over loci is there.
    std::size_t unphased = 0;
    for (Table const& t : tables_of(read_file("mold_div.sum"), "file_name\t")) {
        for (auto const& row : t.rows) {
            if (row[0] != "\"microsat.res/microsat.tvp\"") continue;
            ++unphased;
            EXPECT_EQ(column(t, row, "mol_div"), "NA") << row[1];
            EXPECT_NE(column(t, row, "nucl_div"), "NA") << row[1];
            EXPECT_EQ(column(t, row, "dist_met"), "NA") << row[1];
        }
    }
    EXPECT_EQ(unphased, 3u);   // Lake1, Lake2, River
}

// Samples on which an analysis computes nothing, or only part of its
// line, beside samples on which it computes everything.
char const* const rflp_project = R"([Profile]
  Title="rflp, degenerate samples"
  NbSamples=4
  DataType=RFLP
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData={
    h1 2 0101
    h2 1 0111
    h3 1 1111
}
  SampleName="B"
  SampleSize=2
  SampleData={
    h4 2 0101
}
  SampleName="C"
  SampleSize=3
  SampleData={
    h5 1 0101
    h6 1 0111
    h7 1 1111
}
  SampleName="D"
  SampleSize=4
  SampleData={
    h8 3 0101
    h9 1 0101
}
)";

// Microsatellite genotypes of one sample: locus 2 all missing, locus 4
// monomorphic; the phase as given.
std::string microsat_project(int phase)
{
    return R"([Profile]
  Title="microsatellites"
  NbSamples=1
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=)" + std::to_string(phase) + R"(
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    a1 1 100 ? 300 400
         102 ? 300 400
    a2 1 100 ? 302 400
         100 ? 300 400
    a3 1 104 ? 300 400
         102 ? 302 400
}
)";
}

char const* const one_locus_project = R"([Profile]
  Title="one locus, phase unknown"
  NbSamples=1
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=0
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="B"
  SampleSize=2
  SampleData={
    b1 1 100
         102
    b2 1 100
         104
}
)";

// Two loci of known phase, three alleles each.
char const* const linkage_project = R"([Profile]
  Title="phase known, three alleles"
  NbSamples=1
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=1
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    a1 1 100 200
         102 202
    a2 1 100 200
         100 204
    a3 1 104 200
         102 202
}
)";

class BatchSummaryMarks : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        write_file("glbstreams.txt", "marks\n_GENE_DIVERSITY_ _THETA_ _MISMATCH_ _TAJIMA_ _FU_FS_ _EWENS_WATTERSON_\n"
                                     "_HARDY_WEINBERG_ _LINKAGE_DISEQUILIBRIUM_ _ALLELE_FREQS_\n");
        write_file("r.tvp", rflp_project);
        write_file("r.tvs", "TaskNumber=16582\nXMLOutput=0\nComputeTheta=15\nNumSimulFuTest=50\n"
                            "MismatchDemogExp=1\nNumBootExpDem=0\n");
        write_file("unknown.tvp", microsat_project(0));
        write_file("known.tvp", microsat_project(1));
        write_file("one.tvp", one_locus_project);
        write_file("g.tvs", "TaskNumber=35\nXMLOutput=0\nAllowedLevelOfMissingData=1\nComputeTheta=1\n"
                            "MakeHWExactTest=1\nMarkovChainStepsHW=1000\nMarkovChainDememorisationStepsHW=100\n");
        write_file("d.tvp", linkage_project);
        write_file("nod.tvp", linkage_project);
        std::string const ld = "TaskNumber=16\nXMLOutput=0\nMakeExactTestLD=1\nMarkovChainStepsLD=1000\n"
                               "MarkovChainDememorisationStepsLD=100\n";
        write_file("d.tvs", ld + "ComputeDvalues=1\n");
        write_file("nod.tvs", ld + "ComputeDvalues=0\n");
        // The haplotype frequencies of genotypes of unknown phase.
        write_file("em.tvs", "TaskNumber=8\nXMLOutput=0\nAllowedLevelOfMissingData=1\nComputeAllHaplotypesEM=1\n"
                             "InitialConditionsEM=2\nMaximumNumOfIterationsEM=100\nNumBootstrapReplicatesEM=0\n"
                             "EpsilonValue=1e-7\n");
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {"r.tvp", "r.tvs"},     {"unknown.tvp", "g.tvs"}, {"known.tvp", "g.tvs"}, {"one.tvp", "g.tvs"},
                 {"d.tvp", "d.tvs"},     {"nod.tvp", "nod.tvs"},   {"unknown.tvp", "em.tvs"}}) {
            args.push_back("run_silent");
            TavicoreRun const r = tavicore(args);
            ASSERT_EQ(r.status, 0) << args[0] << " " << args[1] << "\n" << r.out << r.err;
        }
    }

    // The row of project's copy (its name in the file, quoted) whose column
    // key holds value; hw.sum's locus rows belong to the sample line above
    // them.
    std::vector<std::string> row_of(std::string const& file, std::string const& project, std::string const& key,
                                    std::string const& value, Table* in)
    {
        std::string const first = file == "hw.sum" ? "locus\t" : "file_name\t";
        for (Table const& t : tables_of(read_file(file), first)) {
            std::string owner;
            for (auto const& row : t.rows) {
                if (!row.empty() && !row[0].empty() && row[0][0] == '"') owner = row[0];
                if (owner == "\"" + project + "\"" && column(t, row, key) == value) {
                    *in = t;
                    return row;
                }
            }
        }
        return {};
    }
};

struct MarkCase {
    char const* what;
    char const* file;
    char const* project;   // the copy the run read
    char const* key;       // the column that picks the row, and its value
    char const* value;
    std::vector<std::pair<char const*, char const*>> columns;   // name, expected text
};

TEST_F(BatchSummaryMarks, NotComputedReadsNaAndComputedValuesStandBesideIt)
{
    // Expected values by hand (python3 from the published formulas where
    // noted). A: 4 copies 0101 x2, 0111, 1111: S = 2, pi = (0 + 2*1 + 2*2 + 1) / 6 = 7/6,
    // theta(S) = 2 / (1 + 1/2 + 1/3) = 1.090909; Tajima's D = 0.591580
    // (Tajima 1989); theta(Hom) from H = 4/3 (1 - 0.375) = 0.833333 solving
    // t (1 + 2 (1 + t) / ((2 + t)(3 + t))) = 1/(1 - H) - 1: 4.04203;
    // theta(k) solving sum_{i<4} t / (t + i) = 3: 3.76644. C: 3 copies all
    // different: theta(S) = 2 / 1.5 = pi = 4/3. B: one haplotype, S = 0.
    // D: two names for one sequence: k = 2, theta(pi) = 0, no Fs.
    // Microsatellites, locus 1: genotypes 100/102, 100/100, 104/102: HetObs
    // 2/3; HetExp 6/5 (1 - (9 + 4 + 1)/36) = 0.733333. Known phase, lines
    // 100-300 x2, 102-300, 100-302, 104-300, 102-302 (missing locus 2 and
    // monomorphic locus 4 alike in all): 5 haplotypes, diversity 6/5 (1 - 8/36)
    // = 0.933333. One locus of unknown phase: alleles 100 x2, 102, 104: 3,
    // 4/3 (1 - 6/16) = 0.833333. Linkage, last allele pair (104, 204): p = 0,
    // pa = pb = 1/6: D = -1/36, D' = D / min(pa pb, (1-pa)(1-pb)) = -1, r = D
    // / (5/36) = -0.2, r^2 = 0.04.
    std::vector<MarkCase> const cases = {
        {"Tajima: all computed", "tajima.sum", "r.res/r.tvp", "pop_name", "\"A\"",
         {{"num polym sites", "2"}, {"theta_S", "1.090909"}, {"theta_pi", "1.166667"}, {"Tajima's D", "0.591580"},
          {"P-value beta approx.", "NA"}, {"Num. simulations", "50"}}},
        {"Tajima: S = 0, D undefined", "tajima.sum", "r.res/r.tvp", "pop_name", "\"B\"",
         {{"num polym sites", "0"}, {"Tajima's D", "NA"}, {"P-value beta approx.", "NA"}, {"P-value simul.", "NA"},
          {"Prob(Simulated D <= 0)", "NA"}, {"Num. simulations", "50"}}},
        {"Fu: theta(pi) 0, Fs not computed", "fu_fs.sum", "r.res/r.tvp", "pop_name", "\"D\"",
         {{"No. of Haplotypes", "2"}, {"Theta", "0.000000"}, {"Fs", "NA"}, {"Prob(sim_Fs <=obs_Fs)", "NA"},
          {"P( Fs <= 0", "NA"}, {"No. Simulations", "50"}}},
        {"Ewens-Watterson: every copy different", "ewens.sum", "r.res/r.tvp", "pop_name", "\"C\"",
         {{"nb_genes", "3"}, {"nb_orig_hapl", "NA"}, {"nb_#all", "3"}, {"obs_F", "NA"}, {"exp_F", "NA"},
          {"p_Ewens_Watt", "NA"}, {"p_exact_Slatkin", "NA"}}},
        {"theta: all four", "theta.sum", "r.res/r.tvp", "pop_name", "\"A\"",
         {{"theta_Hom", "4.04203"}, {"theta_k", "3.76644"}, {"theta_S", "1.09091"}, {"theta_Pi", "1.16667"}}},
        {"theta: every copy different", "theta.sum", "r.res/r.tvp", "pop_name", "\"C\"",
         {{"theta_Hom", "NA"}, {"theta_k", "NA"}, {"theta_S", "1.33333"}, {"theta_Pi", "1.33333"}}},
        {"theta: microsatellites, theta(Hom) only", "theta.sum", "one.res/one.tvp", "pop_name", "\"B\"",
         {{"theta_Hom", "4.04203"}, {"theta_k", "NA"}, {"theta_S", "NA"}, {"theta_Pi", "NA"}}},
        {"mismatch: no variance, no fit", "mismatch.sum", "r.res/r.tvp", "pop_name", "\"B\"",
         {{"mean", "0"}, {"theta0", "NA"}, {"tau", "NA"}, {"theta1", "NA"}, {"converged", "NA"}}},
        {"HW: a locus with data", "hw.sum", "unknown.res/unknown.tvp", "locus", "1",
         {{"HetObs", "0.666667"}, {"HetExp", "0.733333"}}},
        {"HW: every genotype missing", "hw.sum", "unknown.res/unknown.tvp", "locus", "2",
         {{"HetObs", "NA"}, {"HetExp", "NA"}, {"HWEPval", "NA"}, {"deltaPval", "NA"}}},
        {"HW: monomorphic, untested", "hw.sum", "unknown.res/unknown.tvp", "locus", "4",
         {{"HetObs", "0"}, {"HetExp", "0"}, {"HWEPval", "1"}, {"deltaPval", "0"}}},
        {"gene diversity: unknown phase, several loci", "gen_div.sum", "unknown.res/unknown.tvp", "pop_name", "\"A\"",
         {{"nb_gene_copies", "6"}, {"nb_haplotypes", "NA"}, {"orig_nb_haplotypes", "NA"}, {"num_loci", "4"},
          {"gene_diversity", "NA"}}},
        {"gene diversity: the same, phase known", "gen_div.sum", "known.res/known.tvp", "pop_name", "\"A\"",
         {{"nb_haplotypes", "5"}, {"gene_diversity", "0.933333"}}},
        {"gene diversity: unknown phase, one locus", "gen_div.sum", "one.res/one.tvp", "pop_name", "\"B\"",
         {{"nb_haplotypes", "3"}, {"gene_diversity", "0.833333"}}},
        {"linkage: values of the last allele pair", "l_d_val.sum", "d.res/d.tvp", "pop_name", "\"A\"",
         {{"loc_1", "0"}, {"loc_2", "1"}, {"D", " -0.028"}, {"Dprime", " -1.000"}, {"R", " -0.200"}, {"R2", "  0.040"}}},
        {"linkage: no D values asked for", "l_d_val.sum", "nod.res/nod.tvp", "pop_name", "\"A\"",
         {{"D", "NA"}, {"Dprime", "NA"}, {"D_hedrick", "NA"}, {"R", "NA"}, {"R2", "NA"}, {"R2_hedrick", "NA"}}},
    };
    for (MarkCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        std::vector<std::string> const row = row_of(c.file, c.project, c.key, c.value, &t);
        ASSERT_FALSE(row.empty()) << c.file;
        EXPECT_EQ(row.size(), t.header.size()) << c.file;
        for (auto const& [name, expected] : c.columns) EXPECT_EQ(column(t, row, name), expected) << name;
    }
    // Ewens-Watterson on one haplotype and Fu's test on one allele write no
    // line; nor does the haplotype estimation of unknown phase.
    Table unused;
    EXPECT_TRUE(row_of("ewens.sum", "r.res/r.tvp", "pop_name", "\"B\"", &unused).empty());
    EXPECT_TRUE(row_of("fu_fs.sum", "r.res/r.tvp", "pop_name", "\"B\"", &unused).empty());
    EXPECT_EQ(read_file("allele_freqs.sum").find("unknown.res"), std::string::npos);
}

// The NA marks the manual lists for runs that leave a statistic out: the
// P values of Tajima's and Fu's tests without simulations, the columns of
// frequency data that belong to DNA or to distances, and the sudden
// expansion fit not asked for; beside them the four-parameter spatial fit,
// the only one run, has its values in both mismatch_sp3.sum and
// mismatch_sp4.sum. The DNA example's sample P1 (9 copies, 3 haplotypes;
// its D and Fs are computed) and the frequency example's Coast1.
class BatchSummaryNotRun : public TavicoreTest {};

TEST_F(BatchSummaryNotRun, WhatARunLeftOutReadsNa)
{
    for (char const* name : {"example", "frequency"})
        std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / (std::string(name) + ".tvp"),
                                   std::string(name) + ".tvp");
    write_file("glbstreams.txt", "not run\n_MOLECULAR_DIVERSITY_ _MISMATCH_ _TAJIMA_ _FU_FS_\n");
    write_file("none.tvs", "TaskNumber=16455\nXMLOutput=0\nNumSimulFuTest=0\nMismatchDemogExp=0\n"
                           "MismatchSpatialExp=1\nMismatchSpatialExpNumParams=4\nNumBootExpDem=0\n");
    for (char const* name : {"example.tvp", "frequency.tvp"}) {
        TavicoreRun const r = tavicore({name, "none.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    }
    struct Case {
        char const* file;
        char const* project;
        char const* sample;
        std::vector<std::pair<char const*, char const*>> columns;   // name, "NA", or "" for a value
    };
    std::vector<Case> const cases = {
        {"tajima.sum", "example", "P1",
         {{"Tajima's D", ""}, {"P-value simul.", "NA"}, {"Prob(Simulated D <= 0)", "NA"}, {"Num. simulations", "0"}}},
        {"fu_fs.sum", "example", "P1",
         {{"Fs", ""}, {"Prob(sim_Fs <=obs_Fs)", "NA"}, {"P( Fs <= 0", "NA"}, {"No. Simulations", "0"}}},
        {"mold_div.sum", "frequency", "Coast1",
         {{"indel_w", "NA"}, {"#nucl_s", "NA"}, {"#pol_s", ""}, {"mol_div", "NA"}, {"nucl_div", "NA"}}},
        {"mismatch.sum", "example", "P1", {{"theta0", "NA"}, {"tau", "NA"}, {"theta1", "NA"}, {"converged", "NA"}}},
        {"mismatch_sp4.sum", "example", "P1", {{"theta0", ""}, {"tau", ""}, {"theta", ""}, {"M", ""}}},
        {"mismatch_sp3.sum", "example", "P1", {{"theta0", ""}, {"tau", ""}, {"theta", ""}, {"M", ""}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sample);
        std::string const owner = std::string("\"") + c.project + ".res/" + c.project + ".tvp\"";
        std::vector<std::string> found;
        Table in;
        for (Table const& t : tables_of(read_file(c.file), "file_name\t"))
            for (auto const& row : t.rows)
                if (row.size() > 1 && row[0] == owner && row[1] == std::string("\"") + c.sample + "\"") {
                    found = row;
                    in = t;
                }
        ASSERT_FALSE(found.empty()) << read_file(c.file);
        for (auto const& [name, expected] : c.columns) {
            std::string const v = column(in, found, name);
            if (*expected != '\0') {
                EXPECT_EQ(v, expected) << name;
            } else {
                EXPECT_NE(v, "NA") << name;
                EXPECT_EQ(v.find("no column"), std::string::npos) << name;
            }
        }
    }
}

// The spatial fits of the DNA example's samples P1 .. P4 with
// MismatchSpatialExpNumParams 4 (the four-parameter fit alone) and 2 (the
// four-parameter fit, then the three-parameter one): mismatch_sp4.sum holds
// the four-parameter fit both times; mismatch_sp3.sum the fit that ran last,
// so with 4 the same columns as mismatch_sp4.sum, with 2 the
// three-parameter fit, whose theta0 is its theta.
class BatchSummarySpatialFits : public TavicoreTest {};

TEST_F(BatchSummarySpatialFits, FourParameterFitInItsOwnFile)
{
    write_file("glbstreams.txt", "spatial fits\n_MISMATCH_\n");
    struct Case {
        char const* project;
        int params;
        bool sp3IsFourParameters;
    };
    Case const cases[] = {{"four", 4, true}, {"both", 2, false}};
    for (Case const& c : cases) {
        std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / "example.tvp",
                                   std::string(c.project) + ".tvp");
        write_file(std::string(c.project) + ".tvs",
                   "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=0\nMismatchSpatialExp=1\nNumBootExpDem=0\n"
                   "MismatchSpatialExpNumParams=" + std::to_string(c.params) + "\n");
        TavicoreRun const r = tavicore({std::string(c.project) + ".tvp", std::string(c.project) + ".tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    std::vector<Table> const sp3 = tables_of(read_file("mismatch_sp3.sum"), "file_name\t");
    std::vector<Table> const sp4 = tables_of(read_file("mismatch_sp4.sum"), "file_name\t");
    ASSERT_EQ(sp3.size(), 2u);
    ASSERT_EQ(sp4.size(), 2u);
    char const* const fitColumns[] = {"theta0", "tau", "theta", "M", "converged"};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].project);
        ASSERT_EQ(sp3[k].rows.size(), 4u);
        ASSERT_EQ(sp4[k].rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            auto const& three = sp3[k].rows[i];
            auto const& four = sp4[k].rows[i];
            SCOPED_TRACE(four[1]);
            EXPECT_EQ(four[1], three[1]);
            for (char const* name : fitColumns) {
                std::string const v = column(sp4[k], four, name);
                EXPECT_TRUE(v == "yes" || v == "no" || std::isdigit(static_cast<unsigned char>(v[0]))) << name << " " << v;
                if (cases[k].sp3IsFourParameters) {
                    EXPECT_EQ(column(sp3[k], three, name), v) << name;
                }
            }
            if (!cases[k].sp3IsFourParameters) {
                EXPECT_EQ(column(sp3[k], three, "theta0"), column(sp3[k], three, "theta"));
            }
        }
    }
}

}  // namespace
