// The files of a result directory as a run left them, with what changes
// from run to run masked, so that two runs can be compared file by file.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

// Every file under dir by its path relative to dir, with the run's time
// stamps ("dd/mm/yy at hh:mm:ss" and their anchor forms) and computing
// times masked.
inline std::map<std::string, std::string> masked_result_dir(std::filesystem::path const& dir)
{
    static std::regex const stamp(R"(\d\d/\d\d/\d\d at \d\d:\d\d:\d\d|\d\d_\d\d_\d\dat\d\d_\d\d_\d\d)");
    static std::regex const elapsed(R"(\d+h \d+m \d+s \d+ ms)");
    std::map<std::string, std::string> files;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().lexically_relative(dir).string()] =
            std::regex_replace(std::regex_replace(text.str(), stamp, "<time>"), elapsed, "<elapsed>");
    }
    return files;
}
