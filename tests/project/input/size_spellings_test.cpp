// The tally of the sizes written with leading zeros that one reading of a
// project file reads as the sizes they spell, and its one WARNING.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "project/input/size_spellings.h"

namespace {

class PaddedSizesTest : public tavi_test::LogDirTest {
protected:
    // The log lines after the first `from`.
    std::vector<std::string> lines_after(std::size_t from)
    {
        std::vector<std::string> const lines = log_lines();
        return {lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end()};
    }
};

// Each row notes sizes as the readers do (the spelling the reader enters
// beside the text written) and reads the one line the report writes.
TEST_F(PaddedSizesTest, OneLineForAllTheSizes)
{
    struct Note {
        char const* allele;
        char const* spelling;
        int locus;
    };
    struct Case {
        char const* name;
        std::vector<Note> notes;
        long sizes;
        long loci;
        char const* line;   // "" when nothing is reported
    };
    Case const cases[] = {
        {"none", {{"100", "100", 1}, {"0", "0", 2}}, 0, 0, ""},
        {"one",
         {{"0100", "100", 2}},
         1,
         1,
         "\tWarning: 1 size at 1 locus is written with leading zeros and read as the size it spells, the same allele "
         "however many zeros lead it: \"0100\" at locus 2 of individual \"i1\" in sample \"S1\", read as \"100\""},
        {"many at three loci",
         {{"098", "98", 1}, {"102", "102", 2}, {"096", "96", 2}, {"098", "98", 1}, {"009", "09", 3}},
         4,
         3,
         "\tWarning: 4 sizes at 3 loci are written with leading zeros and read as the sizes they spell, the same "
         "allele however many zeros lead them; the first: \"098\" at locus 1 of individual \"i1\" in sample \"S1\", "
         "read as \"98\""},
    };
    for (Case const& c : cases) {
        std::size_t const before = log_lines().size();
        project::PaddedSizes padded;
        for (Note const& n : c.notes)
            project::note_padded_size(n.allele, n.spelling, {n.locus, "individual", "i1", "sample", "S1", 7});
        EXPECT_EQ(padded.sizes(), c.sizes) << c.name;
        EXPECT_EQ(padded.loci(), c.loci) << c.name;
        padded.report("Project::newOpen()");
        std::vector<std::string> const added = lines_after(before);
        if (*c.line == '\0') {
            EXPECT_TRUE(added.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(added.size(), 2u) << c.name;
        EXPECT_TRUE(tavi_test::is_warning(added[0], "Project::newOpen()",
                                          "microsatellite allele not coded as an integer value"))
            << added[0];
        EXPECT_EQ(added[1], c.line) << c.name;
    }
}

// The readers count into the innermost tally alive, and into none outside
// a reading.
TEST_F(PaddedSizesTest, TheInnermostTallyCounts)
{
    project::AllelePlace const place{1, "haplotype", "h1", "haplotype list", "list", 3};
    project::note_padded_size("0100", "100", place);   // no reading: not counted anywhere
    project::PaddedSizes outer;
    project::note_padded_size("0100", "100", place);
    {
        project::PaddedSizes inner;
        project::note_padded_size("0100", "100", place);
        project::note_padded_size("0101", "101", place);
        EXPECT_EQ(inner.sizes(), 2);
    }
    project::note_padded_size("0102", "102", place);
    EXPECT_EQ(outer.sizes(), 2);
    EXPECT_EQ(outer.loci(), 1);
}

}  // namespace
