// libFuzzer target of the genepop reader of translate mode: any input file
// becomes an intermediate project text, read as diploid and as haploid
// data, without a crash or a hang.
#include "convert_fuzz_common.h"
#include "app/format_translation.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    return convert_fuzz::read_input(data, size, [](imp_exp& t) {
        t.format = GenepopFormat;
        t.genepop_genotypic = 1;
        t.read_gen_pop();
        t.genepop_genotypic = 0;   // the same file read as haploid data
        t.read_gen_pop();
    });
}
