// Fuzz target: the sample-data readers of every data type. The first byte
// chooses the profile (data type, genotypic data, gametic phase, recessive
// data, locus separator); the rest is the body of one sample's data block.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    if (size == 0 || !fuzz::hermetic(data, size)) return -1;
    static char const* const types[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};
    static char const* const separators[] = {"NONE", "WHITESPACE", "TAB", "':'"};
    unsigned const choice = data[0];
    std::string text = std::string("[Profile]\nNbSamples=1\nDataType=") + types[choice % 5] +
                       "\nGenotypicData=" + std::to_string((choice / 5) % 2) +
                       "\nGameticPhase=" + std::to_string((choice / 10) % 2) +
                       "\nRecessiveData=" + std::to_string((choice / 20) % 2) +
                       "\nLocusSeparator=" + separators[(choice / 40) % 4] +
                       "\nMissingData='?'\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=4\nSampleData={\n";
    text.append(reinterpret_cast<char const*>(data) + 1, size - 1);
    text += "\n}\n";
    fuzz::read_project_text(text);
    return 0;
}
