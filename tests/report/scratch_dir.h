// A fresh temporary directory that a test works in: the fixture makes it the
// current directory, and afterwards restores the previous one, closes the
// batch summary streams and removes the directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "foundation/file_descriptor.h"
#include "report/batch_streams.h"
#include "report/summary_appends.h"

class ScratchDirTest : public ::testing::Test {
protected:
    std::filesystem::path previous_dir;
    std::filesystem::path dir;

    void SetUp() override
    {
        previous_dir = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "tavi_run_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        close_all_global_streams();
        std::filesystem::current_path(previous_dir);
        std::filesystem::remove_all(dir);
    }

    static void write_file(std::string const& name, std::string const& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read_file(std::string const& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The rows the streams hold added to the tables, as a run adds them when
    // it puts its results in place (its record kept in a directory that goes
    // after).
    static void place_held_rows()
    {
        std::filesystem::path const kept = std::filesystem::temp_directory_path() / "tavi_kept_XXXXXX";
        std::string name = kept.string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        {
            FileDescriptor const fd(open(name.c_str(), O_RDONLY | O_DIRECTORY));
            summaries::Appends rows(held_run_rows());
            ASSERT_EQ(rows.record(fd.get()), "");
            rows.append(fd.get());
            summary_lines_placed();
        }
        std::filesystem::remove_all(name);
    }
    // Names of the files in the current directory.
    static std::set<std::string> files_here()
    {
        std::set<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator("."))
            names.insert(entry.path().filename().string());
        return names;
    }
};
