// A project shared by the end-to-end tests of the structure analyses: two
// DNA samples of three individuals each, gametic phase unknown. Its
// two-sample AMOVA (FST 0.19000) is worked out in the AMOVA tests.
#pragma once

namespace tavi_test {

inline constexpr char const* genotypic_project = R"([Profile]
  Title="Two genotypic samples"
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
    I1 1 ACGT
         ACGA
    I2 1 ACGT
         TCGT
    I3 1 ACGT
         ACGT
}
  SampleName="G2"
  SampleSize=3
  SampleData={
    J1 1 ACGA
         ACGA
    J2 1 TCGT
         ACGT
    J3 1 TCGA
         TCGA
}
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "G1"
    "G2"
  }
)";

}  // namespace tavi_test
