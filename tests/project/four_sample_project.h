// The four-sample DNA project shared by the project and end-to-end tests:
// haplotypic data drawn from a list of five haplotypes of six sites, the
// AMOVA fixture of the test suite.
#pragma once

namespace tavi_test {

inline constexpr char const* four_sample_project_text = R"(# Four samples of a short DNA fragment
[Profile]
  Title="Four populations"
  NbSamples=4
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'

[Data]
[[HaplotypeDefinition]]
  HaplListName="fragment"
  HaplList={
    H1 ACGTAC
    H2 ACGTAT
    H3 ACTTAT
    H4 GCTTAT
    H5 GCTAAT
}
[[Samples]]
  SampleName="P1"
  SampleSize=9
  SampleData={
    H1 5
    H2 3
    H3 1
}
  SampleName="P2"
  SampleSize=10
  SampleData={
    H1 1
    H2 4
    H3 4
    H4 1
}
  SampleName="P3"
  SampleSize=10
  SampleData={
    H2 1
    H3 2
    H4 4
    H5 3
}
  SampleName="P4"
  SampleSize=10
  SampleData={
    H3 1
    H4 3
    H5 6
}
)";

// The four samples in one group.
inline constexpr char const* one_group_of_four_text = R"(
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "P1"
    "P2"
    "P3"
    "P4"
  }
)";

// The structure of two groups, {P1, P2} and {P3, P4}.
inline constexpr char const* two_groups_of_two_text = R"(
[[Structure]]
  StructureName="Two groups"
  NbGroups=2
  Group={
    "P1"
    "P2"
  }
  Group={
    "P3"
    "P4"
  }
)";

}  // namespace tavi_test
