// The batch summary files read back as a script reads them: by the names
// of their header. Every row holds exactly the columns its header names, in
// order (the mismatch files: the named columns, then the distribution under
// the last name; theta.sum: one theta and estimator pair per estimate),
// across the data types of the examples and with the analyses that leave
// columns uncomputed (no fit, no permutation test).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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
    fields.push_back(line.substr(from));
    // A line ended by a tab has no column after it.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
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
    for (char const* file : {"gen_div.sum", "nucl_comp.sum", "mold_div.sum", "tajima.sum", "fu_fs.sum", "ewens.sum",
                             "chakra.sum", "l_d_pro.sum", "l_d_val.sum", "amovares.sum", "selectionDetection.sum"}) {
        SCOPED_TRACE(file);
        std::string const first = std::string(file) == "selectionDetection.sum" ? "fileName\t" : "file_name\t";
        std::vector<Table> const tables = tables_of(read_file(file), first);
        ASSERT_FALSE(tables.empty());
        for (Table const& t : tables)
            for (auto const& row : t.rows) EXPECT_EQ(row.size(), t.header.size()) << row[0] << " " << row[1];
    }
    // The mismatch files: the named columns, then at least one count of
    // the distribution under the last name.
    // P1 .. P4 twice and North1 .. South2; the four-parameter file has DNA
    // samples only.
    for (auto const& [file, expectedRows] : std::map<std::string, std::size_t>{
             {"mismatch.sum", 12}, {"mismatch_sp3.sum", 12}, {"mismatch_sp4.sum", 8}}) {
        SCOPED_TRACE(file);
        std::vector<Table> const tables = tables_of(read_file(file), "file_name\t");
        std::size_t rows = 0;
        for (Table const& t : tables) {
            EXPECT_EQ(t.header.back(), "Mismatch distribution starting from the zero difference class");
            for (auto const& row : t.rows) {
                ++rows;
                ASSERT_GE(row.size(), t.header.size()) << row[1];
                for (std::size_t i = t.header.size() - 1; i < row.size(); ++i)
                    EXPECT_EQ(row[i].find_first_not_of("0123456789"), std::string::npos) << row[1] << ": " << row[i];
            }
        }
        EXPECT_EQ(rows, expectedRows);
    }
    // theta.sum: a theta and its estimator's name per estimate.
    for (Table const& t : tables_of(read_file("theta.sum"), "file_name\t")) {
        EXPECT_EQ(t.header, (std::vector<std::string>{"file_name", "pop_name", "theta", "estimator"}));
        for (auto const& row : t.rows) {
            ASSERT_EQ(row.size() % 2, 0u) << row[1];
            for (std::size_t i = 3; i < row.size(); i += 2)
                EXPECT_TRUE(row[i] == "(Hom)" || row[i] == "(S)" || row[i] == "(k)" || row[i] == "(Pi)") << row[i];
        }
    }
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
    // Without the fit its columns are -1; the spatial file likewise when
    // no spatial model was chosen.
    Table const& unfitted = mismatch[1];
    for (char const* name : {"theta0", "tau", "theta1"})
        EXPECT_EQ(column(unfitted, unfitted.rows[0], name), "-1") << name;
    EXPECT_EQ(column(unfitted, unfitted.rows[0], "mean"), "0.777778");
    Table const spatial = tables_of(read_file("mismatch_sp3.sum"), "file_name\t")[1];
    for (char const* name : {"theta0", "tau", "theta", "M"}) EXPECT_EQ(column(spatial, spatial.rows[0], name), "-1");
    // The RFLP lines name the distance and the gamma shape apart.
    Table const& rflp = mismatch[2];
    EXPECT_EQ(column(rflp, rflp.rows[0], "pop_name"), "\"North1\"");
    EXPECT_EQ(column(rflp, rflp.rows[0], "Distance"), "Pairwise difference");
    EXPECT_EQ(column(rflp, rflp.rows[0], "gamma_a"), " inf");

    // P1 has 9 copies of 3 haplotypes (H1 5, H2 3, H3 1), the 3 entries of
    // the project when identical haplotypes are merged; -1 when they are not.
    std::vector<Table> const genDiv = tables_of(read_file("gen_div.sum"), "file_name\t");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "nb_gene_copies"), "9");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "nb_haplotypes"), "3");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "orig_nb_haplotypes"), "-1");
    EXPECT_EQ(column(genDiv[1], genDiv[1].rows[0], "orig_nb_haplotypes"), "3");
    EXPECT_EQ(column(genDiv[0], genDiv[0].rows[0], "num_loci"), "6");

    // The AMOVA of the four DNA samples in one group (4 - 1 and 39 - 4
    // degrees of freedom) with its permutation test, then without a test:
    // no P.
    std::vector<Table> const amova = tables_of(read_file("amovares.sum"), "file_name\t");
    ASSERT_EQ(amova.size(), 6u);
    ASSERT_EQ(amova[1].rows.size(), 1u);
    EXPECT_EQ(column(amova[0], amova[0].rows[0], "df_1"), "3");
    EXPECT_EQ(column(amova[0], amova[0].rows[0], "df_2"), "35");
    EXPECT_NE(column(amova[0], amova[0].rows[0], "num_permutations"), "-1");
    EXPECT_EQ(column(amova[1], amova[1].rows[0], "df_2"), "35");
    for (char const* name : {"num_permutations", "P(Va)", "P(Vb)", "P(Vc)", "P(Vd)"})
        EXPECT_EQ(column(amova[1], amova[1].rows[0], name), "-1") << name;
}

}  // namespace
