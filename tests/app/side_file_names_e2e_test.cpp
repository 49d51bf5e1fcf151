// Names in the files written beside the result document: the result
// document escapes allele names holding markup characters, while the
// sampler's phase files, which are read back as projects, keep them as the
// project wrote them.
#include <gtest/gtest.h>

#include <string>

#include "app/tavicore_fixture.h"

namespace {

// Four unphased STANDARD genotypes at two loci, alleles "x&y" and "a<b"
// among them; three individuals are heterozygous at both loci.
std::string const project = R"([Profile]
NbSamples=1
DataType=STANDARD
GenotypicData=1
GameticPhase=0
LocusSeparator=WHITESPACE
MissingData='?'
[Data]
[[Samples]]
SampleName="A"
SampleSize=4
SampleData={
i1 1 x&y a<b
     z   c
i2 1 x&y c
     z   a<b
i3 1 z   a<b
     x&y c
i4 1 x&y c
     x&y c
}
)";

class SideFileNames : public TavicoreTest {};

TEST_F(SideFileNames, PhaseFilesKeepAlleleNamesAsWritten)
{
    write_file("p.tvp", project);
    write_file("p.tvs", "TaskNumber=8\nXMLOutput=1\nGibbsInferGamPhase=1\nGibbsOutputGamPhase=1\nGibbsBurnIn=20\n"
                        "GibbsSamplingInterval=2\nGibbsNumSamples=3\n");
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string const doc = read_file("p.res/p.xml");
    // The sampler draws the phases, so which alleles share a haplotype may
    // differ from run to run: each name is looked for on its own.
    EXPECT_NE(doc.find("x&amp;y "), std::string::npos);
    EXPECT_NE(doc.find("a&lt;b "), std::string::npos);
    EXPECT_EQ(doc.find("x&y"), std::string::npos);
    for (char const* file : {"QMS_Best_Phases.tvp", "QMS_EstimatedPhase#0.tvp"}) {
        SCOPED_TRACE(file);
        std::string const phases = read_file(std::string("p.res/PhaseDistribution/") + file);
        EXPECT_NE(phases.find("x&y "), std::string::npos) << phases;
        EXPECT_NE(phases.find("a<b "), std::string::npos) << phases;
        EXPECT_EQ(phases.find("&amp;"), std::string::npos);
    }
}

}  // namespace
