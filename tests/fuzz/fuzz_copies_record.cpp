// Fuzz target: the copies record that a stopped run leaves in the result
// directory, read by the cleaner of the next run. Whatever the record
// says, the project file and a file of the user in the result directory
// stay as they are.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::work_dir();
    fuzz::clear_work_dir();
    std::string const project = "[Data]\n";
    fuzz::write_file("p.tvp", project);
    std::filesystem::create_directory(fuzz::work_dir() + "p.res");
    fuzz::write_file("p.res/notes.txt", "[Data]\n\n");   // the bytes of the project's copy
    fuzz::write_file("p.res/p_copies.txt", std::string_view(reinterpret_cast<char const*>(data), size));
    {
        cleaner c;
        c.execute('\0', "p.tvp");
        c.rm_clean_files();
    }
    std::ifstream in(fuzz::work_dir() + "p.res/notes.txt");
    std::string line;
    if (!std::getline(in, line) || line != "[Data]") std::abort();
    std::ifstream original(fuzz::work_dir() + "p.tvp");
    if (!std::getline(original, line) || line != "[Data]") std::abort();
    return 0;
}
