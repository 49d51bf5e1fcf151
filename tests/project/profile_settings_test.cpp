// Tests of the project profile: reset values, copying with its labels, the
// class-wide data type and separator, and the profile writer.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "project/profile_settings.h"

namespace {

// Saves the class-wide values and puts them back after each test, so that
// every test sees them as the process started with them.
class ProfileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the saved members hold the values
    // from before that test's body. TearDown also runs after a failed ASSERT has left the body
    // early, so a failing test can't pass its data type or separator on to the next one.
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
    }

    // A stand-in for the run's settings: the profile only stores the pointer.
    settings* fake_settings() { return reinterpret_cast<settings*>(&storage_); }

    // A profile with every member away from its reset value.
    static void set_all(ProfileSettings& p, settings* run)
    {
        // Each value here differs from the one expect_reset looks for, so a member that a reset or
        // a copy skips shows up as a mismatch. GameticPhase and GivenDistMat therefore get 0,
        // because they reset to 1. The class-wide DataType and LocusSeparator are left to the
        // individual tests.
        p.Title = "t";
        p.NbSamples = 4;
        p.NbGroups = 2;
        p.GenotypicData = 1;
        p.GameticPhase = 0;
        p.LocusListing = 1;
        p.NbLoci = 2;
        // The array length must equal NbLoci, as the count is the only record of how many labels
        // there are. A test that changes NbLoci alone deliberately breaks this pairing.
        p.LociLabels = std::make_unique<my_string[]>(2);
        p.LociLabels[0] = "L1";
        p.LociLabels[1] = "L2";
        p.MissingData = '-';
        p.DistMatLabel = "dm";
        p.UsedHaplList = "EXTERN";
        p.ExtHaplFile = "list.txt";
        p.Interleave = 1;
        p.IndividualLevel = 1;
        p.Frequency = 1;
        p.RecessiveData = 1;
        p.RecessiveAllele = "000";
        p.GivenDistMat = 0;
        p.EpsilonValue = 0.5;
        p.FrequencyThreshold = 0.25;
        p.RunSettings = run;
    }

private:
    // These initializers run when the fixture is constructed, before the test body can assign the
    // class-wide values.
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
    // Only the address of this buffer is used, as a recognisable non-null pointer. No settings
    // object exists in it, so the pointer from fake_settings must not be dereferenced.
    alignas(8) char storage_[8] = {};
};

// One row of a check table: a pointer to member selects the field, so a single loop can compare
// many members of the same type. The name serves only to identify the row in a failure message.
template <class V>
struct Field {
    char const* name;
    V ProfileSettings::*member;
    V expected;
};

// Checks every member that initialize resets against its reset value.
void expect_reset(ProfileSettings const& p)
{
    // Two of these flags reset to 1 rather than 0: GameticPhase and GivenDistMat. A new int member
    // that initialize resets needs a row here, or its reset goes unchecked.
    Field<int> const ints[] = {
        {"NbSamples", &ProfileSettings::NbSamples, 0},
        {"NbGroups", &ProfileSettings::NbGroups, 0},
        {"GenotypicData", &ProfileSettings::GenotypicData, 0},
        {"GameticPhase", &ProfileSettings::GameticPhase, 1},
        {"LocusListing", &ProfileSettings::LocusListing, 0},
        {"NbLoci", &ProfileSettings::NbLoci, 0},
        {"Interleave", &ProfileSettings::Interleave, 0},
        {"IndividualLevel", &ProfileSettings::IndividualLevel, 0},
        {"Frequency", &ProfileSettings::Frequency, 0},
        {"RecessiveData", &ProfileSettings::RecessiveData, 0},
        {"GivenDistMat", &ProfileSettings::GivenDistMat, 1},
    };
    for (auto const& f : ints) EXPECT_EQ(p.*f.member, f.expected) << f.name;

    // Text members need their own row type because the expected value is a C string while the
    // member is a my_string. The loop compares characters through text(), not pointers.
    struct TextField {
        char const* name;
        my_string ProfileSettings::*member;
        char const* expected;
    };
    TextField const texts[] = {
        {"Title", &ProfileSettings::Title, ""},
        {"DistMatLabel", &ProfileSettings::DistMatLabel, ""},
        {"UsedHaplList", &ProfileSettings::UsedHaplList, "NONE"},
        {"RecessiveAllele", &ProfileSettings::RecessiveAllele, "null"},
    };
    for (auto const& f : texts) EXPECT_STREQ((p.*f.member).text(), f.expected) << f.name;

    EXPECT_EQ(p.MissingData, '?');
    // Exact comparison of doubles works here because the value is expected to be stored from the
    // same literal, with no arithmetic in between.
    EXPECT_EQ(p.EpsilonValue, 1e-7);
    EXPECT_EQ(p.FrequencyThreshold, 1e-5);
    EXPECT_FALSE(p.LociLabels);
    EXPECT_EQ(p.RunSettings, nullptr);
}

TEST_F(ProfileTest, AFreshProfileHoldsTheResetValues)
{
    ProfileSettings p;
    expect_reset(p);
    // ExtHaplFile is checked here and not in expect_reset, because initialize keeps it: a fresh
    // profile has it empty, while a profile that was reset still holds its earlier file name.
    EXPECT_STREQ(p.ExtHaplFile.text(), "");
}

TEST_F(ProfileTest, TheNamedConstantsHoldTheReadersFallbacks)
{
    EXPECT_EQ(DataTypeDefault, STANDARD);
    EXPECT_EQ(LocusSeparatorDefault, ' ');
    EXPECT_EQ(MissingDataDefault, '?');
    EXPECT_EQ(NbLociDefault, 0);
    EXPECT_STREQ(UsedHaplListDefault.text(), "NONE");
    EXPECT_STREQ(RecessiveAlleleDefault.text(), "null");
    // Pins the numeric values at two points of the enumeration, so inserting or reordering types
    // between them is noticed.
    EXPECT_EQ(static_cast<int>(DNA), 0);
    EXPECT_EQ(static_cast<int>(FREQUENCY), 4);
}

TEST_F(ProfileTest, TheClassWideValuesStartAsTheProcessHoldsThem)
{
    // STANDARD and no separator at process start, not the readers' blank.
    EXPECT_EQ(ProfileSettings::DataType, STANDARD);
    // This holds in a shared process only because the fixture restores both values after each test
    // that changes them.
    EXPECT_EQ(ProfileSettings::LocusSeparator, '\0');
}

TEST_F(ProfileTest, InitializeResetsAllButTheExternalFileAndTheClassWideValues)
{
    ProfileSettings p;
    set_all(p, fake_settings());
    ProfileSettings::DataType = DNA;
    ProfileSettings::LocusSeparator = '\t';
    p.initialize();
    expect_reset(p);
    EXPECT_STREQ(p.ExtHaplFile.text(), "list.txt");
    // A second project of a batch starts with what the first one left.
    EXPECT_EQ(ProfileSettings::DataType, DNA);
    EXPECT_EQ(ProfileSettings::LocusSeparator, '\t');
}

TEST_F(ProfileTest, AssignmentCopiesEveryMemberAndOwnsItsLabels)
{
    ProfileSettings src;
    set_all(src, fake_settings());
    ProfileSettings::DataType = MICROSAT;
    ProfileSettings::LocusSeparator = ';';

    // The target starts at its reset values, all different from those of set_all, so each match
    // below must come from the assignment.
    ProfileSettings dst;
    dst = src;
    EXPECT_STREQ(dst.Title.text(), "t");
    EXPECT_EQ(dst.NbSamples, 4);
    EXPECT_EQ(dst.NbGroups, 2);
    EXPECT_EQ(dst.GenotypicData, 1);
    EXPECT_EQ(dst.GameticPhase, 0);
    EXPECT_EQ(dst.LocusListing, 1);
    EXPECT_EQ(dst.NbLoci, 2);
    EXPECT_EQ(dst.MissingData, '-');
    EXPECT_STREQ(dst.DistMatLabel.text(), "dm");
    EXPECT_STREQ(dst.UsedHaplList.text(), "EXTERN");
    EXPECT_STREQ(dst.ExtHaplFile.text(), "list.txt");
    EXPECT_EQ(dst.Interleave, 1);
    EXPECT_EQ(dst.IndividualLevel, 1);
    EXPECT_EQ(dst.Frequency, 1);
    EXPECT_EQ(dst.RecessiveData, 1);
    EXPECT_STREQ(dst.RecessiveAllele.text(), "000");
    EXPECT_EQ(dst.GivenDistMat, 0);
    EXPECT_EQ(dst.EpsilonValue, 0.5);
    EXPECT_EQ(dst.FrequencyThreshold, 0.25);
    // fake_settings returns the same address throughout one test, so equality shows that the
    // pointer itself was copied.
    EXPECT_EQ(dst.RunSettings, fake_settings());
    // ASSERT rather than EXPECT: the lines below index the array and would dereference null if the
    // labels were missing.
    ASSERT_TRUE(dst.LociLabels);
    EXPECT_NE(dst.LociLabels.get(), src.LociLabels.get());
    EXPECT_STREQ(dst.LociLabels[0].text(), "L1");
    EXPECT_STREQ(dst.LociLabels[1].text(), "L2");
    EXPECT_EQ(ProfileSettings::DataType, MICROSAT);
    EXPECT_EQ(ProfileSettings::LocusSeparator, ';');

    // The copy's strings are its own.
    src.LociLabels[0] = "changed";
    src.Title = "changed";
    EXPECT_STREQ(dst.LociLabels[0].text(), "L1");
    EXPECT_STREQ(dst.Title.text(), "t");
}

TEST_F(ProfileTest, LabelsAreCopiedOnlyWhenThereAreLociAndLabels)
{
    ProfileSettings labelled;
    set_all(labelled, nullptr);

    ProfileSettings counted_without_labels;
    // A count of 3 with no array: a copy guided by NbLoci alone would read labels through a null
    // pointer.
    counted_without_labels.NbLoci = 3;
    ProfileSettings dst;
    set_all(dst, nullptr);   // its old labels are released
    dst = counted_without_labels;
    EXPECT_EQ(dst.NbLoci, 3);
    EXPECT_FALSE(dst.LociLabels);

    ProfileSettings labels_without_count;
    set_all(labels_without_count, nullptr);
    labels_without_count.NbLoci = 0;
    // Refills the target with two labels, so that their absence after the next assignment shows
    // they were dropped and not merely missing beforehand.
    dst = labelled;
    dst = labels_without_count;
    EXPECT_EQ(dst.NbLoci, 0);
    EXPECT_FALSE(dst.LociLabels);

    // Assigned to itself, a profile keeps its labels.
    ProfileSettings& same = labelled;
    // An assignment that released the target's labels before reading the source would lose them
    // here, since both are the same object.
    labelled = same;
    ASSERT_TRUE(labelled.LociLabels);
    EXPECT_STREQ(labelled.LociLabels[1].text(), "L2");
}

// The head of a project file written from a profile at its reset values,
// with the process-start data type and separator.
constexpr char const* default_head =
    "# Project definition generated by Tavimoro \n"
    "\n"
    "\n"
    "[Profile]\n"
    "\tTitle=\"\"\n"
    "\t\tNbSamples=0\n"
    "\t\tGenotypicData=0\n"
    "\t\tGameticPhase=1\n"
    "\t\tIndividualLevel=0\n"
    "\t\tRecessiveData=0\n"
    "\t\tRecessiveAllele=\"null\"\n"
    "\t\tMissingData=\"?\"\n"
    "\n"
    "\t\tDataType = STANDARD\n"
    "\t\tFrequency=ABS\n"
    "\t\tLocusSeparator=NONE\n"
    "\t\tUsedHaplList = NONE\n"
    "\n"
    "\n"
    "[Data]\n";

std::string written(ProfileSettings const& p)
{
    std::ostringstream out;
    out << p;
    return out.str();
}

TEST_F(ProfileTest, TheWriterWritesTheDefaultHead)
{
    ProfileSettings::DataType = STANDARD;
    ProfileSettings::LocusSeparator = '\0';
    ProfileSettings p;
    EXPECT_EQ(written(p), default_head);
}

TEST_F(ProfileTest, TheWriterWritesEveryValueAndTheLabels)
{
    ProfileSettings p;
    set_all(p, nullptr);
    p.Title = "Two samples";
    ProfileSettings::DataType = MICROSAT;
    ProfileSettings::LocusSeparator = '\t';
    // Comparing the whole text also proves what is left out: NbGroups, DistMatLabel and
    // EpsilonValue, for example, are set but have no line. Frequency 1 appears as REL, and the tab
    // separator as the word TAB.
    EXPECT_EQ(written(p),
              "# Project definition generated by Tavimoro \n"
              "\n"
              "\n"
              "[Profile]\n"
              "\tTitle=\"Two samples\"\n"
              "\t\tNbSamples=4\n"
              "\t\tGenotypicData=1\n"
              "\t\tGameticPhase=0\n"
              "\t\tIndividualLevel=1\n"
              "\t\tRecessiveData=1\n"
              "\t\tRecessiveAllele=\"000\"\n"
              "\t\tMissingData=\"-\"\n"
              "\n"
              "\t\tLociLabels = {\n"
              "\t\t\t\"L1\"\n"
              "\t\t\t\"L2\"\n"
              "\t\t}\n"
              "\t\tDataType = MICROSAT\n"
              "\t\tFrequency=REL\n"
              "\t\tLocusSeparator=TAB\n"
              "\t\tUsedHaplList = EXTERN \"list.txt\"\n"
              "\n"
              "\n"
              "[Data]\n");

    // Labels are written only when there are loci and labels.
    p.NbLoci = 0;
    // The label array is still allocated at this point, so the zero count alone suppresses the
    // block.
    EXPECT_EQ(written(p).find("LociLabels"), std::string::npos);
}

// The lines that depend on one value, for each case of that value.
TEST_F(ProfileTest, TheWriterNamesDataTypesSeparatorsAndLists)
{
    struct Case {
        TDataType type;
        char separator;
        char const* list;
        char const* expected_lines;
    };
    // Only the exact text NONE is written as a bare keyword: lower-case "none" is quoted like any
    // other list name. EXTERN is followed by the external file name, here empty because each
    // profile is fresh.
    Case const cases[] = {
        {DNA, ' ', "NONE", "DataType = DNA\n\t\tFrequency=ABS\n\t\tLocusSeparator=WHITESPACE\n\t\tUsedHaplList = NONE\n"},
        {RFLP, ';', "list1", "DataType = RFLP\n\t\tFrequency=ABS\n\t\tLocusSeparator=';'\n\t\tUsedHaplList = \"list1\"\n"},
        {FREQUENCY, '\0', "none", "DataType = FREQUENCY\n\t\tFrequency=ABS\n\t\tLocusSeparator=NONE\n\t\tUsedHaplList = \"none\"\n"},
        {STANDARD, '\t', "EXTERN", "DataType = STANDARD\n\t\tFrequency=ABS\n\t\tLocusSeparator=TAB\n\t\tUsedHaplList = EXTERN \"\"\n"},
    };
    for (auto const& c : cases) {
        ProfileSettings p;
        ProfileSettings::DataType = c.type;
        ProfileSettings::LocusSeparator = c.separator;
        p.UsedHaplList = c.list;
        std::string const out = written(p);
        // The two tabs in front and the [Data] heading behind tie the four lines to the end of the
        // head, so an extra line among or after them fails the search.
        EXPECT_NE(out.find(std::string("\t\t") + c.expected_lines + "\n\n[Data]\n"), std::string::npos)
            << out;
    }
}

}  // namespace
