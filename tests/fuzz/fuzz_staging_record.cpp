// Fuzz target: the record that a run keeps while it puts its result in
// place, which the next run reads when the run was killed; it lies in the
// result directory, where anyone may have cut or edited it. Whatever it
// holds, reading it never fails hard, and a record read is read again the
// same from the text a run writes of its entries (and its mark of an
// undoing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/staging_record.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    staging::Record record;
    if (!staging::Record::parse(text, record)) return 0;
    staging::Record again;
    if (!staging::Record::parse(record.text() + (record.undone ? staging::undo_mark : ""), again) ||
        again.entries != record.entries || again.undone != record.undone)
        std::abort();
    return 0;
}
