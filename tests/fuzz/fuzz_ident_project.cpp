// Fuzz target: a project file read by the identifier-based reader (the
// reader of the format translator).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::InWorkDir const here;
    if (!fuzz::hermetic(data, size)) return -1;
    std::string const path =
        fuzz::write_file("p.tvp", std::string_view(reinterpret_cast<char const*>(data), size));
    Project& p = fuzz::project();
    ProfileSettings::DataType = STANDARD;
    ProfileSettings::LocusSeparator = '\0';
    settings::input_file = path.c_str();
    p.Settings.project_dir = fuzz::work_dir().c_str();
    p.Profile.initialize();
    p.Profile.RunSettings = &p.Settings;
    PopGenetics::globalAllelicDB.destroy();
    try {
        (void)p.open();
    } catch (ExceptionType) {
    }
    p.clean();
    fuzz::clear_work_dir();
    return 0;
}
