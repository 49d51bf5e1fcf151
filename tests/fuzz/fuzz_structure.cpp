// Fuzz target: the genetic-structure subsection, after three valid samples.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    // Returning -1 makes libFuzzer keep the input out of its corpus.
    if (!fuzz::hermetic(data, size)) return -1;
    // NbSamples=3 counts the sample blocks below, so change them together; sample b reaches its
    // size of 2 with the single line "h1 2".
    std::string text = "[Profile]\nNbSamples=3\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                       "[Data]\n[[Samples]]\n"
                       "SampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 1 ACGT\nh2 1 ACGA\n}\n"
                       "SampleName=\"b\"\nSampleSize=2\nSampleData={\nh1 2 ACGT\n}\n"
                       "SampleName=\"c d\"\nSampleSize=1\nSampleData={\nh3 1 TCGA\n}\n"
                       "[[Structure]]\n";
    // The input is not NUL-terminated and may contain NULs, so its length is passed.
    text.append(reinterpret_cast<char const*>(data), size);
    fuzz::read_project_text(text);
    return 0;
}
