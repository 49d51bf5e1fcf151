// The project as the batch driver uses it: a run only of a project marked
// valid whose file opens, the names derived from the project path and the
// error signal for a calling program.
#include "project/project.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/log_dir_fixture.h"
#include "run/batch_driver.h"

namespace {

class ProjectTest : public tavi_test::LogDirTest {
protected:
    void TearDown() override
    {
        settings::input_file = "";
        TavimoroExeDirectory = "";
        LogDirTest::TearDown();
    }
};

TEST_F(ProjectTest, RunNeedsValidProjectAndReadableFile)
{
    Project project;
    settings::input_file = write_file("p.tvp", "x").c_str();
    EXPECT_EQ(project.run(), 0);
    project.valid_project = 1;
    EXPECT_NE(project.run(), 0);
    settings::input_file = (dir / "gone.tvp").c_str();
    EXPECT_EQ(project.run(), 0);

    // The refusal has no line end of its own: the report follows on its line.
    auto const lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    std::string const refusal = " No valid project is opened....";
    EXPECT_EQ(lines[1].substr(0, refusal.size()), refusal);
    EXPECT_NE(lines[1].find(" #[ERROR # "), std::string::npos);
    EXPECT_NE(lines[1].find("] from function \"Project::run()\" : unable to open project file"),
              std::string::npos)
        << lines[1];
}

TEST_F(ProjectTest, ResultAndBackupNamesFollowProjectPath)
{
    Project project;
    settings::input_file = "data/run.1/proj.tvp";
    project.build_res_bac_names();
    EXPECT_STREQ(project.Settings.result_doc_path.text(), "data/run.1/proj.htm");
    EXPECT_STREQ(project.Settings.backup_path.text(), "data/run.1/proj.bac");
    EXPECT_STREQ(project.Settings.project_dir.text(), "data/run.1/");
}

TEST_F(ProjectTest, ErrorSignalReplacesTavProInWorkingDirectory)
{
    write_file("tav_pro.txt", "3=NbSamples;\nmore\n");
    TavimoroExeDirectory = (dir.string() + "/").c_str();
    Project().print_error_message();
    std::ifstream in(dir / "tav_pro.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "error\n");
}

}  // namespace
