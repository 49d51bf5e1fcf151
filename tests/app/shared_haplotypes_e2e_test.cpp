// End-to-end runs of the four-sample project with a sixth haplotype H6 that
// repeats the sequence of H1, carried by P4: the run check lists H1 and H6
// as one class of identical haplotypes with the class's frequencies in
// every sample, and the explore scan of the same project lists its four
// samples and its one group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

class SharedHaplotypesEndToEnd : public TavicoreTest {
protected:
    // The four-sample project with H6 = ACGTAC in the list and two copies of
    // it in P4, whose size grows from 10 to 12.
    static std::string project_with_h6()
    {
        std::string text = four_sample_project();
        replace(text, "    H5 GCTAAT\n", "    H5 GCTAAT\n    H6 ACGTAC\n");
        replace(text, "  SampleSize=10\n  SampleData={\n    H3 1\n    H4 3\n    H5 6\n",
                "  SampleSize=12\n  SampleData={\n    H3 1\n    H4 3\n    H5 6\n    H6 2\n");
        return text;
    }

    static void replace(std::string& text, std::string const& from, std::string const& to)
    {
        std::size_t const at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
};

// The classes by hand: H1 and H6 hold the same six sites, every other pair
// differs, so the classes are {H1, H6}, {H2}, {H3}, {H4}, {H5}. The rows of
// the tables hold the class's counts in P1 to P4: {H1, H6} 5, 1, 0, 2 (H1 in
// P1 and P2, H6 in P4) and the relative frequencies 5/9, 1/10, 0, 2/12 at 3
// significant digits. Widths: names and identifiers of 2 characters, so
// each count stands in a field of 4 followed by three blanks, after the
// identifier and ten blanks.
TEST_F(SharedHaplotypesEndToEnd, IdenticalSequencesFormOneClass)
{
    write_file("p.tvp", project_with_h6());
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\nInferHaplotypeDefinitionFromDistanceMatrix=1\n");
    TavicoreRun const r = tavicore({"p.tvp", "s.tvs"});
    EXPECT_EQ(r.status, 0);
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "Successful run of p.tvp")) << log;

    std::string const doc = read_file("p.res/p.htm");
    std::string const pad(25, ' ');
    std::string const blank_line = std::string(40, ' ') + "\n";
    for (std::string const& part : std::vector<std::string>{
             "\n\nHaplotype frequency distribution among the samples:\n"
             "===================================================\n\n\nHaplotype list\n",
             "--------------------\n   H1\n   H6" + pad + "ACGTAC\n   H2" + pad + "ACGTAT\n",
             "H1          \nH6             5      1      0      2   \n" + blank_line +
                 "H2             3      4      1      0   \n",
             "H1          \nH6          " + std::string("0.556   ") + " 0.1   " + "   0   " + "0.167   \n" + blank_line,
         })
        EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
}

TEST_F(SharedHaplotypesEndToEnd, ExploreListsTheSamplesAndTheGroup)
{
    write_file("p.tvp", project_with_h6() + tavi_test::one_group_of_four_text);
    write_file("tav_run.txt", cwd() + "\nexplore\np.tvp\n0\n0\nend\n");
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("samples.txt"), "4\nP1\nP2\nP3\nP4\n");
    EXPECT_EQ(read_file("groups.txt"), "1\n{\nP1\nP2\nP3\nP4\n}\n");
}

}  // namespace
