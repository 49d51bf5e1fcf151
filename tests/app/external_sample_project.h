// A project shared by the end-to-end tests of the cleaned copies: two DNA
// samples, the first of them in an external file, so that a run makes two
// copies (the project's and the external file's).
#pragma once

namespace tavi_test {

inline constexpr char const* external_sample_project = R"([Profile]
  Title="two samples"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData= EXTERN "a.txt"
  SampleName="B"
  SampleSize=4
  SampleData={
    b1 1 ACTTACGTAT
    b2 3 ACGTACGTAC
  }
)";

}  // namespace tavi_test
