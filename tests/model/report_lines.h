// Matching of numbered report lines in a log read back by LogDirTest
// (foundation/log_dir_fixture.h). The running numbers are process-wide, so
// only the kind, the origin and the message text are compared.
#pragma once

#include <string>
#include <vector>

namespace tavi_test {

// True when line is a report of kind ("WARNING", "ERROR", "INFO", ...) from
// origin with the given message text.
inline bool is_report(std::string const& line, std::string const& kind, std::string const& origin,
                      std::string const& text)
{
    std::string const head = " #[" + kind + " # ";
    std::string const tail = "] from function \"" + origin + "\" : " + text;
    return line.find(head) != std::string::npos && line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// The number of lines that are reports of kind from origin with the text.
inline int count_reports(std::vector<std::string> const& lines, std::string const& kind,
                         std::string const& origin, std::string const& text)
{
    int n = 0;
    for (std::string const& line : lines) n += is_report(line, kind, origin, text) ? 1 : 0;
    return n;
}

// The number of report lines of any kind (numbered lines hold " #[").
inline int count_all_reports(std::vector<std::string> const& lines)
{
    int n = 0;
    for (std::string const& line : lines) n += line.find(" #[") != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace tavi_test
