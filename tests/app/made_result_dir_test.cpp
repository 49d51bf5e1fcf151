// The result directory a run makes for a project that never ran goes again
// while it holds nothing, at the run's end or by the clean-up of every way
// out; one that stood before the run, that holds anything, or that another
// run holds, stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/made_result_dir.h"
#include "app/tavicore_fixture.h"
#include "foundation/run_exit.h"

namespace {

using MadeResultDirTest = TavicoreTest;

TEST_F(MadeResultDirTest, OnlyTheEmptyDirectoryThisRunMadeGoes)
{
    enum class End { run_ends, way_out, forgotten };
    struct Row {
        char const* what;
        bool stood;      // the directory stood before the run
        bool written;    // the run wrote into it
        End end;
        bool stays;
    };
    Row const rows[] = {
        {"made, then the run ends", false, false, End::run_ends, false},
        {"made, then a way out (a stop)", false, false, End::way_out, false},
        {"made and written in", false, true, End::run_ends, true},
        {"made and written in, then a way out", false, true, End::way_out, true},
        {"stood before", true, false, End::run_ends, true},
        {"stood before, then a way out", true, false, End::way_out, true},
        {"made but held by another run", false, false, End::forgotten, true},
    };
    for (Row const& row : rows) {
        std::filesystem::remove_all("p.res");
        if (row.stood) std::filesystem::create_directory("p.res");
        {
            MadeResultDir made;
            EXPECT_EQ(made.make("p.res/"), !row.stood) << row.what;
            EXPECT_TRUE(std::filesystem::is_directory("p.res")) << row.what;
            if (row.written) write_file("p.res/Tavimoro_log.txt", "log\n");
            if (row.end == End::way_out) foundation::run_exit_clean_up();
            if (row.end == End::forgotten) made.forget();
        }
        EXPECT_EQ(std::filesystem::exists("p.res"), row.stays) << row.what;
    }
}

}  // namespace
