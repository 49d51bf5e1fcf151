// Fuzz target: the record of a run's cleaned copies, which the next run
// reads when the run was killed and obeys by removing the copies it names;
// it lies in the result directory, where anyone may have cut or edited it.
// Whatever it holds, reading it never fails hard, every name it yields is
// one component of the result directory, and a record read is read again
// the same from the lines its entries write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/copies_record.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::vector<copies::Entry> entries;
    if (!copies::parse(text, entries)) return 0;
    std::string lines;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!copies::is_copy_name(entries[i].name)) std::abort();
        lines += copies::line_of(entries[i], i + 1);
    }
    std::vector<copies::Entry> again;
    if (!copies::parse(lines, again) || again != entries) std::abort();
    return 0;
}
