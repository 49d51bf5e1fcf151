// Tests of the haplotype list: construction and reset, lookup by content,
// association with the rows of a distance matrix by label and by order, and
// the names of external files.

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/dist_mat.h"
#include "config/settings.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// Origin expected in the reports of associate_with1; associate_with2 reports under its own name,
// which its test spells out.
char const* const labels_origin = "Haplo_DB::associate_with1()";

class HaploDBTest : public tavi_test::LogDirTest {
protected:
    // Appends definitions with the given identifiers; each has its
    // identifier, lower-cased, as content.
    void add(std::initializer_list<char const*> ids)
    {
        // Each definition is released into the list, which owns its elements. Lower-casing the
        // content makes it differ from an upper-case identifier ("H1" holds "h1"), so a lookup
        // that mixes up the two fields shows.
        for (char const* id : ids) {
            auto h = std::make_unique<HaploDef>();
            h->id = id;
            h->content = id;
            h->content.edit().to_lower();
            list.haplotypes.Add(h.release());
        }
    }

    // The matrix row of each definition in list order; -1 marks a definition without a row.
    std::vector<int> rows()
    {
        std::vector<int> out;
        for (long k = 0; k < list.haplotypes.count(); ++k) out.push_back(list.haplotypes[k]->matrixRow);
        return out;
    }

    static void label(DistMat& m, std::initializer_list<char const*> labels)
    {
        // The size has to be set before the labels are written, since the loop stores by index and
        // checks no bound itself.
        m.initializeMatrixAndArrays(static_cast<int>(labels.size()));
        int k = 0;
        for (char const* l : labels) m.labels[k++] = l;
    }

    // The log from the first line that holds text on.
    std::vector<std::string> log_from(std::string const& text)
    {
        std::vector<std::string> lines = log_lines();
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->find(text) != std::string::npos) return {it, lines.end()};
        // Without a match the result is empty, so a comparison with expected lines fails instead
        // of reading past the end of the log.
        return {};
    }

    Haplo_DB list;
};

TEST_F(HaploDBTest, ConstructionAndReset)
{
    EXPECT_STREQ(list.name.text(), "no_name");
    EXPECT_EQ(list.haplotypes.count(), 0);
    EXPECT_EQ(list.haplotypes.capacity(), 10);
    EXPECT_EQ(list.haplotypes.delta(), 100);
    EXPECT_TRUE(list.haplotypes.owns_elements());
    EXPECT_EQ(list.profile.MissingData, '?');

    add({"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8", "H9", "H10", "H11"});
    list.name = "mine";
    // Eleven definitions are one more than the starting capacity of 10, so the list must have
    // grown by now. The grown value is read before the reset, which empties the list but has to
    // leave its capacity as it is.
    long const grown = list.haplotypes.capacity();
    list.reset();
    EXPECT_STREQ(list.name.text(), "no_name");
    EXPECT_EQ(list.haplotypes.count(), 0);
    EXPECT_EQ(list.haplotypes.capacity(), grown);
}

TEST_F(HaploDBTest, FindsTheFirstDefinitionWithExactlyTheContent)
{
    add({"ACGT", "ACG", "ACGT"});
    // The contents are now "acgt", "acgt " and "acgt": the first and last are equal, and the
    // middle one differs by its trailing blank alone.
    list.haplotypes[1]->content = "acgt ";
    my_string text("acgt");
    EXPECT_EQ(list.find(text), list.haplotypes[0]);
    my_string blank("acgt ");
    EXPECT_EQ(list.find(blank), list.haplotypes[1]);
    // "ACGT" is the identifier of two definitions but the content of none, so a null result shows
    // that identifiers are not searched and that case counts.
    my_string none("ACGT");
    EXPECT_EQ(list.find(none), nullptr);
}

TEST_F(HaploDBTest, AssociatesByLabelsAndWarnsOfUnknownLabels)
{
    // Here h1 and h2 take rows 0 and 1, and only the label h9 is left over. A surplus label gives
    // a warning, not a failure, so the result is still 1.
    add({"h1", "h2"});
    DistMat m;
    label(m, {"h1", "h2", "h9"});
    EXPECT_EQ(list.associate_with1(m), 1);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1}));
    std::vector<std::string> lines = log_lines();
    EXPECT_EQ(count_reports(lines, "WARNING", labels_origin,
                            "haplotype defined in distance matrix is not found in samples"),
              1);
    EXPECT_EQ(count_all_reports(lines), 1);
    // log_from runs to the end of the log, so this comparison also requires that nothing follows
    // the last line.
    std::vector<std::string> const expected = {
        "\tHaplotype \"h9\" defined in the labels of the user-defined",
        "\tdistance matrix was not found in any population sample",
        "      During the association of the Distance matrix LABELS and ",
        "      the haplotype list, 1 LABELS where found",
        "      that did not correspond to any haplotype defined in the samples.",
        "      To be sure that there is no error in the data input file",
        "      check if all LABELS or Haplotype names are valid.",
    };
    EXPECT_EQ(log_from("\tHaplotype \"h9\""), expected);
}

TEST_F(HaploDBTest, AssociationByLabelsFailsForADefinitionWithoutLabel)
{
    add({"h1", "h2", "h3"});
    list.haplotypes[2]->matrixRow = 5;   // rows of an earlier association are forgotten
    DistMat m;
    label(m, {"h2", "h1"});
    EXPECT_EQ(list.associate_with1(m), 0);
    // Rows follow the labels, not the list: h1 stands second in the matrix and gets 1, h2 gets 0.
    // The call fails because of h3, yet the rows already matched stay set.
    EXPECT_EQ(rows(), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(count_reports(log_lines(), "ERROR", labels_origin,
                            "unable to associate Haplotype with a valid matrix LABEL"),
              1);
}

TEST_F(HaploDBTest, AssociationByLabelsEdgeCases)
{
    // A repeated label: the later row wins.
    add({"h1"});
    DistMat repeated;
    label(repeated, {"h1", "h1"});
    EXPECT_EQ(list.associate_with1(repeated), 1);
    EXPECT_EQ(rows(), (std::vector<int>{1}));

    // A matrix without labels.
    DistMat bare;
    EXPECT_EQ(list.associate_with1(bare), 0);
    // The row 1 found by the previous association is cleared even though this call fails.
    EXPECT_EQ(rows(), (std::vector<int>{-1}));
    EXPECT_EQ(count_reports(log_lines(), "WARNING", labels_origin, "warning, no labels defined for distance matrix"),
              1);

    // Labels present but none counted.
    DistMat none;
    label(none, {});
    EXPECT_EQ(list.associate_with1(none), 0);
    // With zero labels the outcome depends on the list: h1 finds no label and the call fails,
    // while an empty list has no definition left unmatched and succeeds.
    Haplo_DB empty;
    EXPECT_EQ(empty.associate_with1(none), 1);
}

TEST_F(HaploDBTest, AssociatesByOrder)
{
    add({"a", "b", "c", "d"});
    DistMat m;
    // Three labels against four definitions: the sizes disagree, so the call fails and no
    // definition gets a row.
    label(m, {"x", "y", "z"});
    EXPECT_EQ(list.associate_with2(m), 0);
    EXPECT_EQ(rows(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Haplo_DB::associate_with2()", "invalid distance matrix size"), 1);

    // In unit mode the same three-label matrix is accepted, and the fourth definition gets row 3
    // although the matrix has only rows 0 to 2.
    m.unit_mode = 1;
    EXPECT_EQ(list.associate_with2(m), 1);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3}));

    DistMat exact;
    // None of these labels equals an identifier, so the rows can come from the order alone. The
    // row 9 set below must be overwritten.
    label(exact, {"p", "q", "r", "s"});
    list.haplotypes[0]->matrixRow = 9;
    EXPECT_EQ(list.associate_with2(exact), 1);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(HaploDBTest, BuildsExternalFileNames)
{
    my_string out;
    // A name that already holds a directory, with either kind of slash, is kept as it stands and
    // needs no project directory.
    list.build_ext_name(out, "/data/list.txt");
    EXPECT_STREQ(out.text(), "/data/list.txt");
    list.build_ext_name(out, "sub\\list.txt");
    EXPECT_STREQ(out.text(), "sub\\list.txt");

    // The profile has no run settings yet, so the bare name comes back unchanged and the log gets
    // one line about it.
    list.build_ext_name(out, "list.txt");
    EXPECT_STREQ(out.text(), "list.txt");
    EXPECT_EQ(log_from("Pointer to project dir"),
              (std::vector<std::string>{"Pointer to project dir is not initialized. ERROR"}));

    settings run;
    // The directory ends in a slash, and the expected name is the plain joining of the two texts.
    run.project_dir = "/projects/p1/";
    list.profile.RunSettings = &run;
    list.build_ext_name(out, "list.txt");
    EXPECT_STREQ(out.text(), "/projects/p1/list.txt");
}

}  // namespace

namespace {

// The identifier lookup keeps answering as a walk of the list would while
// the list is changed directly: appended, emptied, an element detached and
// another appended in its place, an identifier repeated.
TEST_F(HaploDBTest, FindByIdentifierFollowsTheList)
{
    add({"H1", "H2", "H3"});
    EXPECT_EQ(list.find_id("H2"), 1);
    EXPECT_EQ(list.find_id("H4"), INT_MAX);
    add({"H4", "H2"});
    EXPECT_EQ(list.find_id("H4"), 3);
    EXPECT_EQ(list.find_id("H2"), 1);   // the first of the two

    // Taking out H1 moves H2 from index 1 to 0, and adding H5 brings the length back to five. A
    // lookup that noticed changes by the length alone would still give the old positions here.
    list.haplotypes.Detach(0);
    add({"H5"});   // the list has its old length again
    EXPECT_EQ(list.find_id("H5"), 4);
    EXPECT_EQ(list.find_id("H2"), 0);
    EXPECT_EQ(list.find_id("H1"), INT_MAX);

    // After the reset H4 must be unknown, and once added again it is found at 0, not at a position
    // it held before.
    list.reset();
    EXPECT_EQ(list.find_id("H4"), INT_MAX);
    add({"H4"});
    EXPECT_EQ(list.find_id("H4"), 0);
}

}  // namespace
