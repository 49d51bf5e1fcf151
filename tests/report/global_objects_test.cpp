// Global objects: the summary collector, the table of distance-method names and the log stream set at the start of a batch.
#include "report/global_objects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "report/scratch_dir.h"
#include "summaries/sum_stat.h"

namespace {

TEST(GlobalObjectsTest, SummaryCollectorStartsEmptyAndInactive)
{
    EXPECT_FALSE(SumStat.is_active());
    EXPECT_STREQ(SumStat.file_name.text(), "");
    EXPECT_STREQ(SumStat.header_line.text(), "");
    EXPECT_STREQ(SumStat.value_line.text(), "");
}

class BatchStartTest : public ScratchDirTest {};

TEST_F(BatchStartTest, FillsTheDistanceNamesAndPointsTheLogAtTheReporter)
{
    std::ostringstream elsewhere;
    _AOS_ = &elsewhere;
    initialize_tavimoro_global_objects();
    // Before the first project no log exists, so no log stream either.
    EXPECT_EQ(_AOS_, E.log_file);

    const char* names[] = {
        "Pairwise difference", "Jukes and Cantor", "Kimura 2P", "Proportion of difference",
        "Tajima and Nei", "Tamura", "Tamura and Nei", "No. of different alleles (FST)",
        "Sum of squared size difference (RST)", ""};
    for (int i = 0; i < distance_name_count; ++i) EXPECT_STREQ(DistanceNames[i], names[i]) << i;
}

}  // namespace
