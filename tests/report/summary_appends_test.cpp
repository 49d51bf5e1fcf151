// The rows a run adds to the batch summary tables as it puts its results in
// place: where a killed run's block is found in a table that other runs
// share (locate), what the next run then does to it (decide, every case of
// what it finds), and the step itself on files: the rows held and dropped
// with the run's results, recorded, added, and, after a kill, completed or
// taken away by the next run, whatever other runs added since, in the
// tables of the folder that run works in.
#include "report/summary_appends.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "report/global_objects.h"
#include "report/scratch_dir.h"

namespace {

using summaries::Block;
using summaries::Found;
using summaries::Stands;
using summaries::Step;

TEST(SummaryAppends, EachTableIsCompletedTakenAwayOrLeftByWhatStandsThere)
{
    struct Row {
        char const* what;
        char kind;
        Found found;
        Step forward, back;
    };
    Row const rows[] = {
        {"nothing added yet, or another run's rows only", 'a', {Stands::table, Block::none}, Step::add_whole,
         Step::nothing},
        {"a first part added, ending the table", 'a', {Stands::table, Block::part_at_end}, Step::add_rest,
         Step::cut_back},
        {"all added", 'a', {Stands::table, Block::whole_at_end}, Step::nothing, Step::cut_back},
        {"all added, then another run's rows", 'a', {Stands::table, Block::whole_then_more}, Step::nothing,
         Step::kept},
        {"removed", 'a', {Stands::absent}, Step::add_whole, Step::nothing},
        {"not a regular file", 'a', {Stands::other}, Step::not_added, Step::nothing},
        {"rewritten table, as it was", 'r', {Stands::table, Block::none, true}, Step::rewrite, Step::nothing},
        {"rewritten table emptied, its write not made", 'r', {Stands::table, Block::part_at_end}, Step::add_rest,
         Step::restore_earlier},
        {"rewritten table, empty before and now", 'r', {Stands::table, Block::part_at_end, true}, Step::rewrite,
         Step::nothing},
        {"rewritten", 'r', {Stands::table, Block::whole_at_end}, Step::nothing, Step::restore_earlier},
        {"rewritten, then the batch's next rows", 'r', {Stands::table, Block::whole_then_more}, Step::nothing,
         Step::kept},
        {"rewritten since by another batch", 'r', {Stands::table, Block::none}, Step::nothing, Step::nothing},
        {"rewritten table removed", 'r', {Stands::absent}, Step::rewrite, Step::nothing},
        {"rewritten table not a regular file", 'r', {Stands::other}, Step::not_added, Step::nothing},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(summaries::decide(row.kind, row.found, false), row.forward) << row.what;
        EXPECT_EQ(summaries::decide(row.kind, row.found, true), row.back) << row.what;
    }
}

// A table of 10 bytes when the block "B1\nB2\n" was recorded.
TEST(SummaryAppends, ABlockIsFoundByItsBytesPastTheSizeRecorded)
{
    summaries::Record::Entry const appended{'a', "theta.sum", 10, "", "B1\nB2\n"};
    summaries::Record::Entry const banner{'a', "theta.sum", 10, "", "\n\nhead\n"};
    summaries::Record::Entry const rewritten{'r', "only_mismatch_sp.txt", 0, "old\n", "new\nrows\n"};
    struct Row {
        char const* what;
        summaries::Record::Entry const* entry;
        std::string table;
        Block block;
        std::uint64_t at;
    };
    Row const rows[] = {
        {"nothing added", &appended, "012345678\n", Block::none, 0},
        {"added whole", &appended, "012345678\nB1\nB2\n", Block::whole_at_end, 10},
        {"added whole, then another run's rows", &appended, "012345678\nB1\nB2\nq\n", Block::whole_then_more, 10},
        {"another run's rows first, then the block", &appended, "012345678\nq\nB1\nB2\n", Block::whole_at_end, 12},
        {"another project's run between the kill and the next run", &appended, "012345678\nq\n", Block::none, 0},
        {"two runs at once, the other's block first", &appended, "012345678\nq1\nq2\nB1\nB2\n", Block::whole_at_end,
         16},
        {"a first line written, the kill in the write", &appended, "012345678\nB1\n", Block::part_at_end, 10},
        {"an earlier run's same block before the size recorded", &appended, "B1\nB2\n678\n", Block::none, 0},
        {"the table cut shorter since, then the block added", &appended, "B1\nB2\n", Block::whole_at_end, 0},
        {"the table's last line feed is no part of a block that begins with one", &banner, "012345678\n",
         Block::none, 0},
        {"rewritten table as it was", &rewritten, "old\n", Block::none, 0},
        {"rewritten table emptied", &rewritten, "", Block::part_at_end, 0},
        {"rewritten table, a first part written", &rewritten, "new\n", Block::part_at_end, 0},
        {"rewritten table made the block", &rewritten, "new\nrows\n", Block::whole_at_end, 0},
        {"rewritten, then the batch's next rows", &rewritten, "new\nrows\nmore\n", Block::whole_then_more, 0},
        {"rewritten by another batch", &rewritten, "other\n", Block::none, 0},
    };
    for (Row const& row : rows) {
        summaries::Located const found = summaries::locate(*row.entry, row.table);
        EXPECT_EQ(found.block, row.block) << row.what;
        if (row.block != Block::none) {
            EXPECT_EQ(found.at, row.at) << row.what;
        }
    }
}

class SummaryAppendFiles : public ScratchDirTest {
protected:
    std::string const banner = "\n\n" + std::string(67, '-') + "\nTavimoro batch run summary file\n";
    std::string const theta_head = banner +
                                   "file_name\tpop_name\ttheta_Hom\testimator_Hom\ttheta_k\testimator_k\ttheta_S"
                                   "\testimator_S\ttheta_Pi\testimator_Pi\n";
    std::string const p_theta = "\"p.tvp\"\t\"pop 1\"\n";
    std::string const p_fu_fs = "\"p.tvp\"\t\"pop 1\"\t3\n";

    // A batch of the two tables, theta.sum holding earlier lines, and the
    // rows of a run of p.
    void start_batch()
    {
        write_file("glbstreams.txt", "tables\n_THETA_ _FU_FS_\n");
        write_file("theta.sum", "earlier\n");
        ASSERT_TRUE(read_global_flags(""));
        initialize_tavimoro_global_objects();
        *ofs_theta << p_theta;
        *ofs_fu_fs << p_fu_fs;
    }
    // The directory of the earlier files of a put-in-place.
    static FileDescriptor kept_dir(char const* name = "kept")
    {
        mkdir(name, 0700);
        return FileDescriptor(open(name, O_RDONLY | O_DIRECTORY));
    }
    // The rows held recorded in kept, as a run killed before it added them.
    void record_held(FileDescriptor const& kept)
    {
        summaries::Appends appends(held_run_rows());
        ASSERT_EQ(appends.record(kept.get()), "");
    }
};

// A run whose results are not put in place adds nothing, not even the
// batch's banner, which waits for the next run's rows.
TEST_F(SummaryAppendFiles, TheLinesOfARunNotPutInPlaceAreDropped)
{
    start_batch();
    drop_held_summary_lines();
    *ofs_theta << "\"q.tvp\"\t\"pop 2\"\n";
    RunRows const rows = held_run_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].table, "theta.sum");
    EXPECT_EQ(rows[0].bytes, theta_head + "\"q.tvp\"\t\"pop 2\"\n");
    drop_held_summary_lines();
    close_all_global_streams();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    EXPECT_FALSE(std::filesystem::exists("fu_fs.sum"));
}

// Added whole, the record goes; a second run of the batch adds its lines
// without the banner, which the first run's carried.
TEST_F(SummaryAppendFiles, TheLinesGoToTheFilesWithTheResults)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    summaries::Appends first(held_run_rows());
    ASSERT_EQ(first.record(kept.get()), "");
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    first.append(kept.get());
    summary_lines_placed();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + p_theta);
    EXPECT_EQ(faccessat(kept.get(), summaries::record_name, F_OK, 0), -1);

    *ofs_theta << "\"q.tvp\"\t\"pop 2\"\n";
    place_held_rows();
    close_all_global_streams();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + p_theta + "\"q.tvp\"\t\"pop 2\"\n");
}

// Killed before its additions, then other runs add theirs: the next run
// that rolls the results forward adds the killed run's block after them,
// once; one that puts the results back leaves the others' rows alone.
TEST_F(SummaryAppendFiles, AKilledRunsBlockGoesAfterWhatOthersAddedSince)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    RunRows const rows = held_run_rows();
    record_held(kept);
    std::string const q_rows = "\"q.tvp\"\t\"pop 2\"\n";
    write_file("theta.sum", "earlier\n" + theta_head + q_rows);   // another project's run between
    write_file("fu_fs.sum", "rows of q\n");

    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + q_rows);
    EXPECT_EQ(read_file("fu_fs.sum"), "rows of q\n");
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + q_rows + rows[0].bytes);
    EXPECT_EQ(read_file("fu_fs.sum"), "rows of q\n" + rows[1].bytes);
    summaries::recover(kept.get(), false);   // done already: nothing more
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + q_rows + rows[0].bytes);
}

// Killed inside its addition to theta.sum: rolled forward, the rest is
// added after the part; put back, the part is taken off the end, and a
// block with later rows after it is kept, named.
TEST_F(SummaryAppendFiles, AKillInsideAnAdditionIsCompletedOrTakenAway)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    RunRows const rows = held_run_rows();
    record_held(kept);
    std::string const theta_block = rows[0].bytes, fu_fs_block = rows[1].bytes;
    write_file("theta.sum", "earlier\n" + theta_block.substr(0, 30));

    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_block);
    EXPECT_EQ(read_file("fu_fs.sum"), fu_fs_block);

    write_file("fu_fs.sum", fu_fs_block + "a later batch\n");
    testing::internal::CaptureStderr();
    summaries::recover(kept.get(), true);
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    EXPECT_EQ(read_file("fu_fs.sum"), fu_fs_block + "a later batch\n");
    EXPECT_NE(said.find("tavicore: fu_fs.sum holds the summary lines of a run killed while it put its results in "
                        "place, and later lines after them: it is kept as it is"),
              std::string::npos)
        << said;
}

// The listing each batch rewrites: rolled forward, it is made the block
// where it holds what it held before; put back, it gets those bytes back,
// never cut to nothing; rewritten since by another batch, it stays.
TEST_F(SummaryAppendFiles, TheRewrittenListingGetsItsBlockOrItsEarlierBytes)
{
    write_file("glbstreams.txt", "tables\n_MISMATCH_\n");
    write_file("only_mismatch_sp.txt", "Mismatch distributions\nrows of the last run\n");
    ASSERT_TRUE(read_global_flags(""));
    initialize_tavimoro_global_objects();
    *ofs_only_mismatch << "rows of this run\n";
    FileDescriptor const kept = kept_dir();
    record_held(kept);
    std::string const earlier = read_file("only_mismatch_sp.txt");
    std::string const block = "Mismatch distributions\nrows of this run\n";

    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), earlier);
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), block);
    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), earlier);
    write_file("only_mismatch_sp.txt", "");   // killed between its emptying and its write
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), block);
    write_file("only_mismatch_sp.txt", "Mismatch distributions\nrows of a later batch\n");
    summaries::recover(kept.get(), false);
    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("only_mismatch_sp.txt"), "Mismatch distributions\nrows of a later batch\n");
}

// The record names the tables by their bare names: the run that recovers
// it in a copy of the folder (or in the folder moved) completes the copy's
// tables and never reads or writes the folder the killed run ran in.
TEST_F(SummaryAppendFiles, TheTablesAreThoseOfTheFolderTheRecoveryRunsIn)
{
    start_batch();
    std::filesystem::create_directory("w");
    FileDescriptor const kept = kept_dir("w/kept");
    RunRows const rows = held_run_rows();
    record_held(kept);
    std::filesystem::copy("theta.sum", "w/theta.sum");
    std::string const here = read_file("theta.sum");
    std::filesystem::current_path("w");
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + rows[0].bytes);
    EXPECT_EQ(read_file("fu_fs.sum"), rows[1].bytes);
    std::filesystem::current_path(dir);
    EXPECT_EQ(read_file("theta.sum"), here);
    EXPECT_EQ(read_file("fu_fs.sum"), "");   // made by the killed run as it recorded its rows
}

// A record cut short or edited to name a file that is no table is not
// obeyed: nothing is written, and it is said.
TEST_F(SummaryAppendFiles, ARecordThatCannotBeReadChangesNothing)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    record_held(kept);
    std::string const text = read_file("kept/summaries");
    for (std::string const& edited : {text.substr(0, text.size() - 1),
                                      std::string(text).replace(text.find("theta.sum"), 9, "glbstreams")}) {
        write_file("kept/summaries", edited);
        testing::internal::CaptureStderr();
        summaries::recover(kept.get(), false);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
        EXPECT_EQ(read_file("theta.sum"), "earlier\n");
        EXPECT_EQ(read_file("fu_fs.sum"), "");
    }
}

}  // namespace
