// Fuzz target: the settings file reader and the copy of a settings file
// that the command line makes.
#include "fuzz_common.h"
#include "config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    std::string const path =
        fuzz::write_file("s.tvs", std::string_view(reinterpret_cast<char const*>(data), size));
    settings s;
    s.read_settings(path.c_str());
    s.log_values_not_by_name();
    my_string value;
    (void)GetPrivateProfileString("", "TaskNumber", "", value, 100, path.c_str());
    (void)copy_settings_file(path.c_str(), (fuzz::work_dir() + "copy.tvs").c_str());
    return 0;
}
