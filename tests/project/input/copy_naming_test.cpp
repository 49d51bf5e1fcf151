// The name of an external file's cleaned copy: a pure decision over the
// names already taken (what stands in the result directory, the other
// copies, the run's own files) and the longest name the directory holds,
// by a table of every case. Each expected name and refusal is written by
// hand from the naming rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>

#include "project/input/copy_naming.h"

namespace {

using project::CopyName;

// A name of 251 bytes: "<247 x>.txt"; numbered, "<247 x>_2.txt" is 253.
std::string const long_base = std::string(247, 'x') + ".txt";
std::string const long_numbered = std::string(247, 'x') + "_2.txt";

// The copy's name, its number, and why it is refused, for the external file
// read from "d/" followed by base in the project p.tvp, whose result
// directory "p.res/" holds the files standing, its other copies named
// copies, the last copy named after base numbered last.
TEST(CopyNaming, TheFirstFreeNameOrARefusal)
{
    std::string const source_of_long = "d/" + long_base;
    std::string const refused_long = "the cleaned copy of the external file " + source_of_long;
    struct Row {
        char const* what;
        std::string base;
        std::map<std::string, char const*> standing;
        std::unordered_set<std::string> copies;
        int last;
        long limit;
        CopyName expected;
    } const rows[] = {
        {"a free name is kept", "haps.txt", {}, {"p.tvp"}, 0, 255, {"haps.txt", 1, ""}},
        {"another copy has it: numbered before the extension", "haps.txt", {}, {"p.tvp", "haps.txt"}, 0, 255,
         {"haps_2.txt", 2, ""}},
        {"a file of the user's stands there", "haps.txt", {{"haps.txt", "a file"}}, {"p.tvp"}, 0, 255,
         {"haps_2.txt", 2, ""}},
        {"a folder stands there", "haps.txt", {{"haps.txt", "a folder"}}, {"p.tvp"}, 0, 255, {"haps_2.txt", 2, ""}},
        {"the numbered name taken too: the next number", "haps.txt", {{"haps_2.txt", "a file"}},
         {"p.tvp", "haps.txt"}, 0, 255, {"haps_3.txt", 3, ""}},
        {"the search goes on after the last copy's number", "haps.txt", {}, {"p.tvp", "haps.txt", "haps_2.txt"}, 2,
         255, {"haps_3.txt", 3, ""}},
        {"no extension: the number goes at the end", "haps", {}, {"haps"}, 0, 255, {"haps_2", 2, ""}},
        {"a leading dot is no extension", ".haps", {}, {".haps"}, 0, 255, {".haps_2", 2, ""}},
        {"only the last dot begins the extension", "a.b.txt", {}, {"a.b.txt"}, 0, 255, {"a.b_2.txt", 2, ""}},
        {"the run's log", "Tavimoro_log.txt", {}, {"p.tvp"}, 0, 255, {"Tavimoro_log_2.txt", 2, ""}},
        {"the linkage side file", "ld_dis.xl", {}, {"p.tvp"}, 0, 255, {"ld_dis_2.xl", 2, ""}},
        {"a result file named after the project: a leading number", "p.htm", {}, {"p.tvp"}, 0, 255,
         {"x2_p.htm", 2, ""}},
        {"a side file named after the project: a leading number", "p_tree.txt", {}, {"p.tvp"}, 0, 255,
         {"x2_p_tree.txt", 2, ""}},
        {"the project's name alone is no run file", "p", {}, {"p.tvp"}, 0, 255, {"p", 1, ""}},
        {"a name that begins as the project's", "pq.txt", {}, {"p.tvp"}, 0, 255, {"pq.txt", 1, ""}},
        {"a name as long as the limit", long_base, {}, {"p.tvp"}, 0, 251, {long_base, 1, ""}},
        {"the file's own name too long", long_base, {}, {"p.tvp"}, 0, 250,
         {long_base, 1,
          refused_long + " would be named p.res/" + long_base +
              ", of 251 bytes, where a file name holds at most 250: shorten the external file's name by 1 byte or "
              "more, then run the project again"}},
        {"numbered too long, a file of the user's at its name", long_base, {{long_base, "a read-only file"}},
         {"p.tvp"}, 0, 251,
         {long_numbered, 2,
          refused_long + " would be named p.res/" + long_numbered +
              ", of 253 bytes, where a file name holds at most 251, as a read-only file stands at p.res/" +
              long_base + ": move p.res/" + long_base +
              " elsewhere or shorten the external file's name by 2 bytes or more, then run the project again"}},
        {"numbered too long, another copy has its name", long_base, {}, {"p.tvp", long_base}, 0, 251,
         {long_numbered, 2,
          refused_long + " would be named p.res/" + long_numbered +
              ", of 253 bytes, where a file name holds at most 251, as another external file's copy is named p.res/" +
              long_base + ": shorten the external file's name by 2 bytes or more, then run the project again"}},
        {"numbered too long, a run file's name", "p.htm", {}, {"p.tvp"}, 0, 7,
         {"x2_p.htm", 2,
          "the cleaned copy of the external file d/p.htm would be named p.res/x2_p.htm, of 8 bytes, where a file name "
          "holds at most 7, as p.res/p.htm is a name of the run's own files: shorten the external file's name by 1 "
          "byte or more, then run the project again"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        auto const standing = [&row](std::string const& name) -> char const* {
            auto const found = row.standing.find(name);
            return found == row.standing.end() ? nullptr : found->second;
        };
        project::TakenNames const taken{"p.res/", "p", row.copies, standing, row.limit};
        CopyName const named = project::name_copy(row.base, "d/" + row.base, row.last, taken);
        EXPECT_EQ(named.name, row.expected.name);
        EXPECT_EQ(named.number, row.expected.number);
        EXPECT_EQ(named.refusal, row.expected.refusal);
    }
}

}  // namespace
