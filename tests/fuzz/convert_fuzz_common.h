// Shared part of the libFuzzer targets of the foreign-format readers.
//
// Every target works in one private temporary directory, made the current
// directory at the first input, so that the files a reader opens (the
// input, and for Veltrano the matrix and population files named in it)
// are the ones written there. The log goes to /dev/null. The reader's
// output, the intermediate project text, is kept in memory and dropped.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "convert/imp_exp.h"
#include "foundation/errors.h"
#include "foundation/my_string.h"

namespace convert_fuzz {

// The private directory, '/'-terminated; made and entered at first use.
inline std::string const& work_dir()
{
    static std::string const dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavi_convert_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::filesystem::current_path(pattern);
        my_string::create_buffer();
        E.init_log_file("/dev/null", false);
        return pattern + "/";
    }();
    return dir;
}

// Writes the input into "input.txt" of the private directory and hands a
// translator set up to read it to `read`.
template <class Read>
int read_input(std::uint8_t const* data, std::size_t size, Read read)
{
    std::string const& dir = work_dir();
    {
        std::ofstream file("input.txt", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream out;
    imp_exp translator;
    translator.input_name = "input.txt";
    translator.working_directory = dir.c_str();
    translator.out_stream = &out;
    read(translator);
    return 0;
}

}  // namespace convert_fuzz
