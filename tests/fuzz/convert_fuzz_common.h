// Shared part of the libFuzzer targets of the foreign-format readers.
//
// Every target works in the private directory of the input-reader targets
// (fuzz_common.h), so that the files a reader opens (the input, and for
// Veltrano the matrix and population files named in it) are the ones
// written there. The reader's output, the intermediate project text, is
// kept in memory and dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "convert/imp_exp.h"
#include "fuzz_common.h"

namespace convert_fuzz {

// Writes the input into "input.txt" of the private directory and hands a
// translator set up to read it to `read`.
template <class Read>
int read_input(std::uint8_t const* data, std::size_t size, Read read)
{
    fuzz::InWorkDir const here;
    std::string const& dir = fuzz::work_dir();
    (void)fuzz::write_file("input.txt", std::string_view(reinterpret_cast<char const*>(data), size));
    std::ostringstream out;
    imp_exp translator;
    translator.input_name = "input.txt";
    translator.working_directory = dir.c_str();
    translator.out_stream = &out;
    read(translator);
    return 0;
}

}  // namespace convert_fuzz
