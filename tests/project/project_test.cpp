// The project as the batch driver uses it: the names derived from the
// project path and the error signal for a calling program.
#include "project/project.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/log_dir_fixture.h"
#include "app/batch_driver.h"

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
