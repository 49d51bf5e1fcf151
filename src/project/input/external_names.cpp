#include "project/input/external_names.h"

#include <cstddef>
#include <cstring>

namespace project {

namespace {

constexpr int max_external_line = 1000;   // longer lines name no external file

// True when base, the last component of a name, names no file but a folder
// (or nothing).
bool names_no_file(my_string const& base)
{
    return base.is_null() || std::strcmp(base.text(), ".") == 0 || std::strcmp(base.text(), "..") == 0;
}

// A regular file (or a link to one) that opens for reading.
bool readable_file(char const* path)
{
    return input_kind(path) == InputKind::regular;
}

}  // namespace

bool external_name_on(my_string const& line, ExternalName& found)
{
    if (line.length() > max_external_line || !line.contains("EXTERN")) return false;
    int const open = line.find_first_of('"');
    if (open < 0) return false;
    char const* const start = line.text() + open + 1;
    char const* const close = std::strchr(start, '"');
    found.before.assign(line.text(), static_cast<std::size_t>(open) + 1);
    found.name.assign(start, close ? static_cast<std::size_t>(close - start) : std::strlen(start));
    found.after = close ? close : "";
    return true;
}

my_string base_of(std::string const& name)
{
    my_string base(name.c_str());
    base.rm_path();
    return base;
}

my_string external_source(my_string const& projectDir, my_string const& name)
{
    return name.text()[0] == '/' ? name : projectDir + name;
}

bool copyable(std::string const& name, my_string const& projectDir)
{
    if (names_no_file(base_of(name))) return false;
    return readable_file(external_source(projectDir, my_string(name.c_str())).text());
}

std::string unreadable_external(std::string const& name, my_string const& projectDir, char const* projectPath,
                                long userLine)
{
    if (names_no_file(base_of(name))) {
        // No file to read: the reader would read the folder it names.
        std::string const where = " on line " + std::to_string(userLine) + " of " + projectPath;
        return name.empty() ? "external file name" + where + " is empty"
                            : "external file \"" + name + "\"" + where + " is a directory, not a file";
    }
    my_string const path = external_source(projectDir, my_string(name.c_str()));
    InputKind const kind = input_kind(path.text());
    // A missing file is the reader's to report, in its own words.
    if (kind == InputKind::missing) return "";
    return unreadable_input("external file", path.text(), kind);
}

std::string unreadable_input(char const* what, char const* path, InputKind kind)
{
    std::string const why = kind == InputKind::regular ? "cannot be read" : why_unreadable(kind);
    return std::string(what) + " " + path + " " + why;
}

}  // namespace project
