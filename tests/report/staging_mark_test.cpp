// Whose a folder found at a staging directory's name is: a killed run's
// when it holds the mark a run makes first, or the directory of the earlier
// files that a run makes as it puts its files in place, or nothing, and
// besides them only names a run stages there; else the user's, even when
// it holds only names a run writes (an edited copy of the document).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/staging_mark.h"

namespace {

TEST(StagingMark, AFolderAtTheStagingNameIsARunsOnlyByWhatARunWroteThere)
{
    using Entries = std::vector<std::pair<std::string, bool>>;
    struct Row {
        char const* what;
        Entries entries;
        bool runs;
    };
    Row const rows[] = {
        {"nothing", {}, true},
        {"the mark alone", {{".staging", false}}, true},
        {"the mark and staged files", {{".staging", false}, {"p.htm", false}, {"bootSFS", true}}, true},
        {"the directory of the earlier files", {{"p.htm.tmp", true}, {"p.htm", false}}, true},
        {"the directory of the earlier files and another name", {{"notes.txt", false}, {"p.htm.tmp", true}}, true},
        {"the document's name alone", {{"p.htm", false}}, false},
        {"the frame page's name alone", {{"p_main.htm", false}}, false},
        {"result names alone", {{"p.htm", false}, {"p.js", false}, {"bootSFS", true}}, false},
        {"notes", {{"notes.txt", false}}, false},
        {"the mark and notes", {{".staging", false}, {"notes.txt", false}}, false},
        {"the mark's name as a folder", {{".staging", true}}, false},
        {"a file at the name of the directory of the earlier files", {{"p.htm.tmp", false}}, false},
    };
    for (Row const& row : rows) EXPECT_EQ(staging::made_by_a_run(row.entries, "p.htm.tmp", "p"), row.runs) << row.what;
}

}  // namespace
