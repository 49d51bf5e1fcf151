// Fuzz target: the distance-matrix subsection (its keywords and its data),
// after a valid profile and before a valid sample.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    if (!fuzz::hermetic(data, size)) return -1;
    std::string text = "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                       "[Data]\n[[DistanceMatrix]]\n";
    text.append(reinterpret_cast<char const*>(data), size);
    text += "\n[[Samples]]\nSampleName=\"a\"\nSampleSize=3\nSampleData={\nh1 1 ACGT\nh2 1 ACGA\nh3 1 TCGA\n}\n";
    fuzz::read_project_text(text);
    return 0;
}
