// Fuzz target: the run file of the batch driver. Its first line (the
// working directory) is replaced by the target's private directory; a small
// project p.tvp and the default settings file are there for the run file
// to name.
#include "fuzz_common.h"
#include "app/batch_driver.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    std::string const& dir = fuzz::work_dir();
    if (!fuzz::hermetic(data, size)) return -1;
    std::string_view text(reinterpret_cast<char const*>(data), size);
    std::size_t const first_end = text.find('\n');
    text = first_end == std::string_view::npos ? std::string_view() : text.substr(first_end + 1);
    fuzz::write_file("tav_run.txt", dir + "\n" + std::string(text));
    fuzz::write_file("p.tvp", "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                              "[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 1 A\nh2 1 C\n}\n");
    fuzz::write_file("tav_run.tvs", "TaskNumber=2\nXMLOutput=0\nComputeTheta=15\n");
    try {
        (void)tavistart(dir.c_str());
    } catch (ExceptionType) {
    }
    PPP.reset();
    fuzz::clear_work_dir();
    return 0;
}
