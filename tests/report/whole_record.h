// A record of a put-in-place as a test plants it: its lines followed by
// the line that shows them whole, as a run ends the record it writes
// (their count and the hash of their bytes), so that a test can plant
// lines that no run writes (a name outside, a kind of another form) and
// still have them read up to the check of each line.
#pragma once

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "foundation/file_descriptor.h"

namespace tavi_test {

inline std::string with_whole_line(std::string const& lines)
{
    ByteHash hash;
    hash.add(lines.data(), lines.size());
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, hash.value());
    std::size_t const count = std::count(lines.begin(), lines.end(), '\n');
    return lines + "whole " + std::to_string(count) + " " + checksum + "\n";
}

}  // namespace tavi_test
