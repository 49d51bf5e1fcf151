// A scratch working directory with a log open in "log/", set up as the batch
// driver leaves things before a project run, and put back afterwards:
// the reporter, the run's file names, the XML flag and the class-wide data
// type and locus separator.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/errors.h"
#include "project/profile_settings.h"
#include "app/batch_driver.h"
#include "report/scratch_dir.h"
#include "config/settings.h"
#include "report/xml_tags.h"

class ProjectRunFixture : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        std::filesystem::create_directory("log");
        E.init_log_file("log/Tavimoro_log.txt", false);
        TavimoroExeDirectory = (dir.string() + "/").c_str();
    }

    void TearDown() override
    {
        E.CloseLog_file();
        E.is_open = 0;
        _AOS_ = nullptr;
        E.result_file = nullptr;
        settings::input_file = "";
        TavimoroExeDirectory = "";
        xmlOutput = false;
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        ScratchDirTest::TearDown();
    }

    static std::string log()
    {
        if (_AOS_) _AOS_->flush();
        return read_file("log/Tavimoro_log.txt");
    }

private:
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
};
