// Batch summary streams: selection by "glbstreams.txt", the files each flag
// opens with their banners and headers when a run adds its rows, appending
// across batches, and closing; a batch that adds no run's rows changes no
// file.
#include "report/batch_streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "report/batch_tables.h"
#include "report/global_objects.h"
#include "report/scratch_dir.h"

namespace {

const std::string banner =
    "\n\n" + std::string(67, '-') + "\nTavimoro batch run summary file\n";

struct FlagCase {
    char const* word;
    int* flag;
};

const std::vector<FlagCase> all_flags = {
    {"_GENE_DIVERSITY_", &_GENE_DIVERSITY_},
    {"_NUCLEOTIDE_COMPOSITION_", &_NUCLEOTIDE_COMPOSITION_},
    {"_MOLECULAR_DIVERSITY_", &_MOLECULAR_DIVERSITY_},
    {"_MISMATCH_", &_MISMATCH_},
    {"_THETA_", &_THETA_},
    {"_LINKAGE_DISEQUILIBRIUM_", &_LINKAGE_DISEQUILIBRIUM_},
    {"_HARDY_WEINBERG_", &_HARDY_WEINBERG_},
    {"_TAJIMA_", &_TAJIMA_},
    {"_FU_FS_", &_FU_FS_},
    {"_EWENS_WATTERSON_", &_EWENS_WATTERSON_},
    {"_CHAKRABORTY_", &_CHAKRABORTY_},
    {"_PAIRWISE_DIST_", &_PAIRWISE_DIST_},
    {"_AMOVA_RES_", &_AMOVA_RES_},
    {"_ALLELE_FREQS_", &_ALLELE_FREQS_},
    {"_DETECT_SELECTION_", &_DETECT_SELECTION_},
};

// The 28 summary files: flag word, stream, file name, whether the banner
// comes first, and the header that every batch writes.
struct SummaryCase {
    std::string word;
    BatchStream* stream;
    std::string file;
    bool banner;
    std::string header;
};

// The theta summary's header: each estimator's value and name.
constexpr char theta_header[] =
    "file_name\tpop_name\ttheta_Hom\testimator_Hom\ttheta_k\testimator_k\ttheta_S\testimator_S\ttheta_Pi"
    "\testimator_Pi\n";

// The AMOVA summary's header: no banner, its title, then its column names.
constexpr char amova_header[] =
    "\nAMOVA computations ...\nfile_name\tpass\tdf_1\tdf_2\tdf_3\tdf_4\tVa\tVb\tVc\tVd\tindex_1\tindex_2\t"
    "index_3\tindex_4\tnum_permutations\tP(Va)\tP(Vb)\tP(Vc)\tP(Vd)\n";

const std::vector<SummaryCase> summary_cases = {
    {"_GENE_DIVERSITY_", &ofs_gen_div, "gen_div.sum", true,
     "Gene diversity indices:\nfile_name\tpop_name\tnb_gene_copies\tnb_haplotypes\t"
     "orig_nb_haplotypes\tnum_loci\t_nb_usable_loci\t_nb_pol_sites\tgene_diversity\n"},
    {"_NUCLEOTIDE_COMPOSITION_", &ofs_nuc_comp, "nucl_comp.sum", true,
     "Nucleotide composition\nfile_name\tpop_name\tC\tT\tA\tG\tsum(CTAG)\n"},
    {"_MOLECULAR_DIVERSITY_", &ofs_mol_div, "mold_div.sum", true,
     "Molecular diversity indices\nfile_name\tpop_name\tindel_w\tts_w\ttv_w\tmiss_lev\t#ts_s\t"
     "#tv_s\t#subs_s\t#del_s\t#pol_s\t#nucl_s\t#usa_loci\tdist_met\tgamma_a\tmol_div\tnucl_div\n"},
    {"_MISMATCH_", &ofs_mismatch, "mismatch.sum", true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta1\tconverged\t"
     "Mismatch distribution starting from the zero difference class\n"},
    {"_MISMATCH_", &ofs_mismatch_sp3, "mismatch_sp3.sum", true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta\tM\tconverged\t"
     "Mismatch distribution starting from the zero difference class\n"},
    {"_MISMATCH_", &ofs_mismatch_sp4, "mismatch_sp4.sum", true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\t"
     "theta\tM\tconverged\tMismatch distribution starting from the zero difference class\n"},
    {"_MISMATCH_", &ofs_only_mismatch, "only_mismatch_sp.txt", false, "Mismatch distributions\n"},
    {"_THETA_", &ofs_theta, "theta.sum", true, theta_header},
    {"_LINKAGE_DISEQUILIBRIUM_", &ofs_link_dis, "link_dis.sum", true,
     "Linkage disequilibrium indices\nalpha_lev\ty\t#usable_loci\n"},
    {"_LINKAGE_DISEQUILIBRIUM_", &ofs_link_dis_pro, "l_d_pro.sum", true,
     "Linkage disequilibrium probabilities\n"
     "file_name\tpop_name\tloc_1\tloc_2\t#resampl\tl_d_proba\ts.d.\n"},
    {"_LINKAGE_DISEQUILIBRIUM_", &ofs_link_dis_pro_inbreeding, "l_d_proIBD.sum", true,
     "Linkage disequilibrium likelihood ration test with inbreeding\n"
     "file_name\tpop_name\tComp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLEf \tf_coeff_LE\t"
     "Chi2f \tdf \tP_Chi2f\tComp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLE \tf_coeff_LE\t"
     "Chi2 \tdf \tP_Chi2\t\tP_Chi2_resamp\tnum_boot\n"},
    {"_LINKAGE_DISEQUILIBRIUM_", &ofs_distrib_LD, "l_d_val.sum", true,
     "Linkage disequilibrium values\n"
     "file_name\tpop_name\tloc_1\tloc_2\tD\tDprime\tD_hedrick\tR\tR2\tR2_hedrick\n"},
    {"_HARDY_WEINBERG_", &ofs_HW, "hw.sum", true,
     "file_name\tpop_name\nlocus\tHetObs\tHetExp\tHWEPval\tdeltaPval\n"},
    {"_TAJIMA_", &ofs_tajima, "tajima.sum", true,
     "Tajima's D indices:\nfile_name\tpop_name\tnum gene copies\tnum polym sites\ttheta_S\t"
     "theta_pi\tTajima's D\tP-value beta approx.\tP-value simul.\tProb(Simulated D <= 0)\t"
     "Num. simulations\n"},
    {"_FU_FS_", &ofs_fu_fs, "fu_fs.sum", true,
     "file_name\tpop_name\tNo. of Genes copies\tNo. of Haplotypes\tTheta\tFs\t"
     "Prob(sim_Fs <=obs_Fs)\tP( Fs <= 0\tNo. Simulations\n"},
    {"_EWENS_WATTERSON_", &ofs_ewens_watt, "ewens.sum", true,
     "Ewens-Watterson neutrality test indices\nfile_name\tpop_name\tnb_genes\tnb_orig_hapl\t"
     "nb_#all\tobs_F\texp_F\tp_Ewens_Watt\tp_exact_Slatkin\n"},
    {"_CHAKRABORTY_", &ofs_chakra, "chakra.sum", true,
     "Chakraborty's neutrality test indices\nfile_name\tpop_name\tnb_genes\tnb_haplotypes\t"
     "homozygosity\texp_k(hom)\tp_k_all\tp_>=k_all\n"},
    {"_PAIRWISE_DIST_", &ofs_pairw_dist, "pairdist.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_FST_dist, "FSTdist.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_varComp_dist, "VCompdist.sum", true, "\n"},
    {"_PAIRWISE_DIST_", &ofs_pairw_diffs, "pairdiff.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_tau_uneq, "tau_uneq.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_concest, "coanst_c.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_slatkins, "slatkin.sum", true, "\tfile_name\n"},
    {"_PAIRWISE_DIST_", &ofs_NM_vals, "NM_value.sum", true, "\tfile_name\n"},
    {"_AMOVA_RES_", &ofs_amova_res, "amovares.sum", false, amova_header},
    {"_DETECT_SELECTION_", &ofs_selection_res, "selectionDetection.sum", false,
     "\nDetection of loci under selection:\nfileName\tnumSims\tNumTestedLoci\t"
     "numLowFSTLociBelow_1e-3\tnumLowFSTLociBelow_5e-3\tnumLowFSTLociBelow_1e-2\t"
     "numLowFSTLociBelow_2.5e-2\tnumLowFSTLociBelow_5e-2\tnumHighFSTLociBelow_1e-3\t"
     "numHighFSTLociBelow_5e-3\tnumHighFSTLociBelow_1e-2\tnumHighFSTLociBelow_2.5e-2\t"
     "numHighFSTLociBelow_5e-2\n"},
    {"_ALLELE_FREQS_", &ofs_allele_freqs, "allele_freqs.sum", true,
     "Allele frequencies\nfile_name\t\tsample\tLocus_1\tFreq. all. 1\tFreq. all. 2\t...\t"
     "Locus_2\tFreq. all. 1\tFreq. all. 2\t...\n"},
};

std::string block_of(SummaryCase const& c)
{
    return (c.banner ? banner : std::string()) + c.header;
}

std::vector<std::string> selected_flags()
{
    std::vector<std::string> words;
    for (FlagCase const& f : all_flags)
        if (*f.flag) words.push_back(f.word);
    return words;
}

class BatchStreamsTest : public ScratchDirTest {
protected:
    // One batch start as the driver makes it, from the current directory.
    void start_batch()
    {
        EXPECT_TRUE(read_global_flags(""));
        initialize_tavimoro_global_objects();
    }
};

TEST_F(BatchStreamsTest, GeneDiversityAndHardyWeinbergOpenTheirTwoFiles)
{
    write_file("glbstreams.txt", "summary tables\n_GENE_DIVERSITY_\t_HARDY_WEINBERG_\n");
    std::string gen_div = banner + summary_cases[0].header;
    std::string hw = banner + "file_name\tpop_name\nlocus\tHetObs\tHetExp\tHWEPval\tdeltaPval\n";

    start_batch();
    EXPECT_EQ(selected_flags(), (std::vector<std::string>{"_GENE_DIVERSITY_", "_HARDY_WEINBERG_"}));
    ASSERT_TRUE(ofs_gen_div != nullptr && ofs_HW != nullptr);
    *ofs_gen_div << "\"a.tvp\"\t\"pop 1\"\n";
    place_held_rows();
    close_all_global_streams();

    EXPECT_EQ(files_here(), (std::set<std::string>{"glbstreams.txt", "gen_div.sum", "hw.sum"}));
    EXPECT_EQ(read_file("gen_div.sum"), gen_div + "\"a.tvp\"\t\"pop 1\"\n");
    EXPECT_EQ(read_file("hw.sum"), hw);

    // The next batch appends its own block after the lines of the first.
    start_batch();
    *ofs_gen_div << "\"b.tvp\"\t\"pop 2\"\n";
    place_held_rows();
    close_all_global_streams();
    EXPECT_EQ(read_file("gen_div.sum"),
              gen_div + "\"a.tvp\"\t\"pop 1\"\n" + gen_div + "\"b.tvp\"\t\"pop 2\"\n");
    EXPECT_EQ(read_file("hw.sum"), hw + hw);
}

TEST_F(BatchStreamsTest, EveryFileGetsItsBannerAndHeader)
{
    std::string selection = "first line is not read\n";
    for (FlagCase const& f : all_flags) selection += std::string(f.word) + "\n";
    write_file("glbstreams.txt", selection);

    start_batch();
    for (SummaryCase const& c : summary_cases) EXPECT_NE(*c.stream, nullptr) << c.file;
    place_held_rows();
    close_all_global_streams();

    std::set<std::string> expected_files{"glbstreams.txt"};
    for (SummaryCase const& c : summary_cases) {
        expected_files.insert(c.file);
        EXPECT_EQ(read_file(c.file), block_of(c)) << c.file;
        EXPECT_EQ(*c.stream, nullptr) << c.file;
    }
    EXPECT_EQ(files_here(), expected_files);
    EXPECT_TRUE(selected_flags().empty());   // closing clears the selection
}

TEST_F(BatchStreamsTest, EachFlagOpensExactlyItsOwnFiles)
{
    for (FlagCase const& f : all_flags) {
        for (auto const& entry : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(entry.path());
        write_file("glbstreams.txt", std::string("\n") + f.word + "\n");

        start_batch();
        EXPECT_EQ(selected_flags(), std::vector<std::string>{f.word});
        std::set<std::string> expected_files{"glbstreams.txt"};
        for (SummaryCase const& c : summary_cases) {
            EXPECT_EQ(*c.stream != nullptr, c.word == f.word) << f.word << " " << c.file;
            if (c.word == f.word) expected_files.insert(c.file);
        }
        place_held_rows();
        close_all_global_streams();
        EXPECT_EQ(files_here(), expected_files) << f.word;
    }
}

TEST_F(BatchStreamsTest, OldContentIsKeptExceptInTheMismatchListing)
{
    write_file("glbstreams.txt", "\n_MISMATCH_ _AMOVA_RES_\n");
    write_file("mismatch.sum", "lines of an earlier run\n");
    write_file("amovares.sum", "amova lines of an earlier run\n");
    write_file("only_mismatch_sp.txt", "an earlier listing that is replaced\n");

    start_batch();
    place_held_rows();
    close_all_global_streams();

    EXPECT_EQ(read_file("mismatch.sum"), "lines of an earlier run\n" + block_of(summary_cases[3]));
    EXPECT_EQ(read_file("amovares.sum"),
              std::string("amova lines of an earlier run\n") + amova_header);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), "Mismatch distributions\n");

    // A second batch again rewrites the listing and appends without banner.
    start_batch();
    place_held_rows();
    close_all_global_streams();
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), "Mismatch distributions\n");
    EXPECT_EQ(read_file("amovares.sum"), std::string("amova lines of an earlier run\n") + amova_header + amova_header);
}

// The two tables of amovares.sum: a line of the table of loci after lines
// of AMOVA runs is preceded by its own header, and the next line of a run
// by the header of the runs again; lines of the same table follow each
// other under one header, and every batch starts under the runs' header.
TEST_F(BatchStreamsTest, AmovaLinesSitUnderTheHeaderOfTheirTable)
{
    std::string const columns = "df_1\tdf_2\tdf_3\tdf_4\tVa\tVb\tVc\tVd\tindex_1\tindex_2\tindex_3\tindex_4"
                                "\tnum_permutations\tP(Va)\tP(Vb)\tP(Vc)\tP(Vd)\n";
    std::string const loci = "file_name\tpass\tlocus\t" + columns;
    write_file("glbstreams.txt", "\n_AMOVA_RES_\n");
    auto const line = [](AmovaSummaryTable table, char const* text) {
        std::ostream* const out = amova_summary_line(table);
        ASSERT_NE(out, nullptr);
        *out << text;
    };
    for (int batch = 0; batch < 2; ++batch) {
        start_batch();
        line(AmovaSummaryTable::runs, "run 1\n");
        line(AmovaSummaryTable::loci, "locus 1\n");
        line(AmovaSummaryTable::loci, "locus 2\n");
        line(AmovaSummaryTable::runs, "run 2\n");
        line(AmovaSummaryTable::loci, "locus 1\n");
        place_held_rows();
        close_all_global_streams();
    }
    std::string const block = amova_header + std::string("run 1\n") + loci + "locus 1\nlocus 2\n" +
                              "file_name\tpass\t" + columns + "run 2\n" + loci + "locus 1\n";
    EXPECT_EQ(read_file("amovares.sum"), block + block);
    EXPECT_EQ(amova_summary_line(AmovaSummaryTable::runs), nullptr);   // not selected
}

struct SelectionCase {
    char const* what;
    std::string file;   // content of "glbstreams.txt"
    std::vector<std::string> selected;
};

std::string lines(int count, std::string const& text)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += text + "\n";
    return out;
}

TEST_F(BatchStreamsTest, FlagWordsAreFoundOnLinesTwoTo201InAnyCase)
{
    const std::vector<SelectionCase> cases = {
        {"first line only", "_AMOVA_RES_\n", {}},
        {"first line not read", "_AMOVA_RES_\n_THETA_\n", {"_THETA_"}},
        {"any letter case", "x\n_amova_Res_ and _Hardy_weinberg_\n", {"_HARDY_WEINBERG_", "_AMOVA_RES_"}},
        {"inside other text", "x\nwant_TAJIMA_please\n", {"_TAJIMA_"}},
        {"incomplete word", "x\n_GENE_DIVERSITY\nFU_FS_\n", {}},
        {"carriage returns", "x\r\n_FU_FS_\r\n_CHAKRABORTY_\r\n", {"_FU_FS_", "_CHAKRABORTY_"}},
        {"no final line feed", "x\n_THETA_", {"_THETA_"}},
        {"line 201 read", "x\n" + lines(199, "nothing") + "_THETA_\n", {"_THETA_"}},
        {"line 202 not read", "x\n" + lines(200, "nothing") + "_THETA_\n", {}},
        {"empty file", "", {}},
    };
    for (SelectionCase const& c : cases) {
        _MISMATCH_ = 1;   // a flag left from before is cleared
        write_file("glbstreams.txt", c.file);
        EXPECT_TRUE(read_global_flags(""));
        EXPECT_EQ(selected_flags(), c.selected) << c.what;
    }
}

// The first line is the file's title and selects nothing; the flag words
// found on it are named on standard error, in the order of the README's
// list and in upper case, and the selection is read on as before.
TEST_F(BatchStreamsTest, FlagWordsOnTheTitleLineAreNamedAndSelectNothing)
{
    struct Case {
        char const* what;
        char const* file;
        std::vector<std::string> selected;
        char const* said;   // standard error
    };
    std::vector<Case> const cases = {
        {"one word on line 1", "_AMOVA_RES_\n_MOLECULAR_DIVERSITY_\n", {"_MOLECULAR_DIVERSITY_"},
         "tavicore: WARNING: glbstreams.txt: the flag word on line 1 (_AMOVA_RES_) selects nothing: the first "
         "line is the file's title and is not read; write it on line 2 or below\n"},
        {"two words in any case, the file's only line", "_theta_ and _Gene_Diversity_", {},
         "tavicore: WARNING: glbstreams.txt: the flag words on line 1 (_GENE_DIVERSITY_, _THETA_) select "
         "nothing: the first line is the file's title and is not read; write them on line 2 or below\n"},
        {"a title line", "summary tables\n_THETA_\n", {"_THETA_"}, ""},
        {"an incomplete word on line 1", "_THETA\n_TAJIMA_\n", {"_TAJIMA_"}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("glbstreams.txt", c.file);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(read_global_flags(""));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(selected_flags(), c.selected);
    }
}

TEST_F(BatchStreamsTest, StartDirectoryNamesWhereTheSelectionIs)
{
    std::filesystem::create_directory("sub");
    write_file("sub/glbstreams.txt", "\n_THETA_\n");
    write_file("glbstreams.txt", "\n_TAJIMA_\n");

    EXPECT_TRUE(read_global_flags("sub/"));
    EXPECT_EQ(selected_flags(), std::vector<std::string>{"_THETA_"});

    // "./" repeated names the current directory: 350 characters are read,
    // 351 select nothing.
    std::string dir350;
    for (int i = 0; i < 175; ++i) dir350 += "./";
    EXPECT_TRUE(read_global_flags(dir350.c_str()));
    EXPECT_EQ(selected_flags(), std::vector<std::string>{"_TAJIMA_"});
    std::string dir351 = "./" + dir350.substr(1);   // ".//./././..."
    ASSERT_EQ(dir351.size(), 351u);
    EXPECT_TRUE(read_global_flags(dir351.c_str()));
    EXPECT_TRUE(selected_flags().empty());
}

// What stands at the name and is not a file is not read (a named pipe would
// hold the run up, a device never end): it selects nothing and is reported.
// A line longer than the line limit is refused, and the lines after it
// are read.
TEST_F(BatchStreamsTest, ASelectionThatCannotBeReadIsNotRead)
{
    struct Case {
        char const* what;
        std::function<void()> make;
    };
    std::vector<Case> const cases = {
        {"a directory", [] { std::filesystem::create_directory("glbstreams.txt"); }},
        {"a named pipe", [] { ASSERT_EQ(mkfifo("glbstreams.txt", 0600), 0); }},
        {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", "glbstreams.txt"); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("glbstreams.txt");
        c.make();
        _THETA_ = 1;
        EXPECT_FALSE(read_global_flags(""));
        EXPECT_TRUE(selected_flags().empty());
    }
    std::filesystem::remove_all("glbstreams.txt");
    // The over-long line selects nothing and fails the batch; the flags
    // after it are still read (a _FU_FS_ in its cut rest is no flag).
    write_file("glbstreams.txt", "x\n_THETA_\n" + std::string(my_string::max_line + 1, 'y') + "_FU_FS_\n_TAJIMA_\n");
    EXPECT_FALSE(read_global_flags(""));
    EXPECT_EQ(selected_flags(), (std::vector<std::string>{"_THETA_", "_TAJIMA_"}));
}

// A batch whose runs put nothing in place (stopped, failed, refused, or a
// translation) changes no table: no banner, no header, and the listing that
// each batch rewrites keeps the rows of the last run that added any.
TEST_F(BatchStreamsTest, ABatchThatPlacesNoRunChangesNoTable)
{
    write_file("glbstreams.txt", "\n_MISMATCH_ _THETA_\n");
    write_file("only_mismatch_sp.txt", "Mismatch distributions\nrows of the last run\n");
    start_batch();
    *ofs_theta << "a line of a run that failed\n";
    drop_held_summary_lines();
    close_all_global_streams();
    EXPECT_EQ(files_here(), (std::set<std::string>{"glbstreams.txt", "only_mismatch_sp.txt"}));
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), "Mismatch distributions\nrows of the last run\n");
}

TEST_F(BatchStreamsTest, NoSelectionFileOpensNothing)
{
    _HARDY_WEINBERG_ = 1;
    start_batch();
    EXPECT_TRUE(selected_flags().empty());
    for (SummaryCase const& c : summary_cases) EXPECT_EQ(*c.stream, nullptr) << c.file;
    EXPECT_TRUE(files_here().empty());
}

TEST_F(BatchStreamsTest, FilesAreCreatedInTheCurrentDirectory)
{
    std::filesystem::create_directory("elsewhere");
    write_file("glbstreams.txt", "\n_THETA_\n");
    _batch_dir = "elsewhere/";
    start_batch();
    place_held_rows();
    close_all_global_streams();
    EXPECT_EQ(read_file("theta.sum"), banner + theta_header);
    EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
}

// A file that cannot be opened is told as a file not written when a run
// adds its rows: the run fails, and the table takes no more lines.
TEST_F(BatchStreamsTest, AFileThatCannotBeOpenedDropsItsLines)
{
    write_file("glbstreams.txt", "\n_HARDY_WEINBERG_ _GENE_DIVERSITY_\n");
    std::filesystem::create_directory("hw.sum");   // cannot be opened as a file

    int const unwritten = files_not_written();
    start_batch();
    *ofs_HW << "\"a.tvp\"\t\"pop 1\"\n";
    testing::internal::CaptureStderr();
    place_held_rows();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavicore: cannot write hw.sum (Is a directory)\n");
    EXPECT_EQ(files_not_written(), unwritten + 1);
    EXPECT_EQ(summaries::unwritable_summary_files(), std::vector<std::string>{"hw.sum (Is a directory)"});
    close_all_global_streams();

    EXPECT_TRUE(std::filesystem::is_directory("hw.sum"));
    EXPECT_EQ(read_file("gen_div.sum"), block_of(summary_cases[0]));
}

}  // namespace
