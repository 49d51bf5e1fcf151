// libFuzzer target of the biosys reader of translate mode: any input file
// becomes an intermediate project text without a crash or a hang.
#include "convert_fuzz_common.h"
#include "app/format_translation.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    return convert_fuzz::read_input(data, size, [](imp_exp& t) {
        t.format = BiosysFormat;
        t.genepop_genotypic = 1;
        t.read_biosys();
    });
}
