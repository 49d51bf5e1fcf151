// Tests of haplotype definitions: validation of contents by data type (text
// and stream forms), the split into alleles, comparison, copying and the
// one-line writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/pointer_array.h"
#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "model/report_lines.h"
#include "project/profile_settings.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// Puts the class-wide data type and separator back after each test.
class HaploDefTest : public tavi_test::LogDirTest {
protected:
    // Type and separator are static, so a value left by one test would reach the next. They are
    // restored before the base class does its own clean-up.
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        tavi_test::LogDirTest::TearDown();
    }

    // Has to run before the reading calls, which take the data type and separator from these
    // static members and not from a parameter.
    static void use(TDataType type, char separator)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
    }

    ProfileSettings profile;   // missing data '?'

private:
    // Initialised when the fixture object is built, which is once per test and before its body can
    // call use().
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
};

// One content read by both forms: the result, the content kept and the
// message reported ("" for none).
struct ContentCase {
    TDataType type;
    char separator;
    char const* text;
    // 1 for accepted, 0 for refused. A refusal need not come with a message: an empty DNA text
    // gives 0 and no report.
    int result;
    char const* content;
    char const* message;
};

class ReadDataTable : public HaploDefTest, public ::testing::WithParamInterface<ContentCase> {
protected:
    void expect_report(char const* message)
    {
        std::vector<std::string> lines = log_lines();
        // The second count rules out further reports from any other origin; for a row without
        // message the log must hold no report at all.
        if (*message) {
            EXPECT_EQ(count_reports(lines, "ERROR", "HaploDef::read_data()", message), 1);
            EXPECT_EQ(count_all_reports(lines), 1);
        } else {
            EXPECT_EQ(count_all_reports(lines), 0);
        }
    }
};

char const* const dna_error = "invalid DNA data";
char const* const rflp_error = "invalid RFLP data";
char const* const microsat_error = "invalid MICROSAT data";

TEST_P(ReadDataTable, TextForm)
{
    ContentCase const& c = GetParam();
    use(c.type, c.separator);
    HaploDef h;
    my_string text(c.text);
    EXPECT_EQ(h.read_data(text, profile), c.result);
    EXPECT_STREQ(h.content.text(), c.content);
    expect_report(c.message);
}

// A text given up to the definition gives the same content and report as
// one that the caller keeps.
TEST_P(ReadDataTable, TextGivenUp)
{
    ContentCase const& c = GetParam();
    use(c.type, c.separator);
    HaploDef h;
    // Old content must be replaced in every row, also where the text is refused or empty and the
    // expected content is "".
    h.content = "previous content";
    my_string text(c.text);
    EXPECT_EQ(h.read_data(std::move(text), profile), c.result);
    EXPECT_STREQ(h.content.text(), c.content);
    expect_report(c.message);
}

TEST_P(ReadDataTable, StreamFormUpToTheLineEnd)
{
    ContentCase const& c = GetParam();
    use(c.type, c.separator);
    HaploDef h;
    // The line end is added because the stream form refuses a content cut off by the end of the
    // input. The second line shows where reading stopped.
    std::istringstream in(std::string(c.text) + "\nnext line\n");
    EXPECT_EQ(h.read_data(in, profile), c.result);
    EXPECT_STREQ(h.content.text(), c.content);
    expect_report(c.message);
    // After an accepted content the line end has been consumed and the next read starts on the
    // following line. For refused rows the position is left open.
    if (c.result == 1) {
        std::string rest;
        std::getline(in, rest);
        EXPECT_EQ(rest, "next line");
    }
}

// A text made only of the characters kept as they stand is taken at once
// with the same content and result as read_data gives it; the others hold a
// character that read_data drops or refuses.
TEST_P(ReadDataTable, KeptTextTakenAtOnce)
{
    ContentCase const& c = GetParam();
    use(c.type, c.separator);
    // Must come after use(): the profile is the same for every row, so the table of kept
    // characters can differ only through the static type and separator.
    std::array<bool, 256> const kept = kept_characters(profile);
    std::string const text(c.text);
    // The cast keeps the index within 0 to 255 where char is signed. For an empty text all_of is
    // true, so the empty rows also go through read_kept_data.
    bool const all_kept =
        std::all_of(text.begin(), text.end(), [&](char ch) { return kept[static_cast<unsigned char>(ch)]; });
    // A row with a character outside the table must show its effect, either as a message or as a
    // changed content: "AC G" becomes "ACG", and "AC5G" is refused. If neither happened, the
    // character was in fact kept and the table is wrong.
    if (!all_kept) {
        EXPECT_TRUE(*c.message || c.content != text) << "a character read_data keeps is not counted as kept";
        return;
    }
    HaploDef h;
    my_string given(c.text);
    EXPECT_EQ(h.read_kept_data(std::move(given), profile), c.result);
    EXPECT_STREQ(h.content.text(), c.content);
    expect_report(c.message);
}

// Every row runs through all four tests above. A refused text leaves what was read before the
// offending character, so "AC5G" gives "AC" and "124 13a" gives "124 13". DNA drops blanks but
// refuses a tab, while MICROSAT and STANDARD keep blanks as separators and trim those at the end.
// An empty text is refused without a report for DNA and RFLP but accepted for STANDARD, where '#'
// is also plain content.
INSTANTIATE_TEST_SUITE_P(
    Contents, ReadDataTable,
    ::testing::Values(
        ContentCase{DNA, '\0', "AC-G?", 1, "AC-G?", ""},
        ContentCase{DNA, '\0', "AC G", 1, "ACG", ""},
        ContentCase{DNA, '\0', "ACGT # comment", 1, "ACGT", ""},
        ContentCase{DNA, '\0', "ACGT # a+b", 0, "ACGT", dna_error},   // checked after the '#'
        ContentCase{DNA, '\0', "ACXG", 1, "ACXG", ""},
        ContentCase{DNA, '\0', "AC5G", 0, "AC", dna_error},
        ContentCase{DNA, '\0', "AC\tG", 0, "AC", dna_error},
        ContentCase{DNA, '\0', "", 0, "", ""},
        ContentCase{DNA, '\0', "  # only a comment", 0, "", ""},
        ContentCase{RFLP, '\0', "0110-1", 1, "0110-1", ""},
        ContentCase{RFLP, '\0', "0120", 0, "01", rflp_error},
        ContentCase{RFLP, '\0', "", 0, "", ""},
        ContentCase{MICROSAT, ' ', "124 130 ?", 1, "124 130 ?", ""},
        ContentCase{MICROSAT, ' ', "124 130 ", 1, "124 130", ""},
        ContentCase{MICROSAT, ' ', "124 13a", 0, "124 13", microsat_error},
        ContentCase{MICROSAT, ' ', "-1", 0, "", microsat_error},
        ContentCase{MICROSAT, ';', "12;7 # 99", 1, "12;7", ""},
        ContentCase{MICROSAT, ' ', "  # 12", 0, "", ""},
        ContentCase{MICROSAT, ' ', "12 # x", 0, "12 ", microsat_error},
        ContentCase{MICROSAT, ' ', "   ", 0, "", ""},   // blank separators only: nothing left
        ContentCase{STANDARD, ' ', "A B  ", 1, "A B", ""},
        ContentCase{STANDARD, ' ', "A B\t", 1, "A B\t", ""},   // trimmed only after a blank
        ContentCase{STANDARD, ' ', "", 1, "", ""},
        ContentCase{STANDARD, ' ', "# c", 1, "# c", ""}));

TEST_F(HaploDefTest, TextFormStopsAtALineEnd)
{
    use(DNA, '\0');
    HaploDef h;
    // The '+' would be refused in DNA data, so the result 1 shows that nothing after the line end
    // is looked at.
    my_string text("AC\nX+");
    EXPECT_EQ(h.read_data(text, profile), 1);
    EXPECT_STREQ(h.content.text(), "AC");
}

TEST_F(HaploDefTest, StreamFormRefusesAContentCutByTheEndOfTheInput)
{
    HaploDef h;
    use(DNA, '\0');
    std::istringstream dna("ACGT");
    EXPECT_EQ(h.read_data(dna, profile), 0);
    // Checked before the microsatellite case, since the log is shared by the whole test. For DNA
    // the cut gives 0 without a report, whereas MICROSAT below also reports an error.
    EXPECT_EQ(count_all_reports(log_lines()), 0);

    use(MICROSAT, ' ');
    std::istringstream microsat("12 13");
    EXPECT_EQ(h.read_data(microsat, profile), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "HaploDef::read_data()", microsat_error), 1);

    use(STANDARD, ' ');
    std::istringstream standard("A B");
    EXPECT_EQ(h.read_data(standard, profile), 0);
}

TEST_F(HaploDefTest, FrequencyDataKeepNoContent)
{
    use(FREQUENCY, ' ');
    HaploDef h;
    my_string text("A B");
    EXPECT_EQ(h.read_data(text, profile), 1);
    EXPECT_STREQ(h.content.text(), "");

    // The stream form only skips the comments before the next entry.
    h.content = "old";
    std::istringstream in("   # a comment\n  h2 3\n");
    EXPECT_EQ(h.read_data(in, profile), 1);
    EXPECT_STREQ(h.content.text(), "");
    std::string rest;
    // The comment line and the blanks that lead the next line are consumed, so what remains starts
    // right at the next entry.
    std::getline(in, rest);
    EXPECT_EQ(rest, "h2 3");
}

TEST_F(HaploDefTest, ConstructionAndWriter)
{
    HaploDef h;
    EXPECT_EQ(h.matrixRow, -1);
    EXPECT_EQ(h.totalCount, 0);
    EXPECT_EQ(h.alleles.count(), 0);
    // Reading past the last allele gives null, so an index beyond the end can be tested without
    // asking for the count.
    EXPECT_EQ(h.alleles[0], nullptr);

    // Without content the writer puts one blank before the identifier; with content it writes
    // identifier, tab and content, and no leading blank.
    h.id = "h1";
    std::ostringstream bare;
    bare << h;
    EXPECT_EQ(bare.str(), " h1");
    h.content = "ACGT";
    std::ostringstream full;
    full << h;
    EXPECT_EQ(full.str(), "h1\tACGT");
}

// The allele names of a definition, locus by locus.
std::vector<std::string> allele_names(HaploDef const& h)
{
    std::vector<std::string> out;
    for (long k = 0; k < h.alleles.count(); ++k) out.emplace_back(h.alleles[k]->name.text());
    return out;
}

TEST_F(HaploDefTest, SplitsAtTheSeparatorSkippingEmptyPieces)
{
    TAlleleDB db(10);
    HaploDef h;
    // The leading, doubled and trailing blanks would each give an empty piece. None may take up a
    // locus, so B has to land at locus 1.
    h.content = " A  B ";
    h.build_haplovect(&db, ' ', 0, 0.1);
    EXPECT_EQ(allele_names(h), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(db.loci.count(), 2);
    EXPECT_EQ(h.alleles[0], db.loci[0]->alleles[0]);
    EXPECT_EQ(h.alleles[1], db.loci[1]->alleles[0]);
    EXPECT_EQ(h.alleles[1]->locusIndex, 1);
    // The last argument of build_haplovect is the weight added to each allele met, here once.
    EXPECT_DOUBLE_EQ(h.alleles[0]->count, 0.1);
}

TEST_F(HaploDefTest, SplitsIntoOneLocusPerCharacterWithoutSeparator)
{
    TAlleleDB db(10);
    HaploDef h;
    h.content = "AAG";
    h.build_haplovect(&db, '\0', 0, 0.1);
    EXPECT_EQ(allele_names(h), (std::vector<std::string>{"A", "A", "G"}));
    // Alleles belong to their locus, so the two A's are separate objects although their names are
    // equal.
    EXPECT_NE(h.alleles[0], h.alleles[1]);   // the same letter at two loci
    EXPECT_EQ(h.alleles[2], db.loci[2]->alleles[0]);
    EXPECT_EQ(h.alleles[2]->locusIndex, 2);

    // Building again drops the old pointers and adds the weight once more.
    h.build_haplovect(&db, '\0', 0, 0.1);
    EXPECT_EQ(h.alleles.count(), 3);
    EXPECT_EQ(db.loci.count(), 3);
    // The definition again has three alleles, not six, but the database keeps what the first build
    // added: 0.1 + 0.1 = 0.2.
    EXPECT_DOUBLE_EQ(h.alleles[0]->count, 0.2);
}

TEST_F(HaploDefTest, ComparesByAlleleObjects)
{
    TAlleleDB db(10);
    // All definitions are built over one database, so equal names at the same locus lead to the
    // same allele object. The comparison by objects depends on that.
    auto built = [&db](char const* id, char const* content) {
        auto h = std::make_unique<HaploDef>();
        h->id = id;
        h->content = content;
        h->build_haplovect(&db, ' ', 0, 0.1);
        return h;
    };
    auto a = built("a", "1 2 3");
    auto same = built("other id", "1 2 3");
    auto different = built("c", "1 5 3");
    auto shorter = built("d", "1 2");
    HaploDef empty;

    // The comparison walks the loci of the object it is called on, so it is not symmetric: "1 2 3"
    // against "1 2" fails for want of a third allele, the reverse succeeds, and a definition
    // without loci agrees with any other.
    EXPECT_EQ(a->hasSameAllelicContent(*same), 1);
    EXPECT_EQ(a->hasSameAllelicContent(*different), 0);
    EXPECT_EQ(a->hasSameAllelicContent(*shorter), 0);
    EXPECT_EQ(shorter->hasSameAllelicContent(*a), 1);   // extra loci of the other are not looked at
    EXPECT_EQ(empty.hasSameAllelicContent(*a), 1);
    EXPECT_DOUBLE_EQ(a->alleles[0]->count, 0.4);         // four definitions gave "1" at locus 0
}

TEST_F(HaploDefTest, CopyingSharesTheAlleleObjects)
{
    TAlleleDB db(10);
    HaploDef source;
    source.id = "h1";
    source.content = "AC";
    source.matrixRow = 4;
    source.totalCount = 7;
    source.build_haplovect(&db, '\0', 0, 0.1);

    auto copy = std::make_unique<HaploDef>(source);
    EXPECT_STREQ(copy->id.text(), "h1");
    EXPECT_STREQ(copy->content.text(), "AC");
    EXPECT_EQ(copy->matrixRow, 4);
    EXPECT_EQ(copy->totalCount, 7);
    EXPECT_EQ(copy->alleles.count(), 2);
    EXPECT_EQ(copy->hasSameAllelicContent(source), 1);
    EXPECT_EQ(source.hasSameAllelicContent(*copy), 1);

    // Assigning a definition to itself through a second name must not drop its alleles before they
    // are copied.
    HaploDef& alias = *copy;
    *copy = alias;
    EXPECT_EQ(copy->alleles.count(), 2);
    EXPECT_EQ(copy->alleles[0], source.alleles[0]);

    // A copy of a copy answers from its own content once the copies it came
    // from are gone.
    HaploDef last;
    last = *copy;
    // Both steps come before the alleles are read: one definition is destroyed and the other has a
    // new content. An answer that still leaned on either would not give A and C.
    copy.reset();
    source.content = "GG";
    EXPECT_EQ(last.alleles[0], db.loci[0]->alleles[0]);
    EXPECT_EQ(last.alleles[1], db.loci[1]->alleles[0]);
}

// Without a separator the alleles are derived from the content; they are
// the very objects the one-character insertion returns, for first and later
// definitions, and appending a pointer keeps those already held.
TEST_F(HaploDefTest, DerivedAllelesAreTheInsertedObjects)
{
    TAlleleDB db(10);
    // Filled one character at a time by InsertAllPos, next to db, which is filled by
    // build_haplovect. Objects of two databases can't be compared by address, so name, position
    // and count are compared instead.
    TAlleleDB reference(10);
    std::vector<std::unique_ptr<HaploDef>> defs;
    for (char const* content : {"ACGT", "ACGA", "TCGA", "AAAA"}) {
        defs.push_back(std::make_unique<HaploDef>());
        defs.back()->content = content;
        defs.back()->build_haplovect(&db, '\0', 0, 0.1);
        double w = 0.1;
        for (int p = 0; p < 4; ++p) {
            int const position = reference.InsertAllPos(p, content[p], w, 0);
            TAllele const* const expected = reference.loci[p]->alleles[position];
            TAllele const* const derived = defs.back()->alleles[p];
            ASSERT_NE(derived, nullptr);
            EXPECT_STREQ(derived->name.text(), expected->name.text());
            EXPECT_EQ(db.loci[p]->get_allele_index(derived), position);
            // Compared after each definition, so the running sums must agree too: A at locus 0
            // stands at 0.1, 0.2 and, after "TCGA" has passed it by, 0.3.
            EXPECT_DOUBLE_EQ(derived->count, expected->count);
        }
    }
    // "ACGT" and "ACGA" differ at the last locus only, while the second and third definitions
    // share the A found there.
    EXPECT_EQ(defs[0]->hasSameAllelicContent(*defs[1]), 0);
    EXPECT_EQ(defs[1]->alleles[3], defs[2]->alleles[3]);
    EXPECT_EQ(defs[3]->alleles[4], nullptr);   // past the loci

    // This allele stands in no locus of the database and lives on the stack, so the definition may
    // only point at it and must not delete it. Adding it has to keep the four derived alleles at
    // indices 0 to 3 and put the new pointer at 4.
    TAllele extra("X", 0.0, 4);
    defs[0]->alleles.Add(&extra);
    EXPECT_EQ(defs[0]->alleles.count(), 5);
    EXPECT_EQ(defs[0]->alleles[0], db.loci[0]->alleles[0]);
    EXPECT_EQ(defs[0]->alleles[4], &extra);
}

TEST_F(HaploDefTest, ListsFindDefinitionsByIdentifier)
{
    MY_TIArrayAsVector<HaploDef> list(5, 5);
    for (char const* id : {"h1", "h2"}) {
        auto h = std::make_unique<HaploDef>();
        h->id = id;
        list.Add(h.release());
    }
    HaploDef probe;
    probe.id = "h2";
    // The stored definitions have no content, so a match despite this text shows that the
    // identifier alone decides. An identifier not in the list gives INT_MAX, not -1.
    probe.content = "whatever";
    EXPECT_EQ(list.Find(&probe), 1);
    probe.id = "h3";
    EXPECT_EQ(list.Find(&probe), INT_MAX);
}

}  // namespace
