// Fuzz target: the record of the rows a run adds to the batch summary
// tables, which the next run reads when the run was killed; it lies in the
// result directory, where anyone may have cut or edited it. Whatever it
// holds, reading it never fails hard, every entry read names a summary
// table, and a record read is read again the same from the text a run
// writes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/batch_streams.h"
#include "report/summary_record.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    summaries::Record record;
    if (!summaries::Record::parse(text, record)) return 0;
    for (summaries::Record::Entry const& entry : record.entries)
        if (!is_summary_table(entry.table)) std::abort();
    summaries::Record again;
    if (!summaries::Record::parse(record.text(), again) || again.entries != record.entries) std::abort();
    return 0;
}
