// The reading of the foot of an XML result document of 100 MB (runs of
// the system's own markup and text, as a result document holds them),
// written once to a temporary file and read through its descriptor, as a
// continued run reads it:
//
//   BM_FootOfA100MBDocument/0   the system's foot: read from the end of the
//                               last data block alone;
//   BM_FootOfA100MBDocument/1   a comment after the root end tag: read
//                               from the first byte to tell what it is.
//
// Whole continued runs of such a document (a DNA project of one sample,
// append flag 1, the document restored before each run; Release build, a
// machine shared with other builds): 0.16 to 0.23 s both before and after
// the foot was read as XML reads it (before, the last 64 KB were read
// alone). The pass from the first byte (/1), which only a document refused
// or ended early takes, costs some 50 ms.
// Run from a Release build.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "report/xml_foot.h"

namespace {

// One run as a result document holds it: data blocks with their text, the
// anchors between them and elements stamped with the run's time.
std::string one_run(int number)
{
    std::string const time = "16/12/26 at 17:25:37";
    std::string run = "\n<data>\n\n</data>\n\n<header>\nTavimoro results\n</header>\n<data>\n\n</data>\n\n <A NAME=\"r" +
                      std::to_string(number) + "\"></A> \n<data>\n\n</data> <run time=\"" + time + "\">\nRUN NUMBER " +
                      std::to_string(number) + "\n</run> <data>\n";
    for (int section = 0; section < 8; ++section) {
        run += "</data>\n\n <A NAME=\"r" + std::to_string(number) + "_" + std::to_string(section) +
               "\"></A> \n<data>\n\n</data> <title time=\"" + time + "\">\nSection\n</title> <data>\n";
        for (int line = 0; line < 12; ++line)
            run += "\t  Sample " + std::to_string(line) + " :   0.12345 +-   0.06789   &lt;  1.0000\n";
    }
    return run + "\n</data>";
}

std::filesystem::path write_document(bool comment_after_root)
{
    std::filesystem::path const path = std::filesystem::temp_directory_path() / "tavicore_xml_foot.xml";
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--Tavimoro results file-->\n\n<Tavimoro>\n";
    std::uint64_t written = 0;
    for (int number = 1; written < 100'000'000; ++number) {
        std::string const run = one_run(number);
        out << run;
        written += run.size();
    }
    out << "\n\n</Tavimoro>\n\n" << (comment_after_root ? "<!-- checked by hand -->\n" : "");
    return path;
}

void BM_FootOfA100MBDocument(benchmark::State& state)
{
    bool const comment_after_root = state.range(0) == 1;
    std::filesystem::path const path = write_document(comment_after_root);
    FileDescriptor const in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint64_t const size = std::filesystem::file_size(path);
    for (auto _ : state) {
        XmlFoot const foot = read_xml_foot(
            [&in](char* into, std::size_t n, std::uint64_t at) {
                return read_at(in.get(), into, n, static_cast<off_t>(at));
            },
            size);
        if (foot.kind != (comment_after_root ? XmlFoot::Kind::annotated_after_root : XmlFoot::Kind::complete))
            state.SkipWithError("the foot is not the one written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_FootOfA100MBDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
