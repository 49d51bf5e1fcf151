// libFuzzer target of the Veltrano reader of translate mode: the input is
// the main file; the population files it names are looked up in the
// private directory, which holds two of them and the matrix file. Inputs
// with a path separator are passed over: a name with one could make the
// reader open devices, which is not what a fuzzing session should explore.
#include "convert_fuzz_common.h"
#include "app/format_translation.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (!fuzz::hermetic(data, size)) return 0;
    static bool const files = [] {
        fuzz::write_file("dist.txt", "h1 h2\n0\n1 0\n");
        fuzz::write_file("North.pop", "3 north\nh1 2\nh2 1\n");
        fuzz::write_file("South.pop", "2 south\nh2 2\n");
        return true;
    }();
    (void)files;
    return convert_fuzz::read_input(data, size, [](imp_exp& t) {
        t.format = VeltranoFormat;
        t.matrix_file = "dist.txt";
        t.pop_directory = "";
        t.read_veltrano();
    });
}
