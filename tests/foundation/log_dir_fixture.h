// Test fixture for routines that report through the log: each test gets a
// fresh directory of its own with the log opened in it, and helpers to
// write input files there and to read back what was logged.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace tavi_test {

class LogDirTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavi_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        E.init_log_file((dir / "Tavimoro_log.txt").c_str(), false);
    }

    void TearDown() override
    {
        E.CloseLog_file();
        E.is_open = 0;
        _AOS_ = nullptr;
        std::filesystem::remove_all(dir);
    }

    // Writes content to a file of the test directory and returns its path.
    std::filesystem::path write_file(std::string const& name, std::string const& content)
    {
        std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::vector<std::string> log_lines()
    {
        if (_AOS_) _AOS_->flush();
        std::ifstream in(dir / "Tavimoro_log.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// True when line is a numbered WARNING report from origin with the given
// message text; the running numbers are process-wide, so they are not
// compared.
inline bool is_warning(std::string const& line, std::string const& origin, std::string const& text)
{
    std::string tail = "] from function \"" + origin + "\" : " + text;
    return line.find(" #[WARNING # ") != std::string::npos && line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace tavi_test
