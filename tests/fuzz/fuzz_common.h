// Shared parts of the libFuzzer targets of the input readers.
//
// Every target reads each input in one private temporary directory, made
// the current directory while the input is read (InWorkDir), so that
// whatever a reader writes (cleaned copies, logs, summary files) stays
// there. Between two inputs the process is back in the directory it was
// started in: libFuzzer reads its seeds and writes new inputs there by the
// paths it was given, relative ones too, and a crash's input, written as
// the input is read, goes to the directory it was started in
// (LLVMFuzzerInitialize below). The log goes to
// /dev/null so that millions of inputs do not fill a disk. Inputs holding a
// path separator are refused: a name with one could make the reader read
// devices or, in the run file, write outside the directory, which is not
// what a fuzzing session should explore.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/my_string.h"
#include "popstats/pop_genetics.h"
#include "project/input/cleaner.h"
#include "project/profile_settings.h"
#include "project/project.h"

namespace fuzz {

// The private directory, '/'-terminated; made at first use.
inline std::string const& work_dir()
{
    static std::string const dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavi_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        my_string::create_buffer();
        E.init_log_file("/dev/null", false);
        return pattern + "/";
    }();
    return dir;
}

// The private directory made the current directory from the making of an
// InWorkDir to its going, when the process goes back to the directory it
// was in.
class InWorkDir {
public:
    InWorkDir() : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (back_ < 0 || chdir(work_dir().c_str()) != 0) std::abort();
    }
    InWorkDir(InWorkDir const&) = delete;
    InWorkDir& operator=(InWorkDir const&) = delete;
    ~InWorkDir()
    {
        if (fchdir(back_) != 0) std::abort();
        close(back_);
    }

private:
    int back_;
};

// True when the input names no path outside the working directory.
inline bool hermetic(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    return text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos;
}

// Writes text as the file name of the working directory; returns its path.
inline std::string write_file(std::string const& name, std::string_view text)
{
    std::string const path = work_dir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    return path;
}

// Empties the working directory except the files named in keep.
template <class... Names>
void clear_work_dir(Names const&... keep)
{
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(work_dir(), ec)) {
        std::string const name = entry.path().filename().string();
        if (((name == keep) || ...)) continue;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// The one project of the process, reused for every input as the batch
// driver reuses its project.
inline Project& project()
{
    static Project* const p = new Project();
    return *p;
}

// Reads the project text as a run does: the cleaner's copy of p.tvp, read
// with the project reader, then the project emptied again.
inline void read_project_text(std::string_view text)
{
    std::string const path = write_file("p.tvp", text);
    Project& p = project();
    ProfileSettings::DataType = STANDARD;   // the values at process start
    ProfileSettings::LocusSeparator = '\0';
    {
        cleaner copies;
        copies.execute('\0', path.c_str());
        if (copies.get_clean_proj() != nullptr) {
            settings::input_file = copies.get_clean_proj();
            p.Settings.project_dir = copies.get_proj_dir();
            p.Settings.result_dir = p.Settings.project_dir;
            p.Profile.initialize();
            p.Profile.RunSettings = &p.Settings;
            PopGenetics::globalAllelicDB.destroy();
            try {
                (void)p.newOpen();
            } catch (ExceptionType) {
                // A MEMORY report: the run would stop here in good order.
            }
            p.clean();
        }
        copies.rm_clean_files();
    }
    clear_work_dir();
}

}  // namespace fuzz

// libFuzzer writes the input that crashes or times out by a path relative
// to the directory it was started in, at that moment: inside the private
// directory. The prefix of those paths (-artifact_prefix, and
// -exact_artifact_path) is made absolute here, before libFuzzer reads its
// flags; the start directory when none is given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    std::string const here = std::filesystem::current_path().string() + "/";
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        for (std::string_view const flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (!arg.starts_with(flag)) continue;
            prefixed = prefixed || flag == "-artifact_prefix=";
            if (arg[flag.size()] != '/') arg.insert(flag.size(), here);
        }
        texts.push_back(arg);
    }
    if (!prefixed) texts.insert(texts.begin() + (texts.empty() ? 0 : 1), "-artifact_prefix=" + here);
    for (std::string& text : texts) args.push_back(text.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = args.data();
    return 0;
}
