// Tests of the text that copies share until one changes: every way of
// changing a copy (edit, assignment from text or from a string, swap)
// leaves the other copies' text as it was, and the changed copy no longer
// shares; an untouched copy keeps sharing.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/shared_text.h"

namespace {

using foundation::SharedText;

struct Change {
    char const* name;
    std::function<void(SharedText&)> apply;
    char const* after;   // the changed copy's text
};

class SharedTextChange : public ::testing::TestWithParam<Change> {};

TEST_P(SharedTextChange, LeavesTheOtherCopiesAsTheyWere)
{
    SharedText const original(" A B A");
    SharedText copy = original;
    SharedText bystander = original;
    ASSERT_TRUE(copy.shares(original));

    GetParam().apply(copy);

    EXPECT_STREQ(copy.text(), GetParam().after);
    EXPECT_EQ(copy.length(), static_cast<int>(std::string(GetParam().after).size()));
    EXPECT_FALSE(copy.shares(original));
    EXPECT_STREQ(original.text(), " A B A");
    EXPECT_STREQ(bystander.text(), " A B A");
    EXPECT_TRUE(bystander.shares(original));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedTextChange,
    ::testing::Values(Change{"EditAppends", [](SharedText& t) { t.edit() += " B"; }, " A B A B"},
                      Change{"EditShortens", [](SharedText& t) { t.edit().set_length(2); }, " A"},
                      Change{"AssignText", [](SharedText& t) { t = "C"; }, "C"},
                      Change{"AssignString", [](SharedText& t) { t = my_string(" B"); }, " B"},
                      Change{"AssignEmpty", [](SharedText& t) { t = ""; }, ""},
                      Change{"SwapTakesTheStorage",
                             [](SharedText& t) {
                                 my_string taken(" G G");
                                 t.swap(taken);
                                 EXPECT_TRUE(taken.is_null());   // the shared text is not handed out
                             },
                             " G G"}),
    [](::testing::TestParamInfo<Change> const& info) { return std::string(info.param.name); });

TEST(SharedText, CopyReadsAsTheSameString)
{
    SharedText const a(my_string("12 14 16"));
    SharedText const b = a;
    EXPECT_TRUE(b.shares(a));
    EXPECT_EQ(&b.str(), &a.str());   // one text, not two equal ones
    my_string const& read = b;
    EXPECT_STREQ(read.text(), "12 14 16");
    std::ostringstream out;
    out << b;
    EXPECT_EQ(out.str(), "12 14 16");
}

TEST(SharedText, EmptyUntilWritten)
{
    SharedText t;
    EXPECT_TRUE(t.is_null());
    EXPECT_EQ(t.length(), 0);
    EXPECT_STREQ(t.text(), "");
    SharedText const other;
    EXPECT_FALSE(t.shares(other));   // empty texts hold nothing to share
    t.edit() += "A";
    EXPECT_STREQ(t.text(), "A");
    EXPECT_TRUE(other.is_null());
}

TEST(SharedText, UnsharedSwapHandsBackTheOldText)
{
    SharedText t("ACGT");
    my_string other("TTTT");
    t.swap(other);
    EXPECT_STREQ(t.text(), "TTTT");
    EXPECT_STREQ(other.text(), "ACGT");
}

TEST(SharedText, AssigningItsOwnTextKeepsIt)
{
    SharedText t("A B");
    SharedText const copy = t;
    t = t.str();
    EXPECT_STREQ(t.text(), "A B");
    EXPECT_STREQ(copy.text(), "A B");
}

}  // namespace
