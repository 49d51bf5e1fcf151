#include "foundation/file_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

struct DataTypeLines {
    char const* keyword;
    char const* separator;
};

// Indexed by the data type code.
constexpr DataTypeLines data_type_lines[] = {
    {"DNA", "NONE"}, {"RFLP", "NONE"}, {"MICROSAT", "TAB"}, {"STANDARD", "TAB"}, {"FREQUENCY", "TAB"},
};
constexpr int data_type_count = sizeof data_type_lines / sizeof data_type_lines[0];

bool same_file(char const* a, char const* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A file the user may write: the permission test of the process (which
// root passes for any file) and at least one write bit, so that a
// read-only file is kept whoever runs the program.
bool may_write(char const* path)
{
    struct stat st;
    return access(path, W_OK) == 0 && stat(path, &st) == 0 && !S_ISDIR(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

int MY_CreateDirectory(char const* path)
{
    mkdir(path, 0755);
    return 1;
}

int MY_DeleteFile(char const* path)
{
    if (may_write(path)) unlink(path);
    return 1;
}

bool MY_CopyFile(char const* target, char const* source)
{
    std::ifstream in(source);
    if (!in) return false;
    // Opening the target truncates it: never when it is the source itself.
    if (same_file(target, source)) return false;
    std::ofstream out(target, std::ios::trunc);
    if (!out) return false;
    // The read that meets the end of the source still writes a newline, so
    // the copy ends with one empty line more than the source; stored files
    // have always been written this way.
    std::string line;
    while (in) {
        line.clear();   // a read that meets the end leaves the string as it was
        std::getline(in, line);
        out << line << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

void convert_to_slash(char* text)
{
    if (!text) return;
    for (; *text; ++text)
        if (*text == '\\') *text = '/';
}

bool detectFullPathInFileName(my_string const& name) { return name.text()[0] == '/'; }

void write_Tavimoro_header_gibbs(my_string title, int const& numSamples, int const& data_type,
                                 std::ostream& os)
{
    os << "\n[Profile]\n"
       << "\tTitle=\"" << title << "\"\n"
       << "\tNbSamples=" << numSamples << "\n"
       << "\tGenotypicData=1\n"
       << "\tGameticPhase=1\n"
       << "\tRecessiveData=0\n";
    // An unknown code writes neither line: the reader then takes its default.
    if (data_type >= 0 && data_type < data_type_count) {
        DataTypeLines const& lines = data_type_lines[data_type];
        os << "\tDataType=" << lines.keyword << "\n"
           << "\tLocusSeparator=" << lines.separator << "\n";
    }
    os << "\tMissingData='?'\n"
       << "\n[Data]\n"
       << "\t[[Samples]]\n\n";
}

void write_Tavimoro_sample_header_gibbs(my_string const& name, int const& size, std::ostream& os)
{
    os << "\t\tSampleName=\"" << name << "\"\n"
       << "\t\tSampleSize=" << size << "\n"
       << "\t\tSampleData= {\n";
}

void write_Tavimoro_sample_footer_gibbs(std::ostream& os) { os << "\n\t\t}\n" << std::flush; }
