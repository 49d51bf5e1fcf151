// Fuzz target: a file at the project copy's name in the result directory,
// as a stopped run (or anyone) may leave it, read by the cleaner of the
// next run. Whatever it holds, the user's files stay as they are, and the
// file itself is either kept byte for byte or deleted because it was a
// beginning of the project copy that the run writes (its external name
// aside, which a stopped run may have numbered).
#include "fuzz_common.h"

namespace {

std::string read_all(std::string const& name)
{
    std::ifstream in(fuzz::work_dir() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expect_file(std::string const& name, std::string_view text)
{
    if (!std::filesystem::exists(fuzz::work_dir() + name) || read_all(name) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const leftover(reinterpret_cast<char const*>(data), size);
    fuzz::work_dir();
    fuzz::clear_work_dir();
    std::string const project = "[Data]\nSampleData= EXTERN \"h.txt\"\n";
    fuzz::write_file("p.tvp", project);
    fuzz::write_file("h.txt", "1 2\n");
    std::filesystem::create_directory(fuzz::work_dir() + "p.res");
    // Files of the user's holding a beginning of h.txt's copy: at a name
    // that no copy of h.txt takes, and at one that a copy may take.
    fuzz::write_file("p.res/notes.txt", "1 2\n");
    fuzz::write_file("p.res/h_2.txt", "1 2\n");
    fuzz::write_file("p.res/p.tvp", leftover);
    {
        cleaner c;
        c.execute('\0', "p.tvp");
        c.rm_clean_files();
    }
    expect_file("p.tvp", project);
    expect_file("h.txt", "1 2\n");
    expect_file("p.res/notes.txt", "1 2\n");
    if (std::filesystem::exists(fuzz::work_dir() + "p.res/h_2.txt")) expect_file("p.res/h_2.txt", "1 2\n");
    if (std::filesystem::exists(fuzz::work_dir() + "p.res/p.tvp")) {
        expect_file("p.res/p.tvp", leftover);
    } else {
        // Deleted: the line naming the external copy, with its name cut out,
        // and all before it were the copy's.
        std::string_view const head = "[Data]\nSampleData= EXTERN \"";
        if (leftover.size() > head.size() ? !leftover.starts_with(head) : !head.starts_with(leftover)) std::abort();
    }
    return 0;
}
