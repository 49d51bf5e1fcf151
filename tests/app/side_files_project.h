// A project shared by the end-to-end tests of the result directory: two
// DNA samples of three diploid individuals at six sites, gametic phase
// unknown. Its runs can write files of every kind beside the document:
// spectra with their bootstrap replicates (bootSFS/), allele-frequency
// tables and the Gibbs sampler's phase files (PhaseDistribution/).
#pragma once

namespace tavi_test {

inline constexpr char const* side_files_project = R"([Profile]
Title="side"
NbSamples=2
DataType=DNA
GenotypicData=1
GameticPhase=0
RecessiveData=0
LocusSeparator=NONE
MissingData='?'
[Data]
[[Samples]]
SampleName="G1"
SampleSize=3
SampleData={
I1 1 ACGTAC
     ACGAAC
I2 1 ACGTAC
     TCGTAA
I3 1 ACGTAC
     ACGTAC
}
SampleName="G2"
SampleSize=3
SampleData={
J1 1 ACGAAC
     ACGAAC
J2 1 TCGTAA
     ACGTAC
J3 1 TCGAAC
     TCGAAC
}
)";

}  // namespace tavi_test
