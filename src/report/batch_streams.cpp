#include "report/batch_streams.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "foundation/text_lines.h"
#include "report/batch_tables.h"

int _GENE_DIVERSITY_ = 0;
int _NUCLEOTIDE_COMPOSITION_ = 0;
int _MOLECULAR_DIVERSITY_ = 0;
int _MISMATCH_ = 0;
int _THETA_ = 0;
int _LINKAGE_DISEQUILIBRIUM_ = 0;
int _HARDY_WEINBERG_ = 0;
int _TAJIMA_ = 0;
int _FU_FS_ = 0;
int _EWENS_WATTERSON_ = 0;
int _CHAKRABORTY_ = 0;
int _PAIRWISE_DIST_ = 0;
int _AMOVA_RES_ = 0;
int _ALLELE_FREQS_ = 0;
int _DETECT_SELECTION_ = 0;

BatchStream ofs_gen_div;
BatchStream ofs_nuc_comp;
BatchStream ofs_mol_div;
BatchStream ofs_mismatch;
BatchStream ofs_mismatch_sp3;
BatchStream ofs_mismatch_sp4;
BatchStream ofs_only_mismatch;
BatchStream ofs_theta;
BatchStream ofs_link_dis;
BatchStream ofs_link_dis_pro;
BatchStream ofs_link_dis_pro_inbreeding;
BatchStream ofs_distrib_LD;
BatchStream ofs_HW;
BatchStream ofs_tajima;
BatchStream ofs_fu_fs;
BatchStream ofs_ewens_watt;
BatchStream ofs_chakra;
BatchStream ofs_pairw_dist;
BatchStream ofs_FST_dist;
BatchStream ofs_varComp_dist;
BatchStream ofs_pairw_diffs;
BatchStream ofs_tau_uneq;
BatchStream ofs_concest;
BatchStream ofs_slatkins;
BatchStream ofs_NM_vals;
BatchStream ofs_amova_res;
BatchStream ofs_selection_res;
BatchStream ofs_allele_freqs;

my_string _batch_dir;

namespace {

constexpr int not_enough_memory = 0;       // message code
constexpr std::size_t max_start_dir = 350;  // longer start directories select nothing
constexpr int max_flag_lines = 200;         // lines read after the first one
// Longest line read: a file without line ends (a link to a device, a data
// file copied under the name) is not read whole into memory.
constexpr std::size_t max_flag_line = my_string::max_line;

struct FlagWord {
    char const* word;
    int* flag;
};

const std::array<FlagWord, 15> flag_words = {{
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
}};

// The flag words that the line holds anywhere, in any letter case, in the
// order of flag_words.
std::vector<FlagWord> flag_words_on(std::string line)
{
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::vector<FlagWord> found;
    for (FlagWord const& f : flag_words)
        if (line.find(f.word) != std::string::npos) found.push_back(f);
    return found;
}

// The columns of both tables of "amovares.sum" after the file name and
// the pass (and the locus).
std::string const amova_columns = "df_1\tdf_2\tdf_3\tdf_4\tVa\tVb\tVc\tVd\tindex_1\tindex_2\tindex_3\tindex_4"
                                  "\tnum_permutations\tP(Va)\tP(Vb)\tP(Vc)\tP(Vd)\n";
std::string const amova_run_header = "file_name\tpass\t" + amova_columns;
std::string const amova_locus_header = "file_name\tpass\tlocus\t" + amova_columns;

// The table of "amovares.sum" whose header the last lines are under.
AmovaSummaryTable amova_table_in_force = AmovaSummaryTable::runs;

// How a summary file is opened and what every batch writes first into it.
struct SummaryFile {
    int* flag;
    BatchStream* stream;
    char const* name;
    bool banner;     // the common banner precedes the header
    bool rewrite;    // created or truncated instead of appended to
    std::string header;
};

// Opening order of the files; several tables share one flag.
const std::array<SummaryFile, 28> summary_files = {{
    {&_GENE_DIVERSITY_, &ofs_gen_div, "gen_div.sum", true, false,
     "Gene diversity indices:\n"
     "file_name\tpop_name\tnb_gene_copies\tnb_haplotypes\torig_nb_haplotypes\tnum_loci\t"
     "_nb_usable_loci\t_nb_pol_sites\tgene_diversity\n"},
    {&_NUCLEOTIDE_COMPOSITION_, &ofs_nuc_comp, "nucl_comp.sum", true, false,
     "Nucleotide composition\n"
     "file_name\tpop_name\tC\tT\tA\tG\tsum(CTAG)\n"},
    {&_MOLECULAR_DIVERSITY_, &ofs_mol_div, "mold_div.sum", true, false,
     "Molecular diversity indices\n"
     "file_name\tpop_name\tindel_w\tts_w\ttv_w\tmiss_lev\t#ts_s\t#tv_s\t#subs_s\t#del_s\t"
     "#pol_s\t#nucl_s\t#usa_loci\tdist_met\tgamma_a\tmol_div\tnucl_div\n"},
    {&_MISMATCH_, &ofs_mismatch, "mismatch.sum", true, false,
     "Mismatch distribution\n"
     "file_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta1\tconverged"
     "\tMismatch distribution starting from the zero difference class\n"},
    {&_MISMATCH_, &ofs_mismatch_sp3, "mismatch_sp3.sum", true, false,
     "Mismatch distribution\n"
     "file_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta\tM\tconverged"
     "\tMismatch distribution starting from the zero difference class\n"},
    {&_MISMATCH_, &ofs_mismatch_sp4, "mismatch_sp4.sum", true, false,
     "Mismatch distribution\n"
     "file_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta\tM\tconverged"
     "\tMismatch distribution starting from the zero difference class\n"},
    {&_MISMATCH_, &ofs_only_mismatch, "only_mismatch_sp.txt", false, true,
     "Mismatch distributions\n"},
    {&_THETA_, &ofs_theta, "theta.sum", true, false,
     "file_name\tpop_name\ttheta_Hom\testimator_Hom\ttheta_k\testimator_k\ttheta_S\testimator_S"
     "\ttheta_Pi\testimator_Pi\n"},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis, "link_dis.sum", true, false,
     "Linkage disequilibrium indices\n"
     "alpha_lev\ty\t#usable_loci\n"},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis_pro, "l_d_pro.sum", true, false,
     "Linkage disequilibrium probabilities\n"
     "file_name\tpop_name\tloc_1\tloc_2\t#resampl\tl_d_proba\ts.d.\n"},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis_pro_inbreeding, "l_d_proIBD.sum", true, false,
     "Linkage disequilibrium likelihood ration test with inbreeding\n"
     "file_name\tpop_name\tComp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLEf \tf_coeff_LE"
     "\tChi2f \tdf \tP_Chi2f\t"
     "Comp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLE \tf_coeff_LE\tChi2 \tdf \tP_Chi2\t"
     "\tP_Chi2_resamp\tnum_boot\n"},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_distrib_LD, "l_d_val.sum", true, false,
     "Linkage disequilibrium values\n"
     "file_name\tpop_name\tloc_1\tloc_2\tD\tDprime\tD_hedrick\tR\tR2\tR2_hedrick\n"},
    {&_HARDY_WEINBERG_, &ofs_HW, "hw.sum", true, false,
     "file_name\tpop_name\nlocus\tHetObs\tHetExp\tHWEPval\tdeltaPval\n"},
    {&_TAJIMA_, &ofs_tajima, "tajima.sum", true, false,
     "Tajima's D indices:\n"
     "file_name\tpop_name\tnum gene copies\tnum polym sites\ttheta_S\ttheta_pi\tTajima's D"
     "\tP-value beta approx.\tP-value simul.\tProb(Simulated D <= 0)\tNum. simulations\n"},
    {&_FU_FS_, &ofs_fu_fs, "fu_fs.sum", true, false,
     "file_name\tpop_name\tNo. of Genes copies\tNo. of Haplotypes\tTheta\tFs"
     "\tProb(sim_Fs <=obs_Fs)\tP( Fs <= 0\tNo. Simulations\n"},
    {&_EWENS_WATTERSON_, &ofs_ewens_watt, "ewens.sum", true, false,
     "Ewens-Watterson neutrality test indices\n"
     "file_name\tpop_name\tnb_genes\tnb_orig_hapl\tnb_#all\tobs_F\texp_F\tp_Ewens_Watt"
     "\tp_exact_Slatkin\n"},
    {&_CHAKRABORTY_, &ofs_chakra, "chakra.sum", true, false,
     "Chakraborty's neutrality test indices\n"
     "file_name\tpop_name\tnb_genes\tnb_haplotypes\thomozygosity\texp_k(hom)\tp_k_all\tp_>=k_all\n"},
    {&_PAIRWISE_DIST_, &ofs_pairw_dist, "pairdist.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_FST_dist, "FSTdist.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_varComp_dist, "VCompdist.sum", true, false, "\n"},
    {&_PAIRWISE_DIST_, &ofs_pairw_diffs, "pairdiff.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_tau_uneq, "tau_uneq.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_concest, "coanst_c.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_slatkins, "slatkin.sum", true, false, "\tfile_name\n"},
    {&_PAIRWISE_DIST_, &ofs_NM_vals, "NM_value.sum", true, false, "\tfile_name\n"},
    {&_AMOVA_RES_, &ofs_amova_res, "amovares.sum", false, false, "\nAMOVA computations ...\n" + amova_run_header},
    {&_DETECT_SELECTION_, &ofs_selection_res, "selectionDetection.sum", false, false,
     "\nDetection of loci under selection:"
     "\nfileName\tnumSims\tNumTestedLoci"
     "\tnumLowFSTLociBelow_1e-3\tnumLowFSTLociBelow_5e-3\tnumLowFSTLociBelow_1e-2"
     "\tnumLowFSTLociBelow_2.5e-2\tnumLowFSTLociBelow_5e-2"
     "\tnumHighFSTLociBelow_1e-3\tnumHighFSTLociBelow_5e-3\tnumHighFSTLociBelow_1e-2"
     "\tnumHighFSTLociBelow_2.5e-2\tnumHighFSTLociBelow_5e-2\n"},
    {&_ALLELE_FREQS_, &ofs_allele_freqs, "allele_freqs.sum", true, false,
     "Allele frequencies\n"
     "file_name\t\tsample\tLocus_1\tFreq. all. 1\tFreq. all. 2\t...\t"
     "Locus_2\tFreq. all. 1\tFreq. all. 2\t...\n"},
}};

// What the batch holds for each file of summary_files, by its place: the
// buffer its stream writes into, the banner and header not yet added to
// the file, and whether the batch has yet to rewrite it.
struct HeldTable {
    std::stringbuf rows;
    std::string head;
    bool rewrite = false;
};
std::array<HeldTable, summary_files.size()> held_tables;

// The table of "amovares.sum" whose header the last lines written to the
// file are under: a run whose lines are dropped leaves it so.
AmovaSummaryTable amova_table_placed = AmovaSummaryTable::runs;

std::string banner()
{
    return "\n\n" + std::string(67, '-') + "\nTavimoro batch run summary file\n";
}

// The stream of the table at place, writing into the batch's buffer, with
// the table's banner and header held for the batch's first block.
void hold_table(std::size_t place, std::string const& banner_text)
{
    SummaryFile const& file = summary_files[place];
    HeldTable& held = held_tables[place];
    held.rows.str("");
    held.rewrite = file.rewrite;
    held.head = (file.banner ? banner_text : std::string()) + file.header;
    *file.stream = std::make_unique<std::ostream>(&held.rows);
}

}  // namespace

bool read_global_flags(char const* start_dir)
{
    for (FlagWord const& f : flag_words) *f.flag = 0;
    if (std::strlen(start_dir) > max_start_dir) return true;

    std::string const path = std::string(start_dir) + "glbstreams.txt";
    // Opened once and read only as a regular file: a named pipe would hold
    // every run up, a device never end.
    LineFile in(path.c_str());
    InputKind const kind = in.kind();
    if (kind == InputKind::missing) return true;
    if (kind != InputKind::regular) {
        std::cerr << "tavicore: " << path << ' ' << why_unreadable(kind) << ": no batch summary table is selected"
                  << std::endl;
        return false;
    }
    std::string line;
    int number = 0;
    bool refused = false;   // a line longer than max_flag_line was met
    // A line longer than max_flag_line is named and refused, and the lines
    // after it are still read: the tables they ask for are written, and
    // the batch fails for the refused line, as for one of the run file.
    auto const next_line = [&] {
        (void)read_text_line(in, line, max_flag_line);
        ++number;
        if (in.fail() && !in.eof() && !in.bad()) {
            std::cerr << "tavicore: " << path << ": line " << number << " is longer than " << max_flag_line
                      << " characters: it selects nothing" << std::endl;
            refused = true;
            in.clear();
            (void)skip_text_line(in);
            line.clear();
            return !in.bad();
        }
        return !in.fail();
    };
    if (next_line()) {
        // The first line is the file's title and selects nothing; flag
        // words written there are named, so that a table they were meant
        // to select is not missed in silence.
        if (std::vector<FlagWord> const ignored = flag_words_on(line); !ignored.empty()) {
            bool const one = ignored.size() == 1;
            std::cerr << "tavicore: WARNING: " << path << ": the flag " << (one ? "word" : "words") << " on line 1 (";
            for (std::size_t i = 0; i < ignored.size(); ++i) std::cerr << (i == 0 ? "" : ", ") << ignored[i].word;
            std::cerr << ") " << (one ? "selects" : "select")
                      << " nothing: the first line is the file's title and is not read; write "
                      << (one ? "it" : "them") << " on line 2 or below" << std::endl;
        }
        for (int n = 0; n < max_flag_lines && next_line(); ++n)
            for (FlagWord const& f : flag_words_on(line)) *f.flag = 1;
    }
    if (in.bad()) {
        report_unread_file(path.c_str(), read_error(in));
        return false;
    }
    return !refused;
}

void close_all_global_streams()
{
    for (std::size_t i = 0; i < summary_files.size(); ++i) {
        summary_files[i].stream->reset();
        held_tables[i].rows.str("");
        held_tables[i].head.clear();
    }
    summaries::close_batch_tables();
    for (FlagWord const& f : flag_words) *f.flag = 0;
    amova_table_in_force = amova_table_placed = AmovaSummaryTable::runs;
}

bool is_summary_table(std::string_view name)
{
    return std::ranges::any_of(summary_files, [name](SummaryFile const& file) { return name == file.name; });
}

RunRows held_run_rows()
{
    RunRows rows;
    for (std::size_t i = 0; i < summary_files.size(); ++i) {
        HeldTable const& held = held_tables[i];
        if (!*summary_files[i].stream) continue;
        std::string bytes = held.head + held.rows.str();
        if (!bytes.empty()) rows.push_back({summary_files[i].name, held.rewrite, std::move(bytes)});
    }
    return rows;
}

void summary_lines_placed()
{
    for (HeldTable& held : held_tables) {
        held.rows.str("");
        held.head.clear();
        held.rewrite = false;
    }
    amova_table_placed = amova_table_in_force;
}

void drop_held_summary_lines()
{
    for (HeldTable& held : held_tables) held.rows.str("");
    amova_table_in_force = amova_table_placed;
}

std::ostream* amova_summary_line(AmovaSummaryTable table)
{
    if (!_AMOVA_RES_ || !ofs_amova_res) return nullptr;
    if (table != amova_table_in_force) {
        *ofs_amova_res << (table == AmovaSummaryTable::loci ? amova_locus_header : amova_run_header);
        amova_table_in_force = table;
    }
    return ofs_amova_res.get();
}

void report_summary_lines_missing(std::string const& file)
{
    E.report(ERROR, "cannot write " + file + ": the batch summary lines of this project are not in it");
}

namespace run {

void open_batch_streams()
{
    try {
        std::string const banner_text = banner();
        amova_table_in_force = amova_table_placed = AmovaSummaryTable::runs;
        for (std::size_t i = 0; i < summary_files.size(); ++i) {
            summary_files[i].stream->reset();
            if (*summary_files[i].flag) hold_table(i, banner_text);
        }
    } catch (std::bad_alloc const&) {
        // No table is kept half-open, and no flag points at a missing stream.
        close_all_global_streams();
        E.error(MEMORY, "initialize_tavimoro_global_objects()", not_enough_memory);
    }
}

}  // namespace run
