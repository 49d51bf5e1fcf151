// Tests of the check of the samples before any analysis: the removal of
// entries missing at every locus with the sample's size and counts, the
// table of failed checks, and the later passes over a collection that
// holds a sample without data.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "model/phenotype.h"
#include "model/report_lines.h"
#include "project/population.h"
#include "project/samples.h"
#include "config/settings.h"

namespace {

using Strings = std::vector<std::string>;

char const* const origin = "Samples::verify_data()";
char const* const no_data = "a population has no defined data";

struct Individual {
    std::string first, second;
    double count;
};

// Samples whose allele vectors are built as the run builds them before the
// check: one allele per character, or per piece between separators.
class VerifyTest : public tavi_test::LogDirTest {
protected:
    Samples samples;
    TAlleleDB db{10};
    std::vector<std::unique_ptr<HaploDef>> defs;
    char separator = '\0';

    void SetUp() override
    {
        LogDirTest::SetUp();
        samples.Profile.MissingData = '?';
    }

    HaploDef* definition(std::string const& content, int totalCount = 0)
    {
        defs.push_back(std::make_unique<HaploDef>());
        HaploDef* def = defs.back().get();
        def->id = ("h" + std::to_string(defs.size())).c_str();
        def->content = content.c_str();
        def->totalCount = totalCount;
        def->build_haplovect(&db, separator, 0, 0.1);
        return def;
    }

    // A haplotypic sample of the given contents and counts, each on a
    // definition of its own; the count of distinct entries set as the
    // merging of identical haplotypes would set it.
    Population& add_haplotypic(std::vector<std::pair<std::string, int>> const& entries)
    {
        auto p = std::make_unique<Population>();
        for (auto const& [content, count] : entries) {
            p->haplotypeEntries.Add(new PHaploDef{definition(content, count), count});
            p->sampleSize += count;
        }
        return add(std::move(p), static_cast<int>(entries.size()));
    }

    Population& add_genotypic(std::vector<Individual> const& individuals)
    {
        samples.Profile.GenotypicData = 1;
        auto p = std::make_unique<Population>();
        for (Individual const& ind : individuals) {
            auto ph = std::make_unique<TPhenotype>(my_string("ind"), ind.count);
            ph->alleles1 = ind.first.c_str();
            ph->alleles2 = ind.second.c_str();
            ph->set_pseudo_hapl(pseudo(ind.first), 0);
            ph->set_pseudo_hapl(pseudo(ind.second), 1);
            p->phenotypes.phenotypes.Add(ph.release());
            p->sampleSize += 2 * ind.count;
        }
        return add(std::move(p), static_cast<int>(individuals.size()));
    }

    static Strings contents(Population const& p)
    {
        Strings out;
        for (long k = 0; k < p.haplotypeEntries.count(); ++k)
            out.push_back(std::string(p.haplotypeEntries[k]->def->content.text()) + ":" +
                          std::to_string(p.haplotypeEntries[k]->count));
        return out;
    }

    int reports(char const* where, char const* text)
    {
        return tavi_test::count_reports(log_lines(), "ERROR", where, text);
    }

private:
    Population& add(std::unique_ptr<Population> p, int entries)
    {
        p->numDistinctHaplotypes = entries;
        p->copyWeight = p->sampleSize > 0 ? 1 / p->sampleSize : 0;
        samples.Populations.Add(p.get());
        return *p.release();
    }

    TPopHaplotype pseudo(std::string const& text)
    {
        HaploDef const* def = definition(text);
        TPopHaplotype h;
        for (long i = 0; i < def->alleles.count(); ++i) h.alleles.Add(def->alleles[i]);
        return h;
    }
};

TEST_F(VerifyTest, EmptyCollectionPasses)
{
    EXPECT_EQ(samples.verify_data(), 1);
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

// Entry 2 is missing at every locus: it leaves the sample with its 2 gene
// copies (size 6 - 2 = 4, inverse 1/4), its definition is counted 0 and
// stays listed; "AC?T" is missing at one locus only and stays.
TEST_F(VerifyTest, HaplotypesMissingAtEveryLocusAreRemoved)
{
    Population const& p = add_haplotypic({{"ACGT", 3}, {"????", 2}, {"AC?T", 1}});
    HaploDef const* removed = p.haplotypeEntries[1]->def;
    ASSERT_EQ(samples.verify_data(), 1);
    EXPECT_EQ(contents(p), (Strings{"ACGT:3", "AC?T:1"}));
    EXPECT_EQ(p.sampleSize, 4.0);
    EXPECT_DOUBLE_EQ(p.copyWeight, 0.25);
    EXPECT_EQ(p.numDistinctHaplotypes, 2);
    EXPECT_EQ(removed->totalCount, 0);
    EXPECT_EQ(defs[0]->totalCount, 3);
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

// Individual 2 (count 1) is missing in both gene copies at every locus:
// size 8 - 2 = 6; the relative frequencies become 2/3 and 1/3 over the
// two left. Individual 3 is missing in one copy only and stays.
TEST_F(VerifyTest, IndividualsMissingAtEveryLocusAreRemoved)
{
    Population const& p = add_genotypic({{"AC", "AG", 2}, {"??", "??", 1}, {"??", "AG", 1}});
    ASSERT_EQ(samples.verify_data(), 1);
    MY_TIArrayAsVector<TPhenotype> const& list = p.phenotypes.phenotypes;
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list[1]->alleles1.text(), "??");
    EXPECT_STREQ(list[1]->alleles2.text(), "AG");
    EXPECT_EQ(p.sampleSize, 6.0);
    EXPECT_DOUBLE_EQ(p.copyWeight, 1.0 / 6);
    EXPECT_EQ(p.numDistinctHaplotypes, 2);
    EXPECT_DOUBLE_EQ(list[0]->relFreq, 2.0 / 3);
    EXPECT_DOUBLE_EQ(list[1]->relFreq, 1.0 / 3);
}

// An allele is missing when its name is the missing-data character alone.
TEST_F(VerifyTest, MissingAlleleIsTheMissingCharacterAlone)
{
    separator = ' ';
    Population const& p = add_haplotypic({{"?x ?y", 1}, {"? ?", 1}, {"a b", 1}});
    ASSERT_EQ(samples.verify_data(), 1);
    EXPECT_EQ(contents(p), (Strings{"?x ?y:1", "a b:1"}));
}

TEST_F(VerifyTest, MissingCharacterComesFromTheProfile)
{
    samples.Profile.MissingData = '-';
    Population const& p = add_haplotypic({{"????", 1}, {"----", 1}});
    ASSERT_EQ(samples.verify_data(), 1);
    EXPECT_EQ(contents(p), (Strings{"????:1"}));
}

// The first failed check ends the verification: what was removed before
// stays removed, and later samples are not examined.
TEST_F(VerifyTest, RemovalsBeforeAFailureStay)
{
    Population const& ten = add_haplotypic({{"ACGTACGTAC", 2}, {"??????????", 1}});
    Population const& eleven = add_haplotypic({{"ACGTACGTACG", 2}, {"???????????", 1}});
    EXPECT_EQ(samples.verify_data(), 0);
    EXPECT_EQ(reports(origin, "samples do not have the same number of loci"), 1);
    EXPECT_EQ(contents(ten), (Strings{"ACGTACGTAC:2"}));
    EXPECT_EQ(contents(eleven), (Strings{"ACGTACGTACG:2"}));
}

TEST_F(VerifyTest, LaterSamplesAreNotExaminedAfterAFailure)
{
    add_haplotypic({});
    Population const& second = add_haplotypic({{"AC", 1}, {"??", 1}});
    EXPECT_EQ(samples.verify_data(), 0);
    EXPECT_EQ(contents(second), (Strings{"AC:1", "??:1"}));
}

// The failed checks: {samples, origin, message}; the result is 0 in every
// row. A sample whose every entry is missing has no data left.
TEST_F(VerifyTest, FailedChecks)
{
    struct Case {
        char const* what;
        std::function<void()> build;
        char const* origin;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"haplotypic sample without entries",
         [this] {
             add_haplotypic({{"AC", 1}});
             add_haplotypic({});
         },
         origin, no_data},
        {"genotypic sample without phenotypes",
         [this] {
             add_genotypic({{"AC", "AC", 1}});
             add_genotypic({});
         },
         "Samples::verify_data() ", no_data},
        {"haplotypes of one sample with different numbers of loci",
         [this] { add_haplotypic({{"AC", 1}, {"ACG", 1}}); }, origin,
         "haplotypes have different number of loci"},
        {"phenotypes of one sample with different numbers of loci",
         [this] { add_genotypic({{"AC", "AC", 1}, {"ACG", "ACG", 1}}); }, origin,
         "phenotypes have different number of loci"},
        {"haplotypic samples with different numbers of loci",
         [this] {
             add_haplotypic({{"AC", 1}});
             add_haplotypic({{"ACG", 1}});
         },
         origin, "samples do not have the same number of loci"},
        {"genotypic samples with different numbers of loci",
         [this] {
             add_genotypic({{"AC", "AC", 1}});
             add_genotypic({{"ACG", "ACG", 1}});
         },
         origin, "samples do not have the same number of loci"},
        {"haplotypic sample of missing entries only",
         [this] { add_haplotypic({{"??", 2}, {"??", 1}}); }, origin, no_data},
        {"genotypic sample of missing individuals only",
         [this] { add_genotypic({{"??", "??", 2}}); }, "Samples::verify_data() ", no_data},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        samples.clean();
        samples.Profile.GenotypicData = 0;
        c.build();
        int const before = reports(c.origin, c.message);
        EXPECT_EQ(samples.verify_data(), 0);
        EXPECT_EQ(reports(c.origin, c.message), before + 1);
    }
}

// A sample left without data is reported by every later pass over the
// collection, which goes on without touching it.
TEST_F(VerifyTest, SampleWithoutDataIsSafeForLaterPasses)
{
    TDataType const savedType = ProfileSettings::DataType;
    char const savedSeparator = ProfileSettings::LocusSeparator;
    ProfileSettings::DataType = DNA;
    ProfileSettings::LocusSeparator = ' ';
    add_haplotypic({{"??", 1}});
    add_haplotypic({{"AC", 1}});
    EXPECT_EQ(samples.verify_data(), 0);
    EXPECT_EQ(samples.Populations[0]->haplotypeEntries.count(), 0);
    samples.convert_dna_upper();
    samples.rm_separators();
    settings run;
    run.TaskNumber = 512 | 8192;
    run.HaplAMOVA = 1;
    run.LocByLocAMOVA = 1;
    run.DetectSelectedLoci = 1;
    samples.evaluate_work(run);
    EXPECT_EQ(reports("Samples::convert_dna_upper()", no_data), 1);
    EXPECT_EQ(reports("Samples::rm_separators()", no_data), 1);
    EXPECT_EQ(samples.Populations[0]->evaluate_nb_loci(), 0);
    ProfileSettings::LocusSeparator = savedSeparator;
    ProfileSettings::DataType = savedType;
}

}  // namespace
