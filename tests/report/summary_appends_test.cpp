// The batch summary lines a run adds as it puts its results in place: the
// decision, for each summary file a killed run was adding to, between
// finishing, cutting back and leaving it (every case of the sizes and the
// bytes found), and the step itself on files: the lines held and dropped
// with the run's results, recorded, added, and, after a kill between two
// additions or inside one, finished or cut back by the next run.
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

using summaries::Found;
using summaries::Step;

// A file of 100 bytes before the run, which adds 40.
constexpr std::uint64_t before = 100;
constexpr std::uint64_t held = 40;

TEST(SummaryAppends, EachFileIsFinishedCutBackOrLeftByWhatFollowsItsSizeBefore)
{
    struct Row {
        char const* what;
        Found found;
        Step forward, back;
    };
    Row const rows[] = {
        {"nothing added yet", {true, 100, 0}, Step::append_rest, Step::nothing},
        {"a first part added", {true, 115, 15}, Step::append_rest, Step::cut_back},
        {"all added", {true, 140, 40}, Step::nothing, Step::cut_back},
        {"all added, then a later batch's lines", {true, 170, 40}, Step::nothing, Step::kept},
        {"other bytes where the first part goes", {true, 115, 3}, Step::not_added, Step::nothing},
        {"other bytes after all of them", {true, 140, 39}, Step::not_added, Step::nothing},
        {"a later batch's lines first", {true, 190, 0}, Step::not_added, Step::nothing},
        {"cut shorter than it was", {true, 60, 0}, Step::not_added, Step::nothing},
        {"removed", {false, 0, 0}, Step::not_added, Step::nothing},
        {"not a regular file", {false, 140, 0}, Step::not_added, Step::nothing},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(summaries::decide(before, held, row.found, false), row.forward) << row.what;
        EXPECT_EQ(summaries::decide(before, held, row.found, true), row.back) << row.what;
    }
    // A file the batch empties first: its size before is 0.
    EXPECT_EQ(summaries::decide(0, held, {true, 0, 0}, false), Step::append_rest);
    EXPECT_EQ(summaries::decide(0, held, {true, 40, 40}, true), Step::cut_back);
}

class SummaryAppendFiles : public ScratchDirTest {
protected:
    std::string const banner = "\n\n" + std::string(67, '-') + "\nTavimoro batch run summary file\n";
    std::string const theta_head = banner +
                                   "file_name\tpop_name\ttheta_Hom\testimator_Hom\ttheta_k\testimator_k\ttheta_S"
                                   "\testimator_S\ttheta_Pi\testimator_Pi\n";

    // A batch of the two tables, each file holding earlier lines.
    void start_batch()
    {
        write_file("glbstreams.txt", "tables\n_THETA_ _FU_FS_\n");
        write_file("theta.sum", "earlier\n");
        write_file("fu_fs.sum", "");
        ASSERT_TRUE(read_global_flags(""));
        initialize_tavimoro_global_objects();
        *ofs_theta << "\"p.tvp\"\t\"pop 1\"\n";
        *ofs_fu_fs << "\"p.tvp\"\t\"pop 1\"\t3\n";
    }
    // The directory of the earlier files of a put-in-place.
    FileDescriptor kept_dir()
    {
        mkdir("kept", 0700);
        return FileDescriptor(open("kept", O_RDONLY | O_DIRECTORY));
    }
};

// A run whose results are not put in place leaves no line; the batch's
// banner and header wait for the next run, or for the batch's end.
TEST_F(SummaryAppendFiles, TheLinesOfARunNotPutInPlaceAreDropped)
{
    start_batch();
    drop_held_summary_lines();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    *ofs_theta << "\"q.tvp\"\t\"pop 2\"\n";
    std::vector<HeldSummary> const lines = held_summary_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "theta.sum");
    EXPECT_EQ(lines[0].text, theta_head + "\"q.tvp\"\t\"pop 2\"\n");
    drop_held_summary_lines();
    close_all_global_streams();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head);
}

// Added whole, the record goes; a second run of the batch adds its lines
// without the banner, which the first run's carried.
TEST_F(SummaryAppendFiles, TheLinesGoToTheFilesWithTheResults)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    summaries::Appends first(held_summary_lines());
    ASSERT_EQ(first.record(kept.get()), "");
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    first.append(kept.get());
    summary_lines_placed();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + "\"p.tvp\"\t\"pop 1\"\n");
    EXPECT_EQ(faccessat(kept.get(), summaries::record_name, F_OK, 0), -1);

    *ofs_theta << "\"q.tvp\"\t\"pop 2\"\n";
    std::filesystem::remove_all("kept");
    FileDescriptor const again = kept_dir();
    summaries::Appends second(held_summary_lines());
    ASSERT_EQ(second.record(again.get()), "");
    second.append(again.get());
    summary_lines_placed();
    close_all_global_streams();
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_head + "\"p.tvp\"\t\"pop 1\"\n\"q.tvp\"\t\"pop 2\"\n");
}

// Killed inside the addition to the first file, before the second: the
// next run that rolls the results forward adds the rest of both; one that
// puts them back cuts both back to their sizes before; and later lines
// after the run's are kept, named.
TEST_F(SummaryAppendFiles, AKillBetweenTwoAdditionsIsFinishedOrCutBack)
{
    start_batch();
    FileDescriptor const kept = kept_dir();
    std::vector<HeldSummary> const lines = held_summary_lines();
    summaries::Appends appends(lines);
    ASSERT_EQ(appends.record(kept.get()), "");
    std::string const theta_lines = lines[0].text, fu_fs_lines = lines[1].text;
    write_file("theta.sum", "earlier\n" + theta_lines.substr(0, 30));   // the kill

    summaries::recover(kept.get(), true);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n");
    EXPECT_EQ(read_file("fu_fs.sum"), "");
    summaries::recover(kept.get(), false);
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_lines);
    EXPECT_EQ(read_file("fu_fs.sum"), fu_fs_lines);
    summaries::recover(kept.get(), false);   // done already: nothing more
    EXPECT_EQ(read_file("theta.sum"), "earlier\n" + theta_lines);

    write_file("fu_fs.sum", fu_fs_lines + "a later batch\n");
    write_file("theta.sum", "earlier\nedited by hand\n");
    testing::internal::CaptureStderr();
    summaries::recover(kept.get(), true);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("fu_fs.sum"), fu_fs_lines + "a later batch\n");
    EXPECT_NE(said.find("/fu_fs.sum holds the summary lines of a run killed while it put its results in place, and "
                        "later lines after them: it is kept as it is"),
              std::string::npos)
        << said;
    testing::internal::CaptureStderr();
    summaries::recover(kept.get(), false);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file("theta.sum"), "earlier\nedited by hand\n");
    EXPECT_NE(said.find("/theta.sum is no longer the summary file that a run killed while it put its results in "
                        "place was adding its lines to: they are not added to it"),
              std::string::npos)
        << said;
}

}  // namespace
