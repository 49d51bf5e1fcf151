// Batch summary streams: the tables that one batch collects across all its
// projects.
//
// A batch can gather one tab-separated table per kind of result in fixed
// files of the current directory ("gen_div.sum", "hw.sum", ...). The file
// "glbstreams.txt" selects the tables through fifteen flag words; at the
// start of a batch read_global_flags sets the matching flags and a stream
// is made for each selected table (see initialize_tavimoro_global_objects).
// While a project runs, its analyses write one line per sample to every
// stream whose flag is set; close_all_global_streams ends the batch.
//
// A table is a file that every run of the working folder adds to, one
// after another or at the same time, and that users copy and move with the
// folder. The rule, which the README states too:
// - each run that puts its results in place adds its block of rows once,
//   at the end of the tables of the folder it runs in (or of the folder
//   where the run that finishes it after a kill runs), whatever other runs
//   added since; the batch's banner and header go with its first block;
// - a block is added whole, with one write per table (batch_tables.h), or,
//   after a kill, completed by the next run, which finds it by its bytes
//   and cuts or repeats nothing another run added (summary_appends.h);
// - a run that puts nothing in place (stopped, failed, refused, a
//   translation) adds nothing and creates no table;
// - only "only_mismatch_sp.txt" is rewritten, by the first block of each
//   batch that selects it;
// - no table outside the working folder is read or written, and no record
//   names a table by an absolute path.
// So the streams only hold the run's lines: the run takes them as a value
// (held_run_rows) and hands them to the put-in-place of its results.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/my_string.h"
#include "report/run_rows.h"

// Selection flags, named after their flag words: 1 selects the tables, 0 not.
extern int _GENE_DIVERSITY_;
extern int _NUCLEOTIDE_COMPOSITION_;
extern int _MOLECULAR_DIVERSITY_;
extern int _MISMATCH_;
extern int _THETA_;
extern int _LINKAGE_DISEQUILIBRIUM_;
extern int _HARDY_WEINBERG_;
extern int _TAJIMA_;
extern int _FU_FS_;
extern int _EWENS_WATTERSON_;
extern int _CHAKRABORTY_;
extern int _PAIRWISE_DIST_;
extern int _AMOVA_RES_;
extern int _ALLELE_FREQS_;
extern int _DETECT_SELECTION_;

// The summary streams, owned; empty while their table is not selected. The
// batch makes them over buffers of its own (held_run_rows); any output
// stream serves.
using BatchStream = std::unique_ptr<std::ostream>;
extern BatchStream ofs_gen_div;                  // "gen_div.sum"
extern BatchStream ofs_nuc_comp;                 // "nucl_comp.sum"
extern BatchStream ofs_mol_div;                  // "mold_div.sum"
extern BatchStream ofs_mismatch;                 // "mismatch.sum"
extern BatchStream ofs_mismatch_sp3;             // "mismatch_sp3.sum"
extern BatchStream ofs_mismatch_sp4;             // "mismatch_sp4.sum"
extern BatchStream ofs_only_mismatch;            // "only_mismatch_sp.txt"
extern BatchStream ofs_theta;                    // "theta.sum"
extern BatchStream ofs_link_dis;                 // "link_dis.sum"
extern BatchStream ofs_link_dis_pro;             // "l_d_pro.sum"
extern BatchStream ofs_link_dis_pro_inbreeding;  // "l_d_proIBD.sum"
extern BatchStream ofs_distrib_LD;               // "l_d_val.sum"
extern BatchStream ofs_HW;                       // "hw.sum"
extern BatchStream ofs_tajima;                   // "tajima.sum"
extern BatchStream ofs_fu_fs;                    // "fu_fs.sum"
extern BatchStream ofs_ewens_watt;               // "ewens.sum"
extern BatchStream ofs_chakra;                   // "chakra.sum"
extern BatchStream ofs_pairw_dist;               // "pairdist.sum"
extern BatchStream ofs_FST_dist;                 // "FSTdist.sum"
extern BatchStream ofs_varComp_dist;             // "VCompdist.sum"
extern BatchStream ofs_pairw_diffs;              // "pairdiff.sum"
extern BatchStream ofs_tau_uneq;                 // "tau_uneq.sum"
extern BatchStream ofs_concest;                  // "coanst_c.sum"
extern BatchStream ofs_slatkins;                 // "slatkin.sum"
extern BatchStream ofs_NM_vals;                  // "NM_value.sum"
extern BatchStream ofs_amova_res;                // "amovares.sum"
extern BatchStream ofs_selection_res;            // "selectionDetection.sum"
extern BatchStream ofs_allele_freqs;             // "allele_freqs.sum"

// The mark of a summary value that was not computed (a level a design
// lacks, a test that did not run, a statistic undefined on the data): a
// text that no number can take, which R reads as missing.
inline constexpr char const* not_computed_mark = "NA";

// The pass of a project's analyses that wrote a block of the pairwise
// files or a line of "amovares.sum", the field after the project's path:
// "samples" for the analyses of the samples as read, "groups" for those
// of the samples pooled by group (ComputeSumStatsWithinGroups), which run
// first and would otherwise be told from the samples' by nothing.
inline char const* summary_pass_label(bool groupLevel)
{
    return groupLevel ? "groups" : "samples";
}

// "amovares.sum" holds two tables: one line per AMOVA run, under the
// header written when the file is opened, and one line per analysed locus
// of a locus-by-locus AMOVA, under a header of its own that adds the locus
// before the same columns. A writer begins its line with
// amova_summary_line, which first writes the header of the line's table
// when the lines above are under the other one, so that every line sits
// under the header that names its fields.
enum class AmovaSummaryTable { runs, loci };
// The AMOVA summary stream ready for a line of table; null when the AMOVA
// summary is not selected.
std::ostream* amova_summary_line(AmovaSummaryTable table);

// Directory prefix of the summary files; empty, so they land in the
// current directory.
extern my_string _batch_dir;

// Clears the flags, then sets those whose flag word occurs, in any letter
// case, on lines 2 to 201 of start_dir followed by "glbstreams.txt". The
// first line is the file's title: flag words found on it select nothing
// and are named in a WARNING on standard error (the result stays true). A
// missing file, or a start directory longer than 350 characters, selects
// nothing. A line is read up to the string class's line limit: a longer one
// is named on standard error and selects nothing, the lines after it are
// read, and the result is false. False too when the file is there but
// cannot be opened or read (a directory, a named pipe or a device, which
// are not opened, or an open or read error), named on standard error: the
// flags read before stay set, and the tables asked for may be missing.
[[nodiscard]] bool read_global_flags(char const* start_dir);

// Closes the batch: every summary stream deleted, the lines held dropped,
// the table files closed and every flag cleared, so that no writer guarded
// by a flag can reach a deleted stream.
void close_all_global_streams();

// True when name is the file name of one of the summary tables.
[[nodiscard]] bool is_summary_table(std::string_view name);

// The rows the streams hold for the run, with the batch's banner and header
// where no block of the batch was placed yet: each selected table that has
// something to add, in the tables' fixed order.
[[nodiscard]] RunRows held_run_rows();

// The run's rows are in the tables: nothing is held any more, and the
// batch's banners and headers went with them.
void summary_lines_placed();

// The run's results are not put in place: the lines of its run are
// dropped; a banner and header not yet written are kept for the next run.
void drop_held_summary_lines();

// Says in the project's log that a summary file (its name and the
// system's reason, as summaries::unwritable_summary_files gives them)
// lacks the project's lines.
void report_summary_lines_missing(std::string const& file);

namespace run {

// Makes, in a fixed order, the stream of every selected table, with its
// banner and header held for the batch's first block; the streams of the
// other tables are emptied. No file is opened: a table is opened when a
// run adds to it. Part of the batch start-up
// (initialize_tavimoro_global_objects).
void open_batch_streams();

}  // namespace run
