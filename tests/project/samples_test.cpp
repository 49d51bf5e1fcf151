// Tests of the collection-wide operations of the sample collection: the
// upper-casing and joining of sequence data, the allele-database pointers,
// the work estimate of the progress counters, emptying, and the writer of
// the "[[Samples]]" subsection read back by the reader.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "model/phenotype.h"
#include "project/population.h"
#include "project/samples_fixture.h"
#include "config/settings.h"

namespace {

using Strings = std::vector<std::string>;

class SamplesPassTest : public tavi_test::SamplesTest {
protected:
    std::vector<std::unique_ptr<HaploDef>> defs;

    // A haplotypic sample whose entries (count 1) refer to new definitions
    // with the given contents.
    Population& add_haplotypic(std::vector<std::string> const& contents)
    {
        auto p = std::make_unique<Population>();
        for (std::string const& c : contents) {
            defs.push_back(std::make_unique<HaploDef>());
            defs.back()->content = c.c_str();
            p->haplotypeEntries.Add(new PHaploDef{defs.back().get(), 1});
        }
        samples.Populations.Add(p.get());
        return *p.release();
    }

    // A genotypic sample with one phenotype per pair of gene copies.
    Population& add_genotypic(std::vector<std::pair<std::string, std::string>> const& copies)
    {
        auto p = std::make_unique<Population>();
        for (auto const& [first, second] : copies) {
            auto ph = std::make_unique<TPhenotype>(my_string("ind"), 1.0);
            ph->alleles1 = first.c_str();
            ph->alleles2 = second.c_str();
            p->phenotypes.phenotypes.Add(ph.release());
        }
        samples.Populations.Add(p.get());
        return *p.release();
    }

    Strings contents() const
    {
        Strings out;
        for (auto const& d : defs) out.push_back(d->content.text());
        return out;
    }

    static Strings copies(Population const& p)
    {
        Strings out;
        for (long k = 0; k < p.phenotypes.phenotypes.count(); ++k) {
            out.push_back(p.phenotypes.phenotypes[k]->alleles1.text());
            out.push_back(p.phenotypes.phenotypes[k]->alleles2.text());
        }
        return out;
    }
};

// Only DNA sequences are upper-cased, letters a to z only.
TEST_F(SamplesPassTest, UpperCasingTouchesDnaOnly)
{
    for (TDataType type : {DNA, RFLP, MICROSAT, STANDARD, FREQUENCY}) {
        SCOPED_TRACE(type);
        samples.clean();
        defs.clear();
        use(type, '\0');
        add_haplotypic({"acgt-?n", "aCgT"});
        samples.convert_dna_upper();
        EXPECT_EQ(contents(), type == DNA ? (Strings{"ACGT-?N", "ACGT"}) : (Strings{"acgt-?n", "aCgT"}));
    }
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

TEST_F(SamplesPassTest, UpperCasingOfGenotypesTakesBothGeneCopies)
{
    samples.Profile.GenotypicData = 1;
    Population const& p = add_genotypic({{"acgt", "ccgt"}, {"aagt", "Acgt"}});
    samples.convert_dna_upper();
    EXPECT_EQ(copies(p), (Strings{"ACGT", "CCGT", "AAGT", "ACGT"}));
}

// A sample without data stops the pass: the samples after it stay as read.
TEST_F(SamplesPassTest, SampleWithoutDataStopsUpperCasing)
{
    add_haplotypic({"ac"});
    add_haplotypic({});
    add_haplotypic({"gt"});
    samples.convert_dna_upper();
    EXPECT_EQ(contents(), (Strings{"AC", "gt"}));
    EXPECT_EQ(reports("ERROR", "Samples::convert_dna_upper()", "a population has no defined data"), 1);
}

// The locus separator of DNA and RFLP data was turned into blanks in the
// cleaned project file: the blanks (and tabs) go, then the separator.
TEST_F(SamplesPassTest, SeparatorRemovalJoinsDnaAndRflpLoci)
{
    struct Case {
        TDataType type;
        char separator;
        Strings expected;
    };
    std::vector<Case> const cases = {
        {DNA, ' ', {"ACGT", "A-C"}},
        {RFLP, ',', {"ACGT", "A-C"}},
        {DNA, '\0', {"AC G\tT", "A - C"}},     // the reader already cleared it
        {MICROSAT, ' ', {"AC G\tT", "A - C"}},
        {STANDARD, ' ', {"AC G\tT", "A - C"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        samples.clean();
        defs.clear();
        use(c.type, c.separator);
        add_haplotypic({"AC G\tT", "A - C"});
        samples.rm_separators();
        EXPECT_EQ(contents(), c.expected);
        EXPECT_EQ(ProfileSettings::LocusSeparator, '\0');
    }
}

TEST_F(SamplesPassTest, SeparatorRemovalOfGenotypes)
{
    use(RFLP, ' ');
    samples.Profile.GenotypicData = 1;
    Population const& p = add_genotypic({{"01 10", "1 1 0"}});
    samples.rm_separators();
    EXPECT_EQ(copies(p), (Strings{"0110", "110"}));
}

TEST_F(SamplesPassTest, SeparatorRemovalOnAnEmptyCollectionOnlyClearsTheSeparator)
{
    use(DNA, ' ');
    samples.rm_separators();
    EXPECT_EQ(ProfileSettings::LocusSeparator, '\0');
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

// A sample without data stops the removal and the separator stays.
TEST_F(SamplesPassTest, SampleWithoutDataStopsSeparatorRemoval)
{
    use(DNA, ' ');
    add_haplotypic({"A C"});
    add_haplotypic({});
    add_haplotypic({"G T"});
    samples.rm_separators();
    EXPECT_EQ(contents(), (Strings{"AC", "G T"}));
    EXPECT_EQ(ProfileSettings::LocusSeparator, ' ');
    EXPECT_EQ(reports("ERROR", "Samples::rm_separators()", "a population has no defined data"), 1);
}

TEST_F(SamplesPassTest, AlleleDatabaseGoesToEverySample)
{
    TAlleleDB db{10};
    add_haplotypic({"A"});
    add_haplotypic({"C"});
    samples.init_all_pointers(&db);
    EXPECT_EQ(samples.Populations[0]->alleleDB, &db);
    EXPECT_EQ(samples.Populations[1]->alleleDB, &db);
}

// The work estimate, worked out by hand from the settings of each row:
// k = 3 levels (4 with the individual level), L = 10 loci in the first
// sample, n = 3 samples (3 pairs), 4 loci in its allele database.
TEST_F(SamplesPassTest, WorkEstimate)
{
    struct Case {
        char const* what;
        std::int64_t task;
        int haplAmova, locByLoc, individuals, detect;
        std::int64_t popDiffSteps;
        double expected;
    };
    std::vector<Case> const cases = {
        {"no collection-wide task", 0, 1, 1, 0, 0, 100000, 0},
        {"AMOVA of haplotypes: 3 x 1000 / 100", 512, 1, 0, 0, 0, 100000, 30},
        {"and locus by locus: + 3 x 10 x 1000 / 100", 512, 1, 1, 0, 0, 100000, 330},
        {"with the individual level: 4 x 1000 / 100 + 4 x 10 x 1000 / 100", 512, 1, 1, 1, 0, 100000, 440},
        {"AMOVA settings without the AMOVA task", 0, 1, 1, 1, 0, 100000, 0},
        {"exact test, 20000 steps: (1 + 3) x 20000 / 1000", 8192, 0, 0, 0, 0, 20000, 80},
        {"exact test, 19999 steps: (1 + 3) x 19999 / 500", 8192, 0, 0, 0, 0, 19999, 4 * 19999 / 500.0},
        {"outlier scan: 10 x 20000 + 3 x 4", 0, 0, 0, 0, 1, 100000, 200012},
        {"AMOVA and exact test add up", 512 | 8192, 1, 0, 0, 0, 20000, 110},
    };
    TAlleleDB definitionLoci{10};
    TAlleleDB db{10};
    for (int locus = 0; locus < 4; ++locus) db.InsertAllPos(locus, my_string("A"), 1.0);
    Population& first = add_haplotypic({"ACGTACGTAC"});
    defs[0]->build_haplovect(&definitionLoci, '\0', 0, 0.1);
    first.alleleDB = &db;
    add_haplotypic({"A"});
    add_haplotypic({"A"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        run.TaskNumber = c.task;
        run.NumPermutationsAMOVA = 1000;
        run.HaplAMOVA = c.haplAmova;
        run.LocByLocAMOVA = c.locByLoc;
        run.IncludeIndividualLevel = c.individuals;
        run.NumPermutPopDiff = c.popDiffSteps;
        run.DetectSelectedLoci = c.detect;
        run.NumberOfSimsForFDist2 = 20000;
        settings::global_work_done = 7;
        samples.evaluate_work(run);
        EXPECT_DOUBLE_EQ(settings::global_work_to_do, c.expected);
        EXPECT_EQ(settings::global_work_done, 0);
    }
}

// Every sample adds the work of its own analyses before the collection-wide
// ones are added. By hand, for 3 samples of 6, 2 and 2 loci, the
// Hardy-Weinberg test over all loci with 100000 steps (L x 100000 / 1000 =
// 100 L per sample) and pairwise FST with 1000 permutations (1000 / 100 =
// 10 per sample, and 3 pairs x 10 for the collection):
// (600 + 10) + (200 + 10) + (200 + 10) + 30 = 1060.
TEST_F(SamplesPassTest, WorkEstimateAddsEverySamplesOwnWork)
{
    TAlleleDB loci{10};
    add_haplotypic({"ACGTAC"});
    add_haplotypic({"AC"});
    add_haplotypic({"GT"});
    for (auto const& d : defs) d->build_haplovect(&loci, '\0', 0, 0.1);
    run.TaskNumber = 32 | 1024;
    run.MakeHWExactTest = 1;
    run.TypeOfTestHW = 0;
    run.MarkovChainStepsHW = 100000;
    run.NumPermutationsFST = 1000;
    samples.evaluate_work(run);
    EXPECT_DOUBLE_EQ(settings::global_work_to_do, 1060);
}

// Without samples there are no loci and no pairs: only the per-test
// constants remain.
TEST_F(SamplesPassTest, WorkEstimateOfAnEmptyCollection)
{
    run.TaskNumber = 512 | 8192;
    run.HaplAMOVA = 1;
    run.LocByLocAMOVA = 1;
    run.NumPermutationsAMOVA = 1000;
    run.NumPermutPopDiff = 20000;
    run.DetectSelectedLoci = 1;
    run.NumberOfSimsForFDist2 = 10;
    samples.evaluate_work(run);
    EXPECT_DOUBLE_EQ(settings::global_work_to_do, 30 + 20 + 100);
}

TEST_F(SamplesPassTest, CleanEmptiesTheListAndKeepsTheRest)
{
    samples.clean();
    EXPECT_EQ(samples.count(), 0);
    samples.Profile.NbSamples = 4;
    samples.NbDifferentHaplotypes = 3;
    add_haplotypic({"A"});
    add_haplotypic({"C"});
    long const capacity = samples.Populations.capacity();
    samples.clean();
    EXPECT_EQ(samples.count(), 0);
    EXPECT_EQ(samples.Populations.capacity(), capacity);
    EXPECT_EQ(samples.Profile.NbSamples, 4);
    EXPECT_EQ(samples.NbDifferentHaplotypes, 3);
}

TEST_F(SamplesPassTest, NewCollectionIsEmpty)
{
    Samples fresh;
    EXPECT_EQ(fresh.count(), 0);
    EXPECT_EQ(fresh.Populations.capacity(), 20);
    EXPECT_EQ(fresh.Populations.delta(), 20);
    EXPECT_EQ(fresh.NbDifferentHaplotypes, 0);
    EXPECT_FALSE(fresh.GroupLevel);
    EXPECT_EQ(fresh.NbMutations, 0);
}

// The writer frames the sample blocks with the subsection header; what it
// writes reads back into the same samples.
TEST_F(SamplesPassTest, WrittenSamplesReadBack)
{
    profile.NbSamples = 2;
    ASSERT_EQ(read(tavi_test::block("pop 1", "5", {"h1 3 ACGT", "h2 2 ACGA"}) +
                   tavi_test::block("pop2", "4", {"h3 1 TTTT", "h4 3 TCGA"})),
              1);
    std::ostringstream out;
    out << samples;
    std::string const text = out.str();
    EXPECT_EQ(text.substr(0, 15), "\n\t[[Samples]]\n\n");
    EXPECT_EQ(text.substr(text.size() - 4), "}\n\n\n");

    Samples again;
    Haplo_DB otherList;
    write_file("written.tvp", text);
    std::ifstream in(dir / "written.tvp");
    int lines = 0;
    ASSERT_EQ(again.NewReadSamples(in, profile, otherList, lines, line, nameSeen, sizeSeen, dataSeen), 1);
    ASSERT_EQ(again.count(), 2);
    for (long i = 0; i < 2; ++i) {
        Population const& a = *samples.Populations[i];
        Population const& b = *again.Populations[i];
        EXPECT_STREQ(a.name.text(), b.name.text());
        EXPECT_EQ(a.sampleSize, b.sampleSize);
        ASSERT_EQ(a.haplotypeEntries.count(), b.haplotypeEntries.count());
        for (long k = 0; k < a.haplotypeEntries.count(); ++k) {
            EXPECT_STREQ(a.haplotypeEntries[k]->def->id.text(), b.haplotypeEntries[k]->def->id.text());
            EXPECT_STREQ(a.haplotypeEntries[k]->def->content.text(), b.haplotypeEntries[k]->def->content.text());
            EXPECT_EQ(a.haplotypeEntries[k]->count, b.haplotypeEntries[k]->count);
        }
    }
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

TEST_F(SamplesPassTest, WrittenGenotypesReadBack)
{
    profile.NbSamples = 1;
    profile.GenotypicData = 1;
    ASSERT_EQ(read("SampleName=\"g\"\nSampleSize=2\nSampleData={\n i1 1 ACGT\n    ACGA\n i2 1 TTGT\n    ACGT\n}\n"),
              1);
    std::ostringstream out;
    out << samples;
    Samples again;
    write_file("written.tvp", out.str());
    std::ifstream in(dir / "written.tvp");
    int lines = 0;
    ASSERT_EQ(again.NewReadSamples(in, profile, list, lines, line, nameSeen, sizeSeen, dataSeen), 1);
    ASSERT_EQ(again.count(), 1);
    Population const& b = *again.Populations[0];
    EXPECT_EQ(copies(b), copies(*samples.Populations[0]));
    EXPECT_EQ(copies(b), (Strings{"ACGT", "ACGA", "TTGT", "ACGT"}));
    EXPECT_EQ(b.sampleSize, 4.0);
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

}  // namespace
