// Small DNA projects shared by the end-to-end tests of the DNA analyses.
#pragma once

namespace tavi_test {

// One DNA sample of four gene copies: h1 three times, h2 once. The two
// sequences differ at site 5 (A/G, a transition) and site 10 (C/A, a
// transversion).
inline char const* const one_dna_sample = R"([Profile]
  Title="One DNA sample"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="fragment"
  HaplList={
    h1 ACGTACGTAC
    h2 ACGTGCGTAA
}
[[Samples]]
  SampleName="S1"
  SampleSize=4
  SampleData={
    h1 3
    h2 1
}
)";

}  // namespace tavi_test
